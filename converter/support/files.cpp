// File helpers that report their failures in the error log, and the report-line writers.
#include "support/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "support/format.h"

namespace {
std::FILE *reading = nullptr;
std::FILE *writing = nullptr;
// The module's error stream: the process's standard error, or the run's log file while a run
// has one open. The module keeps its own stream rather than redirecting descriptor 2, so the
// host's own standard error is left alone.
std::FILE *log_stream = nullptr;
char log_name[256] = "";

// The first failed write of the run.
int failure = 0;
char failure_file[256] = "";

void log_line(std::FILE *report, const char *text) {
    if (!report) return;
    st_fprintf(report, "%s\n", text ? text : "");
    st_fflush(report, run_file_name(report));
}
}  // namespace

std::FILE *st_fopen(const char *name, const char *mode) {
    std::FILE *f = std::fopen(name, mode);
    if (!f) st_fprintf(error_log(), "> impossible d'ouvrir %s en '%s'\n", name, mode);
    return f;
}

long st_file_size(const char *name) {
    struct stat st;
    if (stat(name, &st) != 0) {
        st_fprintf(error_log(), "> acces impossible a \"%s\".\n", name);
        return 0;
    }
    return static_cast<long>(st.st_size);
}

char *st_ltoa(long value, char *buffer) {
    if (format_library_only()) {
        std::snprintf(buffer, 21, "%ld", value);
        return buffer;
    }
    char *end = std::to_chars(buffer, buffer + 20, value).ptr;
    *end = '\0';
    return buffer;
}

int st_itoa(int value, char *buffer) {
    if (format_library_only()) return std::snprintf(buffer, 12, "%d", value);
    char *end = std::to_chars(buffer, buffer + 11, value).ptr;
    *end = '\0';
    return static_cast<int>(end - buffer);
}

void log_reading_line(const char *text) { log_line(reading, text); }
void log_writing_line(const char *text) { log_line(writing, text); }

std::FILE *reading_report() { return reading; }
std::FILE *writing_report() { return writing; }
void set_reading_report(std::FILE *file) { reading = file; }
void set_writing_report(std::FILE *file) { writing = file; }

std::FILE *error_log() { return log_stream ? log_stream : stderr; }

std::FILE *open_error_log(const char *name) {
    close_error_log();
    log_stream = std::fopen(name, "w");
    std::snprintf(log_name, sizeof log_name, "%s", log_stream ? name : "");
    return log_stream;
}

void close_error_log() {
    if (log_stream) {
        std::FILE *f = log_stream;
        st_fflush(f, log_name);
        log_stream = nullptr;
        if (std::fclose(f) != 0) note_write_failure(log_name, errno);
    }
    log_name[0] = '\0';
}

// ---- checked writes ----

void write_failure_reset() {
    failure = 0;
    failure_file[0] = '\0';
}

int write_failure() { return failure; }
const char *write_failure_file() { return failure_file; }

void note_write_failure(const char *name, int error) {
    if (failure) return;
    failure = error ? error : EIO;
    std::snprintf(failure_file, sizeof failure_file, "%s", name ? name : "");
    // The log cannot carry news of its own failure.
    std::FILE *log = (log_stream && std::strcmp(failure_file, log_name) != 0) ? log_stream : stderr;
    st_fprintf(log, "> ERREUR : ecriture impossible dans %s : %s\n", failure_file, std::strerror(failure));
    std::fflush(log);
}

int st_fwrite(std::FILE *file, const void *data, std::size_t n, const char *name) {
    if (!file) return 0;
    if (n == 0) return 1;
    errno = 0;
    if (std::fwrite(data, 1, n, file) == n) return 1;
    note_write_failure(name, errno);
    return 0;
}

int st_fflush(std::FILE *file, const char *name) {
    if (!file) return 0;
    errno = 0;
    if (std::fflush(file) == 0 && !std::ferror(file)) return 1;
    note_write_failure(name, errno);
    return 0;
}

const char *run_file_name(std::FILE *file) {
    if (!file) return "";
    if (file == log_stream) return log_name;
    // The reports' names are fixed by the run.
    if (file == reading) return "lect.rap";
    if (file == writing) return "ecrit.rap";
    return "";
}

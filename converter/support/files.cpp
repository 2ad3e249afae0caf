// File helpers that report their failures in the error log, and the report-line writers.
#include "support/files.h"

#include <sys/stat.h>

#include <charconv>

#include "support/format.h"

namespace {
std::FILE *reading = nullptr;
std::FILE *writing = nullptr;
// The module's error stream: the process's standard error, or the run's log file while a run
// has one open. The module keeps its own stream rather than redirecting descriptor 2, so the
// host's own standard error is left alone.
std::FILE *log_stream = nullptr;

void log_line(std::FILE *report, const char *text) {
    if (!report) return;
    st_fprintf(report, "%s\n", text ? text : "");
    std::fflush(report);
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
    char *end = std::to_chars(buffer, buffer + 20, value).ptr;
    *end = '\0';
    return buffer;
}

int st_itoa(int value, char *buffer) {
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
    return log_stream;
}

void close_error_log() {
    if (log_stream) std::fclose(log_stream);
    log_stream = nullptr;
}

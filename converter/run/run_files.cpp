// The files of a run: their names, open modes and lifetime.
#include "run/run_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "planex.h"

#include "iges/iges_directory.h"
#include "iges/iges_writer.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/section_file.h"

namespace {

const char DIRECTORY_TEMP[] = "fdir";
const char PARAMETER_TEMP[] = "fpar";
const char ERROR_LOG[] = "STDERR.VNT";
const char DEPENDENCY_REPORT[] = "dependance.rap";

void close_file(std::FILE *&f) {
    if (f) std::fclose(f);
    f = nullptr;
}

// Only what the run wrote itself goes: never a device, a pipe or a link the host was handed.
void remove_if_regular(const char *name) {
    struct stat st;
    if (name[0] && lstat(name, &st) == 0 && S_ISREG(st.st_mode)) std::remove(name);
}

// A temporary section, held in memory while it is not too large.
std::FILE *open_section(SectionFile **section, const char *name) {
    *section = section_file_create(name);
    std::FILE *f = section_file_write(*section);
    if (!f) st_fprintf(error_log(), "> impossible d'ouvrir %s en '%s'\n", name, "w");
    return f;
}

}  // namespace

int open_run_files(RunState &r) {
    if (!(r.input = st_fopen(r.input_name, "rb"))) return -2;
    if (!(r.output = st_fopen(r.output_name, "w"))) return -2;
    if (!(r.reading_report = st_fopen(r.reading_report_name, "w"))) return -2;
    if (!(r.writing_report = st_fopen(r.writing_report_name, "w"))) return -2;
    r.temporaries_created = true;
    if (!(r.writer->fdir = open_section(&r.writer->dir_section, DIRECTORY_TEMP))) return -2;
    if (!(r.writer->fpar = open_section(&r.writer->par_section, PARAMETER_TEMP))) return -2;
    set_reading_report(r.reading_report);
    set_writing_report(r.writing_report);
    // The dependency report is written after the inventory; a run that stops before must not
    // leave the report of an earlier run behind as if it were its own.
    if (std::FILE *stale = std::fopen(DEPENDENCY_REPORT, "w")) std::fclose(stale);
    // Last: what the opening itself reports goes to the host's standard error.
    if (!open_error_log(ERROR_LOG)) {
        st_fprintf(error_log(), "> impossible d'ouvrir %s en '%s'\n", ERROR_LOG, "w");
        return -2;
    }
    r.error_log_open = true;
    return 0;
}

int rename_first_part(RunState &r) {
    // The split flags are known only once the settings are read, after the opening created
    // the output under the host's name: that empty file gives way to the first part.
    const Settings *s = r.settings;
    if (!s || !(s->PAR_410 == 1 || s->PAR_404 == 1 || s->DIV_2D == 1)) return 0;
    std::size_t len = std::strlen(r.output_name);
    if (len < 4) return 0;  // too short to lose an extension: the name stays
    // "-1.igs" is two characters longer than the extension it replaces: a name that would no
    // longer fit is refused rather than cut into the name of another file.
    if (len - 4 + 6 >= sizeof r.output_name) {
        st_fprintf(error_log(), "> nom de fichier trop long : %s\n", r.output_name);
        return -2;
    }
    char renamed[RUN_NAME_SIZE];
    st_sprintf(renamed, "%s", r.output_name);
    renamed[len - 4] = '\0';
    char first[RUN_NAME_SIZE];
    st_sprintf(first, "%s-1.igs", renamed);
    close_file(r.output);
    remove_if_regular(r.output_name);
    st_sprintf(r.output_name, "%s", first);
    if (!(r.output = st_fopen(r.output_name, "w"))) return -2;
    return 0;
}

void remove_output_file(RunState &r) {
    close_file(r.output);
    remove_if_regular(r.output_name);
}

void close_run_files(RunState &r) {
    close_file(r.input);
    close_file(r.output);
    set_writing_report(nullptr);
    set_reading_report(nullptr);
    close_file(r.writing_report);
    close_file(r.reading_report);
    if (r.writer) {
        close_file(r.writer->fdir);
        close_file(r.writer->fpar);
        directory_store_destroy(r.writer->dir_store);
        r.writer->dir_store = nullptr;
        r.writer->dir_store_refused = true;
        section_file_destroy(r.writer->dir_section);
        section_file_destroy(r.writer->par_section);
        r.writer->dir_section = r.writer->par_section = nullptr;
    }
    if (r.error_log_open) close_error_log();
    r.error_log_open = false;
    // Whether or not they are still open: a part that could not be begun closed them.
    if (r.temporaries_created) {
        std::remove(PARAMETER_TEMP);
        std::remove(DIRECTORY_TEMP);
    }
    r.temporaries_created = false;
}

int check_run_files(RunState &r) {
    if (r.output) st_fflush(r.output, r.output_name);
    if (r.reading_report) st_fflush(r.reading_report, r.reading_report_name);
    if (r.writing_report) st_fflush(r.writing_report, r.writing_report_name);
    if (r.error_log_open) st_fflush(error_log(), ERROR_LOG);
    return write_failure() ? PLANEX_WRITE_FAILED : 0;
}

void remove_incomplete_output(const RunState &r) { remove_if_regular(r.output_name); }

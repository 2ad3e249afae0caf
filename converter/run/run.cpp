// The conversion run: initialisation, the phases in their order, the cancel checks and the
// end-of-run release. Every entry point comes through run_conversion.
#include "run/run.h"

#include <cstdio>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/catia_exports.h"
#include "platform/ui.h"
#include "run/progress.h"
#include "run/run_files.h"
#include "run/run_state.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"

namespace {

RunState state;

// Copies a host's name; refuses a null name or one longer than a host may hand in, rather
// than cutting it into the name of another file.
bool take_name(char (&dst)[RUN_NAME_SIZE], const char *src) {
    if (!src || std::strlen(src) > static_cast<std::size_t>(RUN_HOST_NAME_LIMIT)) return false;
    std::snprintf(dst, sizeof dst, "%s", src);
    return true;
}

bool cancel_requested(const RunState &r) {
    if (r.cancel) return true;
    return r.progress_mode == 0 && r.host_cancel && *r.host_cancel == 1;
}

bool host_cancel_requested(const RunState &r) {
    return r.progress_mode == 0 && r.host_cancel && *r.host_cancel == 1;
}

// Step 2: the run's shared records.
bool initialise(RunState &r) {
    pool_reset();
    stack_init();
    r.settings = settings_create();
    if (!r.settings) return false;
    return true;
}

// Phase "2> CONFIGURATION". Returns 0, or -13 when the settings file cannot be opened.
int read_configuration(RunState &r) {
    settings_set_current(r.settings);
    if (settings_configure_run(r.settings, r.settings_name) != 0) {
        ui_message_box(r.host_window, "No config file selected.", "Fatal...", UI_ICON_ERROR, UI_BUTTONS_OK);
        return PLANEX_NO_SETTINGS;
    }
    return 0;
}

// Phase "4> INIT_LECTURE": the chosen model of the input file and its name.
int read_model(RunState &r, int model) {
    char name[80];
    return init_reading(r.input_name, model, name);
}

}  // namespace

RunState &run_state() { return state; }

void trace_phase(const char *) {}

void end_run() {
    RunState &r = state;
    end_progress();
    close_run_files(r);
    catia_release();
    settings_set_current(nullptr);
    r.settings = nullptr;
    stack_release();
    pool_release_all();
}

// Every exit after the names are taken releases the run, cancels and a missing settings
// file included, so that no file stays open and "fdir"/"fpar" never stay behind.
static int finish(int result) {
    end_run();
    return result;
}

int run_conversion(const RunRequest &q) {
    RunState &r = state;
    // Step 1: how progress is shown and how the host cancels.
    r.progress_mode = q.progress_mode;
    for (int i = 0; i < RUN_PROGRESS_CONTROLS; ++i) r.progress_controls[i] = q.progress_controls[i];
    r.host_cancel = q.progress_mode == 0 ? q.host_cancel : nullptr;
    r.axis_index = q.axis_index;
    r.cancel = 0;
    const bool traced = q.progress_mode == 1;

    // Step 2.
    if (!initialise(r)) return PLANEX_INIT_FAILED;

    // Step 3.
    if (!take_name(r.input_name, q.input) || !take_name(r.output_name, q.output) ||
        !take_name(r.settings_name, q.settings)) {
        st_fprintf(error_log(), "> nom de fichier absent ou trop long\n");
        return finish(PLANEX_OPEN_FAILED);
    }
    std::snprintf(r.reading_report_name, sizeof r.reading_report_name, "%s", "lect.rap");
    std::snprintf(r.writing_report_name, sizeof r.writing_report_name, "%s", "ecrit.rap");
    r.host_window = q.host_window;

    // Phase 1.
    if (open_run_files(r) != 0) return finish(PLANEX_OPEN_FAILED);
    if (traced) trace_phase("1> OUVERTURE FICHIERS");
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Phase 2.
    int result = read_configuration(r);
    if (result != 0) return finish(result);
    if (rename_first_part(r) != 0) return finish(PLANEX_OPEN_FAILED);
    if (traced) trace_phase("2> CONFIGURATION");

    if (cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Phase 4.
    if (traced) trace_phase("4> INIT_LECTURE");
    if (read_model(r, q.model) != 0) return finish(PLANEX_READ_FAILED);
    if (cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Phase 5: the inventory (stage 0 of the progress).
    if (traced) trace_phase("5> INVENTAIRE");

    // Phase 6.
    if (traced) trace_phase("6> POST_LECTURE");

    // Phase 7.
    if (traced) trace_phase("7> INIT_ECRITURE");
    if (cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Phase 8.
    if (traced) trace_phase("8> TRAITEMENT FICHIER");
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Phase 9.
    if (traced) trace_phase("9> POST_ECRITURE");
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Phase 10.
    if (traced) trace_phase("10> FIN_TRAITEMENT");
    return finish(PLANEX_CONVERTED);
}

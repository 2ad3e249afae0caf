// The conversion run: initialisation, the phases in their order, the cancel checks and the
// end-of-run release. Every entry point comes through run_conversion.
#include "run/run.h"

#include <cstdio>
#include <cstring>

#include "catia/catia_access.h"
#include "catia/axis.h"
#include "catia/catia_exports.h"
#include "catia/catia_model.h"
#include "catia/inventory.h"
#include "catia/translate.h"
#include "iges/iges_drawing.h"
#include "iges/iges_global.h"
#include "iges/iges_writer.h"
#include "platform/ui.h"
#include "run/conversion_report.h"
#include "run/progress.h"
#include "run/read_driver.h"
#include "run/run_files.h"
#include "run/run_state.h"
#include "run/translation.h"
#include "settings/settings.h"
#include "support/element_report.h"
#include "support/files.h"
#include "support/format.h"
#include "support/index_stack.h"
#include "support/pool.h"
#include "support/progress_hook.h"

namespace {

// No stage has begun in a freshly loaded module.
RunState initial_state() {
    RunState r{};
    r.progress_stage = -1;
    return r;
}
RunState state = initial_state();

// Copies a host's name; refuses a null name or one longer than a host may hand in, rather
// than cutting it into the name of another file.
bool take_name(char (&dst)[RUN_NAME_SIZE], const char *src) {
    if (!src || std::strlen(src) > static_cast<std::size_t>(RUN_HOST_NAME_LIMIT)) return false;
    std::snprintf(dst, sizeof dst, "%s", src);
    return true;
}

// The host's cancel word may be set by a signal handler or another thread while the run
// reads it: an atomic load, so that every read sees the word as it is now.
bool host_cancel_requested(const RunState &r) {
    return r.progress_mode == 0 && r.host_cancel && __atomic_load_n(r.host_cancel, __ATOMIC_RELAXED) == 1;
}

bool cancel_requested(const RunState &r) { return r.cancel || host_cancel_requested(r); }

// Everything a run sets up before its phases, fresh for each run: the pool, the index stack,
// the element and conversion reports, the progress steps and hooks, the settings, the writer
// (its counters and latches with it) and the inventory. end_run releases the same list.
bool initialise(RunState &r) {
    pool_reset();
    stack_init();
    element_report_reset();
    conversion_report_reset();
    progress_reset_steps();
    // The inventory and the decoders show progress and learn of a cancel through the run's
    // protocol.
    install_progress_hook(run_progress_hook());
    r.settings = settings_create();
    r.writer = iges_writer_create();
    // The loops of the writer check for a stop and move the progress; the parts it joins
    // are listed in the conversion report.
    iges_set_hooks(progress_step, conversion_report_part);
    return r.settings && r.writer && inventory_create() == 0;
}

// Reads the settings file named by the host and makes it the current settings. Returns 0,
// or -13 when the settings file cannot be opened.
int read_configuration(RunState &r) {
    settings_set_current(r.settings);
    format_use_decimals(&r.settings->NB_DECIMALE);
    if (settings_configure_run(r.settings, r.settings_name) != 0) {
        ui_message_box(r.host_window, "No config file selected.", "Fatal...", UI_ICON_ERROR, UI_BUTTONS_OK);
        return PLANEX_NO_SETTINGS;
    }
    return 0;
}

// Items not translated are left out of the count of processed entities.
int processed_entities() {
    const Inventory *inv = inventory();
    return (inv ? inv->count : 0) - translation_untranslated();
}

// After the writing: the last output part is closed, then the summary.
int write_run_summary(RunState &r) {
    if (next_output_part(0) != 0) return -2;
    // A file of no entity is refused by readers: none is left, and the log says why.
    const bool empty = r.writer->entity_count == 0;
    if (empty) {
        remove_output_file(r);
        st_fprintf(error_log(), "\n> aucune entite ecrite : pas de fichier de sortie %s\n", r.output_name);
        if (r.writer->part == 1) run_warning(WARNING_EMPTY_OUTPUT, "nothing was translated: no IGES file was written");
    }
    const Settings *s = r.settings;
    if (conversion_report_part_count() > 1) {
        char text[64];
        st_sprintf(text, "the output was split into %d parts", conversion_report_part_count());
        run_warning(WARNING_SPLIT_PARTS, text);
    }
    st_fprintf(error_log(), "\n\n> Processed entities    : %d\n", processed_entities());
    if (!(s->PAR_410 == 1 || s->PAR_404 == 1 || s->DIV_2D == 1)) {
        if (!empty) st_fprintf(error_log(), "\n> Output file     : %s \n", r.output_name);
        write_output_inventory();
    }
    return 0;
}

// Opens the chosen model of the input file and reads its header into the global parameters.
int read_model(RunState &r, int model) {
    char name[CATIA_MODEL_NAME];
    if (init_reading(r.input_name, model, name) != 0) return -5;
    conversion_report_model(model, name);
    return read_model_header(iges_global_parameters()) == 0 ? 0 : -5;
}


}  // namespace

RunState &run_state() { return state; }

void trace_phase(const char *) {}

void end_run() {
    RunState &r = state;
    end_progress();
    close_run_files(r);
    catia_end_run();
    iges_set_colour_table(nullptr);
    iges_release_global_parameters(iges_global_parameters());
    if (r.writer) iges_writer_release(r.writer);
    r.writer = nullptr;
    settings_set_current(nullptr);
    format_use_decimals(nullptr);
    remove_progress_hook();
    r.settings = nullptr;
    stack_release();
    pool_release_all();
}

// Every exit after the names are taken releases the run, cancels and a missing settings
// file included, so that no file stays open and "fdir"/"fpar" never stay behind.
static int finish(int result) {
    write_conversion_report(result);
    end_run();
    return result;
}

int run_conversion(const RunRequest &q) {
    RunState &r = state;
    // A run that ends before its report is written must not leave an earlier run's report
    // behind as if it were its own.
    std::remove(PLANEX_CONVERSION_REPORT);
    // How progress is shown and how the host cancels.
    r.progress_mode = q.progress_mode;
    for (int i = 0; i < RUN_PROGRESS_CONTROLS; ++i) r.progress_controls[i] = q.progress_controls[i];
    r.host_cancel = q.progress_mode == 0 ? q.host_cancel : nullptr;
    r.cancel = 0;
    // The axis index: execute2 and execute3 load the model's axis-system table first; an
    // index outside the table is refused rather than read past it.
    if (q.progress_mode == 0) {
        unsigned count = 0;
        int err = 0;
        _gim3asnum(q.input ? q.input : "", &count, q.model, &err);
    }
    if (axis_index_for_run(q.axis_index, &r.axis_index) != 0) {
        st_fprintf(error_log(), "> index de repere %d hors de la table des reperes (%d)\n", q.axis_index, axis_count());
        if (q.progress_mode == 0) _gim3asfre();
        return PLANEX_BAD_AXIS;
    }
    const bool traced = q.progress_mode == 1;

    // The run's shared records.
    if (!initialise(r)) return PLANEX_INIT_FAILED;
    conversion_report_model(q.model, "");

    // The host's file names, each refused when absent or too long.
    if (!take_name(r.input_name, q.input) || !take_name(r.output_name, q.output) ||
        !take_name(r.settings_name, q.settings)) {
        st_fprintf(error_log(), "> nom de fichier absent ou trop long\n");
        return finish(PLANEX_OPEN_FAILED);
    }
    std::snprintf(r.reading_report_name, sizeof r.reading_report_name, "%s", "lect.rap");
    std::snprintf(r.writing_report_name, sizeof r.writing_report_name, "%s", "ecrit.rap");
    r.host_window = q.host_window;

    // The input, the output and the reports are opened.
    if (open_run_files(r) != 0) return finish(PLANEX_OPEN_FAILED);
    if (traced) trace_phase("1> OUVERTURE FICHIERS");
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // The settings, then the output's name once they say how it is split.
    int result = read_configuration(r);
    if (result != 0) return finish(result);
    if (rename_first_part(r) != 0) return finish(PLANEX_OPEN_FAILED);
    iges_set_output(&r.output, r.output_name, sizeof r.output_name);
    if (traced) trace_phase("2> CONFIGURATION");

    if (cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // The model is opened and its header read.
    if (traced) trace_phase("4> INIT_LECTURE");
    if (read_model(r, q.model) != 0) return finish(PLANEX_READ_FAILED);
    if (cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // The inventory of the model's elements (stage 0 of the progress).
    if (traced) trace_phase("5> INVENTAIRE");
    result = build_inventory();
    if (result != 0) return finish(result == 1 ? PLANEX_CANCELLED : PLANEX_INIT_FAILED);
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Each element's children are linked, the inventory listed and the dependency report
    // written.
    if (traced) trace_phase("6> POST_LECTURE");
    link_children();
    list_inventory();
    write_dependencies();

    // The writer starts the output file.
    if (traced) trace_phase("7> INIT_ECRITURE");
    iges_init_writing(iges_global_parameters());
    if (cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Every inventoried element is translated and written.
    if (traced) trace_phase("8> TRAITEMENT FICHIER");
    reset_translation();
    result = translate_items();
    if (result != 0) return finish(result == 1 ? PLANEX_CANCELLED : PLANEX_TRANSLATE_FAILED);
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // The last part is closed and the summary logged.
    if (traced) trace_phase("9> POST_ECRITURE");
    if (write_run_summary(r) != 0) return finish(PLANEX_OPEN_FAILED);
    if (host_cancel_requested(r)) return finish(PLANEX_CANCELLED);

    // Everything of the run is released.
    if (traced) trace_phase("10> FIN_TRAITEMENT");
    return finish(PLANEX_CONVERTED);
}

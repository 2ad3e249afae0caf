// The progress protocol seen by hosts.
#include "run/progress.h"

#include "catia/catia_access.h"
#include "platform/ui.h"
#include "run/run_state.h"
#include "support/format.h"
#include "ui/dialogs.h"

namespace {

void on_abort(void *) { run_state().cancel = 1; }

bool host_cancelled(const RunState &r) { return r.host_cancel && __atomic_load_n(r.host_cancel, __ATOMIC_RELAXED) == 1; }

// The span of the current stage that progress_step walks.
struct StepSpan {
    int from, to;
    long long total, done;
    int stop;          // sticky: a stop seen once ends every loop of the run
    unsigned pumped;   // steps since the message queue was last drained
};
StepSpan span = {0, 0, 0, 0, 0, 0};

// The own progress window's Abort button is seen only when the message queue is drained;
// every so many steps is often enough for a prompt stop and cheap on large drawings.
const unsigned PUMP_EVERY = 1024;

}  // namespace

void begin_progress_stage() {
    RunState &r = run_state();
    ++r.progress_stage;
    if (r.progress_mode == 1 && r.progress_stage == 0 && r.progress_window == 0)
        r.progress_window = progress_window_open(r.host_window, r.input_name, catia_model_number(), on_abort, nullptr);
    ui_pump_messages();
    r.last_percent = 0;
}

int report_progress(int total, int done) {
    RunState &r = run_state();
    if (done == -1) {
        r.last_percent = 0;
        return 0;
    }
    int percent = total <= 0 ? 100 : static_cast<int>(static_cast<long long>(done) * 100 / total);
    if (percent > r.last_percent) {
        if (r.progress_mode == 1) {
            for (int p = r.last_percent; p < percent; ++p)
                progress_window_command(r.progress_window, 400 + r.progress_stage);
        } else if (r.progress_stage >= 0 && r.progress_stage < RUN_PROGRESS_CONTROLS &&
                   r.progress_controls[r.progress_stage] != 0) {
            // Hosts supply controls for stages 0 to 4; later stages are not shown.
            char text[16];
            st_sprintf(text, "%d", percent);
            ui_set_control_text(r.progress_controls[r.progress_stage], text);
        }
        ui_pump_messages();
        r.last_percent = percent;
    }
    int stop = r.progress_mode == 1 ? r.cancel : ((host_cancelled(r) || r.cancel) ? 1 : 0);
    if (stop) span.stop = 1;
    return stop;
}

void progress_span(int from, int to, int total) {
    span.from = from;
    span.to = to;
    span.total = total > 0 ? total : 0;
    span.done = 0;
    report_progress(100, from);
}

int progress_check() {
    if (span.stop) return 1;
    RunState &r = run_state();
    if (r.cancel || (r.progress_mode == 0 && host_cancelled(r))) span.stop = 1;
    return span.stop;
}

int progress_step() {
    if (progress_check()) return 1;
    RunState &r = run_state();
    if (span.total > 0 && span.done < span.total) ++span.done;
    int percent = span.total > 0 ? span.from + static_cast<int>((span.to - span.from) * span.done / span.total)
                                 : span.from;
    if (percent > r.last_percent) return report_progress(100, percent);
    if (r.progress_mode == 1 && ++span.pumped >= PUMP_EVERY) {
        span.pumped = 0;
        ui_pump_messages();
        if (r.cancel) span.stop = 1;
    }
    return span.stop;
}

int progress_stop_requested() { return span.stop; }

void progress_reset_steps() { span = StepSpan{0, 0, 0, 0, 0, 0}; }

void end_progress() {
    RunState &r = run_state();
    if (r.progress_window) progress_window_close(r.progress_window);
    r.progress_window = 0;
    r.progress_stage = -1;
}

void progress_list_line(const char *text) {
    RunState &r = run_state();
    if (r.progress_mode == 1 && r.progress_window) progress_window_list_line(r.progress_window, text);
}

ProgressHook run_progress_hook() { return ProgressHook{begin_progress_stage, report_progress, progress_step}; }

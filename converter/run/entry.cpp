// The module's conversion entry points.
#include "catia/axis.h"
#include "planex.h"
#include "run/run.h"

#define PLANEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the system's loader hands a module when it is attached: the module instance, kept
// to find the module's own resources. On this platform it is taken when the library loads.
void *module_instance = nullptr;
__attribute__((constructor)) void module_attached() { module_instance = reinterpret_cast<void *>(&module_attached); }

// A host may list models or axis systems and unload the module without a run: what those
// calls still hold (the open file, the model, the pool) goes with the module.
__attribute__((destructor)) void module_detached() { _gim3asfre(); }

RunRequest request(const char *input, const char *output, const char *settings, planex_window window,
                   int model, int axis) {
    RunRequest q{};
    q.input = input;
    q.output = output;
    q.settings = settings;
    q.host_window = window;
    q.model = model;
    q.axis_index = axis;
    q.progress_mode = 1;
    return q;
}

}  // namespace

PLANEX_EXPORT int execute(const char *input, const char *output, const char *settings, planex_window window,
                          int model) {
    return run_conversion(request(input, output, settings, window, model, -1));
}

PLANEX_EXPORT int execute_repere(const char *input, const char *output, const char *settings,
                                 planex_window window, int model, int axis) {
    return run_conversion(request(input, output, settings, window, model, axis));
}

PLANEX_EXPORT int execute2(const char *input, const char *output, const char *settings, planex_window window,
                           int model, int axis, planex_window control0, planex_window control1,
                           planex_window control2, int *cancel) {
    RunRequest q = request(input, output, settings, window, model, axis);
    q.progress_mode = 0;
    q.progress_controls[0] = control0;
    q.progress_controls[1] = control1;
    q.progress_controls[2] = control2;
    q.host_cancel = cancel;
    return run_conversion(q);
}

PLANEX_EXPORT int execute3(const char *input, const char *output, const char *settings, planex_window window,
                           int model, int axis, const planex_window *controls, int *cancel) {
    RunRequest q = request(input, output, settings, window, model, axis);
    q.progress_mode = 0;
    for (int i = 0; i < RUN_PROGRESS_CONTROLS; ++i) q.progress_controls[i] = controls ? controls[i] : 0;
    q.host_cancel = cancel;
    return run_conversion(q);
}

/*
 * Keeps one copy of the run's callbacks for the whole program and forwards each call to it; every
 * pointer is tested separately, so a hook may be partly filled.
 */
#include "support/progress_hook.h"

namespace {
ProgressHook installed = {nullptr, nullptr, nullptr};
}  // namespace

void install_progress_hook(const ProgressHook &hook) { installed = hook; }

void remove_progress_hook() { installed = ProgressHook{nullptr, nullptr, nullptr}; }

void progress_hook_begin_stage() {
    if (installed.begin_stage) installed.begin_stage();
}

int progress_hook_report(int total, int done) { return installed.report ? installed.report(total, done) : 0; }

int progress_hook_step() { return installed.step ? installed.step() : 0; }

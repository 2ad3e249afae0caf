// The run's progress protocol, stood in for: counts the reports and cancels on request.
#include "progress_double.h"

#include "support/progress_hook.h"

namespace progress_double {
int stages = 0;
int reports = 0;
int cancel_at = -1;

namespace {
void begin_stage() { ++stages; }

int report(int, int) {
    ++reports;
    return cancel_at >= 0 && reports >= cancel_at;
}
}  // namespace

void install() {
    stages = reports = 0;
    cancel_at = -1;
    install_progress_hook(ProgressHook{begin_stage, report, nullptr});
}
}  // namespace progress_double

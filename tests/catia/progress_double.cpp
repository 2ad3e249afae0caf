// The run's progress protocol, stood in for: counts the reports and cancels on request.
#include "progress_double.h"

namespace progress_double {
int stages = 0;
int reports = 0;
int cancel_at = -1;
}  // namespace progress_double

void begin_progress_stage() { ++progress_double::stages; }

int report_progress(int, int) {
    ++progress_double::reports;
    return progress_double::cancel_at >= 0 && progress_double::reports >= progress_double::cancel_at;
}

void end_progress() {}

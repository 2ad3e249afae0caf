#pragma once
namespace progress_double {
extern int stages;
extern int reports;
extern int cancel_at;  // the report that answers "stop" (-1: never)
// Counts from zero, never stops, and stands in for the run's progress protocol.
void install();
}  // namespace progress_double

#pragma once
namespace progress_double {
extern int stages;
extern int reports;
extern int cancel_at;  // the report that answers "stop" (-1: never)
}  // namespace progress_double

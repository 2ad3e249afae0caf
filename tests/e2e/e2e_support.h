// Shared pieces of the end-to-end tests: builder-made plan files, a settings file, running a
// program, and the checks of an IGES output against the plan it came from.
#pragma once
#include <string>
#include <vector>

#include "catia_builder/drafting_plan.h"
#include "iges_checker.h"

namespace e2e {

// Writes a one-model file holding the example plan; returns the plan.
catia_builder::Plan write_plan(const std::string &path, catia_builder::Reals reals, const std::string &name = "PLAN");
// Writes a one-model file "DITTOS": a detail of one line (0, 0)-(5, 0), placed by two dittos
// on drawing "PLAN": moved to (10, 20); turned a quarter, scaled 2 and moved to (30, 40).
// `pens`: the model also holds a settings element with six pen widths.
void write_dittos_model(const std::string &path, bool pens);
// The project's settings file with VISIBILITY=-1, written to `path`, so that blanked elements
// are dropped.
void write_settings(const std::string &path);
// Converts model 1 of `model` into `output` under `settings` through execute3 of planex.so,
// loaded by file name for this one call; returns the run's result (a test failure and
// INT_MIN when the module or the export cannot be had).
int convert(const std::string &model, const std::string &output, const std::string &settings);
// Every fail message of Open CASCADE's reader on `path` is a test failure, except those that
// contain one of `allowed`.
void expect_occt_accepts(const std::string &path, const std::vector<std::string> &allowed = {});
// Runs a command line through the shell; returns its exit status (-1 when it did not exit).
int run(const std::string &command);
std::string binary(const std::string &name);

// Checks an output with the structure checker and Open CASCADE, then that it holds one
// drawing, one view per view of the plan, one line per visible line with its end points, and
// one point per point.
void expect_plan_output(const std::string &path, const catia_builder::Plan &plan);

// The lines (x1, y1, z1, x2, y2, z2) and points (x, y, z) of a checked file.
std::vector<std::vector<double>> entity_reals(const iges_checker::Result &r, int type, int count);

}  // namespace e2e

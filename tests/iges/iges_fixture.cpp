/*
 * Sets up the IGES writer's module-wide state for one test, drives it and tears it down again. The
 * constructor builds pool, settings, stack and writer; start() comes next, then entities, and
 * finish() closes the output and reads it back. expect_valid_iges then checks a written file by
 * its path.
 */
#include "iges_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/index_stack.h"
#include "support/pool.h"

namespace {
int runs_alive = 0;  // the writer's state is module-wide: one run at a time
}

IgesRun::IgesRun(const char *output_name) {
    EXPECT_EQ(runs_alive++, 0) << "two IgesRun objects alive at once";
    pool_reset();
    settings_ = settings_create();
    stack_init();
    writer_ = iges_writer_create();
    std::snprintf(name_, sizeof name_, "%s", output_name);
    writer_->fdir = std::fopen("fdir", "w");
    writer_->fpar = std::fopen("fpar", "w");
    output_ = std::fopen(name_, "w");
    // Hands over the addresses of the handle and the name, so both members follow a change of
    // output part; finish() therefore reads the last part alone.
    iges_set_output(&output_, name_, sizeof name_);
}

IgesRun::~IgesRun() {
    // The section files are reached through writer_, so they are closed before it is released; a
    // null handle from a failed fopen is skipped.
    for (std::FILE *f : {writer_->fdir, writer_->fpar, output_})
        if (f) std::fclose(f);
    iges_set_colour_table(nullptr);
    iges_release_global_parameters(iges_global_parameters());
    iges_writer_release(writer_);
    settings_free(settings_);
    stack_release();
    pool_release_all();
    runs_alive--;
}

void IgesRun::start() { iges_start_output(iges_global_parameters()); }

std::string IgesRun::finish() {
    next_output_part(0);
    if (output_) std::fclose(output_);
    // Keeps the destructor from closing the same handle twice.
    output_ = nullptr;
    return test_env::read_file(name_);
}

int IgesRun::entity(int type, const char *name, long identifier, int colour) {
    writer_->depth++;
    writer_->type_counts[type]++;
    begin_entity(type, 0, 0, 0, 1, colour, 0, 0, 0, 0, 0, 0, name, identifier);
    start_parameters();
    // Parameters a receiver reads without complaint: a point at the origin (116) or a
    // line from the origin (110); other types get one real.
    if (type == 116)
        for (const char *p : {"0.0", "0.0", "0.0", "0"}) add_parameter(p);
    else if (type == 110)
        for (const char *p : {"0.0", "0.0", "0.0", "1.0", "0.0", "0.0"}) add_parameter(p);
    else
        add_parameter("1.0");
    end_entity();
    writer_->depth--;
    // Popping leaves the stack as deep as before the call.
    return stack_pop();
}

iges_checker::Result expect_valid_iges(const std::string &path) {
    iges_checker::Result r = iges_checker::check_file(path);
    // EXPECT, not ASSERT, so the second checker still runs after a failure here.
    EXPECT_TRUE(r.ok()) << path << ":\n" << r.report();
    std::vector<std::string> fails = iges_checker::occt_fail_messages(path);
    std::string all;
    for (const std::string &f : fails) all += f + "\n";
    EXPECT_TRUE(fails.empty()) << path << ":\n" << all;
    return r;
}

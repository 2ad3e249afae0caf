// Conversions through the command-line host on builder-made files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "fixtures/test_env.h"

using namespace catia_builder;
using test_env::file_exists;
using test_env::read_file;

namespace {

// The command has no -o, so the output takes its name and place from the input: plan.model gives
// plan-gi-2d.igs and plan-gi-2d.log. The exit status is asserted rather than expected because the
// checks after it read what the run must have left.
TEST(HostConversion, OneFileGivesItsIgesAndLog) {
    test_env::TempDir dir;
    Plan plan = e2e::write_plan("plan.model", Reals::ieee);
    e2e::write_settings("visible.vnt");
    ASSERT_EQ(e2e::run(e2e::binary("catia2iges") + " -q -c visible.vnt plan.model > out.txt 2>&1"), 0)
        << read_file("out.txt");
    e2e::expect_plan_output(dir.file("plan-gi-2d.igs"), plan);
    const std::string log = read_file("plan-gi-2d.log");
    EXPECT_NE(log.find("> Model : PLAN (1)"), std::string::npos) << log;
    // The side files went into the log, not beside the output.
    EXPECT_FALSE(file_exists("lect.rap"));
    EXPECT_FALSE(file_exists("STDERR.VNT"));
}

// The inputs are built one after another and handed to a single run with -j 4; each output is then
// checked against values worked out again from k. File 3, for example, must give model PLAN-3 and
// four lines, each starting at x = 3.
TEST(HostConversion, ParallelBatchKeepsEveryConversionApart) {
    // Twenty files, file k holding k + 1 lines that start at x = k: a log or an output mixed
    // with another file's shows in its model name or its lines.
    test_env::TempDir dir;
    e2e::write_settings("visible.vnt");
    const int files = 20;
    std::string inputs;
    for (int k = 0; k < files; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f%02d.model", k);
        Options o;
        o.name = "PLAN-" + std::to_string(k);
        // Model and builder are made anew for each k, so no line carries over from the file
        // before.
        Model m(o);
        DraftingBuilder d(m);
        d.drawing(ViewFrame{}, 1);
        // The bound is inclusive: k = 0 still draws one line, so no file is empty, and k = 19
        // draws twenty.
        for (int i = 0; i <= k; ++i) {
            const double p[2] = {static_cast<double>(k), static_cast<double>(i)};
            const double q[2] = {static_cast<double>(k) + 1, static_cast<double>(i)};
            d.line(1, p, q);
        }
        File f;
        f.add(m);
        f.write(name);
        // Each name brings its own leading space, which also separates the first one from out/ in
        // the command.
        inputs += std::string(" ") + name;
    }
    ASSERT_EQ(e2e::run(e2e::binary("catia2iges") + " -q -j 4 -c visible.vnt -o out/" + inputs + " > out.txt 2>&1"), 0)
        << read_file("out.txt");
    for (int k = 0; k < files; ++k) {
        char base[32];
        std::snprintf(base, sizeof base, "out/f%02d-gi-2d", k);
        SCOPED_TRACE(base);
        const std::string igs = std::string(base) + ".igs";
        ASSERT_TRUE(file_exists(igs));
        ASSERT_TRUE(file_exists(std::string(base) + ".log"));
        const std::string log = read_file(std::string(base) + ".log");
        // The closing " (1)" is needed: without it PLAN-1 would also be found in the log of
        // PLAN-10.
        EXPECT_NE(log.find("> Model : PLAN-" + std::to_string(k) + " (1)"), std::string::npos) << log;
        // Searching again from one past the first hit finds a second model's heading. With no
        // heading at all, npos + 1 wraps to 0 and this check passes, so the one before it has to
        // catch that case.
        EXPECT_EQ(log.find("> Model : ", log.find("> Model : ") + 1), std::string::npos) << log;
        iges_checker::Result r = iges_checker::check_file(dir.file(igs));
        EXPECT_TRUE(r.ok()) << r.report();
        std::vector<std::vector<double>> lines = e2e::entity_reals(r, 110, 6);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(k + 1));
        for (const std::vector<double> &l : lines) EXPECT_NEAR(l[0], k, 1e-9);
    }
}

}  // namespace

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// What the host says of a model with an element it cannot translate and of a split run, on
// the real module; the files it leaves read back.
TEST(HostConversion, SaysWhatCameAcrossForEachModel) {
    test_env::TempDir dir;
    const double p[2] = {0, 0}, q[2] = {10, 0};
    {
        Model m;
        DraftingBuilder d(m);
        d.drawing(ViewFrame{}, 1);
        d.line(1, p, q);
        d.other(77, 0, 1);  // no decoder for this type
        File f;
        f.add(m);
        f.write("lossy.model");
    }
    {
        Model m;
        DraftingBuilder d(m);
        d.drawing(ViewFrame{}, 1);
        ViewFrame second;
        second.origin[0] = 200;
        d.view(second, 2);
        d.line(1, p, q);
        d.line(2, p, q);
        File f;
        f.add(m);
        f.write("split.model");
    }
    std::string settings = read_file(test_env::source_path("config/Config.vnt"));
    // The leading newline ties the match to the start of a line. It counts among the 10 characters
    // replaced below, and the new text is just as long, so split.vnt differs from plain.vnt in one
    // digit. Without the assertion, a missing key would make replace throw.
    size_t at = settings.find("\nPAR_410=0");
    ASSERT_NE(at, std::string::npos);
    test_env::write_file("plain.vnt", settings);
    settings.replace(at, 10, "\nPAR_410=1");
    test_env::write_file("split.vnt", settings);

    const std::string host = e2e::binary("catia2iges") + " -q -o out/ --report r.json ";
    // An element left out is a warning, not a failure: the status stays 0, and the loss must show
    // in standard output, standard error and the report.
    ASSERT_EQ(e2e::run(host + "-c plain.vnt lossy.model > out.txt 2> err.txt"), 0)
        << read_file("out.txt") << read_file("err.txt");
    const std::string out = read_file("out.txt");
    EXPECT_TRUE(has(out, "ok, 1 warning   lossy.model model 1 (PART-1) -> " + dir.file("out/lossy-gi-2d.igs") +
                             ": 1 element not translated: unsupported element type")) << out;
    EXPECT_TRUE(has(read_file("err.txt"), "catia2iges: warning: lossy.model model 1 (PART-1): 1 element not translated"))
        << read_file("err.txt");
    iges_checker::Result lossy = iges_checker::check_file(dir.file("out/lossy-gi-2d.igs"));
    EXPECT_TRUE(lossy.ok()) << lossy.report();
    e2e::expect_occt_accepts(dir.file("out/lossy-gi-2d.igs"));
    const std::string report = read_file("r.json");
    EXPECT_TRUE(has(report, "\"status\": \"warnings\"")) << report;
    EXPECT_TRUE(has(report, "\"not_translated\": {\"unsupported\": 1}")) << report;
    EXPECT_TRUE(has(report, "\"110 LINE\": 1, \"124 TRANSFORMATION MATRIX\": 1, \"404 DRAWING\": 1")) << report;

    ASSERT_EQ(e2e::run(host + "-c split.vnt split.model > out.txt 2> err.txt"), 0) << read_file("err.txt");
    // One view beyond the first makes one more part, and the line names only the first file.
    EXPECT_TRUE(has(read_file("out.txt"), "ok              split.model model 1 (PART-1) -> " +
                                              dir.file("out/split-gi-2d-1.igs") + " and 1 more parts"))
        << read_file("out.txt");
    for (const char *part : {"out/split-gi-2d-1.igs", "out/split-gi-2dn2.igs"}) {
        SCOPED_TRACE(part);
        iges_checker::Result r = iges_checker::check_file(dir.file(part));
        EXPECT_TRUE(r.ok()) << r.report();
        e2e::expect_occt_accepts(dir.file(part));
        EXPECT_TRUE(has(read_file("r.json"), "\"" + dir.file(part) + "\""));
    }
    // With the output split into parts, no file may remain under the unsplit name.
    EXPECT_FALSE(file_exists("out/split-gi-2d.igs"));
    // Comparing the first five characters tests for the prefix .c2i-, which no entry directly in
    // out may carry after both runs.
    for (const auto &e : std::filesystem::directory_iterator("out"))
        EXPECT_NE(e.path().filename().string().compare(0, 5, ".c2i-"), 0) << e.path();
}

}  // namespace

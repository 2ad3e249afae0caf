// Conversions through the command-line host on builder-made files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e_support.h"
#include "support/test_env.h"

using namespace catia_builder;
using test_env::file_exists;
using test_env::read_file;

namespace {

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
        Model m(o);
        DraftingBuilder d(m);
        d.drawing(ViewFrame{}, 1);
        for (int i = 0; i <= k; ++i) {
            const double p[2] = {static_cast<double>(k), static_cast<double>(i)};
            const double q[2] = {static_cast<double>(k) + 1, static_cast<double>(i)};
            d.line(1, p, q);
        }
        File f;
        f.add(m);
        f.write(name);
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
        EXPECT_NE(log.find("> Model : PLAN-" + std::to_string(k) + " (1)"), std::string::npos) << log;
        EXPECT_EQ(log.find("> Model : ", log.find("> Model : ") + 1), std::string::npos) << log;
        iges_checker::Result r = iges_checker::check_file(dir.file(igs));
        EXPECT_TRUE(r.ok()) << r.report();
        std::vector<std::vector<double>> lines = e2e::entity_reals(r, 110, 6);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(k + 1));
        for (const std::vector<double> &l : lines) EXPECT_NEAR(l[0], k, 1e-9);
    }
}

}  // namespace

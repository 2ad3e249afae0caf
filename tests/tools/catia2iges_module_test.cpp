// The host on the real converter module: the model-access exports as the host calls them,
// and a conversion under the project's default settings file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "catia_builder/catia_builder.h"
#include "fixtures/test_env.h"

namespace {

std::string run_host(const std::string &args, int *status) {
    std::string cmd = std::string(PLANEX_BINARY_DIR) + "/catia2iges " + args + " >host.out 2>host.err";
    int s = std::system(cmd.c_str());
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return test_env::read_file("host.out");
}

TEST(HostOnModule, ListsAndConvertsEveryModelOfAFile) {
    test_env::TempDir dir;
    catia_builder::File f;
    for (const char *name : {"PART 1/A", "B"}) {
        catia_builder::Options o;
        o.name = name;
        catia_builder::Model m(o);
        m.header().unit = 1.0;
        m.add_view(1);
        f.add(m);
    }
    f.write("two.model");

    int status = -1;
    EXPECT_EQ(run_host("--list two.model", &status), "two.model: 2 models\n  1  PART 1/A\n  2  B\n");
    EXPECT_EQ(status, 0);

    // No -c: the settings file is the project's config/Config.vnt.
    std::string out = run_host("-q two.model", &status);
    EXPECT_EQ(status, 0) << out << test_env::read_file("host.err");
    EXPECT_TRUE(test_env::file_exists("PART_1_A.igs"));
    EXPECT_TRUE(test_env::file_exists("B.igs"));
    EXPECT_NE(test_env::read_file("PART_1_A.log").find("> Model : PART 1/A (1)"), std::string::npos);
    EXPECT_NE(test_env::read_file("B.log").find("> Model : B (2)"), std::string::npos);
    // A sanitizer's report at a worker's exit comes after its result: it shows only here.
    EXPECT_EQ(test_env::read_file("host.err").find("Sanitizer"), std::string::npos) << test_env::read_file("host.err");
}

TEST(HostOnModule, ParallelBatchKeepsEachLogToItsModel) {
    test_env::TempDir dir;
    std::string inputs;
    for (int i = 0; i < 20; ++i) {
        catia_builder::Options o;
        o.name = "M" + std::to_string(i);
        catia_builder::Model m(o);
        m.header().unit = 1.0;
        m.add_view(1);
        catia_builder::File f;
        f.add(m);
        f.write("f" + std::to_string(i) + ".model");
        inputs += " f" + std::to_string(i) + ".model";
    }
    int status = -1;
    std::string out = run_host("-q -j 4 -o out/" + inputs, &status);
    ASSERT_EQ(status, 0) << out << test_env::read_file("host.err");
    for (int i = 0; i < 20; ++i) {
        std::string n = std::to_string(i);
        SCOPED_TRACE(n);
        EXPECT_TRUE(test_env::file_exists("out/f" + n + "-gi-2d.igs"));
        std::string log = test_env::read_file("out/f" + n + "-gi-2d.log");
        size_t input = log.find("> Input file : " + dir.file("f" + n + ".model") + " (");
        ASSERT_NE(input, std::string::npos) << log;
        EXPECT_EQ(log.find("> Input file : ", input + 1), std::string::npos) << log;
        EXPECT_NE(log.find("> Model : M" + n + " (1)"), std::string::npos) << log;
    }
}

}  // namespace

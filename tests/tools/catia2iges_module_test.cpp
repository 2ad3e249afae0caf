// The host on the real converter module: the model-access exports as the host calls them,
// and a conversion under the project's default settings file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "catia_builder/catia_builder.h"
#include "catia_builder/drafting_elements.h"
#include "fixtures/test_env.h"

namespace {

std::string run_host(const std::string &args, int *status, const std::string &environment = "") {
    std::string cmd = environment + std::string(PLANEX_BINARY_DIR) + "/catia2iges " + args + " >host.out 2>host.err";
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

// The window backend and the curve operations are libraries loaded by the first call that
// needs them: a console conversion of lines loads neither, nor what they are built on. The
// dynamic loader's own account of the files it maps, in the batch and in its workers, says so.
TEST(HostOnModule, AConversionOfLinesLoadsNeitherTheWindowNorTheCurveLibrary) {
    test_env::TempDir dir;
    catia_builder::Options o;
    o.name = "LINES";
    catia_builder::Model m(o);
    catia_builder::DraftingBuilder d(m);
    d.a3_drawing();
    for (int i = 0; i < 20; ++i) {
        const double p[2] = {0.0, 5.0 * i}, q[2] = {100.0, 5.0 * i + 1.0};
        d.line(1, p, q);
    }
    catia_builder::File f;
    f.add(m);
    f.write("lines.model");

    int status = -1;
    std::string out = run_host("-q -j 2 lines.model", &status, "LD_DEBUG=files ");
    ASSERT_EQ(status, 0) << out << test_env::read_file("host.err");
    ASSERT_TRUE(test_env::file_exists("lines-gi-2d.igs"));
    const std::string loaded = test_env::read_file("host.err");
    // The account is there: it names the platform library and the module.
    ASSERT_NE(loaded.find("libvantplatform.so"), std::string::npos) << loaded;
    ASSERT_NE(loaded.find("planex.so"), std::string::npos) << loaded;
    for (const char *file : {"libvantgui.so", "libvantcagd.so", "libfltk", "libX11", "libTKernel", "libTKMath"})
        EXPECT_EQ(loaded.find(file), std::string::npos) << file << " was loaded";
}

}  // namespace

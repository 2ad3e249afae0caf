// Settings that change how placed groups are written, converted through the module's exports
// with and without them, and a model that translates to nothing: each output read back by
// the structure checker and Open CASCADE with its geometry where it must be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "catia_builder/drafting_dittos.h"
#include "e2e_support.h"
#include "fixtures/test_env.h"
#include "planex.h"

using namespace catia_builder;

namespace {


// The project's settings with `key` set to `value` (the key must be in the file).
void write_settings_with(const std::string &path, const std::string &key, const std::string &value) {
    e2e::write_settings(path);
    std::string text = test_env::read_file(path);
    const std::string at = "\n" + key + "=";
    std::size_t k = text.find(at);
    ASSERT_NE(k, std::string::npos) << key;
    std::size_t end = text.find_first_of(" \t\r\n#", k + at.size());
    text.replace(k + at.size(), end - (k + at.size()), value);
    test_env::write_file(path, text);
}

iges_checker::Result converted(const std::string &settings, const std::string &output) {
    EXPECT_EQ(e2e::convert("dittos.model", output, settings), 0);
    iges_checker::Result r = iges_checker::check_file(output);
    EXPECT_TRUE(r.ok()) << r.report();
    e2e::expect_occt_accepts(output);
    return r;
}

double real(const iges_checker::Entity *e, std::size_t i) { return std::stod(e->parameters.at(i)); }

// Every matrix is used: by an entity's transformation field or by an associativity's list.
void expect_no_lone_matrix(const iges_checker::Result &r) {
    std::set<int> used;
    for (const iges_checker::Entity &e : r.file.entities) {
        if (e.transform) used.insert(e.transform);
        if (e.type == 402 && e.form == 16 && e.parameters.size() > 3) used.insert(std::stoi(e.parameters[3]));
    }
    for (const iges_checker::Entity *m : r.file.of_type(124)) EXPECT_TRUE(used.count(m->pointer)) << "matrix " << m->pointer;
}

TEST(OptionsConversion, ExplodedDittosArePlacedCopies) {
    test_env::TempDir dir;
    e2e::write_dittos_model("dittos.model", false);
    write_settings_with("explode.vnt", "EXPLOSE_GROUP", "1");
    iges_checker::Result r = converted("explode.vnt", "explode.igs");
    EXPECT_TRUE(r.file.of_type(408).empty());
    EXPECT_TRUE(r.file.of_type(308).empty());
    expect_no_lone_matrix(r);
    std::vector<std::vector<double>> lines = e2e::entity_reals(r, 110, 6);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::vector<double>> want = {{10, 20, 0, 15, 20, 0}, {30, 40, 0, 30, 50, 0}};
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(lines[i][k], want[i][k], 1e-9) << i << " " << k;
}

TEST(OptionsConversion, FigureToGroupKeepsTheDittosScale) {
    test_env::TempDir dir;
    e2e::write_dittos_model("dittos.model", false);
    write_settings_with("groups.vnt", "FIGURE_TO_GROUP", "1");
    iges_checker::Result r = converted("groups.vnt", "groups.igs");
    EXPECT_TRUE(r.file.of_type(408).empty());
    expect_no_lone_matrix(r);
    // Each associativity: its matrix applied to its line gives the placed line.
    std::vector<std::vector<double>> placed;
    for (const iges_checker::Entity *a : r.file.of_type(402)) {
        if (a->form != 16) continue;
        ASSERT_EQ(a->parameters.size(), 5u);
        const iges_checker::Entity *m = r.file.at(std::stoi(a->parameters[3]));
        const iges_checker::Entity *l = r.file.at(std::stoi(a->parameters[4]));
        ASSERT_TRUE(m && l && m->type == 124 && l->type == 110);
        std::vector<double> ends;
        for (int end = 0; end < 2; ++end)
            for (int row = 0; row < 3; ++row) {
                double v = real(m, 4 * row + 4);
                for (int c = 0; c < 3; ++c) v += real(m, 4 * row + 1 + c) * real(l, 1 + 3 * end + c);
                ends.push_back(v);
            }
        placed.push_back(ends);
    }
    std::sort(placed.begin(), placed.end());
    ASSERT_EQ(placed.size(), 2u);
    const std::vector<std::vector<double>> want = {{10, 20, 0, 15, 20, 0}, {30, 40, 0, 30, 50, 0}};
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(placed[i][k], want[i][k], 1e-9) << i << " " << k;
}

// Views suppressed (VUE 1) and no drafting element: nothing is translated. The run succeeds,
// leaves no IGES file that readers would refuse (a Global and a Terminate only), and its log
// says why.
TEST(OptionsConversion, NothingTranslatedLeavesNoFile) {
    test_env::TempDir dir;
    Model m;
    DraftingBuilder d(m);
    d.other(1, 0, 9);  // a 3D point, in no view: reported, not translated
    File f;
    f.add(m);
    f.write("empty.model");
    write_settings_with("no_views.vnt", "VUE", "1");
    EXPECT_EQ(e2e::convert("empty.model", "empty.igs", "no_views.vnt"), PLANEX_CONVERTED);
    EXPECT_FALSE(test_env::file_exists("empty.igs")) << test_env::read_file("empty.igs");
    EXPECT_FALSE(test_env::file_exists("fdir"));
    std::string log = test_env::read_file("STDERR.VNT");
    EXPECT_NE(log.find("aucune entite ecrite"), std::string::npos) << log;
}

// Converts `model` under `settings` into a pipe named out.igs (as into a device the host was
// handed), then checks that the pipe is still there: it is not the run's to remove.
void expect_pipe_output_kept(const std::string &model, const std::string &settings) {
    ASSERT_EQ(mkfifo("out.igs", 0600), 0);
    // A reader that never blocks, so that the run can open the pipe for writing.
    const int reader = open("out.igs", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(e2e::convert(model, "out.igs", settings), PLANEX_CONVERTED);
    close(reader);
    struct stat st;
    ASSERT_EQ(lstat("out.igs", &st), 0) << "the pipe was removed";
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The same run writing to a pipe: the run leaves no IGES file of its own, and the pipe stays.
TEST(OptionsConversion, NothingTranslatedKeepsAnOutputThatIsNotARegularFile) {
    test_env::TempDir dir;
    Model m;
    DraftingBuilder d(m);
    d.other(1, 0, 9);
    File f;
    f.add(m);
    f.write("empty.model");
    write_settings_with("no_views.vnt", "VUE", "1");
    expect_pipe_output_kept("empty.model", "no_views.vnt");
}

// A run split by view names its first part after the output and gives way to it by removing
// the empty file it was handed, but not a pipe in its place.
TEST(OptionsConversion, ASplitRunKeepsAnOutputThatIsNotARegularFile) {
    test_env::TempDir dir;
    e2e::write_plan("plan.model", Reals::ieee);
    write_settings_with("split.vnt", "PAR_410", "1");
    expect_pipe_output_kept("plan.model", "split.vnt");
    EXPECT_TRUE(test_env::file_exists("out-1.igs"));
}

}  // namespace

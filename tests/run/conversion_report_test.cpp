// The conversion report of whole runs: the records of what did not come across, the counts,
// the parts of a split run; and a stop asked for while a large drawing is written.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "catia_builder/drafting_elements.h"
#include "fixtures/test_env.h"
#include "planex.h"
#include "platform/ui.h"

namespace {

using namespace catia_builder;
using test_env::file_exists;
using test_env::read_file;

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The settings file with some keys changed ("KEY=value" lines replaced).
std::string settings_with(const std::vector<std::pair<std::string, std::string>> &changes) {
    std::string text = read_file(test_env::source_path("config/Config.vnt"));
    for (const auto &[key, value] : changes) {
        size_t at = text.find("\n" + key + "=");
        EXPECT_NE(at, std::string::npos) << key;
        size_t end = text.find_first_of(" \t\n#", at + key.size() + 2);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    }
    return text;
}

class ConversionReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.ok()) << module_.error();
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        execute_ = module_.get<planex_execute_fn>("execute");
        execute3_ = module_.get<planex_execute3_fn>("execute3");
        ASSERT_TRUE(execute_ && execute3_);
    }
    test_env::TempDir dir_;
    test_env::LoadedModule module_;
    planex_execute_fn execute_ = nullptr;
    planex_execute3_fn execute3_ = nullptr;
};

TEST_F(ConversionReportTest, RecordsEachElementThatDidNotComeAcrossWithItsReason) {
    Model m;
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    const double p[2] = {0, 0}, q[2] = {10, 0};
    d.line(1, p, q);
    d.line(1, p, q);
    const double lost[2] = {std::nan(""), 0};
    d.line(1, lost, q);   // a coordinate that is no number
    d.other(91, 0, 1);    // an old annotation: OLDENTITY2D=1 leaves it out
    d.other(77, 0, 1);    // a type without decoder, in the view
    d.other(1, 0, 9);     // a 3D point at top level: no drawing, not translated
    Attributes hidden;
    hidden.blanked = true;
    d.other(1, 0, 9, hidden);  // blanked at top level, VISIBILITY=-1: left out
    File f;
    f.add(m);
    f.write("plan.model");
    test_env::write_file("s.vnt", settings_with({{"VISIBILITY", "-1"}, {"OLDENTITY2D", "1"}}));

    ASSERT_EQ(execute_("plan.model", "plan.igs", "s.vnt", 0, 1), PLANEX_CONVERTED);
    const std::string r = read_file(PLANEX_CONVERSION_REPORT);
    EXPECT_EQ(r.rfind("planex-conversion-report\t1\nversion\t" PLANEX_VERSION "\ninput\tplan.model\n"
                      "model\t1\tPART-1\nresult\t0\n", 0), 0u) << r;
    EXPECT_TRUE(has(r, "\nread\t81\t3\n")) << r;
    EXPECT_TRUE(has(r, "\nwritten\t110\t2\tLINE\n")) << r;
    EXPECT_TRUE(has(r, "\nwritten\t404\t1\tDRAWING\n")) << r;
    EXPECT_TRUE(has(r, "\npart\tplan.igs\n")) << r;
    const struct {
        int type, reason;
        const char *key;
    } expected[] = {
        {91, 1, "filtered\tfiltered out by a setting"},
        {81, 5, "non_finite\tnon-finite value"},
        {77, 3, "unsupported\tunsupported element type"},
        {1, 12, "not_drafting\tnot 2D drafting (outside every drawing)"},
        {1, 2, "blanked\tblanked (not shown in the drawing)"},
    };
    for (const auto &e : expected) {
        std::string tail = "\t" + std::to_string(e.type) + "\t" + std::to_string(e.reason) + "\t" + e.key + "\n";
        EXPECT_TRUE(has(r, tail)) << tail << r;
    }
    EXPECT_EQ(r.substr(r.size() - 4), "end\n");

    // A run whose settings drop the drawings records the drawing as filtered.
    test_env::write_file("nodraw.vnt", settings_with({{"DRAW", "1"}}));
    ASSERT_EQ(execute_("plan.model", "plan.igs", "nodraw.vnt", 0, 1), PLANEX_CONVERTED);
    EXPECT_TRUE(has(read_file(PLANEX_CONVERSION_REPORT), "\t1002\t1\tfiltered\t")) << read_file(PLANEX_CONVERSION_REPORT);

    // A failed run reports its result and no part.
    EXPECT_EQ(execute_("plan.model", "plan.igs", "s.vnt", 0, 2), PLANEX_READ_FAILED);
    const std::string failed = read_file(PLANEX_CONVERSION_REPORT);
    EXPECT_TRUE(has(failed, "\nmodel\t2\t\nresult\t-5\n")) << failed;
    EXPECT_FALSE(has(failed, "\npart\t")) << failed;
}

TEST_F(ConversionReportTest, ASplitRunListsEveryPartAndWarns) {
    Model m;
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    ViewFrame second;
    second.origin[0] = 200;
    d.view(second, 2);
    const double p[2] = {0, 0}, q[2] = {10, 0};
    d.line(1, p, q);
    d.line(2, p, q);
    File f;
    f.add(m);
    f.write("plan.model");
    test_env::write_file("split.vnt", settings_with({{"PAR_410", "1"}}));
    ASSERT_EQ(execute_("plan.model", "plan.igs", "split.vnt", 0, 1), PLANEX_CONVERTED);
    const std::string r = read_file(PLANEX_CONVERSION_REPORT);
    EXPECT_TRUE(has(r, "\npart\tplan-1.igs\npart\tplann2.igs\n")) << r;
    EXPECT_TRUE(has(r, "\nwarning\t2\tsplit_parts\tthe output was split into 2 parts\n")) << r;
    EXPECT_TRUE(file_exists("plan-1.igs") && file_exists("plann2.igs"));
}

// The host's cancel word, set while the writing of a drawing moves the progress past 60 %.
int *cancel_word = nullptr;
std::chrono::steady_clock::time_point cancelled_at;
void cancel_while_writing(void *, UiHandle, const char *text) {
    if (std::atoi(text) >= 60 && *cancel_word == 0) {
        *cancel_word = 1;
        cancelled_at = std::chrono::steady_clock::now();
    }
}
std::vector<int> percents;
void note_percent(void *, UiHandle, const char *text) { percents.push_back(std::atoi(text)); }

TEST_F(ConversionReportTest, AStopDuringTheWritingOfALargeDrawingEndsTheRunAtOnce) {
    Model m;
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    const int lines = 20000;
    for (int i = 0; i < lines; ++i) {
        const double p[2] = {0, double(i)}, q[2] = {10, double(i)};
        d.line(1, p, q);
    }
    File f;
    f.add(m);
    f.write("big.model");
    const std::string settings = test_env::source_path("config/Config.vnt");

    // Uncancelled, the drawing's bar moves with the elements decoded and written.
    planex_window controls[5];
    for (planex_window &c : controls) c = ui_text_control_create(note_percent, nullptr);
    int cancel = 0;
    percents.clear();
    ASSERT_EQ(execute3_("big.model", "full.igs", settings.c_str(), 0, 1, -1, controls, &cancel), PLANEX_CONVERTED);
    EXPECT_GT(percents.size(), 150u);  // the inventory's hundred points and the drawing's own
    for (planex_window c : controls) ui_text_control_destroy(c);

    for (planex_window &c : controls) c = ui_text_control_create(cancel_while_writing, nullptr);
    cancel_word = &cancel;
    cancel = 0;
    EXPECT_EQ(execute3_("big.model", "big.igs", settings.c_str(), 0, 1, -1, controls, &cancel), PLANEX_CANCELLED);
    auto stopped_after = std::chrono::steady_clock::now() - cancelled_at;
    ASSERT_EQ(cancel, 1);
    // Loosely: the run checks at every entity, so it ends long before a second (the
    // benchmark measures it).
    EXPECT_LT(stopped_after, std::chrono::seconds(1));
    const std::string r = read_file(PLANEX_CONVERSION_REPORT);
    EXPECT_TRUE(has(r, "\nresult\t1\n")) << r;
    // The lines after the stop were not written.
    size_t at = r.find("\nwritten\t110\t");
    const int written = at == std::string::npos ? 0 : std::atoi(r.c_str() + at + 13);
    EXPECT_LT(written, lines) << r;
    EXPECT_FALSE(file_exists("fdir"));
    for (planex_window c : controls) ui_text_control_destroy(c);

    // The module's own progress window: its Abort button, pressed while the drawing is
    // written (the inventory's hundred points and sixty of the drawing's), reaches the same
    // checks.
    ui_script_abort_progress_after(160);
    EXPECT_EQ(execute_("big.model", "own.igs", settings.c_str(), 0, 1), PLANEX_CANCELLED);
    const std::string own = read_file(PLANEX_CONVERSION_REPORT);
    at = own.find("\nwritten\t110\t");
    ASSERT_NE(at, std::string::npos) << own;
    EXPECT_LT(std::atoi(own.c_str() + at + 13), lines) << own;
    EXPECT_EQ(ui_script_progress_windows_open(), 0);
}

}  // namespace

// The progress protocol in both modes: the module's window (mode 1) and host controls (mode 0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui.h"
#include "run/progress.h"
#include "run/run_state.h"

namespace {

std::vector<std::string> texts;
void on_text(void *, UiHandle, const char *text) { texts.push_back(text); }

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        texts.clear();
        RunState &r = run_state();
        r.progress_stage = -1;
        r.progress_window = 0;
        r.cancel = 0;
        r.host_cancel = nullptr;
        for (auto &c : r.progress_controls) c = 0;
    }
    void TearDown() override { end_progress(); }
};

TEST_F(ProgressTest, HostControlsReceiveRisingPercentagesOfTheirStage) {
    RunState &r = run_state();
    r.progress_mode = 0;
    UiHandle stage0 = ui_text_control_create(on_text, nullptr);
    UiHandle stage1 = ui_text_control_create(on_text, nullptr);
    r.progress_controls[0] = stage0;
    r.progress_controls[1] = stage1;
    int cancel = 0;
    r.host_cancel = &cancel;

    begin_progress_stage();
    EXPECT_EQ(report_progress(3, 1), 0);
    EXPECT_EQ(report_progress(3, 1), 0);  // no rise: nothing written
    EXPECT_EQ(report_progress(0, 0), 0);  // total 0 counts as done
    EXPECT_EQ(ui_control_text(stage0), "100");
    begin_progress_stage();
    report_progress(200, 9);
    EXPECT_EQ(ui_control_text(stage1), "4");
    EXPECT_EQ(texts, (std::vector<std::string>{"33", "100", "4"}));

    cancel = 1;
    EXPECT_EQ(report_progress(200, 10), 1);
    // Stages past the host's five controls show nothing and touch nothing.
    for (int i = 0; i < 6; ++i) begin_progress_stage();
    texts.clear();
    report_progress(10, 5);
    EXPECT_TRUE(texts.empty());
    ui_text_control_destroy(stage0);
    ui_text_control_destroy(stage1);
    EXPECT_EQ(ui_script_progress_windows_created(), 0);
}

TEST_F(ProgressTest, OwnWindowIsCreatedPerRunAndItsAbortCancels) {
    RunState &r = run_state();
    r.progress_mode = 1;
    ui_script_abort_progress_after(50);
    begin_progress_stage();
    EXPECT_EQ(ui_script_progress_windows_open(), 1);
    EXPECT_EQ(report_progress(100, 49), 0);
    EXPECT_EQ(report_progress(100, 50), 1);  // the 50th point reached the window: Abort
    EXPECT_EQ(r.cancel, 1);
    end_progress();
    EXPECT_EQ(r.progress_stage, -1);
    EXPECT_EQ(ui_script_progress_windows_open(), 0);
    // The next run's first stage makes a new window.
    r.cancel = 0;
    begin_progress_stage();
    EXPECT_EQ(r.progress_stage, 0);
    EXPECT_EQ(ui_script_progress_windows_created(), 2);
}

}  // namespace

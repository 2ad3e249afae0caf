// The progress window: its title line, the two bars and their percentages, the list of what
// was left out, and Abort, alone and as the run's progress protocol drives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "ui/dialogs.h"

namespace {

int aborts = 0;
void count_abort(void *) { ++aborts; }

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        aborts = 0;
    }
    void TearDown() override {
        progress_window_close(window_);
        EXPECT_TRUE(ui_script_errors().empty()) << ui_script_errors()[0];
    }
    void send(int command, int times) {
        for (int i = 0; i < times; ++i) progress_window_command(window_, command);
    }
    UiHandle window_ = 0;
};

TEST_F(ProgressWindowTest, BarsAdvanceEveryFourthCommand) {
    window_ = progress_window_open(5, "plan.model", 3, count_abort, nullptr);
    ASSERT_TRUE(ui_dialog_alive(window_));
    EXPECT_EQ(ui_script_dialogs(), std::vector<int>{DLG_PROGRESS});
    EXPECT_EQ(ui_item_text(window_, IDC_PROGRESS_TITLE), "plan.model  (3)");

    send(IDC_PROGRESS_INVENTORY, 7);
    EXPECT_EQ(ui_item_text(window_, IDC_PROGRESS_INVENTORY_TEXT), "7 %");
    EXPECT_EQ(ui_bar_position(window_, IDC_PROGRESS_INVENTORY), 1);
    send(IDC_PROGRESS_INVENTORY, 93);
    EXPECT_EQ(ui_item_text(window_, IDC_PROGRESS_INVENTORY_TEXT), "100 %");
    EXPECT_EQ(ui_bar_position(window_, IDC_PROGRESS_INVENTORY), 25);
    EXPECT_EQ(ui_bar_position(window_, IDC_PROGRESS_WRITING), 0);

    // The writing bar serves drawing after drawing: its counter starts again after 100.
    send(IDC_PROGRESS_WRITING, 100);
    EXPECT_EQ(ui_item_text(window_, IDC_PROGRESS_WRITING_TEXT), "100 %");
    EXPECT_EQ(ui_bar_position(window_, IDC_PROGRESS_WRITING), 25);
    send(IDC_PROGRESS_WRITING, 8);
    EXPECT_EQ(ui_item_text(window_, IDC_PROGRESS_WRITING_TEXT), "8 %");
    EXPECT_EQ(ui_bar_position(window_, IDC_PROGRESS_WRITING), 2);  // wrapped round

    // Later stages reach no bar.
    send(402, 8);
    EXPECT_EQ(ui_item_text(window_, IDC_PROGRESS_WRITING_TEXT), "8 %");
    EXPECT_EQ(ui_bar_position(window_, IDC_PROGRESS_INVENTORY), 25);

    progress_window_list_line(window_, "Entity type 1  not process ");
    EXPECT_EQ(ui_list_count(window_, IDC_PROGRESS_LIST), 1);
    EXPECT_EQ(ui_list_item(window_, IDC_PROGRESS_LIST, 0), "Entity type 1  not process ");
    EXPECT_EQ(aborts, 0);
}

TEST_F(ProgressWindowTest, AbortDestroysTheWindowOnce) {
    window_ = progress_window_open(0, "plan.model", 1, count_abort, nullptr);
    ui_script_press(DLG_PROGRESS, IDC_ABORT);
    ui_run_message_loop();
    EXPECT_EQ(aborts, 1);
    EXPECT_FALSE(ui_dialog_alive(window_));
    // What the run still sends goes nowhere, and closing afterwards is harmless.
    send(IDC_PROGRESS_INVENTORY, 4);
    progress_window_list_line(window_, "late");
    progress_window_close(window_);
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(ui_script_progress_windows_open(), 0);
}

// The run's protocol in mode 1: one point a command, the window's Abort as the run's cancel,
// and the window gone at the end of the run.
TEST_F(ProgressWindowTest, DrivenByTheRunsProgress) {
    RunState &r = run_state();
    r.progress_mode = 1;
    r.progress_stage = -1;
    r.progress_window = 0;
    r.cancel = 0;
    r.host_window = 9;
    std::snprintf(r.input_name, sizeof r.input_name, "%s", "big.model");
    ui_script_abort_progress_after(60);

    begin_progress_stage();
    UiHandle w = r.progress_window;
    ASSERT_TRUE(ui_dialog_alive(w));
    EXPECT_EQ(report_progress(200, 100), 0);
    EXPECT_EQ(ui_item_text(w, IDC_PROGRESS_INVENTORY_TEXT), "50 %");
    EXPECT_EQ(ui_bar_position(w, IDC_PROGRESS_INVENTORY), 12);
    progress_list_line("Entity type 8  not process ");
    EXPECT_EQ(ui_list_item(w, IDC_PROGRESS_LIST, 0), "Entity type 8  not process ");
    EXPECT_EQ(ui_script_progress_list(), std::vector<std::string>{"Entity type 8  not process "});

    EXPECT_EQ(report_progress(200, 130), 1);  // the 60th point: Abort
    EXPECT_EQ(r.cancel, 1);
    EXPECT_FALSE(ui_dialog_alive(w));
    end_progress();
    EXPECT_EQ(r.progress_stage, -1);
    EXPECT_EQ(r.progress_window, 0);
    EXPECT_EQ(ui_script_progress_windows_open(), 0);
    r.cancel = 0;
}

}  // namespace

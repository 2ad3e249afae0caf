// The progress hook: what code below the run reaches, forwarded to the installed protocol,
// and nothing (never a stop) when none is installed.
#include <gtest/gtest.h>

#include <string>

#include "support/progress_hook.h"

namespace {

std::string calls;
int answer = 0;

void begin_stage() { calls += "stage;"; }
int report(int total, int done) {
    calls += "report " + std::to_string(done) + "/" + std::to_string(total) + ";";
    return answer;
}
int step() {
    calls += "step;";
    return answer;
}

class ProgressHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        answer = 0;
    }
    void TearDown() override { remove_progress_hook(); }
};

TEST_F(ProgressHookTest, ForwardsToTheInstalledProtocolAndPassesItsStopOn) {
    install_progress_hook(ProgressHook{begin_stage, report, step});
    progress_hook_begin_stage();
    EXPECT_EQ(progress_hook_report(10, 4), 0);
    EXPECT_EQ(progress_hook_step(), 0);
    answer = 1;
    EXPECT_EQ(progress_hook_report(10, 5), 1);
    EXPECT_EQ(progress_hook_step(), 1);
    EXPECT_EQ(calls, "stage;report 4/10;step;report 5/10;step;");
}

TEST_F(ProgressHookTest, WithoutAProtocolNothingIsCalledAndNothingStops) {
    answer = 1;
    for (bool installed_then_removed : {false, true}) {
        if (installed_then_removed) {
            install_progress_hook(ProgressHook{begin_stage, report, step});
            remove_progress_hook();
        }
        progress_hook_begin_stage();
        EXPECT_EQ(progress_hook_report(3, 3), 0);
        EXPECT_EQ(progress_hook_step(), 0);
    }
    // A protocol may leave out the steps: they then never stop the run either.
    install_progress_hook(ProgressHook{begin_stage, report, nullptr});
    EXPECT_EQ(progress_hook_step(), 0);
    EXPECT_EQ(calls, "");
}

}  // namespace

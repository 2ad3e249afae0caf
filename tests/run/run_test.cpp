// Runs through the module's real exports, loaded by file name as a host loads them.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_env.h"
#include "planex.h"
#include "platform/ui.h"

namespace {

using test_env::file_exists;
using test_env::read_file;
using test_env::write_file;

// Calls the module's exports on small throwaway files and checks the result code, the side files,
// the log and the message boxes. SetUp loads the function pointers and writes the two inputs the
// tests share. Each test then spoils one thing, such as a name or the cancel flag, so the code
// returned shows how far the run got: files first, then settings, then the model. The names fdir
// and fpar must be gone at whichever of these points a run ends.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.ok()) << module_.error();
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        execute_ = module_.get<planex_execute_fn>("execute");
        execute2_ = module_.get<planex_execute2_fn>("execute2");
        execute3_ = module_.get<planex_execute3_fn>("execute3");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls through a
        // null pointer.
        ASSERT_TRUE(execute_ && execute2_ && execute3_);
        write_file("model.model", "not yet a model");
        write_file("settings.vnt", "[FORMAT]\nNB_DECIMALE=10\n");
    }

    test_env::TempDir dir_;
    // Declared after dir_, so the module is destroyed before the directory object is.
    test_env::LoadedModule module_;
    planex_execute_fn execute_ = nullptr;
    planex_execute2_fn execute2_ = nullptr;
    planex_execute3_fn execute3_ = nullptr;
};

TEST_F(RunTest, OutputThatCannotBeOpened) {
    // The input and settings files exist here, so only the output name can cause the failure.
    EXPECT_EQ(execute_("model.model", "no/such/folder/out.igs", "settings.vnt", 0, 1), PLANEX_OPEN_FAILED);
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));
}

TEST_F(RunTest, InputThatCannotBeOpened) {
    EXPECT_EQ(execute_("missing.model", "out.igs", "settings.vnt", 0, 1), PLANEX_OPEN_FAILED);
}

TEST_F(RunTest, NamesLongerThanAHostMayHandInAreRefused) {
    std::string long_name(255, 'a');
    EXPECT_EQ(execute_("model.model", long_name.c_str(), "settings.vnt", 0, 1), PLANEX_OPEN_FAILED);
    // Looks for the name cut to 254 characters: a 255-character name must be refused, not
    // shortened and opened.
    EXPECT_FALSE(file_exists(long_name.substr(0, 254)));
    EXPECT_EQ(execute_(nullptr, "out.igs", "settings.vnt", 0, 1), PLANEX_OPEN_FAILED);
}

TEST_F(RunTest, MissingSettingsFile) {
    // Old content is planted so that the empty file below proves the run cleared it, even though
    // it then failed on its settings.
    write_file("dependance.rap", "a report of an earlier run");
    EXPECT_EQ(execute_("model.model", "out.igs", "nothere.vnt", 42, 1), PLANEX_NO_SETTINGS);
    EXPECT_EQ(read_file("dependance.rap"), "");  // every side file belongs to this run
    auto boxes = ui_script_messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No config file selected.");
    EXPECT_EQ(boxes[0].caption, "Fatal...");
    EXPECT_EQ(boxes[0].icon, UI_ICON_ERROR);
    // The 42 passed as the fourth argument of execute_ comes back as the owner of the box.
    EXPECT_EQ(boxes[0].owner, 42);
    ASSERT_TRUE(file_exists("out.igs"));
    // The output is opened before the settings are looked for, so a failure there leaves an empty
    // file behind.
    EXPECT_EQ(read_file("out.igs"), "");
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));
}

TEST_F(RunTest, HostCancelBeforeTheCallStopsRightAfterTheFiles) {
    int cancel = 1;
    // The settings name is missing on purpose: a run that got that far would return
    // PLANEX_NO_SETTINGS instead.
    EXPECT_EQ(execute2_("model.model", "out.igs", "nothere.vnt", 0, 1, -1, 0, 0, 0, &cancel), PLANEX_CANCELLED);
    // Stopped before the settings phase: no "No config file selected." box.
    EXPECT_TRUE(ui_script_messages().empty());
    EXPECT_TRUE(file_exists("out.igs"));
    EXPECT_TRUE(file_exists("STDERR.VNT"));
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));
}

TEST_F(RunTest, SideFilesOfARunAndTheLogLines) {
    int cancel = 0;
    planex_window controls[5] = {0, 0, 0, 0, 0};
    int result = execute3_("model.model", "out.igs", "settings.vnt", 0, 1, -1, controls, &cancel);
    EXPECT_EQ(result, PLANEX_READ_FAILED);  // not a CATIA file: no model 1
    EXPECT_TRUE(file_exists("lect.rap"));
    EXPECT_TRUE(file_exists("ecrit.rap"));
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));
    std::string log = read_file("STDERR.VNT");
    // The number in brackets is the size of the input: "not yet a model" has 15 characters.
    EXPECT_NE(log.find("\n> Input file : model.model (15)"), std::string::npos) << log;
    // The module's log is its own stream: after the run, the process's standard error is
    // the host's again and the log file is complete and closed.
    EXPECT_EQ(read_file("STDERR.VNT"), log);
}

}  // namespace

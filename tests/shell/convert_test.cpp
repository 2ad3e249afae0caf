// Converting selected files with the stand-in module: output names, the output name
// dialog, existing outputs, per-model names, logs, results and failure messages.
#include <fstream>

#include "shell_fixture.h"

using namespace shell;

namespace {

class ConvertTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        install_fake_module();
        test_env::write_file("plan.model", "");
        test_env::write_file("other.model", "");
    }
    UiHandle window() {
        UiHandle w = start();
        EXPECT_EQ("Catia 2D to Iges Converter", std::string(launcher().current->label));
        return w;
    }
    void convert(const std::vector<std::string> &files) {
        ui_script_select(DLG_MAIN, IDC_INPUT_FILES, files);
        ui_script_press(DLG_MAIN, IDC_CONVERT);
    }
    std::string calls() { return test_env::read_file("calls.txt"); }
};

TEST_F(ConvertTest, DefaultNameConvertsWithoutAskingAndGathersTheReportsIntoTheLog) {
    UiHandle w = window();
    launcher().default_name = true;
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_EQ("model=1 output=./plan-gi-2d.igs settings=Config.vnt\n", calls());
    EXPECT_EQ(std::vector<int>{DLG_MAIN}, ui_script_dialogs());
    EXPECT_EQ("IGES of model 1\n", test_env::read_file("plan-gi-2d.igs"));
    EXPECT_EQ("reading report\nwriting report\nerror log\n", test_env::read_file("plan-gi-2d.log"));
    for (const char *r : {"lect.rap", "ecrit.rap", "STDERR.VNT"}) EXPECT_FALSE(test_env::file_exists(r)) << r;
    EXPECT_EQ(std::vector<std::string>{"plan-gi-2d.igs"}, items(w, IDC_RESULTS));
    EXPECT_TRUE(message_texts().empty());

    // Converting again lists the result once.
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_EQ(std::vector<std::string>{"plan-gi-2d.igs"}, items(w, IDC_RESULTS));
}

TEST_F(ConvertTest, OneFileAsksForTheOutputNameAndNewFileChoosesIt) {
    window();
    convert({"plan.model"});
    ui_script_press(DLG_OUTPUT_NAME, IDC_OUTPUT_NEW_FILE);
    ui_script_press(DLG_OUTPUT_NAME, UI_ID_OK);
    ui_script_queue_file("chosen.igs");
    ui_run_message_loop();
    auto files = ui_script_file_dialogs();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("./plan-gi-2d.igs", files[0].start);  // the proposed name
    EXPECT_TRUE(files[0].save);
    EXPECT_EQ("model=1 output=chosen.igs settings=Config.vnt\n", calls());
}

TEST_F(ConvertTest, AnExistingOutputIsOfferedForAnotherNameUnlessOverwriteIsOn) {
    window();
    test_env::write_file("plan-gi-2d.igs", "old");
    test_env::write_file("other-gi-2d.igs", "old");
    ui_script_queue_file("renamed.igs");
    ui_script_queue_file(nullptr);  // cancelled: the name is kept
    convert({"other.model", "plan.model"});
    ui_run_message_loop();
    EXPECT_EQ("model=1 output=renamed.igs settings=Config.vnt\nmodel=1 output=./plan-gi-2d.igs settings=Config.vnt\n",
              calls());
    auto files = ui_script_file_dialogs();
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ("File already exist...", files[0].title);
    EXPECT_EQ("./other-gi-2d.igs", files[0].start);

    std::remove("calls.txt");
    launcher().overwrite = true;
    convert({"other.model", "plan.model"});
    ui_run_message_loop();
    EXPECT_EQ(2u, ui_script_file_dialogs().size());  // no more dialogs
}

TEST_F(ConvertTest, SeveralModelsGetFilesNamedAfterThemAndEqualNamesStayApart) {
    test_env::write_file("fake.cfg", "models=4\nnames=PART 1/A|b-2|PART 1.A|\n");
    window();
    launcher().default_name = true;
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_EQ("model=1 output=./PART_1_A.igs settings=Config.vnt\n"
              "model=2 output=./b_2.igs settings=Config.vnt\n"
              "model=3 output=./PART_1_A_3.igs settings=Config.vnt\n"
              "model=4 output=./_4.igs settings=Config.vnt\n",
              calls());
    EXPECT_TRUE(test_env::file_exists("PART_1_A.igs"));
    EXPECT_TRUE(test_env::file_exists("PART_1_A_3.igs"));
}

TEST_F(ConvertTest, AFailedModelLosesItsOutputAndTellsWhyWhileTheOthersGoOn) {
    test_env::write_file("fake.cfg", "models=2\nnames=A|B\nresults=1,0\n");
    UiHandle w = window();
    launcher().default_name = true;
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_FALSE(test_env::file_exists("A.igs"));
    EXPECT_TRUE(test_env::file_exists("B.igs"));
    EXPECT_EQ(std::vector<std::string>{"Fatal...: Error running Catia -> Iges"}, message_texts());
    EXPECT_EQ(std::vector<std::string>{"B.igs"}, items(w, IDC_RESULTS));
}

TEST(ResultMessages, SharedTableAndRowTexts) {
    const ResultTexts &planex = kTreatments[9].texts;
    ASSERT_STREQ("Catia 2D to Iges Converter", kTreatments[9].label);
    const struct {
        int result;
        const char *text;
        UiIcon icon;
    } cases[] = {
        {-6, "Catia -> Iges cancelled by user", UI_ICON_WARNING}, {-3, "Configuration error", UI_ICON_ERROR},
        {-2, "Error in opening files.", UI_ICON_ERROR},           {-1, "Allocation Error.", UI_ICON_ERROR},
        {1, "Error running Catia -> Iges", UI_ICON_ERROR},        {-5, "Error running Catia -> Iges", UI_ICON_ERROR},
        {-13, "Error running Catia -> Iges", UI_ICON_ERROR},
    };
    for (const auto &c : cases) {
        ResultMessage m = result_message(planex, c.result);
        EXPECT_EQ(c.text, m.text) << c.result;
        EXPECT_EQ(c.icon, m.icon) << c.result;
    }
    EXPECT_EQ("The file is not a VDA  file", result_message(kTreatments[15].texts, -3).text);
    EXPECT_EQ("Iges->Catia cancelled by user", result_message(kTreatments[11].texts, -6).text);
}

TEST_F(ShellTest, ConvertNeedsASettingsFileAndAnInputFile) {
    start();
    ui_script_press(DLG_MAIN, IDC_CONVERT);
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "");
    ui_script_press(DLG_MAIN, IDC_CONVERT);
    ui_run_message_loop();
    EXPECT_EQ((std::vector<std::string>{"Fatal...: Select a input file.", "Fatal...: Select a config file."}),
              message_texts());
}

TEST_F(ShellTest, AModuleThatCannotBeLoadedIsReportedUnderItsFileName) {
    test_env::write_file("planex.so", "not a module");
    test_env::write_file("plan.model", "");
    start();
    launcher().default_name = true;
    ui_script_select(DLG_MAIN, IDC_INPUT_FILES, {"plan.model"});
    ui_script_press(DLG_MAIN, IDC_CONVERT);
    ui_run_message_loop();
    auto m = ui_script_messages();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ("planex.dll", m[0].caption);
    EXPECT_EQ(UI_ICON_INFORMATION, m[0].icon);
}

TEST_F(ShellTest, TheRealModuleWithoutModelChoiceIsReportedNotCalled) {
    ASSERT_EQ(0, symlink(test_env::module_path().c_str(), "planex.so"));
    test_env::write_file("plan.model", "");
    start();
    launcher().default_name = true;
    ui_script_select(DLG_MAIN, IDC_INPUT_FILES, {"plan.model"});
    ui_script_press(DLG_MAIN, IDC_CONVERT);
    ui_run_message_loop();
    test_env::LoadedModule real;
    if (!real.get<void *>("modeles_a_traiter")) {
        EXPECT_EQ(std::vector<std::string>{"Fatal...: Error accessing procedure \"modeles_a_traiter\""},
                  message_texts());
    } else {
        // An empty file is no CATIA file: the module says so and nothing is converted.
        EXPECT_EQ(std::vector<std::string>{"Fatal...: File invalid."}, message_texts());
    }
    EXPECT_FALSE(test_env::file_exists("plan-gi-2d.igs"));
}

}  // namespace

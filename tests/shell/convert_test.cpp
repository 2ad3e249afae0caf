// Converting selected files with the stand-in module: output names, the output name
// dialog, existing outputs, per-model names, logs, results and failure messages.
#include <sys/stat.h>

#include <fstream>

#include "shell_fixture.h"

using namespace shell;

namespace {

// Sets up a working conversion: the fake module, a settings file and two inputs. Empty inputs are
// enough, since the fake module reports models and writes outputs without needing their content;
// fake.cfg changes what it reports.
class ConvertTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        install_fake_module();
        test_env::write_file("Config.vnt", "");
        test_env::write_file("plan.model", "");
        test_env::write_file("other.model", "");
    }
    // Checks that the launcher starts on the Catia 2D treatment, since the output names and
    // messages expected below belong to it.
    UiHandle window() {
        UiHandle w = start();
        EXPECT_EQ("Catia 2D to Iges Converter", std::string(launcher().current->label));
        return w;
    }
    // Only queues the selection and the button press; they take effect in ui_run_message_loop. A
    // test can therefore queue dialog answers after this call, as long as it does so before
    // running the loop.
    void convert(const std::vector<std::string> &files) {
        ui_script_select(DLG_MAIN, IDC_INPUT_FILES, files);
        ui_script_press(DLG_MAIN, IDC_CONVERT);
    }
    // The fake module logs its calls here, one line with model, output and settings for each, so
    // the text shows both what was converted and in which order.
    std::string calls() { return test_env::read_file("calls.txt"); }
};

TEST_F(ConvertTest, DefaultNameConvertsWithoutAskingAndGathersTheReportsIntoTheLog) {
    UiHandle w = window();
    // Turns off the output name dialog, so the main window is the only dialog expected further
    // down.
    launcher().default_name = true;
    convert({"plan.model"});
    ui_run_message_loop();
    // Whole paths: the module runs in a working directory of its own.
    EXPECT_EQ("model=1 output=" + here("plan-gi-2d.igs") + " settings=" + here("Config.vnt") + "\n", calls());
    EXPECT_EQ(std::vector<int>{DLG_MAIN}, ui_script_dialogs());
    EXPECT_EQ("IGES of model 1\n", test_env::read_file("plan-gi-2d.igs"));
    // The three reports of the run are joined in this order in a log named after the output, with
    // .log in place of .igs.
    EXPECT_EQ("reading report\nwriting report\nerror log\n", test_env::read_file("plan-gi-2d.log"));
    // No side file of the run in the user's folder, none left in the run's own directory.
    for (const char *r : {"lect.rap", "ecrit.rap", "STDERR.VNT", "fdir"}) EXPECT_FALSE(test_env::file_exists(r)) << r;
    EXPECT_EQ(std::vector<std::string>{}, entries(".tmp"));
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
    // Choosing a new file and pressing OK in the name dialog opens a file dialog, which takes the
    // queued chosen.igs. That name replaces the proposed one, and the module receives it as a
    // whole path.
    ui_script_press(DLG_OUTPUT_NAME, IDC_OUTPUT_NEW_FILE);
    ui_script_press(DLG_OUTPUT_NAME, UI_ID_OK);
    ui_script_queue_file("chosen.igs");
    ui_run_message_loop();
    auto files = ui_script_file_dialogs();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("./plan-gi-2d.igs", files[0].start);  // the proposed name
    EXPECT_TRUE(files[0].save);
    EXPECT_EQ("model=1 output=" + here("chosen.igs") + " settings=" + here("Config.vnt") + "\n", calls());
    EXPECT_TRUE(test_env::file_exists("chosen.igs"));
}

TEST_F(ConvertTest, AnExistingOutputIsOverwrittenRenamedOrSkippedAsTheUserAnswers) {
    window();
    const struct {
        const char *what;
        int answer;
        const char *file;  // the file dialog's answer (null: cancelled), when one is asked
        const char *converted_into;  // null: nothing converted
    } cases[] = {
        {"overwrite", UI_ANSWER_OVERWRITE, nullptr, "plan-gi-2d.igs"},
        {"rename", UI_ANSWER_RENAME, "renamed.igs", "renamed.igs"},
        {"rename cancelled", UI_ANSWER_RENAME, nullptr, nullptr},
        {"skip", UI_ANSWER_SKIP, nullptr, nullptr},
    };
    launcher().default_name = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the messages and dialogs recorded by the case before, so the counts below belong
        // to this case alone. The files removed next would otherwise pass for results of this case
        // as well.
        ui_script_reset();
        std::remove("calls.txt");
        std::remove("renamed.igs");
        test_env::write_file("plan-gi-2d.igs", "old");
        ui_script_queue_answer(c.answer);
        // Only the rename answer opens a file dialog. A null name is queued as well, because it
        // stands for a cancelled dialog.
        if (c.answer == UI_ANSWER_RENAME) ui_script_queue_file(c.file);
        convert({"plan.model"});
        ui_run_message_loop();
        auto m = ui_script_messages();
        ASSERT_EQ(1u, m.size());
        EXPECT_EQ("File already exist...", m[0].caption);
        EXPECT_EQ(UI_ICON_QUESTION, m[0].icon);
        EXPECT_NE(std::string::npos, m[0].text.find("./plan-gi-2d.igs already exists."));
        EXPECT_EQ(c.answer == UI_ANSWER_RENAME ? 1u : 0u, ui_script_file_dialogs().size());
        if (c.converted_into) {
            EXPECT_EQ("model=1 output=" + here(c.converted_into) + " settings=" + here("Config.vnt") + "\n", calls());
            EXPECT_EQ("IGES of model 1\n", test_env::read_file(c.converted_into));
        } else {
            EXPECT_FALSE(test_env::file_exists("calls.txt"));
        }
        // The old file is kept unless it was overwritten.
        EXPECT_EQ(c.answer == UI_ANSWER_OVERWRITE ? "IGES of model 1\n" : "old", test_env::read_file("plan-gi-2d.igs"));
    }

    // With "Overwrite existing result files" on, nobody is asked.
    ui_script_reset();
    // The last case was a skip, so plan-gi-2d.igs still holds "old" and this run does meet an
    // existing output; the new content shows that it was replaced without a question.
    launcher().overwrite = true;
    convert({"other.model", "plan.model"});
    ui_run_message_loop();
    EXPECT_TRUE(ui_script_messages().empty());
    EXPECT_EQ("IGES of model 1\n", test_env::read_file("plan-gi-2d.igs"));
}

TEST_F(ConvertTest, SeveralModelsGetFilesNamedAfterThemAndEqualNamesStayApart) {
    // Four models, the last with an empty name. Characters other than letters and digits become
    // underscores, so "PART 1/A" and "PART 1.A" both give PART_1_A; the later one gets its model
    // number added and becomes PART_1_A_3. The empty name leaves just _4.
    test_env::write_file("fake.cfg", "models=4\nnames=PART 1/A|b-2|PART 1.A|\n");
    window();
    launcher().default_name = true;
    convert({"plan.model"});
    ui_run_message_loop();
    const std::string settings = " settings=" + here("Config.vnt") + "\n";
    EXPECT_EQ("model=1 output=" + here("PART_1_A.igs") + settings + "model=2 output=" + here("b_2.igs") + settings +
                  "model=3 output=" + here("PART_1_A_3.igs") + settings + "model=4 output=" + here("_4.igs") + settings,
              calls());
    EXPECT_TRUE(test_env::file_exists("PART_1_A.igs"));
    EXPECT_TRUE(test_env::file_exists("PART_1_A_3.igs"));
}

TEST_F(ConvertTest, AFailedModelLosesItsOutputKeepsItsLogAndNamesFileAndReasonWhileTheOthersGoOn) {
    // Model 1 fails with -5 and model 2 succeeds. The failure must not end the run: B.igs is still
    // made and is the only file listed as a result.
    test_env::write_file("fake.cfg", "models=2\nnames=A|B\nresults=-5,0\n");
    UiHandle w = window();
    launcher().default_name = true;
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_FALSE(test_env::file_exists("A.igs"));
    EXPECT_TRUE(test_env::file_exists("B.igs"));
    ASSERT_EQ(1u, ui_script_messages().size());
    // The message is made of the treatment's own error line, the reason for the code, the input
    // with its model number, and the log, which is kept although the output is removed.
    EXPECT_EQ("Error running Catia -> Iges\nThe model could not be read (damaged data, or no such model in the file).\nFile: " +
                  here("plan.model") + " (model 1)\nLog: " + here("A.log"),
              ui_script_messages()[0].text);
    EXPECT_EQ("reading report\nwriting report\nerror log\n", test_env::read_file("A.log"));
    EXPECT_EQ(std::vector<std::string>{"B.igs"}, items(w, IDC_RESULTS));
    for (const char *r : {"lect.rap", "ecrit.rap", "STDERR.VNT", "fdir"}) EXPECT_FALSE(test_env::file_exists(r)) << r;
}

TEST_F(ConvertTest, AbortStopsTheRunningModelAndTheFilesStillToCome) {
    test_env::write_file("fake.cfg", "progress=1\n");
    window();
    launcher().default_name = true;
    // Abort once the module has reported three times: in the writing of the drawing.
    ui_script_abort_progress_after(3);
    convert({"other.model", "plan.model"});
    ui_run_message_loop();
    // A single model line proves that plan.model never reached the module: the abort ends the
    // whole run and not just the current file. The unfinished output must be gone too.
    EXPECT_EQ("model=1 output=" + here("other-gi-2d.igs") + " settings=" + here("Config.vnt") +
                  "\ncancelled after stage 1 at 30\n",
              calls());
    EXPECT_FALSE(test_env::file_exists("other-gi-2d.igs"));
    EXPECT_FALSE(test_env::file_exists("plan-gi-2d.igs"));
    auto m = ui_script_messages();
    ASSERT_EQ(1u, m.size());
    // Position 0 means that the message starts with this text; what follows it is left open.
    EXPECT_EQ(0u, m[0].text.find("Catia -> Iges cancelled by user\n"));
    EXPECT_EQ(UI_ICON_WARNING, m[0].icon);
    EXPECT_EQ(1, ui_script_progress_windows_created());
    EXPECT_EQ(0, ui_script_progress_windows_open());

    // The next conversion starts afresh.
    ui_script_reset();
    std::remove("calls.txt");
    // fake.cfg still asks for progress reports, so this run goes through the same steps and would
    // stop early if the cancel had been remembered.
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_TRUE(message_texts().empty());
    EXPECT_TRUE(test_env::file_exists("plan-gi-2d.igs"));
}

// While a run pumps, the main window starts nothing new; Quit stops the run and ends the
// program once the run is back.
TEST_F(ConvertTest, DuringARunTheWindowStartsNothingAndQuitStopsTheRun) {
    test_env::write_file("fake.cfg", "progress=1\n");
    UiHandle w = window();
    launcher().default_name = true;
    convert({"plan.model"});
    // The fake module reports progress, and the window handles queued presses while it does. This
    // second Convert must be dropped, which the single model line in the log confirms; Quit then
    // cancels at that first stage.
    ui_script_press(DLG_MAIN, IDC_CONVERT);  // reaches the window during the run
    ui_script_press(DLG_MAIN, IDC_QUIT);
    ui_run_message_loop();
    EXPECT_EQ("model=1 output=" + here("plan-gi-2d.igs") + " settings=" + here("Config.vnt") +
                  "\ncancelled after stage 0 at 50\n",
              calls());
    EXPECT_FALSE(test_env::file_exists("plan-gi-2d.igs"));
    EXPECT_FALSE(ui_dialog_alive(w));
    // Nothing is left in the queue, so the second Convert was taken and ignored during the run
    // rather than kept for later.
    EXPECT_EQ(0, ui_script_pending_actions());
}

TEST_F(ConvertTest, ARelativeSettingsNameIsReadWhereTheSettingsWereChosen) {
    ASSERT_EQ(0, mkdir("sets", 0755));
    test_env::write_file("sets/mine.vnt", "");
    test_env::write_file("sets/other.vnt", "");
    UiHandle w = window();
    launcher().default_name = true;
    ui_script_queue_file(here("sets/mine.vnt").c_str());
    ui_script_press(DLG_MAIN, IDC_SETTINGS_BROWSE);
    // Browsing to sets/mine.vnt makes sets the folder for relative names, so other.vnt typed
    // afterwards means sets/other.vnt and not a file in the working directory. The browse has to
    // come first.
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "other.vnt");
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_EQ("model=1 output=" + here("plan-gi-2d.igs") + " settings=" + here("sets/other.vnt") + "\n", calls());

    // A name that stands for no file is told before any module is loaded.
    ui_script_reset();
    // The folder chosen earlier still applies after the script reset, so the message names
    // sets/missing.vnt.
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "missing.vnt");
    convert({"plan.model"});
    ui_run_message_loop();
    EXPECT_EQ(std::vector<std::string>{"Fatal...: The settings file " + here("sets/missing.vnt") + " cannot be found."},
              message_texts());
    (void)w;
}

TEST(ResultMessages, OneTableForEveryTreatment) {
    const Treatment &planex = kTreatments[9];
    // The rows below pick treatments by index. This check stops the test if the table has been
    // reordered, before the texts are compared with the wrong treatment.
    ASSERT_STREQ("Catia 2D to Iges Converter", planex.label);
    const struct {
        const Treatment *t;
        int result;
        const char *text;
        UiIcon icon;
    } cases[] = {
        {&planex, 0, "", UI_ICON_NONE},
        // The converter's own codes: 1 alone is a stop, each failure says why.
        {&planex, 1, "Catia -> Iges cancelled by user", UI_ICON_WARNING},
        {&planex, -6, "Error running Catia -> Iges\nThe translation of the drawings failed.", UI_ICON_ERROR},
        {&planex, -3, "Error running Catia -> Iges\nThe axis-system index is outside the model's axis systems.",
         UI_ICON_ERROR},
        {&planex, -2, "Error in opening files.\nA file of the conversion could not be opened or written.", UI_ICON_ERROR},
        {&planex, -1, "Allocation Error.\nThe converter could not allocate its records (out of memory).", UI_ICON_ERROR},
        {&planex, -5, "Error running Catia -> Iges\nThe model could not be read (damaged data, or no such model in the file).",
         UI_ICON_ERROR},
        {&planex, -13, "Error running Catia -> Iges\nThe settings file could not be opened.", UI_ICON_ERROR},
        {&planex, -7, "Error running Catia -> Iges\nA write of the output or of a run file failed (disk full or I/O error).",
         UI_ICON_ERROR},
        {&planex, -77, "Error running Catia -> Iges\nThe converter failed (result -77).", UI_ICON_ERROR},
        // The other modules keep their own meanings.
        {&kTreatments[3], -6, "Catia -> Iges cancelled by user", UI_ICON_WARNING},
        {&kTreatments[3], -3, "Configuration error", UI_ICON_ERROR},
        {&kTreatments[15], -3, "The file is not a VDA  file", UI_ICON_ERROR},
        {&kTreatments[15], 1, "Error running Vda -> Iges", UI_ICON_ERROR},
        {&kTreatments[11], -6, "Iges->Catia cancelled by user", UI_ICON_WARNING},
        {&kTreatments[7], -5, "", UI_ICON_NONE},  // Medusa: a quiet read failure
    };
    for (const auto &c : cases) {
        // The same code means different things per treatment: -6 is a failed translation here but
        // a cancel for kTreatments[3], while 1 is a cancel here and an error for kTreatments[15].
        // A code without a text of its own, such as -77, falls back to a general message that
        // shows the number.
        ResultMessage m = result_message(*c.t, c.result);
        EXPECT_EQ(c.text, m.text) << c.t->label << " " << c.result;
        EXPECT_EQ(c.icon, m.icon) << c.t->label << " " << c.result;
    }
}

// The first press has a settings name but no input and asks for the input. The second has neither
// and asks for the settings file, so the empty settings name is checked before the selection.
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
    test_env::write_file("Config.vnt", "");
    // The file exists but is plain text, so loading fails. The message must carry the name
    // planex.dll, although the file on disk is planex.so.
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
    test_env::write_file("Config.vnt", "");
    test_env::write_file("plan.model", "");
    start();
    launcher().default_name = true;
    ui_script_select(DLG_MAIN, IDC_INPUT_FILES, {"plan.model"});
    ui_script_press(DLG_MAIN, IDC_CONVERT);
    ui_run_message_loop();
    test_env::LoadedModule real;
    // What to expect depends on whether the built module exports modeles_a_traiter. Without it the
    // launcher must name the missing procedure; with it the empty input must be refused as
    // invalid. Either way, no output may appear.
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

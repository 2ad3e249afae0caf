// The runners of the other treatments, against copies of the stand-in module under their
// module file names: the axis-system choice of the 3D treatment, numbered outputs, the
// chain of three modules, and the plain runners' messages and results.
#include <fstream>

#include "shell_fixture.h"

using namespace shell;

namespace {

// Drives the launcher's conversion runners from window to output file through the script backend.
// A test puts the fake module in place under a runner's module name and writes its answers into
// fake.cfg. It then queues the user's choices with start_on, and ui_run_message_loop plays them.
// The fake records its calls in calls.txt, which calls() returns in a form free of the temporary
// path; the tests compare that record, the message boxes, the result list and the files left
// behind. Modules and fake.cfg have to be there before the loop runs, and table tests reset the
// script and the launcher between cases.
class RunnerTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The expected calls name this file as settings=./Config.vnt; its content plays no part,
        // so it is empty.
        test_env::write_file("Config.vnt", "");
    }
    // The script checks come before the base class resets the launcher. A pending action means
    // that a dialog the test counted on did not open. The message indexes the error list without a
    // size check because gtest evaluates it just when the expectation fails, that is, when the
    // list has an entry.
    void TearDown() override {
        EXPECT_TRUE(ui_script_errors().empty()) << ui_script_errors()[0];
        EXPECT_EQ(0, ui_script_pending_actions());
        ShellTest::TearDown();
    }
    // A copy, not a link: each module file is then a module of its own.
    void install_fake_as(const std::string &name) {
        std::ifstream in(std::string(PLANEX_BINARY_DIR) + "/shell_fake/planex.so", std::ios::binary);
        std::ofstream out(name, std::ios::binary);
        // Inserting from a stream that could not be opened, or that is empty, sets the fail bit of
        // the output, so the check below also catches a missing source module.
        out << in.rdbuf();
        // ASSERT leaves this helper but not the calling test, which goes on without the module.
        ASSERT_TRUE(out.good()) << name;
    }
    // Starts the launcher on a treatment and converts one file under its default name.
    UiHandle start_on(const char *label, const char *file) {
        // start() builds the active treatments, so callers install their modules first.
        UiHandle w = start();
        launcher().default_name = true;
        launcher().overwrite = true;  // the outputs of earlier cases are not asked about
        // The three actions are queued here and take effect in ui_run_message_loop. Labels must
        // match the list text exactly, trailing blanks included, or the selection becomes a script
        // error that TearDown reports.
        ui_script_select(DLG_MAIN, IDC_TREATMENT, {label});
        ui_script_select(DLG_MAIN, IDC_INPUT_FILES, {file});
        ui_script_press(DLG_MAIN, IDC_CONVERT);
        return w;
    }
    // The calls, with the test's folder written "./" (the launcher hands whole paths).
    std::string calls() {
        std::string text = test_env::read_file("calls.txt");
        const std::string folder = here("");
        // With the test in /tmp/t, "output=/tmp/t/A.igs" becomes "output=./A.igs". Relative names
        // such as the chain's tmp.vnt stay as they are.
        for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "./");
        return text;
    }
};

TEST_F(RunnerTest, ThreeDimensionalTreatmentAsksForAnAxisSystemPerModel) {
    install_fake_as("gallimer.so");
    test_env::write_file("plan.model", "");
    // Three models named A, B and C share one table of three axis systems. The names become the
    // output names, and the axis passed to the run is the zero-based place in the table: FRONT is
    // 1, SIDE is 2.
    test_env::write_file("fake.cfg", "models=3\nnames=A|B|C\naxes=*AXS1   |FRONT|SIDE\n");
    UiHandle w = start_on("Catia 3D to Iges Converter", "plan.model");
    // The three axis dialogs are answered in model order: OK on a selection, Cancel, then a double
    // click, which has to choose and close without an OK.
    ui_script_select(DLG_AXIS, IDC_AXIS_LIST, {"FRONT"});
    ui_script_press(DLG_AXIS, UI_ID_OK);
    ui_script_press(DLG_AXIS, UI_ID_CANCEL);  // no axis change for B
    ui_script_double_click(DLG_AXIS, IDC_AXIS_LIST, "SIDE");
    ui_run_message_loop();
    // A chosen table stays loaded for the run, which releases it; a cancelled one is released.
    EXPECT_EQ("gim3asnum model=1\nmodel=1 axis=1 output=./A.igs\n"
              "gim3asnum model=2\ngim3asfre\nmodel=2 axis=-1 output=./B.igs\n"
              "gim3asnum model=3\nmodel=3 axis=2 output=./C.igs\n",
              calls());
    EXPECT_EQ((std::vector<int>{DLG_MAIN, DLG_AXIS, DLG_AXIS, DLG_AXIS}), ui_script_dialogs());
    EXPECT_EQ("IGES of model 3 in axis 2\n", test_env::read_file("C.igs"));
    EXPECT_EQ((std::vector<std::string>{"A.igs", "B.igs", "C.igs"}), items(w, IDC_RESULTS));
    EXPECT_TRUE(test_env::file_exists("C.log"));
    EXPECT_TRUE(message_texts().empty());
}

TEST_F(RunnerTest, ThreeDimensionalTreatmentWithoutAChoiceToMake) {
    install_fake_as("gallimer.so");
    test_env::write_file("plan.model", "");
    const struct {
        // The first member is the whole text of fake.cfg, not just its axes line; the second is
        // the expected record of calls.
        const char *axes, *calls;
        std::vector<std::string> messages;
    } cases[] = {
        // One axis system: taken without asking.
        {"axes=ONLY\n", "gim3asnum model=1\nmodel=1 axis=0 output=./plan-gi.igs\n", {}},
        // None: released, converted without axis change.
        {"", "gim3asnum model=1\ngim3asfre\nmodel=1 axis=-1 output=./plan-gi.igs\n", {}},
        // The module refuses the run: the shared message, and the output goes.
        {"axes=ONLY\nresults=-3\n", "gim3asnum model=1\nmodel=1 axis=0 output=./plan-gi.igs\n",
         {"Fatal...: Configuration error"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.axes);
        ui_script_reset();
        reset_launcher();
        // The fake adds its lines to this file, so a record left by the previous case would come
        // in front of the new one.
        std::remove("calls.txt");
        test_env::write_file("fake.cfg", c.axes);
        start_on("Catia 3D to Iges Converter", "plan.model");
        ui_run_message_loop();
        EXPECT_EQ(c.calls, calls());
        // The main window alone: no axis dialog was opened in any of these cases.
        EXPECT_EQ(std::vector<int>{DLG_MAIN}, ui_script_dialogs());
        EXPECT_EQ(c.messages, message_texts());
        // An expected message stands for failure here. The successful cases before it leave
        // plan-gi.igs behind, so the refused run passes only if the file is really gone.
        EXPECT_EQ(c.messages.empty(), test_env::file_exists("plan-gi.igs"));
    }
}

TEST_F(RunnerTest, DxfTreatmentNumbersTheOutputsOfSeveralModels) {
    install_fake_as("mirrowen.so");
    test_env::write_file("plan.v1.model", "");
    // One result per model, in order: the first run succeeds, the second returns -6, which the
    // runner reports as cancelled by the user.
    test_env::write_file("fake.cfg", "models=2\nresults=0,-6\n");
    UiHandle w = start_on("Catia to dxf ", "plan.v1.model");
    ui_run_message_loop();
    // With several models the default name is cut at its first dot before the number is added:
    // plan.v1-gd.dxf gives plan-1.dxf and plan-2.dxf.
    EXPECT_EQ("model=1 output=./plan-1.dxf settings=./Config.vnt\nmodel=2 output=./plan-2.dxf settings=./Config.vnt\n",
              calls());
    EXPECT_TRUE(test_env::file_exists("plan-1.log"));
    EXPECT_FALSE(test_env::file_exists("plan-2.dxf"));
    EXPECT_EQ(std::vector<std::string>{"plan-1.dxf"}, items(w, IDC_RESULTS));
    EXPECT_EQ(std::vector<std::string>{"Fatal...: Catia -> Dxf cancelled by user"}, message_texts());
    // A cancelled run is shown as a warning, not as an error.
    EXPECT_EQ(UI_ICON_WARNING, ui_script_messages()[0].icon);

    // One model keeps the output name.
    std::remove("calls.txt");
    test_env::write_file("fake.cfg", "models=1\n");
    // The window still holds the treatment and the input file selected for the first run, so
    // pressing Convert is enough.
    ui_script_press(DLG_MAIN, IDC_CONVERT);
    ui_run_message_loop();
    EXPECT_EQ("model=1 output=./plan.v1-gd.dxf settings=./Config.vnt\n", calls());
    // The result list grows from run to run; plan-2.dxf is absent because its run failed.
    EXPECT_EQ((std::vector<std::string>{"plan-1.dxf", "plan.v1-gd.dxf"}), items(w, IDC_RESULTS));
}

TEST_F(RunnerTest, ChainPassesTheFileThroughThreeModules) {
    for (const char *m : {"tolquin.so", "dunmere.so", "quenby.so"}) install_fake_as(m);
    test_env::write_file("part.igs", "");
    // The expected records of the three steps. The output of one is the input of the next, and
    // only the ends of the chain, part.igs and part-uc.igs, are whole paths in the test's folder.
    const std::string step1 = "tolquin.so input=./part.igs output=tmp.vnt settings=./Config.vnt\n";
    const std::string step2 = "dunmere.so input=tmp.vnt output=tmp2.vnt settings=./Config.vnt\n";
    const std::string step3 = "quenby.so input=tmp2.vnt output=./part-uc.igs settings=./Config.vnt\n";
    const struct {
        const char *config;
        // Ends with the step that failed, which shows that no later module was called.
        std::string calls;
        std::vector<std::string> messages;
        const char *lost;  // the file of the step that failed
    } cases[] = {
        {"", step1 + step2 + step3, {}, nullptr},
        {"result.tolquin.so=-6\n", step1, {"Fatal...: Iges -> Iges cancelled by user"}, "tmp.vnt"},
        {"result.tolquin.so=-5\n", step1, {"Fatal...: Error running Iges -> Iges"}, "tmp.vnt"},
        {"result.dunmere.so=-2\n", step1 + step2, {}, "tmp2.vnt"},  // later steps fail silently
        {"result.quenby.so=-1\n", step1 + step2 + step3, {}, "part-uc.igs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config);
        ui_script_reset();
        reset_launcher();
        std::remove("calls.txt");
        // Removed so that the content read below was written by this case.
        std::remove("part-uc.igs");
        test_env::write_file("fake.cfg", std::string("plain=1\n") + c.config);
        UiHandle w = start_on("Iges UG to Iges Catia ", "part.igs");
        ui_run_message_loop();
        EXPECT_EQ(c.calls, calls());
        EXPECT_EQ(c.messages, message_texts());
        if (c.lost) {
            EXPECT_FALSE(test_env::file_exists(c.lost));
            EXPECT_EQ(0, ui_list_count(w, IDC_RESULTS));
        } else {
            EXPECT_EQ("output of quenby.so\n", test_env::read_file("part-uc.igs"));
            EXPECT_EQ(std::vector<std::string>{"part-uc.igs"}, items(w, IDC_RESULTS));
            EXPECT_FALSE(test_env::file_exists("part-uc.log"));  // the chain gathers no log
        }
    }

    // A missing module stops the chain with the system's reason under its file name.
    ui_script_reset();
    reset_launcher();
    std::remove("calls.txt");
    // The first module is still there, so its step runs before the second one is found missing.
    std::remove("dunmere.so");
    test_env::write_file("fake.cfg", "plain=1\n");
    start_on("Iges UG to Iges Catia ", "part.igs");
    ui_run_message_loop();
    EXPECT_EQ(step1, calls());
    // ASSERT, because the next line indexes the first message.
    ASSERT_EQ(1u, ui_script_messages().size());
    EXPECT_EQ("dunmere.dll", ui_script_messages()[0].caption);
}

TEST_F(RunnerTest, PlainRunnersTellTheirOwnTextsAndKeepOrLoseTheOutput) {
    test_env::write_file("part.igs", "");
    test_env::write_file("part.vda", "");
    test_env::write_file("part.she", "");
    const struct {
        const char *module, *label, *input, *output;
        // What the fake returns. The same code can mean different things to different runners: -6
        // keeps the output of Surf Optimizer but loses that of Medusa.
        int result;
        const char *message;  // null: none
        UiIcon icon;
        bool kept;
    } cases[] = {
        {"pirello.so", "Vda to Iges Converter", "part.vda", "part-vi.igs", 0, nullptr, UI_ICON_NONE, true},
        {"pirello.so", "Vda to Iges Converter", "part.vda", "part-vi.igs", -3, "The file is not a VDA  file",
         UI_ICON_ERROR, false},
        {"pirello.so", "Vda to Iges Converter", "part.vda", "part-vi.igs", -2, "Empty File", UI_ICON_ERROR, false},
        {"tolquin.so", "Surf Optimizer", "part.igs", "part-so.igs", -6, "Surf Optimizer cancelled by user",
         UI_ICON_WARNING, true},
        {"tolquin.so", "Surf Optimizer", "part.igs", "part-so.igs", 4, "Error running Surf Optimizer", UI_ICON_ERROR,
         true},
        {"fallowe.so", "Medusa to Iges Converter", "part.she", "part.igs.igs", -5, nullptr, UI_ICON_NONE, false},
        {"fallowe.so", "Medusa to Iges Converter", "part.she", "part.igs.igs", -6, "Medusa -> Iges cancelled by user",
         UI_ICON_WARNING, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + std::to_string(c.result));
        ui_script_reset();
        reset_launcher();
        // Installed and removed again within the case, so the modules of other cases are not lying
        // about.
        install_fake_as(c.module);
        std::remove(c.output);
        // The log is named after the output the runner wrote (its name cut at the first ".").
        const std::string log = std::string(c.output).substr(0, std::string(c.output).find('.')) + ".log";
        test_env::write_file("fake.cfg", "plain=1\nresult." + std::string(c.module) + "=" + std::to_string(c.result));
        UiHandle w = start_on(c.label, c.input);
        ui_run_message_loop();
        auto m = ui_script_messages();
        ASSERT_EQ(c.message ? 1u : 0u, m.size());
        if (c.message) {
            // The full text of the box: the reason, then the input and the log as whole paths.
            EXPECT_EQ(std::string(c.message) + "\nFile: " + here(c.input) + "\nLog: " + here(log), m[0].text);
            EXPECT_EQ("Fatal...", m[0].caption);
            EXPECT_EQ(c.icon, m[0].icon);
        }
        // Kept is not the same as listed: Surf Optimizer's output survives -6 and 4, yet the
        // result list stays empty.
        EXPECT_EQ(c.kept, test_env::file_exists(c.output));
        // Only a success lists the output; every run keeps its log.
        EXPECT_EQ(c.result == 0 ? 1 : 0, ui_list_count(w, IDC_RESULTS));
        // The log joins three texts in this order, whatever the result.
        EXPECT_EQ("reading report\nwriting report\nerror log\n", test_env::read_file(log));
        // Several cases share a log name, and a log left here could pass for that of the next
        // case.
        std::remove(log.c_str());
        std::remove(c.module);
    }
}

TEST_F(RunnerTest, AModuleWithoutTheExportsIsReportedNotCalled) {
    // A loadable module that lacks the runners' entry points, so loading succeeds and the lookup
    // of the procedure fails.
    const std::string empty = std::string(PLANEX_BINARY_DIR) + "/shell_fake/empty.so";
    test_env::write_file("part.igs", "");
    test_env::write_file("part.vda", "");
    test_env::write_file("plan.model", "");
    const struct {
        const char *module, *label, *input, *message;
    } cases[] = {
        {"pirello.so", "Vda to Iges Converter", "part.vda", "Error accessing procedure \"Execute\""},
        {"quenby.so", "Iges UG to Iges Catia ", "part.igs", "Error accessing procedure \"Execute\""},
        {"gallimer.so", "Catia 3D to Iges Converter", "plan.model", "Error accessing procedure \"execute_repere\""},
        {"mirrowen.so", "Catia to dxf ", "plan.model", "Error accessing procedure \"execute\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ui_script_reset();
        reset_launcher();
        std::remove("calls.txt");
        // The chain reaches quenby.so as its third step, so the first two modules have to work for
        // its missing export to be noticed.
        for (const char *m : {"tolquin.so", "dunmere.so"}) install_fake_as(m);
        test_env::write_file("fake.cfg", "plain=1\n");
        // symlink fails if the name is taken, which is why the link is removed at the end of the
        // case.
        ASSERT_EQ(0, symlink(empty.c_str(), c.module));
        start_on(c.label, c.input);
        ui_run_message_loop();
        EXPECT_EQ(std::vector<std::string>{std::string("Fatal...: ") + c.message}, message_texts());
        std::remove(c.module);
    }
}

}  // namespace

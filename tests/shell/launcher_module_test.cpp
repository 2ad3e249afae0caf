// The launcher driving the real converter module: the model choice and output name
// dialogs answered, the IGES outputs read back, the logs gathered, the module unloaded
// after each conversion; a cancelled run and the module's settings dialog.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catia_builder/drafting_plan.h"
#include "e2e/e2e_support.h"
#include "shell_fixture.h"

using namespace shell;
using namespace catia_builder;

namespace {

// The module's dialogs and controls, as a host knows them: by number.
const int MODULE_SETTINGS = 104, MODULE_MODEL_CHOICE = 105, MODULE_SAVE_SETTINGS = 108;
const int MODEL_LIST = 1003, SELECTION_BOX = 1008, NB_DECIMAL = 1006, SAVE = 1015, SETTINGS_NAME = 1006;

class LauncherModuleTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_EQ(0, symlink(test_env::module_path().c_str(), "planex.so"));
    }
    void TearDown() override {
        EXPECT_TRUE(ui_script_errors().empty()) << ui_script_errors()[0];
        EXPECT_EQ(0, ui_script_pending_actions());
        ShellTest::TearDown();
    }
    UiHandle window() {
        UiHandle w = start();
        EXPECT_EQ("Catia 2D to Iges Converter", std::string(launcher().current->label));
        return w;
    }
    // The project's settings with some keys changed ("KEY=value" replacing "KEY=...").
    void write_settings(const std::string &path, const std::vector<std::string> &changes) {
        std::string text = test_env::read_file(test_env::source_path("config/Config.vnt"));
        for (const std::string &c : changes) {
            const std::string key = "\n" + c.substr(0, c.find('=') + 1);
            const size_t at = text.find(key);
            ASSERT_NE(std::string::npos, at) << key;
            text.replace(at + 1, text.find_first_of(" #\r\n", at + key.size()) - at - 1, c);
        }
        test_env::write_file(path, text);
    }
    // Whether the module is still mapped into the process.
    static bool module_loaded() {
        void *h = dlopen("./planex.so", RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }
    void convert(const std::string &file) {
        ui_script_select(DLG_MAIN, IDC_INPUT_FILES, {file});
        ui_script_press(DLG_MAIN, IDC_CONVERT);
    }
};

TEST_F(LauncherModuleTest, ChosenModelsOfAFileBecomeIgesFilesNamedAfterThem) {
    // Three models; the user picks two of them in the module's dialog.
    File file;
    std::vector<Plan> plans;
    for (const char *name : {"PART 1/A", "UNUSED", "SIDE"}) {
        Options o;
        o.name = name;
        Model m(o);
        plans.push_back(build_plan(m));
        file.add(m);
    }
    file.write("parts.model");
    write_settings("Config.vnt", {"CHOIX_MODEL=1", "VISIBILITY=-1"});
    ASSERT_EQ(0, mkdir("out", 0755));

    UiHandle w = window();
    convert("parts.model");
    ui_script_set_text(DLG_OUTPUT_NAME, IDC_OUTPUT_NAME, "./out/drawing.igs");
    ui_script_press(DLG_OUTPUT_NAME, UI_ID_OK);
    ui_script_select(MODULE_MODEL_CHOICE, MODEL_LIST, {"SIDE", "PART 1/A"});
    ui_script_press(MODULE_MODEL_CHOICE, UI_ID_OK);
    ui_run_message_loop();

    EXPECT_TRUE(message_texts().empty()) << message_texts()[0];
    const std::vector<int> dialogs = ui_script_dialogs();
    ASSERT_GE(dialogs.size(), 3u);
    EXPECT_EQ((std::vector<int>{DLG_MAIN, DLG_OUTPUT_NAME, MODULE_MODEL_CHOICE}),
              std::vector<int>(dialogs.begin(), dialogs.begin() + 3));
    // The output name's folder and extension, each model's own name.
    e2e::expect_plan_output(dir.file("out/PART_1_A.igs"), plans[0]);
    e2e::expect_plan_output(dir.file("out/SIDE.igs"), plans[2]);
    EXPECT_FALSE(test_env::file_exists("out/drawing.igs"));
    EXPECT_FALSE(test_env::file_exists("out/UNUSED.igs"));
    EXPECT_EQ((std::vector<std::string>{"PART_1_A.igs", "SIDE.igs"}), items(w, IDC_RESULTS));

    // Each log holds its own run's reading report, writing report and error log; the
    // reports are gone from the working directory.
    for (const char *model : {"PART_1_A", "SIDE"}) {
        const std::string log = test_env::read_file(std::string("out/") + model + ".log");
        EXPECT_NE(std::string::npos, log.find("LIST OF ENTITIES IN CATIA FILE")) << model;
        EXPECT_NE(std::string::npos, log.find("INVENTAIRE DE SORTIE")) << model;
        EXPECT_NE(std::string::npos, log.find(std::string("/out/") + model + ".igs")) << model;
        EXPECT_NE(std::string::npos, log.find("> Input file : " + here("parts.model"))) << model;
    }
    for (const char *r : {"lect.rap", "ecrit.rap", "STDERR.VNT", "stderr.vnt"})
        EXPECT_FALSE(test_env::file_exists(r)) << r;
    EXPECT_FALSE(module_loaded());
}

TEST_F(LauncherModuleTest, ACancelledRunLosesItsOutputAndTheNextRunStartsAfresh) {
    const std::string example = test_env::read_file(test_env::source_path("examples/plan.model"));
    ASSERT_FALSE(example.empty());
    test_env::write_file("plan.model", example);
    write_settings("Config.vnt", {});
    UiHandle w = window();
    launcher().default_name = true;
    launcher().overwrite = true;

    convert("plan.model");
    ui_run_message_loop();
    ASSERT_TRUE(message_texts().empty()) << message_texts()[0];
    iges_checker::Result first = iges_checker::check_file("plan-gi-2d.igs");
    ASSERT_TRUE(first.ok()) << first.report();
    EXPECT_EQ(16u, first.file.of_type(110).size());  // default settings: the blanked line too
    EXPECT_TRUE(iges_checker::occt_fail_messages("plan-gi-2d.igs").empty());
    EXPECT_TRUE(test_env::file_exists("plan-gi-2d.log"));
    EXPECT_FALSE(module_loaded());

    // Abort at the progress window's first pump: the partial output goes, the box says so.
    ui_script_reset();
    ui_script_abort_progress_after(0);
    convert("plan.model");
    ui_run_message_loop();
    EXPECT_EQ(std::vector<std::string>{"Fatal...: Catia -> Iges cancelled by user"}, message_texts());
    // The log of the stopped run is kept, and no report is left in the user's folder.
    EXPECT_TRUE(test_env::file_exists("plan-gi-2d.log"));
    for (const char *r : {"lect.rap", "ecrit.rap", "STDERR.VNT", "fdir", "fpar", "dependance.rap"})
        EXPECT_FALSE(test_env::file_exists(r)) << r;
    EXPECT_FALSE(test_env::file_exists("plan-gi-2d.igs"));
    EXPECT_EQ(1, ui_script_progress_windows_created());
    EXPECT_EQ(0, ui_script_progress_windows_open());
    EXPECT_FALSE(module_loaded());

    // The module left no cancel flag behind: the same conversion succeeds again.
    ui_script_reset();
    convert("plan.model");
    ui_run_message_loop();
    EXPECT_TRUE(message_texts().empty()) << message_texts()[0];
    iges_checker::Result again = iges_checker::check_file("plan-gi-2d.igs");
    ASSERT_TRUE(again.ok()) << again.report();
    EXPECT_EQ(first.file.entities.size(), again.file.entities.size());
    EXPECT_EQ(std::vector<std::string>{"plan-gi-2d.igs"}, items(w, IDC_RESULTS));
}

TEST_F(LauncherModuleTest, ConfigurationEditsTheSettingsThroughTheModulesDialog) {
    write_settings("mine.vnt", {"CHOIX_MODEL=0", "NB_DECIMALE=10"});
    const std::string before = test_env::read_file("mine.vnt");
    UiHandle w = window();
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "mine.vnt");
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_script_set_check(MODULE_SETTINGS, SELECTION_BOX, true);
    ui_script_set_text(MODULE_SETTINGS, NB_DECIMAL, "4");
    ui_script_press(MODULE_SETTINGS, UI_ID_OK);
    ui_script_set_text(MODULE_SAVE_SETTINGS, SETTINGS_NAME, "saved.vnt");
    ui_script_press(MODULE_SAVE_SETTINGS, SAVE);
    ui_run_message_loop();

    EXPECT_TRUE(message_texts().empty()) << message_texts()[0];
    EXPECT_EQ(here("saved.vnt"), ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ(here("saved.vnt"), launcher().settings_name);
    EXPECT_EQ(before, test_env::read_file("mine.vnt"));
    const std::string saved = test_env::read_file("saved.vnt");
    EXPECT_NE(std::string::npos, saved.find("\nCHOIX_MODEL=1")) << saved;
    EXPECT_NE(std::string::npos, saved.find("\nNB_DECIMALE=4")) << saved;
    EXPECT_FALSE(module_loaded());

    // Cancelled: nothing saved, the name stays.
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_script_press(MODULE_SETTINGS, UI_ID_CANCEL);
    ui_run_message_loop();
    EXPECT_EQ(here("saved.vnt"), ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ(saved, test_env::read_file("saved.vnt"));
    EXPECT_FALSE(module_loaded());
}

// The program in a folder of its own with the module and the shipped settings beside it,
// started from another directory: both are found, and saving never rewrites the shipped
// file; a file with comments is saved over only when the user declines the copy.
TEST_F(LauncherModuleTest, SettingsSavedFromTheShippedDefaultsGoToTheUsersCopy) {
    ASSERT_EQ(0, mkdir("prog", 0755));
    ASSERT_EQ(0, symlink(test_env::module_path().c_str(), "prog/planex.so"));
    std::remove("planex.so");
    const std::string shipped_text = test_env::read_file(test_env::source_path("config/Config.vnt"));
    test_env::write_file("prog/Config.vnt", shipped_text);
    const std::string shipped = here("prog/Config.vnt");
    const std::string copy = here("cfg/planex/Config.vnt");

    UiHandle w = window();
    EXPECT_EQ(shipped, ui_item_text(w, IDC_SETTINGS_FILE));
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_script_set_text(MODULE_SETTINGS, NB_DECIMAL, "4");
    ui_script_press(MODULE_SETTINGS, UI_ID_OK);
    // The dialog proposes the copy; the shipped name typed back is refused once, with the
    // copy proposed again.
    ui_script_set_text(MODULE_SAVE_SETTINGS, SETTINGS_NAME, shipped.c_str());
    ui_script_press(MODULE_SAVE_SETTINGS, SAVE);
    ui_script_press(MODULE_SAVE_SETTINGS, SAVE);
    ui_run_message_loop();
    ASSERT_EQ(1u, ui_script_messages().size());
    EXPECT_EQ(0u, ui_script_messages()[0].text.find(shipped + " holds the default settings"));
    EXPECT_EQ(shipped_text, test_env::read_file("prog/Config.vnt"));
    EXPECT_NE(std::string::npos, test_env::read_file(copy).find("\nNB_DECIMALE=4"));
    EXPECT_EQ(copy, ui_item_text(w, IDC_SETTINGS_FILE));

    // The proposal itself, as the dialog opens on the shipped file.
    ui_script_reset();
    take_settings(shipped);
    ui_set_item_text(w, IDC_SETTINGS_FILE, shipped.c_str());
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_script_press(MODULE_SETTINGS, UI_ID_OK);
    ui_script_press(MODULE_SAVE_SETTINGS, SAVE);
    ui_run_message_loop();
    EXPECT_TRUE(ui_script_messages().empty());
    EXPECT_EQ(copy, ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ(shipped_text, test_env::read_file("prog/Config.vnt"));

    // A file of the user's with comments: Yes saves the copy and keeps the file, No saves
    // over it.
    const struct {
        int answer;
        bool file_kept;
    } cases[] = {{UI_ANSWER_YES, true}, {UI_ANSWER_NO, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        ui_script_reset();
        std::remove(here("cfg/planex/mine.vnt").c_str());
        write_settings("mine.vnt", {"NB_DECIMALE=10"});
        const std::string before = test_env::read_file("mine.vnt");
        ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, here("mine.vnt").c_str());
        ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
        ui_script_set_text(MODULE_SETTINGS, NB_DECIMAL, "6");
        ui_script_press(MODULE_SETTINGS, UI_ID_OK);
        ui_script_press(MODULE_SAVE_SETTINGS, SAVE);
        ui_script_queue_answer(c.answer);
        ui_run_message_loop();
        ASSERT_EQ(1u, ui_script_messages().size());
        EXPECT_EQ(UI_ICON_QUESTION, ui_script_messages()[0].icon);
        EXPECT_NE(std::string::npos, ui_script_messages()[0].text.find("loses the comments"));
        const std::string saved_in = c.file_kept ? here("cfg/planex/mine.vnt") : here("mine.vnt");
        EXPECT_EQ(saved_in, ui_item_text(w, IDC_SETTINGS_FILE));
        EXPECT_NE(std::string::npos, test_env::read_file(saved_in).find("\nNB_DECIMALE=6"));
        EXPECT_EQ(c.file_kept, before == test_env::read_file("mine.vnt"));
    }
}

}  // namespace

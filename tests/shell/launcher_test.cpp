// The launcher's main window, options, settings file choice and INI file, driven
// through the script backend.
#include <sys/stat.h>

#include <fstream>

#include "platform/profile.h"
#include "shell_fixture.h"

using namespace shell;

namespace {

// The order of the treatment list matters: both labels come from the one module file, and
// "Catia..." sorts before "Iges UG...", so the Catia treatment is current without a selection. Its
// input extension, "model", then filters the input files, which is why part.igs is missing at
// first.
TEST_F(ShellTest, OnlyTheModulesPresentGiveTreatmentsAndTheFirstSortedOneIsTaken) {
    test_env::write_file("planex.so", "");  // its presence is what counts
    test_env::write_file("plan.model", "");
    test_env::write_file("part.igs", "");
    UiHandle w = start();
    EXPECT_EQ((std::vector<std::string>{"Catia 2D to Iges Converter", "Iges UG to Iges Catia "}),
              items(w, IDC_TREATMENT));
    EXPECT_EQ("Catia 2D to Iges Converter", std::string(launcher().current->label));
    EXPECT_EQ((std::vector<std::string>{"model", "*"}), items(w, IDC_EXTENSION));
    EXPECT_EQ(std::vector<std::string>{"plan.model"}, items(w, IDC_INPUT_FILES));

    // The label ends with a space, and the selection has to spell it the same way to match the
    // list item. The new treatment brings its own output suffix and extension list, and the input
    // files are filtered again by "igs".
    ui_script_select(DLG_MAIN, IDC_TREATMENT, {"Iges UG to Iges Catia "});
    ui_run_message_loop();
    EXPECT_EQ("-uc.igs", std::string(launcher().current->suffix));
    EXPECT_EQ((std::vector<std::string>{"igs", "*"}), items(w, IDC_EXTENSION));
    EXPECT_EQ(std::vector<std::string>{"part.igs"}, items(w, IDC_INPUT_FILES));

    // With "*" the name filter falls away, so the module file itself turns up among the input
    // files.
    ui_script_select(DLG_MAIN, IDC_EXTENSION, {"*"});
    ui_run_message_loop();
    EXPECT_EQ((std::vector<std::string>{"part.igs", "plan.model", "planex.so"}), items(w, IDC_INPUT_FILES));
    EXPECT_TRUE(ui_script_errors().empty());
}

// Where a module and the shipped settings are found, for a launcher started in another
// directory: beside the program, in the installed layout, in $VANT_MODULE_PATH; the
// working directory comes last.
TEST_F(ShellTest, ModulesAndTheShippedSettingsAreFoundWhereverTheLauncherStarts) {
    // The fake module is linked into each layout under the name planex.so, so the same file is
    // found at a different path in each case.
    const std::string fake = std::string(PLANEX_BINARY_DIR) + "/shell_fake/planex.so";
    // Each row places the module and settings relative to the program's folder or the working
    // directory. In the installed row the program is in inst/bin, so the module is expected in the
    // sibling lib/planex and the settings in the sibling share/planex.
    const struct {
        const char *layout;
        const char *program;   // the program's folder
        const char *module;    // where planex.so is
        const char *settings;  // where Config.vnt is ("": none)
        const char *variable;  // VANT_MODULE_PATH (null: unset)
    } cases[] = {
        {"beside the program", "build/bin", "build/bin", "build/bin", nullptr},
        {"installed", "inst/bin", "inst/lib/planex", "inst/share/planex", nullptr},
        {"module folder variable", "build/bin", "mods", "mods", "/no/such:mods2:MODS"},
        {"working directory", "build/bin", "work", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        // Launcher and script state outlive a loop pass, so both are reset before a new tree is
        // built; otherwise a case could pass on what the one before it found.
        reset_launcher();
        ui_script_reset();
        test_env::TempDir layout;  // a fresh tree, and the current directory
        for (const char *d : {"build", "build/bin", "inst", "inst/bin", "inst/lib", "inst/lib/planex", "inst/share",
                              "inst/share/planex", "mods", "work"})
            ASSERT_EQ(0, mkdir(d, 0755));
        // Started from "work", which holds a module of its own in the last case only.
        ASSERT_EQ(0, symlink(fake.c_str(), (std::string(c.module) + "/planex.so").c_str()));
        // An empty file is enough, since the test compares the path found and not the content. The
        // last row has no settings file, and the plain name "Config.vnt" is expected there.
        if (*c.settings) test_env::write_file(std::string(c.settings) + "/Config.vnt", "");
        if (c.variable) {
            // Relative folders of the variable are read from the current directory.
            ASSERT_EQ(0, symlink(layout.file("mods").c_str(), "work/MODS"));
            // The three folders are tried from "work": /no/such and mods2 do not exist there, so
            // the search has to go on past them to MODS, the link just made. The module path
            // expected is then "MODS/planex.so", relative as it was written in the variable.
            setenv(platform::kModulePathVariable, c.variable, 1);
        }
        // The program's folder is set by hand because the test's own executable lies outside this
        // tree. It has to be set before start(), which does the searching, and as a whole path,
        // since the next line changes the current directory.
        platform::set_program_directory(layout.file(c.program));
        ASSERT_EQ(0, chdir("work"));
        UiHandle w = start();
        ASSERT_TRUE(launcher().current);
        EXPECT_EQ("Catia 2D to Iges Converter", std::string(launcher().current->label));
        // The expected path has three forms: "MODS/planex.so" when the variable is set,
        // "./planex.so" when the module is in the working directory, and otherwise the whole path
        // under the tree, such as inst/lib/planex/planex.so.
        EXPECT_EQ(std::string(c.variable ? "MODS" : std::string(c.module) == "work" ? "." : layout.file(c.module)) +
                      "/planex.so",
                  module_path_of(*launcher().current));
        const std::string settings = *c.settings ? layout.file(std::string(c.settings) + "/Config.vnt") : "Config.vnt";
        EXPECT_EQ(settings, ui_item_text(w, IDC_SETTINGS_FILE));
        EXPECT_EQ(settings, launcher().settings_name);
        // The environment belongs to the whole process, so the variable is cleared before the next
        // case.
        unsetenv(platform::kModulePathVariable);
        // Back from "work" to the top of the tree, the current directory the case began with.
        ASSERT_EQ(0, chdir(".."));
    }
}

// Both files are empty and would give the same treatments, so the path is what tells them apart:
// the whole path under prog, against "./planex.so" for the one in the working directory.
TEST_F(ShellTest, AModuleBesideTheProgramComesBeforeOneInTheWorkingDirectory) {
    ASSERT_EQ(0, mkdir("prog", 0755));
    test_env::write_file("prog/planex.so", "");
    test_env::write_file("planex.so", "");
    start();
    EXPECT_EQ(here("prog/planex.so"), module_path_of(*launcher().current));
}

// Nothing has been saved yet, so the fields show the built-in values: the plain settings name and
// "./" for both directories.
TEST_F(ShellTest, FirstStartTakesTheDefaultsAndQuitWritesTheInputDirectory) {
    ASSERT_EQ(0, mkdir("work", 0755));
    ASSERT_EQ(0, mkdir("work/out", 0755));
    UiHandle w = start();
    EXPECT_EQ("Config.vnt", ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ("./", ui_item_text(w, IDC_INPUT_DIR));
    EXPECT_EQ("./", ui_item_text(w, IDC_OUTPUT_DIR));
    // The drive comes first among the directories.
    EXPECT_EQ((std::vector<std::string>{".", "..", "[-C-]", "work"}), items(w, IDC_INPUT_BROWSER));

    // The script calls queue actions that run in order inside the message loop. Opening "work" in
    // the input browser moves the output directory along, which is what makes "out" available in
    // the output browser on the next line.
    ui_script_double_click(DLG_MAIN, IDC_INPUT_BROWSER, "work");
    ui_script_double_click(DLG_MAIN, IDC_OUTPUT_BROWSER, "out");
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "typed.vnt");  // typed only: not kept
    ui_script_press(DLG_MAIN, IDC_QUIT);
    EXPECT_EQ(0, ui_run_message_loop());
    EXPECT_FALSE(ui_dialog_alive(w));
    // The window is already gone here, so the values written come from the launcher's own state.
    // That state has the input directory ./work/ and the settings name from the start; the output
    // directory ./work/out/ does not appear in the file.
    write_profile();
    EXPECT_EQ("[Application settings]\nDefaultConfigName=Config.vnt\nDefaultDirectory=./work/\n",
              test_env::read_file(platform::profile_path("winvant.ini")));
}

// The folder's name alone has 64 characters, so a value cut at 49 would fail the comparisons
// below.
TEST_F(ShellTest, IniValuesKeepWholePathsAndAFolderThatIsGoneStartsHere) {
    ASSERT_EQ(0, mkdir("a-folder-whose-name-is-long-enough-to-pass-forty-nine-characters", 0755));
    const std::string folder = here("a-folder-whose-name-is-long-enough-to-pass-forty-nine-characters") + "/";
    const std::string name = folder + "settings-with-a-long-name.vnt";
    platform::profile_write("Application settings", "DefaultConfigName", name, "winvant.ini");
    platform::profile_write("Application settings", "DefaultDirectory", folder, "winvant.ini");
    // The one DefaultDirectory value fills both the input and the output directory. The settings
    // file named here is never created, and its name is kept all the same; a missing folder is
    // treated differently, as the end of the test shows.
    read_profile();
    EXPECT_EQ(name, launcher().settings_name);
    EXPECT_EQ(folder, launcher().input_dir);
    EXPECT_EQ(folder, launcher().output_dir);
    write_profile();
    EXPECT_EQ(name, platform::profile_read("Application settings", "DefaultConfigName", "", 4095, "winvant.ini"));

    // The folder "gone" was not made, so the launcher falls back to "./" and does not keep a
    // directory it cannot list.
    platform::profile_write("Application settings", "DefaultDirectory", here("gone") + "/", "winvant.ini");
    read_profile();
    EXPECT_EQ("./", launcher().input_dir);
}

TEST_F(ShellTest, BrowsersNavigateInputAndOutputTogetherOrOutputAlone) {
    ASSERT_EQ(0, mkdir("a", 0755));
    ASSERT_EQ(0, mkdir("a/b", 0755));
    test_env::write_file("a/b/in.model", "");
    UiHandle w = start();
    // A result left from an earlier folder, put in by hand to show that navigating empties the
    // list.
    ui_list_add(w, IDC_RESULTS, "old-gi-2d.igs");
    // The two input moves take both directories to ./a/b/, then ".." in the output browser takes
    // the output alone back to ./a/.
    ui_script_double_click(DLG_MAIN, IDC_INPUT_BROWSER, "a");
    ui_script_double_click(DLG_MAIN, IDC_INPUT_BROWSER, "b");
    ui_script_double_click(DLG_MAIN, IDC_OUTPUT_BROWSER, "..");
    ui_run_message_loop();
    EXPECT_EQ("./a/b/", launcher().input_dir);
    EXPECT_EQ("./a/", launcher().output_dir);
    EXPECT_EQ("./a/", ui_item_text(w, IDC_OUTPUT_DIR));
    EXPECT_EQ(0, ui_list_count(w, IDC_RESULTS));
    EXPECT_EQ((std::vector<std::string>{".", "..", "[-C-]", "b"}), items(w, IDC_OUTPUT_BROWSER));

    // ".." in the input browser moves the output directory up as well; "." does nothing.
    ui_script_double_click(DLG_MAIN, IDC_INPUT_BROWSER, "..");
    // Going up removes one level from each directory separately: the input goes from ./a/b/ to
    // ./a/ and the output from ./a/ to ./. The output is not simply set equal to the input.
    ui_script_double_click(DLG_MAIN, IDC_INPUT_BROWSER, ".");
    ui_run_message_loop();
    EXPECT_EQ("./a/", launcher().input_dir);
    EXPECT_EQ("./", launcher().output_dir);

    // A drive entry replaces the path instead of being appended to it, so both directories become
    // "/" wherever they were.
    ui_script_double_click(DLG_MAIN, IDC_INPUT_BROWSER, "[-C-]");
    ui_run_message_loop();
    EXPECT_EQ("/", launcher().input_dir);
    EXPECT_EQ("/", launcher().output_dir);
    EXPECT_EQ("/", ui_item_text(w, IDC_INPUT_DIR));
}

// A level is removed only from a text that ends in "/". The tops "/" and "./" come back as they
// are, so going up stops there, and "" and "abc" are unchanged too.
TEST(Directories, RemovingALevel) {
    const std::pair<const char *, const char *> cases[] = {
        {"/a/b/", "/a/"}, {"/a/", "/"}, {"/", "/"}, {"./", "./"}, {"./x/", "./"}, {"", ""}, {"abc", "abc"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.second, remove_directory_level(c.first)) << c.first;
}

TEST(Directories, ADirectoryTextNeverPasses255Characters) {
    // The text has 1 + 240 + 1 = 242 characters. Adding 20 more and a "/" would make 263, so
    // navigate refuses and leaves the text as it was; adding "e" and "/" makes 244, which fits.
    std::string dir = "/" + std::string(240, 'd') + "/";
    EXPECT_FALSE(navigate(dir, std::string(20, 'e')));
    EXPECT_EQ(242u, dir.size());
    EXPECT_TRUE(navigate(dir, "e"));
    EXPECT_FALSE(navigate(dir, "[-Q-]"));  // no such drive
}

TEST_F(ShellTest, HiddenFilesAndFoldersAreNotListed) {
    ASSERT_EQ(0, mkdir(".git", 0755));
    test_env::write_file(".hidden.model", "");
    test_env::write_file("plan.model", "");
    UiHandle w = start();
    // The widest filter is chosen so that a hidden file's absence cannot be put down to its
    // extension. In the browser "." and ".." remain, although they too begin with a dot.
    ui_script_select(DLG_MAIN, IDC_EXTENSION, {"*"});
    ui_run_message_loop();
    EXPECT_EQ(std::vector<std::string>{"plan.model"}, items(w, IDC_INPUT_FILES));
    EXPECT_EQ((std::vector<std::string>{".", "..", "[-C-]"}), items(w, IDC_INPUT_BROWSER));
}

TEST_F(ShellTest, TheViewerIsTheBuiltInWindowOrAProgramThatMustStart) {
    test_env::write_file("plan-gi-2d.log", "log\n");
    UiHandle w = start();
    // The result is listed without its IGES file on disk, while its log exists. That lets one
    // selected item give a missing file for one button and a readable one for the other.
    ui_list_add(w, IDC_RESULTS, "plan-gi-2d.igs");
    ui_script_press(DLG_MAIN, IDC_MESSAGES);  // nothing selected yet
    ui_script_select(DLG_MAIN, IDC_RESULTS, {"plan-gi-2d.igs"});
    ui_script_press(DLG_MAIN, IDC_EDIT_OUTPUT);  // not written yet
    ui_run_message_loop();
    EXPECT_EQ((std::vector<std::string>{"Viewer: Select a file first.", "Viewer: ./plan-gi-2d.igs does not exist."}),
              message_texts());

    // An empty viewer means the built-in text window. "true" is the standard command that exits at
    // once with success: it starts, so neither a message nor a text window is expected.
    const struct {
        const char *viewer;
        std::vector<std::string> messages;
        std::vector<std::string> text_windows;
    } cases[] = {
        {"", {}, {"./plan-gi-2d.log"}},
        {"/no/such/viewer", {"Viewer: The viewer \"/no/such/viewer\" could not be started."}, {}},
        {"true", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.viewer);
        // The reset clears the recorded messages and text windows but leaves the launcher's
        // selected result in place, so the button works in each case without selecting again.
        ui_script_reset();
        launcher().viewer = c.viewer;
        ui_script_press(DLG_MAIN, IDC_MESSAGES);
        ui_run_message_loop();
        EXPECT_EQ(c.messages, message_texts());
        EXPECT_EQ(c.text_windows, ui_script_text_windows());
    }
}

TEST_F(ShellTest, SelectingFilesSetsThePathsOfTheViewerButtons) {
    test_env::write_file("plan.igs", "");
    UiHandle w = start();
    // The name has two dots so that the cut can be seen: at the first dot the log is ./plan.log,
    // at the last it would be ./plan.v2-gi-2d.log. The result path keeps the whole name.
    ui_list_add(w, IDC_RESULTS, "plan.v2-gi-2d.igs");
    ui_script_select(DLG_MAIN, IDC_INPUT_FILES, {"plan.igs"});
    ui_script_select(DLG_MAIN, IDC_RESULTS, {"plan.v2-gi-2d.igs"});
    ui_run_message_loop();
    EXPECT_EQ("./plan.igs", launcher().input_file);
    EXPECT_EQ("./plan.v2-gi-2d.igs", launcher().result_path);
    EXPECT_EQ("./plan.log", launcher().log_path);  // the item cut at its first "."
}

TEST_F(ShellTest, OptionsCancelRestoresTheViewerAndOkTakesTheFlags) {
    test_env::write_file("other-viewer", "#!/bin/sh\n");
    // The execute permission is needed for the launcher to accept the file as a viewer; the end of
    // the test shows one without it being turned down.
    ASSERT_EQ(0, chmod("other-viewer", 0755));
    const std::string viewer = here("other-viewer");
    UiHandle w = start();
    const std::string first = launcher().viewer;
    ui_script_press(DLG_MAIN, IDC_OPTIONS);
    ui_script_press(DLG_OPTIONS, IDC_VIEWER_BROWSE);
    ui_script_set_check(DLG_OPTIONS, IDC_OVERWRITE, true);
    ui_script_press(DLG_OPTIONS, UI_ID_CANCEL);
    // The chooser's answer may be queued after the button presses, because nothing runs before the
    // message loop. It only has to be there when the browse button opens the chooser.
    ui_script_queue_file(viewer.c_str());
    ui_run_message_loop();
    EXPECT_EQ(first, launcher().viewer);
    EXPECT_FALSE(launcher().overwrite);

    ui_script_press(DLG_MAIN, IDC_OPTIONS);
    ui_script_press(DLG_OPTIONS, IDC_VIEWER_BROWSE);
    ui_script_set_check(DLG_OPTIONS, IDC_DEFAULT_NAME, true);
    ui_script_press(DLG_OPTIONS, UI_ID_OK);
    ui_script_queue_file(viewer.c_str());
    ui_run_message_loop();
    EXPECT_EQ(viewer, launcher().viewer);
    EXPECT_TRUE(launcher().default_name);
    // The box ticked in the cancelled dialog must not come back in the second one, which ticked
    // only the default name.
    EXPECT_FALSE(launcher().overwrite);
    auto files = ui_script_file_dialogs();
    // The script was not reset between the two dialogs, so both choosers are on record. The first
    // one started at the viewer in force at that time.
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ("Select File Editor...", files[0].title);
    EXPECT_EQ(first, files[0].start);
    // Programs have no extension here: the chooser shows every file.
    EXPECT_EQ("Programs (*)", ui_file_filter({"", files[0].filter_name.c_str(), files[0].filter_pattern.c_str(), ""}));
    EXPECT_TRUE(ui_script_errors().empty());
    EXPECT_TRUE(message_texts().empty());

    // A file that is no program is not taken as the viewer.
    test_env::write_file("notes.txt", "");
    ui_script_press(DLG_MAIN, IDC_OPTIONS);
    ui_script_press(DLG_OPTIONS, IDC_VIEWER_BROWSE);
    ui_script_press(DLG_OPTIONS, UI_ID_OK);
    ui_script_queue_file(here("notes.txt").c_str());
    ui_run_message_loop();
    // OK was pressed, yet the previous viewer stays: the refusal concerns the chosen file and not
    // the dialog.
    EXPECT_EQ(viewer, launcher().viewer);
    EXPECT_EQ(std::vector<std::string>{"Viewer: " + here("notes.txt") + " is not a program that can be started."},
              message_texts());
    (void)w;
}

TEST_F(ShellTest, SettingsBrowseTakesTheChosenFileAndCancelKeepsTheName) {
    UiHandle w = start();
    // Answers are used in the order they were queued: the null one cancels the first chooser and
    // the path goes to the second.
    ui_script_queue_file(nullptr);
    ui_script_queue_file("/data/plans.vnt");
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "typed.vnt");
    ui_script_press(DLG_MAIN, IDC_SETTINGS_BROWSE);
    ui_run_message_loop();
    // After the cancel the field shows the launcher's own name again, and the typed text is
    // dropped.
    EXPECT_EQ("Config.vnt", ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ(here("Config.vnt"), ui_script_file_dialogs()[0].start);  // where it would be read
    ui_script_press(DLG_MAIN, IDC_SETTINGS_BROWSE);
    ui_run_message_loop();
    EXPECT_EQ("/data/plans.vnt", ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ("/data/plans.vnt", launcher().settings_name);
    auto files = ui_script_file_dialogs();
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ("Settings file...", files[0].title);
    EXPECT_EQ("vnt", files[0].default_extension);
    // What the chooser filters with: the pattern the name announces.
    EXPECT_EQ("Settings files (*.vnt)",
              ui_file_filter({"", files[0].filter_name.c_str(), files[0].filter_pattern.c_str(), ""}));
}

TEST_F(ShellTest, ConfigurationWithoutNameLoadsNoModule) {
    install_fake_module();
    // With this line the fake's Configuration_32 would return 1 and the name saved.vnt. The field
    // staying empty at the end therefore shows that the module's answer was not taken.
    test_env::write_file("fake.cfg", "config_name=saved.vnt\n");
    UiHandle w = start();
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "");
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_run_message_loop();
    EXPECT_EQ(std::vector<std::string>{"Fatal...: No config file selected."}, message_texts());
    EXPECT_EQ("", ui_item_text(w, IDC_SETTINGS_FILE));
}

TEST_F(ShellTest, ConfigurationShowsTheNameTheModuleSavedUnder) {
    install_fake_module();
    // The fake copies this name into the settings buffer and returns 1 without writing a file, so
    // what is tested is how the name comes back, not what was saved.
    test_env::write_file("fake.cfg", "config_name=saved.vnt\n");
    UiHandle w = start();
    ui_script_set_text(DLG_MAIN, IDC_SETTINGS_FILE, "mine.vnt");
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_run_message_loop();
    EXPECT_TRUE(message_texts().empty());
    // Taken as a whole path: the module took the name relative to the launcher's directory.
    EXPECT_EQ(here("saved.vnt"), ui_item_text(w, IDC_SETTINGS_FILE));
    EXPECT_EQ(here("saved.vnt"), launcher().settings_name);
}

TEST_F(ShellTest, ConfigurationReportsAModuleWithoutTheExportOrWithoutItsFile) {
    // A module file that is not a module: the system's reason, captioned with the treatment.
    test_env::write_file("planex.so", "not a module");
    // The treatment is offered because the file is present; loading it is first tried when the
    // button is pressed, and that is where the failure shows.
    start();
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_run_message_loop();
    auto m = ui_script_messages();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ("Catia 2D to Iges Converter", m[0].caption);
    EXPECT_EQ(UI_ICON_INFORMATION, m[0].icon);
    // The wording comes from the system's loader and can differ, so the test asks only that there
    // is some.
    EXPECT_FALSE(m[0].text.empty());

    // The real module: without the export the box names it; with it, its settings
    // dialog opens and is cancelled (the script has no actions for it).
    ui_script_reset();
    // The text file has to go first, since symlink fails when the name already exists. The
    // launcher keeps running and picks up the new file at the next press.
    std::remove("planex.so");
    ASSERT_EQ(0, symlink(test_env::module_path().c_str(), "planex.so"));
    test_env::write_file("Config.vnt", "");
    ui_script_press(DLG_MAIN, IDC_CONFIGURATION);
    ui_run_message_loop();
    // The test loads the module itself to learn whether it has the export, and expects the error
    // message or a silent cancel accordingly.
    test_env::LoadedModule real;
    if (!real.get<void *>("Configuration_32"))
        EXPECT_EQ(std::vector<std::string>{"Fatal...: Error accessing procedure \"Configuration_32\""},
                  message_texts());
    else
        EXPECT_TRUE(message_texts().empty());
    // Nothing was saved in either branch, but the name is now the whole path of the file instead
    // of the plain "Config.vnt" of a first start.
    EXPECT_EQ(here("Config.vnt"), launcher().settings_name);
}

}  // namespace

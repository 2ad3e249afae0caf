// The launcher's real windows on a display: the main window is built and filled, a
// double click and a button press reach its procedure through the widgets' model, the
// progress window shows and goes, and Quit ends the message loop; started from a
// directory of its own, the launcher finds the module and the settings beside its program
// and converts the example.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/test_env.h"
#include "platform/modules.h"
#include "platform/ui.h"
#include "platform/ui_internal.h"
#include "shell/launcher.h"
#include "shell/resources.h"

using namespace shell;

TEST(ShellWindows, MainWindowOpensNavigatesAndQuits) {
    ui_set_backend(UI_BACKEND_GUI);
    ASSERT_TRUE(ui_gui_available()) << "no display";
    test_env::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    ASSERT_EQ(0, mkdir("sub", 0755));
    test_env::write_file("sub/plan.model", "");

    reset_launcher();
    read_profile();
    build_active_treatments();
    UiHandle w = open_main_window();
    ASSERT_TRUE(ui_dialog_alive(w));
    ui_pump_messages();
    // The module beside this program, and the chained treatment that needs none.
    EXPECT_EQ(2, ui_list_count(w, IDC_TREATMENT));

    // What a double click on "sub" does once the widget has written it into the model.
    UiDialogState *d = ui_dialog_state(w);
    ASSERT_NE(nullptr, d);
    ASSERT_NE(nullptr, d->window);
    int sub = -1;
    for (int i = 0; i < ui_list_count(w, IDC_INPUT_BROWSER); ++i)
        if (ui_list_item(w, IDC_INPUT_BROWSER, i) == "sub") sub = i;
    ASSERT_GE(sub, 0);
    ui_list_set_current(w, IDC_INPUT_BROWSER, sub);
    ui_dispatch_command(w, IDC_INPUT_BROWSER, UI_NOTIFY_DOUBLE_CLICKED);
    ui_pump_messages();
    EXPECT_EQ("./sub/", ui_item_text(w, IDC_INPUT_DIR));

    // A long path shows its end, the file name, in its field.
    const std::string long_path = "/" + std::string(200, 'd') + "/settings.vnt";
    ui_set_item_text(w, IDC_SETTINGS_FILE, long_path.c_str());
    ui_pump_messages();
    int position = -1, length = -1;
    ASSERT_TRUE(ui_gui_edit_cursor(w, IDC_SETTINGS_FILE, position, length));
    EXPECT_EQ(static_cast<int>(long_path.size()), length);
    EXPECT_EQ(length, position);

    UiHandle progress = ui_progress_window_create(w, nullptr, nullptr);
    for (int i = 0; i < 30; ++i) ui_progress_window_command(progress, 400);
    ui_progress_window_list_add(progress, "Entity type 5  not process ");
    ui_pump_messages();
    ui_progress_window_destroy(progress);
    ui_pump_messages();

    ui_dispatch_command(w, IDC_QUIT, UI_NOTIFY_CLICKED);
    EXPECT_FALSE(ui_dialog_alive(w));
    EXPECT_EQ(0, ui_run_message_loop());
    unsetenv("XDG_CONFIG_HOME");
}

TEST(ShellWindows, StartedElsewhereTheLauncherConvertsTheExample) {
    ui_set_backend(UI_BACKEND_GUI);
    ASSERT_TRUE(ui_gui_available()) << "no display";
    test_env::TempDir dir;  // the working directory: not the program's folder
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    ASSERT_EQ(0, mkdir(".tmp", 0755));
    setenv("TMPDIR", dir.file(".tmp").c_str(), 1);
    const std::string example = test_env::read_file(test_env::source_path("examples/plan.model"));
    ASSERT_FALSE(example.empty());
    test_env::write_file("plan.model", example);

    reset_launcher();
    read_profile();
    build_active_treatments();
    UiHandle w = open_main_window();
    ASSERT_TRUE(ui_dialog_alive(w));
    ui_pump_messages();
    ASSERT_TRUE(launcher().current);
    EXPECT_EQ("Catia 2D to Iges Converter", std::string(launcher().current->label));
    char *shipped = realpath((platform::program_directory() + "Config.vnt").c_str(), nullptr);
    ASSERT_NE(nullptr, shipped) << "the build puts Config.vnt beside the module";
    EXPECT_EQ(shipped, ui_item_text(w, IDC_SETTINGS_FILE));
    free(shipped);

    int index = -1;
    for (int i = 0; i < ui_list_count(w, IDC_INPUT_FILES); ++i)
        if (ui_list_item(w, IDC_INPUT_FILES, i) == "plan.model") index = i;
    ASSERT_GE(index, 0);
    ui_list_set_current(w, IDC_INPUT_FILES, index);
    launcher().default_name = true;
    ui_dispatch_command(w, IDC_CONVERT, UI_NOTIFY_CLICKED);
    ui_pump_messages();

    EXPECT_GT(test_env::read_file("plan-gi-2d.igs").size(), 1000u);
    EXPECT_NE(std::string::npos, test_env::read_file("plan-gi-2d.log").find("INVENTAIRE DE SORTIE"));
    EXPECT_EQ(1, ui_list_count(w, IDC_RESULTS));
    EXPECT_EQ("plan-gi-2d.igs", ui_list_item(w, IDC_RESULTS, 0));
    for (const char *r : {"lect.rap", "ecrit.rap", "STDERR.VNT", "fdir", "fpar", "dependance.rap"})
        EXPECT_FALSE(test_env::file_exists(r)) << r;

    ui_dispatch_command(w, IDC_QUIT, UI_NOTIFY_CLICKED);
    EXPECT_FALSE(ui_dialog_alive(w));
    ui_run_message_loop();
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
}

// Radio buttons are grouped by the frame round them: a press turns off only the others of
// its frame.
TEST(ShellWindows, RadioButtonsOfOneFrameLeaveTheOtherFramesAlone) {
    ui_set_backend(UI_BACKEND_GUI);
    ASSERT_TRUE(ui_gui_available()) << "no display";
    const UiControlResource controls[] = {
        {-1, UI_GROUP_BOX, "First", 10, 10, 150, 80, 0},
        {1, UI_RADIO_BUTTON, "A1", 20, 20, 120, 24, 0},
        {2, UI_RADIO_BUTTON, "A2", 20, 50, 120, 24, 0},
        {-1, UI_GROUP_BOX, "Second", 170, 10, 150, 80, 0},
        {3, UI_RADIO_BUTTON, "B1", 180, 20, 120, 24, 0},
        {4, UI_RADIO_BUTTON, "B2", 180, 50, 120, 24, 0},
    };
    const UiDialogResource resource = {900, "Radios", 330, 100, controls, 6};
    UiHandle d = ui_dialog_create(0, &resource, nullptr, nullptr);
    ASSERT_TRUE(ui_dialog_alive(d));
    ui_set_check(d, 1, true);
    ui_set_check(d, 4, true);
    ui_pump_messages();
    ui_gui_click(d, 2);
    EXPECT_EQ((std::vector<bool>{false, true, false, true}),
              (std::vector<bool>{ui_check(d, 1), ui_check(d, 2), ui_check(d, 3), ui_check(d, 4)}));
    ui_gui_click(d, 3);
    EXPECT_EQ((std::vector<bool>{false, true, true, false}),
              (std::vector<bool>{ui_check(d, 1), ui_check(d, 2), ui_check(d, 3), ui_check(d, 4)}));
    ui_dialog_destroy(d);
    ui_pump_messages();
}

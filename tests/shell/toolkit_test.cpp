// The dialog toolkit driven through the script backend, the INI strings and file finding.
#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/test_env.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/ui.h"

namespace {

// Exercises the platform layer under the launcher: dialogs, INI strings, file search and file
// filters. The dialog tests share one six-control resource and one procedure, proc, which writes
// what reaches it into a Seen. They queue user actions, let a modal run, the message loop or a
// pump apply them, and compare the recorded events with the order expected. The queue is worked
// from the front, so an action for another dialog holds back those behind it while pumping. The
// profile and file tests need no dialog and work in temporary folders.
const UiControlResource controls[] = {
    {10, UI_LIST_BOX, "", 0, 0, 10, 10, UI_STYLE_SORTED | UI_STYLE_MULTIPLE},
    {11, UI_EDIT, "start", 0, 0, 10, 10, 0},
    {12, UI_CHECK_BOX, "Check", 0, 0, 10, 10, 0},
    {13, UI_PROGRESS_BAR, "", 0, 0, 10, 10, 0},
    {14, UI_COMBO_BOX, "", 0, 0, 10, 10, UI_STYLE_DROP_DOWN_LIST},
    {UI_ID_OK, UI_BUTTON, "OK", 0, 0, 10, 10, 0},
};
// The last number is the count of entries in controls and has to change with the array.
const UiDialogResource dialog = {500, "Test", 100, 100, controls, 6};

// Handed to proc as its user pointer, so it has to outlive the dialog it is given to.
struct Seen {
    std::vector<std::string> events;
    // False makes proc ignore the close box, to test that a modal dialog still ends.
    bool end_on_cancel = true;
};

// Records an event as "control/notify", so typing into the edit field gives "11/3" and pressing OK
// gives "1/0". The init event fills the lists and is recorded as "init". A selection change in
// list 10 adds a second record with the state of the dialog at that moment.
void proc(UiHandle d, UiEventKind e, int control, int notify, void *user) {
    Seen &s = *static_cast<Seen *>(user);
    if (e == UI_EVENT_INIT) {
        // Added out of order on purpose: the sorted list holds Alpha, alpha, beta, gamma at 0 to
        // 3.
        for (const char *t : {"beta", "Alpha", "gamma", "alpha"}) ui_list_add(d, 10, t);
        ui_list_add(d, 14, "one");
        ui_list_add(d, 14, "two");
        s.events.push_back("init");
        return;
    }
    s.events.push_back(std::to_string(control) + "/" + std::to_string(notify));
    // 42 is not a control number, so a test can tell this result from the id of the button
    // pressed.
    if (control == UI_ID_OK) ui_dialog_end(d, 42);
    if (control == UI_ID_CANCEL && s.end_on_cancel) ui_dialog_end(d, UI_ID_CANCEL);
    if (control == 10 && notify == UI_NOTIFY_SELECTION_CHANGED) {
        std::string picked;
        // Each item brings its own comma, so the edit text follows directly: "alpha,gamma," and
        // "typed" make "alpha,gamma,typed".
        for (int i : ui_list_selection(d, 10)) picked += ui_list_item(d, 10, i) + ",";
        s.events.push_back(picked + ui_item_text(d, 11) + (ui_check(d, 12) ? ",checked" : ""));
    }
}

class ToolkitTest : public ::testing::Test {
protected:
    // Actions, errors and logs of an earlier test would otherwise count in the next.
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
    }
};

TEST_F(ToolkitTest, ModalDialogTakesItsActionsInOrderAndEndsWithTheResultGiven) {
    ui_script_set_text(500, 11, "typed");
    ui_script_set_check(500, 12, true);
    // Items are selected by exact text: "alpha" picks the second of the two spellings, although
    // sorting treats them as equal.
    ui_script_select(500, 10, {"alpha", "gamma"});
    ui_script_press(500, UI_ID_OK);
    ui_script_press(777, 1);  // meant for a later dialog: left in the queue
    Seen s;
    EXPECT_EQ(42, ui_dialog_run_modal(0, &dialog, proc, &s));
    // Sorted lists compare without case and keep equal items in the order they came.
    EXPECT_EQ((std::vector<std::string>{"init", "11/3", "12/0", "10/1", "alpha,gamma,typed,checked", "1/0"}),
              s.events);
    // The action for dialog 777 remains and is not an error, since that dialog might still open.
    EXPECT_EQ(1, ui_script_pending_actions());
    EXPECT_TRUE(ui_script_errors().empty());
    EXPECT_EQ(std::vector<int>{500}, ui_script_dialogs());
}

TEST_F(ToolkitTest, ModalDialogOutOfActionsIsClosedEvenIfItsProcedureIgnoresTheCloseBox) {
    Seen s;
    s.end_on_cancel = false;
    // With no action left the dialog gets one close-box event, "2/0". As proc does not end it, the
    // toolkit does, with the cancel result; otherwise the call would wait forever.
    EXPECT_EQ(UI_ID_CANCEL, ui_dialog_run_modal(0, &dialog, proc, &s));
    EXPECT_EQ((std::vector<std::string>{"init", "2/0"}), s.events);
}

TEST_F(ToolkitTest, ConsoleModalEndsAtOnceWithCancel) {
    ui_set_backend(UI_BACKEND_CONSOLE);
    Seen s;
    EXPECT_EQ(UI_ID_CANCEL, ui_dialog_run_modal(0, &dialog, proc, &s));
    // Not even the init event arrives: without a user the procedure is not run at all.
    EXPECT_TRUE(s.events.empty());
    ui_set_backend(UI_BACKEND_SCRIPT);
}

TEST_F(ToolkitTest, ActionsThatCannotApplyAreReportedNotGuessed) {
    Seen s;
    UiHandle d = ui_dialog_create(0, &dialog, proc, &s);
    // Three different misfits: an item the list does not hold, a dialog that is not open, and a
    // control the dialog does not have. Each adds one error, and the loop still returns.
    ui_script_select(500, 10, {"delta"});
    ui_script_press(501, 1);
    ui_script_set_text(500, 99, "x");
    EXPECT_EQ(0, ui_run_message_loop());
    EXPECT_EQ(3u, ui_script_errors().size());
    EXPECT_TRUE(ui_list_selection(d, 10).empty());
    ui_dialog_destroy(d);
    EXPECT_FALSE(ui_dialog_alive(d));
    EXPECT_EQ("", ui_item_text(d, 11));  // a gone dialog reads as empty, never as freed memory
}

TEST_F(ToolkitTest, ListComboTextAndBarOperations) {
    Seen s;
    UiHandle d = ui_dialog_create(0, &dialog, proc, &s);
    // The prefix is compared without case, and the index is that of the sorted list. A search text
    // longer than the item, as below, finds nothing.
    EXPECT_EQ(2, ui_list_find_prefix(d, 10, "BET"));
    EXPECT_EQ(-1, ui_list_find_prefix(d, 10, "betax"));
    ui_list_set_current(d, 14, 1);
    EXPECT_EQ("two", ui_item_text(d, 14));
    ui_list_set_current(d, 14, 7);  // out of range: nothing selected
    EXPECT_EQ(-1, ui_list_current(d, 14));
    ui_set_item_text(d, 11, "abcdef");
    // The third argument limits the number of characters returned.
    EXPECT_EQ("abc", ui_item_text(d, 11, 3));
    ui_bar_set_range(d, 13, 0, 25);
    ui_bar_set_step(d, 13, 10);
    ui_bar_step(d, 13);
    ui_bar_step(d, 13);
    EXPECT_EQ(20, ui_bar_position(d, 13));
    ui_bar_step(d, 13);  // past the end it starts again
    // 20 + 10 passes the end by 5, and the position restarts from there: 30 - 25 = 5.
    EXPECT_EQ(5, ui_bar_position(d, 13));
    ui_dialog_destroy(d);
}

// A run pumps while a modeless dialog is open: the clicks queued for it arrive then, up
// to the first action meant for a dialog that is not an open modeless one.
TEST_F(ToolkitTest, PumpingAppliesTheFrontActionsOfOpenModelessDialogs) {
    Seen s;
    UiHandle d = ui_dialog_create(0, &dialog, proc, &s);
    ui_script_set_text(500, 11, "during the run");
    // 77 is no control of the dialog, yet a press is passed on to the procedure; setting the text
    // of an unknown control is an error instead.
    ui_script_press(500, 77);
    ui_script_press(600, 1);  // a modal dialog that opens later
    ui_script_press(500, 78);
    ui_pump_messages();
    EXPECT_EQ((std::vector<std::string>{"init", "11/3", "77/0"}), s.events);
    EXPECT_EQ("during the run", ui_item_text(d, 11));
    // The press for 600 stops the pump, so 78 waits behind it although its own dialog is open.
    EXPECT_EQ(2, ui_script_pending_actions());
    // Pumping inside a modal dialog leaves the modal dialog's own actions to it.
    const UiControlResource button[] = {{1, UI_BUTTON, "OK", 0, 0, 10, 10, 0}};
    const UiDialogResource modal = {600, "Modal", 50, 50, button, 1};
    Seen m;
    UiDialogProc pumping = [](UiHandle h, UiEventKind e, int control, int notify, void *user) {
        // Pumps at the point where the modal's own press is at the front of the queue. If the pump
        // took it, the modal would have no action left and "1/0" would be missing below.
        if (e == UI_EVENT_INIT) ui_pump_messages();
        proc(h, e, control, notify, user);
    };
    // proc also fills lists 10 and 14 here, which this dialog lacks; that leaves no script error.
    ui_dialog_run_modal(d, &modal, pumping, &m);
    EXPECT_EQ((std::vector<std::string>{"init", "1/0"}), m.events);
    EXPECT_EQ(1, ui_script_pending_actions());
    // With the modal's press used up, 78 is at the front and can be delivered.
    ui_pump_messages();
    EXPECT_EQ("78/0", s.events.back());
    EXPECT_TRUE(ui_script_errors().empty());
    ui_dialog_destroy(d);
}

TEST_F(ToolkitTest, ACommandSentToADialogReachesItsProcedureUnlessTheDialogIsGone) {
    Seen s;
    UiHandle d = ui_dialog_create(0, &dialog, proc, &s);
    // A command number need not belong to a control, and the notification defaults to 0.
    ui_dialog_command(d, 400);
    ui_dialog_command(d, 10, UI_NOTIFY_DOUBLE_CLICKED);
    ui_dialog_destroy(d);
    ui_dialog_command(d, 401);
    // A handle that was not obtained from the toolkit is ignored like that of a destroyed dialog.
    ui_dialog_command(12345, 402);
    EXPECT_EQ((std::vector<std::string>{"init", "400/0", "10/2"}), s.events);
}

TEST_F(ToolkitTest, FileDialogsAreLoggedAndAnsweredFromTheQueue) {
    ui_script_queue_file("/tmp/chosen.vnt");
    // Null stands for the user cancelling: the call returns false and leaves the path as it was.
    ui_script_queue_file(nullptr);
    std::string path = "start.vnt";
    UiFileDialog fd{"Title", "Files", "*.vnt", "vnt"};
    EXPECT_TRUE(ui_choose_file(0, false, fd, path));
    EXPECT_EQ("/tmp/chosen.vnt", path);
    EXPECT_FALSE(ui_choose_file(0, true, fd, path));
    EXPECT_EQ("/tmp/chosen.vnt", path);
    auto log = ui_script_file_dialogs();
    ASSERT_EQ(2u, log.size());
    // The log keeps the path as it was before the choice replaced it.
    EXPECT_EQ("start.vnt", log[0].start);
    EXPECT_TRUE(log[1].save);
    EXPECT_EQ("*.vnt", log[1].filter_pattern);
}

TEST(Profile, ReadsWithDefaultsAndLimitsAndWritesKeepingOtherLines) {
    test_env::TempDir dir;
    const std::string ini = dir.file("a.ini");
    // Section and key differ in case from the names asked for, and the value has blanks around it,
    // which reading strips.
    test_env::write_file(ini,
                         "; kept\n[Other]\nName=x\n[application SETTINGS]\n  defaultconfigname =  long-name.vnt \n"
                         "Empty=\n\n[Last]\nK=v\n");
    EXPECT_EQ("long-name.vnt", platform::profile_read("Application settings", "DefaultConfigName", "d", 49, ini));
    // The number is the longest value returned: 4 cuts "long-name.vnt" to "long".
    EXPECT_EQ("long", platform::profile_read("Application settings", "DefaultConfigName", "d", 4, ini));
    // A key that is present but empty gives an empty string, not the default. The next read gets
    // the default because Name stands in another section.
    EXPECT_EQ("", platform::profile_read("Application settings", "Empty", "d", 49, ini));
    EXPECT_EQ("d", platform::profile_read("Application settings", "Name", "d", 49, ini));
    EXPECT_EQ("d", platform::profile_read("S", "K", "d", 49, dir.file("missing.ini")));

    // The value is cut at the line end, so "x" cannot become a line of its own in the file.
    ASSERT_TRUE(platform::profile_write("Application settings", "DefaultDirectory", "/data/\nx", ini));
    ASSERT_TRUE(platform::profile_write("Application settings", "Empty", "now", ini));
    ASSERT_TRUE(platform::profile_write("New", "K", "1", ini));
    // Empty is replaced in place, DefaultDirectory goes after the last entry of its section and
    // before the blank line, and the new section is added at the end.
    EXPECT_EQ("; kept\n[Other]\nName=x\n[application SETTINGS]\n  defaultconfigname =  long-name.vnt \n"
              "Empty=now\nDefaultDirectory=/data/\n\n[Last]\nK=v\n\n[New]\nK=1\n",
              test_env::read_file(ini));
}

TEST(Profile, NameWithoutFolderLivesInTheConfigHome) {
    test_env::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("deep/cfg").c_str(), 1);
    // The previous test passes whole paths, which are used as given; a bare name is looked up
    // under XDG_CONFIG_HOME.
    EXPECT_EQ(dir.file("deep/cfg/x.ini"), platform::profile_path("x.ini"));
    EXPECT_TRUE(platform::profile_write("S", "K", "v", "x.ini"));  // its folders are made
    EXPECT_EQ("v", platform::profile_read("S", "K", "", 49, "x.ini"));
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Files, PatternsMatchWithoutCaseAndStarDotStarMatchesEveryName) {
    test_env::TempDir dir;
    for (const char *f : {"a.model", "B.MODEL", "c.igs", "README"}) test_env::write_file(f, "");
    // A directory whose name matches the pattern is found too; names() marks it with a slash.
    ASSERT_EQ(0, mkdir("sub.model", 0755));
    auto names = [](const std::string &pattern) {
        std::vector<std::string> out;
        for (const auto &e : platform::find_files(pattern)) out.push_back(e.name + (e.directory ? "/" : ""));
        // Sorted by character code, which puts capitals before small letters, whatever order the
        // folder is read in.
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"B.MODEL", "a.model", "sub.model/"}), names("*.model"));
    // "." and ".." are part of the result, so callers that do not want them have to skip them. The
    // names come back without the folder of the pattern.
    EXPECT_EQ((std::vector<std::string>{"../", "./", "B.MODEL", "README", "a.model", "c.igs", "sub.model/"}),
              names(dir.path() + "/*.*"));
    EXPECT_TRUE(platform::find_files("/no/such/dir/*.*").empty());
}

// The filter text is the name without its bracketed pattern, followed by the pattern in brackets
// without blanks. An empty name becomes "Files", and a null pattern matches everything.
TEST(FileFilters, ResourceFilterTextsBecomeChooserFiltersThatMatch) {
    const struct {
        const char *name, *pattern, *filter;
    } cases[] = {
        // The pattern announced in the name is not repeated (the chooser would read " *.vnt ").
        {"Settings files ( *.vnt )", "*.vnt", "Settings files (*.vnt)"},
        {"Fichiers de configuration ( *.vnt )", "*.vnt", "Fichiers de configuration (*.vnt)"},
        {"Settings files", "*.vnt", "Settings files (*.vnt)"},
        // Every name matches "*.*" here, dot or not; programs carry no extension.
        {"All Files", "*.*", "All Files (*)"},
        {"File Editor ( *.exe )", "*.exe", "File Editor (*)"},
        {"", nullptr, "Files (*)"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.filter, ui_file_filter({"t", c.name, c.pattern, nullptr})) << c.name;
}

TEST_F(ToolkitTest, AProgressBarTakesPercentagesBackAndForth) {
    UiHandle p = ui_progress_window_create(0, nullptr, nullptr);
    ui_progress_window_set(p, 0, 40);
    ui_progress_window_set(p, 1, 250);  // clamped
    EXPECT_EQ(40, ui_progress_window_points(p, 0));
    EXPECT_EQ(100, ui_progress_window_points(p, 1));
    ui_progress_window_set(p, 1, 10);  // the next drawing starts again
    EXPECT_EQ(10, ui_progress_window_points(p, 1));
    // Command 401 moves bar 1 on by one point, from 10 to 11.
    ui_progress_window_command(p, 401);
    EXPECT_EQ(11, ui_progress_window_points(p, 1));
    ui_progress_window_set(p, 2, 50);  // no such bar
    EXPECT_EQ(0, ui_progress_window_points(p, 2));
    ui_progress_window_destroy(p);
    // A destroyed window reads as 0, just like a bar that does not exist.
    EXPECT_EQ(0, ui_progress_window_points(p, 0));
}

TEST_F(ToolkitTest, TheTextWindowShowsReadableFilesOnly) {
    test_env::TempDir dir;
    test_env::write_file("log.txt", "line\n");
    EXPECT_TRUE(ui_show_text_file(0, "Log", "log.txt"));
    EXPECT_FALSE(ui_show_text_file(0, "Log", "missing.txt"));
    // The file that could not be read leaves no entry in the log of windows shown.
    EXPECT_EQ(std::vector<std::string>{"log.txt"}, ui_script_text_windows());
}

}  // namespace

// The dialog toolkit: message boxes, host text controls, the message pump and the
// progress window, on three backends chosen by VANT_UI (gui, console, script).
//
// Window handles are opaque integers that cross the module boundary: this library is
// shared by the module and its hosts, so a control made by a host is valid in the module.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef intptr_t UiHandle;

enum UiBackend { UI_BACKEND_GUI = 0, UI_BACKEND_CONSOLE = 1, UI_BACKEND_SCRIPT = 2 };

// The backend in force: chosen at first use from VANT_UI ("gui", "console", "script"),
// by default gui when a display is available and console otherwise. The gui backend
// behaves as console when the display cannot be opened.
UiBackend ui_backend();
void ui_set_backend(UiBackend backend);
// Whether the gui backend can show windows (opens the display once).
bool ui_gui_ready();

enum UiIcon { UI_ICON_NONE = 0, UI_ICON_ERROR, UI_ICON_WARNING, UI_ICON_INFORMATION, UI_ICON_QUESTION };
enum UiButtons { UI_BUTTONS_OK = 0, UI_BUTTONS_OK_CANCEL, UI_BUTTONS_YES_NO, UI_BUTTONS_OVERWRITE_RENAME_SKIP };
enum UiAnswer {
    UI_ANSWER_OK = 1,
    UI_ANSWER_CANCEL = 2,
    UI_ANSWER_YES = 6,
    UI_ANSWER_NO = 7,
    UI_ANSWER_OVERWRITE = 20,
    UI_ANSWER_RENAME = 21,
    UI_ANSWER_SKIP = 22
};

// Shows a message box and returns the button pressed. Console: writes "caption: text"
// to the process's original standard error and answers OK (or the cautious answer:
// Cancel, No, Skip). Script: logs the box and answers as queued (default OK).
int ui_message_box(UiHandle owner, const char *text, const char *caption, UiIcon icon,
                   UiButtons buttons = UI_BUTTONS_OK);

// A text control for a host that has no windows: every text set on it is handed to
// `on_text`. Returns a handle that the host passes to the module (never 0).
typedef void (*UiTextCallback)(void *user, UiHandle control, const char *text);
UiHandle ui_text_control_create(UiTextCallback on_text, void *user);
void ui_text_control_destroy(UiHandle control);
// Sets the text of a control; returns 0 when the handle names no control (nothing done).
int ui_set_control_text(UiHandle control, const char *text);
// The last text set on a control ("" for an unknown handle).
std::string ui_control_text(UiHandle control);

// Handles what is pending and returns. Script: also applies the queued actions at the front
// of the queue that are meant for open modeless dialogs, as a user's clicks would reach
// them while a run pumps (it stops at the first action for another dialog).
void ui_pump_messages();

// The converter's progress window (two bars: stage 0 "Inventory :", stage 1 "Writing view").
// A command 400 + stage advances that stage's bar by one point; other commands reach no bar.
// `on_abort` is called when the user presses Abort.
typedef void (*UiAbortCallback)(void *user);
UiHandle ui_progress_window_create(UiHandle owner, UiAbortCallback on_abort, void *user);
void ui_progress_window_command(UiHandle window, int command);
void ui_progress_window_destroy(UiHandle window);
// Adds a line to the progress window's list box (what was left out of the conversion).
void ui_progress_window_list_add(UiHandle window, const char *text);
// The line above the bars: what is being converted.
void ui_progress_window_set_title(UiHandle window, const char *text);
// Puts a bar at `points` (0 to 100), back or forth: a host that is told percentages.
void ui_progress_window_set(UiHandle window, int bar, int points);
// The points of a bar (0 for an unknown window).
int ui_progress_window_points(UiHandle window, int bar);

// A window of its own that shows the first lines of a text file (at most `max_lines`
// lines and a megabyte), for a system without a text viewer. False when the file cannot
// be read (nothing shown). Console: the lines go to standard error. Script: logged.
bool ui_show_text_file(UiHandle owner, const char *title, const std::string &path, int max_lines = 2000);

// ---- script backend (tests) ----
struct UiMessageRecord {
    UiHandle owner;
    std::string text;
    std::string caption;
    UiIcon icon;
};
// Forgets queued actions, the message log and the counters.
void ui_script_reset();
// Every message box shown since the last reset, in order.
std::vector<UiMessageRecord> ui_script_messages();
// The answer of the next message box (queued in order; unqueued boxes answer OK).
void ui_script_queue_answer(int answer);
// The next progress window's Abort button is pressed after it received `commands`
// advance commands (0: at its first pump).
void ui_script_abort_progress_after(int commands);
// How many progress windows were created, and how many are open now.
int ui_script_progress_windows_created();
int ui_script_progress_windows_open();
// Every line added to a progress window's list box since the last reset, in order.
std::vector<std::string> ui_script_progress_list();
// The files shown by ui_show_text_file since the last reset, in order.
std::vector<std::string> ui_script_text_windows();

// ---- dialogs ----
// A dialog is data (a resource table) plus a procedure. The procedure receives "init"
// once the controls exist and "command" for every button press and list or edit
// notification; it reads and changes its controls by id through the functions below.
// The same procedures run on every backend.

enum UiControlKind {
    UI_STATIC = 0,     // a label
    UI_EDIT,           // one-line text
    UI_BUTTON,         // push button
    UI_CHECK_BOX,
    UI_RADIO_BUTTON,
    UI_GROUP_BOX,      // a frame with a title round other controls
    UI_LIST_BOX,
    UI_COMBO_BOX,      // drop-down list, or drop-down combo (editable) without UI_STYLE_DROP_DOWN_LIST
    UI_PROGRESS_BAR,
    UI_BITMAP          // the product's picture
};

enum UiStyle : unsigned {
    UI_STYLE_SORTED = 1u,          // list and combo boxes keep their items sorted (case-insensitive)
    UI_STYLE_MULTIPLE = 2u,        // list box: extended selection
    UI_STYLE_READ_ONLY = 4u,       // edit: shows text, takes no typing
    UI_STYLE_DROP_DOWN_LIST = 8u,  // combo box: choose only, no typing
    UI_STYLE_DEFAULT = 16u         // push button: pressed by the Enter key
};

struct UiControlResource {
    int id;            // -1 for labels and frames nobody addresses
    UiControlKind kind;
    const char *text;  // label, button text or initial edit text
    int x, y, width, height;  // pixels from the dialog's top left corner
    unsigned style;    // UiStyle flags
};

enum UiDialogStyle : unsigned {
    UI_DIALOG_RESIZABLE = 1u  // the window can be made larger; its controls grow with it
};

struct UiDialogResource {
    int id;
    const char *caption;
    int width, height;
    const UiControlResource *controls;
    int control_count;
    unsigned style = 0;  // UiDialogStyle flags
};

enum UiEventKind { UI_EVENT_INIT = 1, UI_EVENT_COMMAND = 2 };
enum UiNotify {
    UI_NOTIFY_CLICKED = 0,            // button pressed, check box toggled
    UI_NOTIFY_SELECTION_CHANGED = 1,  // list or combo selection changed by the user
    UI_NOTIFY_DOUBLE_CLICKED = 2,     // list item double-clicked
    UI_NOTIFY_TEXT_CHANGED = 3        // edit text changed by the user
};
// Conventional command ids: closing a dialog's window sends UI_ID_CANCEL.
enum { UI_ID_OK = 1, UI_ID_CANCEL = 2 };

typedef void (*UiDialogProc)(UiHandle dialog, UiEventKind event, int control, int notify, void *user);

// Shows a modal dialog owned by `owner` and returns the result given to ui_dialog_end.
// Console: returns UI_ID_CANCEL at once. Script: runs the queued actions meant for this
// dialog; when they run out it sends UI_ID_CANCEL, and ends the dialog with UI_ID_CANCEL
// if the procedure keeps it open.
int ui_dialog_run_modal(UiHandle owner, const UiDialogResource *resource, UiDialogProc proc, void *user);
// Creates and shows a modeless dialog; its procedure has had "init" when this returns.
UiHandle ui_dialog_create(UiHandle owner, const UiDialogResource *resource, UiDialogProc proc, void *user);
// Modal: leaves the dialog's loop with `result`. Modeless: destroys the dialog.
void ui_dialog_end(UiHandle dialog, int result);
void ui_dialog_destroy(UiHandle dialog);
// True while the handle names a dialog that has not been destroyed or ended.
bool ui_dialog_alive(UiHandle dialog);
// Sends a command to a dialog's procedure as one of its controls would; a dialog that is
// gone or ended ignores it (the dialog may be gone afterwards).
void ui_dialog_command(UiHandle dialog, int control, int notify = UI_NOTIFY_CLICKED);

// The message loop of a program made of modeless dialogs: runs until ui_post_quit and
// returns its code. Script: applies the queued actions to the open dialogs and returns
// when they run out (code 0 if nobody quit). Console: returns 0 at once.
int ui_run_message_loop();
void ui_post_quit(int code);

// Controls, addressed by dialog and id. Unknown ids are ignored (reads give "" or 0).
void ui_set_item_text(UiHandle dialog, int id, const char *text);
// The control's text cut to at most max_chars characters (edits, combos, labels).
std::string ui_item_text(UiHandle dialog, int id, size_t max_chars = 255);
void ui_set_check(UiHandle dialog, int id, bool checked);
bool ui_check(UiHandle dialog, int id);
void ui_enable_item(UiHandle dialog, int id, bool enabled);

// List and combo boxes.
void ui_list_reset(UiHandle dialog, int id);
// Adds an item (in sorted place for sorted lists); returns its index, -1 for no list.
int ui_list_add(UiHandle dialog, int id, const char *text);
int ui_list_count(UiHandle dialog, int id);
std::string ui_list_item(UiHandle dialog, int id, int index);
// The first item that begins with `prefix`, ignoring case; -1 when none.
int ui_list_find_prefix(UiHandle dialog, int id, const char *prefix);
// The current item (the selected one; for a multiple list the one clicked last), -1: none.
int ui_list_current(UiHandle dialog, int id);
// Makes `index` the only selected and current item (-1: none); a combo shows its text.
void ui_list_set_current(UiHandle dialog, int id, int index);
// The selected items of a list, in list order.
std::vector<int> ui_list_selection(UiHandle dialog, int id);

// Progress bars.
void ui_bar_set_range(UiHandle dialog, int id, int low, int high);
void ui_bar_set_step(UiHandle dialog, int id, int step);
// Advances by the step; past the high end the bar starts again from the low end.
void ui_bar_step(UiHandle dialog, int id);
int ui_bar_position(UiHandle dialog, int id);

// The system's open-file and save-file dialogs. `path` holds the starting name and
// receives the chosen path (at most 255 characters) when the user confirms; returns
// whether the user confirmed. A name chosen without extension gets default_extension;
// the save dialog asks before overwriting. The current directory is left as it was.
struct UiFileDialog {
    const char *title;
    const char *filter_name;     // e.g. "All Files"
    const char *filter_pattern;  // e.g. "*.*"
    const char *default_extension;  // without dot, may be null
};
bool ui_choose_file(UiHandle owner, bool save, const UiFileDialog &dialog, std::string &path);
// The chooser's filter for a dialog: "Name (pattern)". A pattern given inside the name, as
// in "Settings files ( *.vnt )", is dropped from the name; "*.*" and "*.exe" become "*"
// (every name has a match here, and programs carry no extension).
std::string ui_file_filter(const UiFileDialog &dialog);

// ---- script backend: dialogs ----
// Queued actions, applied in order to the dialog of the given resource id (the one
// opened last): a modal dialog takes the actions at the front of the queue meant for
// it; ui_run_message_loop hands the others to the open modeless dialogs.
void ui_script_set_text(int dialog_id, int control, const char *text);  // + TEXT_CHANGED
void ui_script_set_check(int dialog_id, int control, bool checked);     // + CLICKED
// Selects the items of these texts (the current item becomes the last) + SELECTION_CHANGED.
void ui_script_select(int dialog_id, int control, const std::vector<std::string> &items);
// Selects the item + SELECTION_CHANGED, then DOUBLE_CLICKED.
void ui_script_double_click(int dialog_id, int control, const char *item);
void ui_script_press(int dialog_id, int control);  // CLICKED
// The answer of the next file dialog: a path, or null for "cancelled" (unqueued: cancelled).
void ui_script_queue_file(const char *path);
struct UiFileDialogRecord {
    bool save;
    std::string title, filter_name, filter_pattern, default_extension, start;
};
std::vector<UiFileDialogRecord> ui_script_file_dialogs();
// Resource ids of the dialogs opened since the last reset, in order.
std::vector<int> ui_script_dialogs();
// Actions that could not be applied (no such dialog, control or item), described.
std::vector<std::string> ui_script_errors();
int ui_script_pending_actions();

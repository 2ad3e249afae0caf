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
// by default gui when a display is available and console otherwise. The gui backend of
// this build has no window system yet and behaves as console.
UiBackend ui_backend();
void ui_set_backend(UiBackend backend);

enum UiIcon { UI_ICON_NONE = 0, UI_ICON_ERROR, UI_ICON_WARNING, UI_ICON_INFORMATION, UI_ICON_QUESTION };
enum UiButtons { UI_BUTTONS_OK = 0, UI_BUTTONS_OK_CANCEL, UI_BUTTONS_YES_NO };
enum UiAnswer { UI_ANSWER_OK = 1, UI_ANSWER_CANCEL = 2, UI_ANSWER_YES = 6, UI_ANSWER_NO = 7 };

// Shows a message box and returns the button pressed. Console: writes "caption: text"
// to the process's original standard error and answers OK (or the cancel answer for
// OK/Cancel and Yes/No boxes). Script: logs the box and answers as queued (default OK).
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

// Handles what is pending and returns.
void ui_pump_messages();

// The converter's progress window (two bars: stage 0 "Inventaire :", stage 1 "Writing view").
// A command 400 + stage advances that stage's bar by one point; other commands reach no bar.
// `on_abort` is called when the user presses Abort.
typedef void (*UiAbortCallback)(void *user);
UiHandle ui_progress_window_create(UiHandle owner, UiAbortCallback on_abort, void *user);
void ui_progress_window_command(UiHandle window, int command);
void ui_progress_window_destroy(UiHandle window);
// Adds a line to the progress window's list box (what was left out of the conversion).
void ui_progress_window_list_add(UiHandle window, const char *text);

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

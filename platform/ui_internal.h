// What the dialog toolkit's model (ui_dialogs.cpp) and its window backend (ui_fltk.cpp)
// share: the state of every dialog and control, kept by the model on every backend, and
// the calls through which the window backend mirrors it on screen.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"

struct UiControlState {
    const UiControlResource *resource;
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> items;
    std::vector<char> selected;  // one flag per item
    int current = -1;
    int low = 0, high = 100, step = 10, position = 0;
    // The window backend redraws what changed before it next waits for events.
    bool items_dirty = true;
    bool state_dirty = true;
};

struct UiDialogState {
    UiHandle handle = 0;
    const UiDialogResource *resource = nullptr;
    UiDialogProc proc = nullptr;
    void *user = nullptr;
    UiHandle owner = 0;
    bool modal = false;
    bool ended = false;
    int result = 0;
    std::vector<UiControlState> controls;
    void *window = nullptr;  // the window backend's window
};

// Model side, for the window backend.
UiDialogState *ui_dialog_state(UiHandle dialog);
UiControlState *ui_control_state(UiDialogState &dialog, int id);
// Sends a command to the dialog's procedure (the dialog may be gone afterwards).
void ui_dispatch_command(UiHandle dialog, int control, int notify);
// The user pressed Abort in a progress window.
void ui_progress_abort(UiHandle window);
// Forgets the script backend's dialog actions and logs (part of ui_script_reset).
void ui_dialogs_script_reset();
// Script: applies the front actions meant for open modeless dialogs (part of ui_pump_messages).
void ui_dialogs_script_pump();

// Window backend (FLTK). ui_gui_available() opens the display once; false without one.
bool ui_gui_available();
void ui_gui_create(UiDialogState &dialog);
void ui_gui_destroy(UiDialogState &dialog);
void ui_gui_flush();  // brings every window up to date with its model
void ui_gui_run_modal(UiHandle dialog);  // until the dialog ends
int ui_gui_run_loop(bool &quit, int &code);
void ui_gui_pump();
// What a mouse click on a button, check box or radio button of a shown dialog does (tests).
void ui_gui_click(UiHandle dialog, int id);
// Where the cursor of a shown edit stands, and its text's length (tests); false for no edit.
bool ui_gui_edit_cursor(UiHandle dialog, int id, int &position, int &length);
int ui_gui_message_box(UiHandle owner, const char *text, const char *caption, UiIcon icon,
                       UiButtons buttons);
// A window that shows a text; true once shown.
bool ui_gui_show_text(UiHandle owner, const char *title, const std::string &text);
bool ui_gui_choose_file(UiHandle owner, bool save, const UiFileDialog &dialog, std::string &path);
// The converter's progress window.
void *ui_gui_progress_create(UiHandle owner, UiHandle window);
void ui_gui_progress_points(void *gui, int bar, int points);
void ui_gui_progress_list_add(void *gui, const char *text);
void ui_gui_progress_destroy(void *gui);
void ui_gui_progress_title(void *gui, const char *text);

// The window backend is a library of its own (libvantgui.so, beside libvantplatform.so),
// loaded by the first ui_gui_* call; its export returns this table. Without it there is no
// display: ui_gui_available() is false and the other calls do nothing.
struct UiGuiOperations {
    bool (*available)();
    void (*create)(UiDialogState &dialog);
    void (*destroy)(UiDialogState &dialog);
    void (*flush)();
    void (*run_modal)(UiHandle dialog);
    int (*run_loop)(bool &quit, int &code);
    void (*pump)();
    void (*click)(UiHandle dialog, int id);
    bool (*edit_cursor)(UiHandle dialog, int id, int &position, int &length);
    int (*message_box)(UiHandle owner, const char *text, const char *caption, UiIcon icon, UiButtons buttons);
    bool (*show_text)(UiHandle owner, const char *title, const std::string &text);
    bool (*choose_file)(UiHandle owner, bool save, const UiFileDialog &dialog, std::string &path);
    void *(*progress_create)(UiHandle owner, UiHandle window);
    void (*progress_points)(void *gui, int bar, int points);
    void (*progress_list_add)(void *gui, const char *text);
    void (*progress_destroy)(void *gui);
    void (*progress_title)(void *gui, const char *text);
};

constexpr const char *kUiGuiLibrary = "libvantgui.so";
constexpr const char *kUiGuiOperationsSymbol = "vant_ui_gui_operations";

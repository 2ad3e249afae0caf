// The converter's own dialogs: their resource tables (ids as in the module's resources)
// and the progress window that the run drives.
#pragma once
#include "platform/ui.h"

// Dialog resource ids.
enum {
    DLG_SETTINGS = 104,       // "Catia 2D to Iges Settings"
    DLG_MODEL_CHOICE = 105,   // "Catia to Iges"
    DLG_SAVE_SETTINGS = 108,  // "Save settings in..."
    DLG_PROGRESS = 109        // "Catia to Iges 2D Translation"
};

// Control ids.
enum {
    IDC_ABORT = 3,  // the progress window's "Abort" (the conventional abort id)
    IDC_PROGRESS_INVENTORY = 400,
    IDC_PROGRESS_WRITING = 401,
    IDC_MODEL_LIST = 1003,
    IDC_PROGRESS_LIST = 1004,
    IDC_EDIT_1006 = 1006,  // "Nb decimal" in 104, the file name in 108, the inventory percentage in 109
    IDC_PROGRESS_WRITING_TEXT = 1007,
    IDC_SELECTION_BOX = 1008,
    IDC_SELECT_ALL = 1009,
    IDC_BLANKED_DELETE = 1010,
    IDC_BLANKED_WRITE = 1011,
    IDC_BLANKED_VISIBLE = 1012,
    IDC_SAVE = 1015,
    IDC_NEW_FILE = 1016,
    IDC_SAVE_CANCEL = 1017,
    IDC_EXPLODE_VIEWS = 1019,
    IDC_PROGRESS_TITLE = 1029,
    IDC_GEOMETRY_PROFILE = 1030
};
// The edit 1006 under its three roles.
enum {
    IDC_NB_DECIMAL = IDC_EDIT_1006,
    IDC_SETTINGS_NAME = IDC_EDIT_1006,
    IDC_PROGRESS_INVENTORY_TEXT = IDC_EDIT_1006
};

extern const UiDialogResource settings_dialog_resource;       // 104
extern const UiDialogResource model_choice_dialog_resource;   // 105
extern const UiDialogResource save_settings_dialog_resource;  // 108
extern const UiDialogResource progress_dialog_resource;       // 109

// ---- the progress window (one per module at a time) ----
// Creates dialog 109, modeless, owned by `owner`: its title line shows the input name and the
// model number, both bars range over 0..25 by steps of 1 and both counters start at 0.
// `on_abort` is called once when the user presses Abort (the window is then gone). Returns the
// window's handle.
UiHandle progress_window_open(UiHandle owner, const char *input_name, int model_number,
                              UiAbortCallback on_abort, void *user);
// Sends command `command` (400 + stage) to the window; a dead or unknown window ignores it.
void progress_window_command(UiHandle window, int command);
// Adds a line to the window's list box 1004.
void progress_window_list_line(UiHandle window, const char *text);
// Destroys the window (a window already gone is ignored).
void progress_window_close(UiHandle window);

// The resource tables of the converter's dialogs: captions, controls, texts and places.
#include "ui/dialogs.h"

namespace {

// For edits that show values set by the program, such as the title and the percentages of the
// progress window.
constexpr unsigned RO = UI_STYLE_READ_ONLY;
// Given to one button in each dialog that has a confirming button; the progress dialog, with Abort
// alone, has none.
constexpr unsigned DEF = UI_STYLE_DEFAULT;

// Frames come first so that they lie under the controls they hold.
const UiControlResource settings_controls[] = {
    {-1, UI_GROUP_BOX, "Model selection :", 12, 24, 200, 84, 0},
    {IDC_SELECTION_BOX, UI_RADIO_BUTTON, "Selection box", 24, 46, 180, 24, 0},
    {IDC_SELECT_ALL, UI_RADIO_BUTTON, "Select all model", 24, 74, 180, 24, 0},
    {-1, UI_GROUP_BOX, "Blanked entities :", 224, 24, 200, 112, 0},
    {IDC_BLANKED_DELETE, UI_RADIO_BUTTON, "Delete", 236, 46, 180, 24, 0},
    {IDC_BLANKED_WRITE, UI_RADIO_BUTTON, "Write blanked", 236, 74, 180, 24, 0},
    {IDC_BLANKED_VISIBLE, UI_RADIO_BUTTON, "Write visible", 236, 102, 180, 24, 0},
    {-1, UI_GROUP_BOX, "Tolerance :", 12, 160, 200, 56, 0},
    {-1, UI_STATIC, "Nb decimal : ", 24, 176, 96, 24, 0},
    {IDC_NB_DECIMAL, UI_EDIT, "", 124, 176, 60, 24, 0},
    {-1, UI_GROUP_BOX, "Explode entities :", 224, 160, 200, 56, 0},
    {IDC_EXPLODE_VIEWS, UI_CHECK_BOX, "Views", 236, 176, 180, 24, 0},
    {-1, UI_GROUP_BOX, "Receiver :", 12, 228, 412, 56, 0},
    {IDC_GEOMETRY_PROFILE, UI_CHECK_BOX, "Shows geometry only (annotations also as lines)", 24, 244, 390, 24, 0},
    {UI_ID_OK, UI_BUTTON, "OK", 236, 296, 90, 28, DEF},
    {UI_ID_CANCEL, UI_BUTTON, "Cancel", 334, 296, 90, 28, 0},
};

// Sorting separates a line's position from its model number, so model_choice_proc finds the number
// by comparing texts.
const UiControlResource model_choice_controls[] = {
    {-1, UI_STATIC, "Choose model to convert :  ", 12, 10, 300, 24, 0},
    {IDC_MODEL_LIST, UI_LIST_BOX, "", 12, 38, 300, 200, UI_STYLE_SORTED | UI_STYLE_MULTIPLE},
    {UI_ID_OK, UI_BUTTON, "OK", 124, 250, 90, 28, DEF},
    {UI_ID_CANCEL, UI_BUTTON, "Cancel", 222, 250, 90, 28, 0},
};

// The buttons have ids of their own instead of UI_ID_OK and UI_ID_CANCEL, so the dialog's
// procedure must test for these three.
const UiControlResource save_settings_controls[] = {
    {IDC_SETTINGS_NAME, UI_EDIT, "", 12, 20, 436, 26, 0},
    {IDC_SAVE, UI_BUTTON, "Save", 150, 62, 90, 28, DEF},
    {IDC_NEW_FILE, UI_BUTTON, "New file...", 248, 62, 100, 28, 0},
    {IDC_SAVE_CANCEL, UI_BUTTON, "Cancel", 356, 62, 92, 28, 0},
};

// The bars' ids 400 and 401 are also the run's commands: progress_window_command passes the
// command on as the control id, and progress_proc picks the bar by it. Renumbering a bar alone
// would leave its commands without effect. Controls with id -1 are never addressed by the code.
const UiControlResource progress_controls[] = {
    {IDC_PROGRESS_TITLE, UI_EDIT, "", 12, 10, 436, 24, RO},
    {-1, UI_BITMAP, "", 12, 42, 120, 60, 0},
    {-1, UI_STATIC, "Inventory :", 144, 42, 200, 20, 0},
    {IDC_PROGRESS_INVENTORY, UI_PROGRESS_BAR, "", 144, 64, 240, 20, 0},
    {IDC_PROGRESS_INVENTORY_TEXT, UI_EDIT, "", 392, 62, 56, 24, RO},
    {-1, UI_STATIC, "Writing view", 144, 92, 200, 20, 0},
    {IDC_PROGRESS_WRITING, UI_PROGRESS_BAR, "", 144, 114, 240, 20, 0},
    {IDC_PROGRESS_WRITING_TEXT, UI_EDIT, "", 392, 112, 56, 24, RO},
    {IDC_PROGRESS_LIST, UI_LIST_BOX, "", 12, 146, 436, 120, 0},
    {IDC_ABORT, UI_BUTTON, "Abort", 358, 276, 90, 28, 0},
};

// Taking the array by reference lets the compiler deduce N, so a row added to a table is counted
// without further change; a plain pointer would not compile here.
template <int N>
constexpr int count_of(const UiControlResource (&)[N]) {
    return N;
}

}  // namespace

// The header's extern declaration gives this const object external linkage; without it, it would
// be private to this file. The size leaves a margin of 12 after the last button: 334 + 90 + 12 =
// 436 across, 296 + 28 + 12 = 336 down.
const UiDialogResource settings_dialog_resource = {DLG_SETTINGS, "Catia 2D to Iges Settings", 436, 336,
                                                   settings_controls, count_of(settings_controls)};
const UiDialogResource model_choice_dialog_resource = {DLG_MODEL_CHOICE, "Catia to Iges", 324, 290,
                                                       model_choice_controls, count_of(model_choice_controls)};
// A taller edit or lower buttons need a new height here too: 62 + 28 + 12 = 102.
const UiDialogResource save_settings_dialog_resource = {DLG_SAVE_SETTINGS, "Save settings in...", 460, 102,
                                                        save_settings_controls, count_of(save_settings_controls)};
const UiDialogResource progress_dialog_resource = {DLG_PROGRESS, "Catia to Iges 2D Translation", 460, 316,
                                                   progress_controls, count_of(progress_controls)};

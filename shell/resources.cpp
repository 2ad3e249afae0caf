// The launcher's dialog resources: captions, controls, texts and their places.
#include "shell/resources.h"

namespace shell {

namespace {

// Short names that keep each control on one row. A row gives identifier, kind, text, left, top,
// width, height and style. Identifier -1 is used for frames, labels and bitmaps, which have no
// entry in ControlId.
constexpr unsigned SORTED = UI_STYLE_SORTED;
// For fields filled by the program, such as the folders and the viewer. The settings file field
// goes without it, so a name can be typed there.
constexpr unsigned RO = UI_STYLE_READ_ONLY;

// Frames come first so that they lie under the controls they hold.
const UiControlResource main_controls[] = {
    {-1, UI_GROUP_BOX, "Treatment settings", 12, 488, 520, 58, 0},
    {-1, UI_STATIC, "Treatment :", 12, 17, 84, 24, 0},
    {IDC_TREATMENT, UI_COMBO_BOX, "", 98, 16, 300, 26, SORTED | UI_STYLE_DROP_DOWN_LIST},
    {-1, UI_BITMAP, "", 600, 8, 168, 44, 0},
    {-1, UI_STATIC, "In :", 12, 64, 32, 24, 0},
    {IDC_INPUT_DIR, UI_EDIT, "", 45, 64, 327, 24, RO},
    {IDC_INPUT_BROWSER, UI_LIST_BOX, "", 12, 96, 360, 150, SORTED},
    {IDC_INPUT_FILES, UI_LIST_BOX, "", 12, 254, 360, 170, SORTED | UI_STYLE_MULTIPLE},
    {-1, UI_STATIC, "Default files extension :", 12, 434, 164, 24, 0},
    {IDC_EXTENSION, UI_COMBO_BOX, "", 178, 433, 80, 26, 0},
    {IDC_EDIT_INPUT, UI_BUTTON, "Edit input file", 264, 433, 108, 26, 0},
    {IDC_CONVERT, UI_BUTTON, "------------->", 380, 240, 100, 30, 0},
    {-1, UI_STATIC, "Out :", 488, 64, 37, 24, 0},
    {IDC_OUTPUT_DIR, UI_EDIT, "", 527, 64, 241, 24, RO},
    {IDC_OUTPUT_BROWSER, UI_LIST_BOX, "", 488, 96, 280, 150, SORTED},
    {IDC_RESULTS, UI_LIST_BOX, "", 488, 254, 280, 170, SORTED},
    {IDC_EDIT_OUTPUT, UI_BUTTON, "Edit output file", 488, 433, 136, 26, 0},
    {IDC_MESSAGES, UI_BUTTON, "Messages...", 632, 433, 136, 26, 0},
    {-1, UI_STATIC, "Files:", 22, 504, 40, 26, 0},
    {IDC_SETTINGS_FILE, UI_EDIT, "", 64, 504, 170, 26, 0},
    {IDC_SETTINGS_BROWSE, UI_BUTTON, "Browse...", 240, 504, 80, 26, 0},
    {IDC_CONFIGURATION, UI_BUTTON, "Configuration...", 326, 504, 114, 26, 0},
    {IDC_SETTINGS_EDIT, UI_BUTTON, "Edit...", 446, 504, 78, 26, 0},
    {IDC_ABOUT, UI_BUTTON, "About...", 544, 504, 72, 26, 0},
    {IDC_OPTIONS, UI_BUTTON, "Options...", 620, 504, 78, 26, 0},
    {IDC_QUIT, UI_BUTTON, "Quit", 702, 504, 66, 26, 0},
};

// The edit field (12 + 436) and the last button (348 + 100) both end at 448, which leaves a margin
// of 12 in the dialog's width of 460. Widening one means moving the other and the dialog.
const UiControlResource output_name_controls[] = {
    {IDC_OUTPUT_NAME, UI_EDIT, "", 12, 20, 436, 26, 0},
    {UI_ID_OK, UI_BUTTON, "OK", 250, 62, 90, 28, UI_STYLE_DEFAULT},
    {IDC_OUTPUT_NEW_FILE, UI_BUTTON, "New file...", 348, 62, 100, 28, 0},
};

// The version text is joined to its label by the compiler, so PLANEX_VERSION must be a string
// literal. The OK button is centred: (328 - 80) / 2 = 124.
const UiControlResource about_controls[] = {
    {-1, UI_BITMAP, "", 12, 12, 120, 60, 0},
    {-1, UI_STATIC, "VANT   for Linux", 144, 16, 170, 24, 0},
    {-1, UI_STATIC, "Version " PLANEX_VERSION, 144, 44, 170, 24, 0},
    {UI_ID_OK, UI_BUTTON, "OK", 124, 90, 80, 28, UI_STYLE_DEFAULT},
};

// The viewer field is read-only because options_proc may put a placeholder in it when no viewer is
// set; the field's text is never read back as a program name.
const UiControlResource options_controls[] = {
    {-1, UI_GROUP_BOX, "Settings", 12, 24, 356, 136, 0},
    {IDC_OVERWRITE, UI_CHECK_BOX, "Overwrite existing result files", 24, 34, 330, 24, 0},
    {IDC_DEFAULT_NAME, UI_CHECK_BOX, "Default name", 24, 62, 330, 24, 0},
    {-1, UI_STATIC, "Default Viewer :", 24, 94, 200, 20, 0},
    {IDC_VIEWER, UI_EDIT, "", 24, 118, 240, 26, RO},
    {IDC_VIEWER_BROWSE, UI_BUTTON, "Browse...", 272, 118, 84, 26, 0},
    {UI_ID_OK, UI_BUTTON, "OK", 100, 176, 80, 28, UI_STYLE_DEFAULT},
    {UI_ID_CANCEL, UI_BUTTON, "Cancel", 200, 176, 80, 28, 0},
};

// Unlike the lists of the main window, this one is not sorted, so entries stay in the order they
// are added. The choice stands for an index into the module's table (see select_axis), and sorting
// would break that order.
const UiControlResource axis_controls[] = {
    {-1, UI_STATIC, "Axis system :", 12, 12, 200, 20, 0},
    {IDC_AXIS_LIST, UI_LIST_BOX, "", 12, 36, 260, 160, 0},
    {UI_ID_OK, UI_BUTTON, "OK", 92, 208, 80, 28, UI_STYLE_DEFAULT},
    {UI_ID_CANCEL, UI_BUTTON, "Cancel", 192, 208, 80, 28, 0},
};

// Takes the row count from the array's type, so a table can grow without a number to update:
// about_controls gives 4. A plain pointer does not compile here, where a sizeof division would
// give a wrong count.
template <size_t N>
constexpr int count(const UiControlResource (&)[N]) {
    return static_cast<int>(N);
}

}  // namespace

// The extern declarations in resources.h give these constants external linkage; without that
// include, a const object would be private to this file. The size leaves 12 pixels around the
// outermost controls: 768 + 12 across, 546 + 12 down. Only this dialog asks to be resizable.
const UiDialogResource kMainDialog = {DLG_MAIN, "VANT", 780, 558, main_controls, count(main_controls),
                                      UI_DIALOG_RESIZABLE};
const UiDialogResource kOutputNameDialog = {DLG_OUTPUT_NAME, "Output File Name...", 460, 104,
                                            output_name_controls, count(output_name_controls)};
const UiDialogResource kAboutDialog = {DLG_ABOUT, "About VANT", 328, 130, about_controls, count(about_controls)};
// The frame ends at 368 and the buttons at 204, so 380 by 216 keeps the same margin of 12. A row
// added below needs a larger height here.
const UiDialogResource kOptionsDialog = {DLG_OPTIONS, "VANT  Settings ...", 380, 216, options_controls,
                                         count(options_controls)};
const UiDialogResource kAxisDialog = {DLG_AXIS, "Axis system...", 284, 248, axis_controls, count(axis_controls)};

}  // namespace shell

// The launcher's dialogs as resource tables, and the identifiers of their controls.
#pragma once
#include "platform/ui.h"

namespace shell {

enum DialogId { DLG_ABOUT = 103, DLG_OPTIONS = 108, DLG_MAIN = 110, DLG_OUTPUT_NAME = 111, DLG_AXIS = 112 };

enum ControlId {
    // main window
    IDC_TREATMENT = 1014,
    IDC_INPUT_DIR = 1021,
    IDC_INPUT_BROWSER = 1026,
    IDC_INPUT_FILES = 1016,
    IDC_EXTENSION = 1031,
    IDC_EDIT_INPUT = 40012,
    IDC_OUTPUT_DIR = 1022,
    IDC_OUTPUT_BROWSER = 1028,
    IDC_CONVERT = 40006,
    IDC_RESULTS = 1037,
    IDC_EDIT_OUTPUT = 40013,
    IDC_MESSAGES = 40011,
    IDC_SETTINGS_FILE = 1019,
    IDC_SETTINGS_BROWSE = 1005,
    IDC_CONFIGURATION = 40007,
    IDC_SETTINGS_EDIT = 40014,
    IDC_ABOUT = 1029,
    IDC_OPTIONS = 1044,
    IDC_QUIT = 40005,
    // output name dialog
    IDC_OUTPUT_NAME = 1006,
    IDC_OUTPUT_NEW_FILE = 1007,
    // axis system dialog
    IDC_AXIS_LIST = 1050,
    // options dialog
    IDC_OVERWRITE = 1045,
    IDC_DEFAULT_NAME = 1046,
    IDC_VIEWER = 1048,
    IDC_VIEWER_BROWSE = 1049
};

extern const UiDialogResource kMainDialog;
extern const UiDialogResource kOutputNameDialog;
extern const UiDialogResource kAboutDialog;
extern const UiDialogResource kOptionsDialog;
extern const UiDialogResource kAxisDialog;

}  // namespace shell

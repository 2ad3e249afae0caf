// The options dialog, the viewer, the file dialogs and the system error box.
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"
#include "shell/launcher.h"
#include "shell/resources.h"

namespace shell {

namespace {

// The built-in text window has no program of its own.
std::string viewer_text(const std::string &viewer) { return viewer.empty() ? "(built-in text window)" : viewer; }

// The browse button changes the launcher's viewer at once, so Cancel needs the old name back. The
// two check boxes need no copy here, since they are read only on OK.
struct OptionsContext {
    std::string saved_viewer;
};

// The init event has to come first: it fills saved_viewer, which Cancel later writes back. After
// it the event kind is no longer looked at; the control identifier alone picks the action, and
// unknown controls are ignored.
void options_proc(UiHandle d, UiEventKind event, int control, int, void *user) {
    Launcher &l = launcher();
    OptionsContext &ctx = *static_cast<OptionsContext *>(user);
    if (event == UI_EVENT_INIT) {
        ctx.saved_viewer = l.viewer;
        ui_set_item_text(d, IDC_VIEWER, viewer_text(l.viewer).c_str());
        ui_set_check(d, IDC_OVERWRITE, l.overwrite);
        ui_set_check(d, IDC_DEFAULT_NAME, l.default_name);
        return;
    }
    switch (control) {
        case IDC_VIEWER_BROWSE: {
            // Programs carry no extension here, so none is added to the chosen name; the
            // chooser shows every file and only a program is taken.
            std::string chosen = l.viewer;
            // A cancelled chooser returns false and leaves the viewer as it was.
            if (choose_file_to_open(d, "Select File Editor...", "Programs", platform::kProgramPattern, nullptr,
                                    chosen)) {
                if (platform::find_program(chosen).empty())
                    ui_message_box(d, (chosen + " is not a program that can be started.").c_str(), "Viewer",
                                   UI_ICON_WARNING);
                else
                    l.viewer = chosen;
            }
            // Runs after every outcome of the chooser, so a refused or cancelled choice shows the
            // viewer still in force.
            ui_set_item_text(d, IDC_VIEWER, viewer_text(l.viewer).c_str());
            break;
        }
        case UI_ID_OK:
            // The boxes are read before the dialog is ended, while its controls still exist.
            l.overwrite = ui_check(d, IDC_OVERWRITE);
            l.default_name = ui_check(d, IDC_DEFAULT_NAME);
            ui_dialog_end(d, UI_ID_OK);
            break;
        case UI_ID_CANCEL:
            l.viewer = ctx.saved_viewer;
            ui_dialog_end(d, UI_ID_CANCEL);
            break;
        default:
            break;
    }
}

// Works on a copy of the name, so the caller's path changes only when the user accepts a file.
bool choose_file(UiHandle owner, bool save, const char *title, const char *filter_name, const char *filter_pattern,
                 const char *default_extension, std::string &path) {
    UiFileDialog dialog{title, filter_name, filter_pattern, default_extension};
    // At most the first 255 bytes are proposed: a path of 300 bytes opens the dialog with a
    // shortened name, yet stays whole in the caller if the user cancels.
    std::string name = path.substr(0, 255);
    if (!ui_choose_file(owner, save, dialog, name)) return false;
    path = name;
    return true;
}

}  // namespace

// The context lives on this stack frame, which works because the modal call returns only once the
// dialog has ended. A modeless dialog would outlive it.
void show_options(UiHandle owner) {
    OptionsContext ctx;
    ui_dialog_run_modal(owner, &kOptionsDialog, options_proc, &ctx);
}

// The path is checked before a viewer is picked, so the built-in window and an outside program get
// the same messages for an empty or missing file.
void run_viewer(const std::string &path) {
    Launcher &l = launcher();
    const std::string &viewer = l.viewer;
    if (path.empty()) {
        ui_message_box(l.window, "Select a file first.", "Viewer", UI_ICON_INFORMATION);
        return;
    }
    if (!platform::file_exists(path)) {
        ui_message_box(l.window, (path + " does not exist.").c_str(), "Viewer", UI_ICON_WARNING);
        return;
    }
    if (viewer.empty()) {
        if (!ui_show_text_file(l.window, path.c_str(), path))
            ui_message_box(l.window, (path + " cannot be read.").c_str(), "Viewer", UI_ICON_WARNING);
        return;
    }
    // Both are quoted so that a path with blanks reaches the viewer as one argument; a
    // quote inside either would split it elsewhere, so such a line is not started.
    const bool quotable = path.find('"') == std::string::npos && viewer.find('"') == std::string::npos;
    // The 5 counts four quotes and one blank: a viewer of 6 bytes and a path of 10 make a line of
    // 21. The start comes last in the condition, so a line that is too long or holds a quote never
    // reaches it; all three cases end in the same message.
    if (viewer.size() + path.size() + 5 > 4096 || !quotable ||
        !platform::process_start("\"" + viewer + "\" \"" + path + "\"")) {
        const std::string text = "The viewer \"" + viewer + "\" could not be started.";
        ui_message_box(l.window, text.c_str(), "Viewer", UI_ICON_ERROR);
    }
}

// Owner 0 ties the box to no window, so it can also be shown when the main window does not exist.
void show_system_error(const char *caption, const std::string &system_text) {
    ui_message_box(0, system_text.c_str(), caption, UI_ICON_INFORMATION);
}

bool choose_file_to_open(UiHandle owner, const char *title, const char *filter_name, const char *filter_pattern,
                         const char *default_extension, std::string &path) {
    return choose_file(owner, false, title, filter_name, filter_pattern, default_extension, path);
}

bool choose_file_to_save(UiHandle owner, const char *title, const char *filter_name, const char *filter_pattern,
                         const char *default_extension, std::string &path) {
    return choose_file(owner, true, title, filter_name, filter_pattern, default_extension, path);
}

}  // namespace shell

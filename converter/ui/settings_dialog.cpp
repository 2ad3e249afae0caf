// The settings dialog (104) with its save dialog (108), and the Configuration_32 export.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catia/catia_model.h"
#include "settings/settings.h"
#include "support/format.h"
#include "support/pool.h"
#include "ui/dialogs.h"
#include "ui/ui_exports.h"
#include "platform/modules.h"
#include "platform/profile.h"

namespace {

const int NAME_SIZE = 256;   // the caller's buffer: 255 characters and the terminator
const int NAME_LIMIT = 254;  // longest name the save dialog takes

// Radio buttons of one frame: exactly one of them is on.
struct RadioGroup {
    int first, last;  // consecutive control ids
};
const RadioGroup radio_groups[] = {
    {IDC_SELECTION_BOX, IDC_SELECT_ALL},      // "Model selection :"
    {IDC_BLANKED_DELETE, IDC_BLANKED_VISIBLE},  // "Blanked entities :"
};
const int RADIO_GROUPS = sizeof radio_groups / sizeof radio_groups[0];

struct SettingsDialog {
    Settings *settings;
    char name[NAME_SIZE];       // the settings file name, changed by dialog 108
    int radio_on[RADIO_GROUPS];  // the button that is on in each frame
};

void copy_name(char (&to)[NAME_SIZE], const char *from, std::size_t limit) {
    std::size_t n = std::strlen(from);
    if (n > limit) n = limit;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Puts every frame's buttons in the state the dialog remembers. A window system may treat
// all radio buttons of a dialog as one group; the dialog keeps its two frames apart itself.
void show_radios(UiHandle dialog, const SettingsDialog &c) {
    for (int g = 0; g < RADIO_GROUPS; ++g)
        for (int id = radio_groups[g].first; id <= radio_groups[g].last; ++id)
            ui_set_check(dialog, id, id == c.radio_on[g]);
}

int radio_group_of(int id) {
    for (int g = 0; g < RADIO_GROUPS; ++g)
        if (id >= radio_groups[g].first && id <= radio_groups[g].last) return g;
    return -1;
}

// The plain path of an existing file ("" when there is none).
std::string real_path(const std::string &path) {
    char *real = realpath(path.c_str(), nullptr);
    std::string out = real ? real : "";
    std::free(real);
    return out;
}

// The folder this module was loaded from, with its final "/".
std::string module_folder() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&real_path), &info) || !info.dli_fname) return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The settings shipped with the converter (beside the module, or in the installed share
// folder) and files the user may not write are never saved over: their defaults must stay.
bool shipped_settings(const std::string &name) {
    const std::string real = real_path(name);
    if (real.empty()) return false;
    if (access(real.c_str(), W_OK) != 0) return true;
    const std::string folder = module_folder();
    const std::string candidates[] = {folder + "Config.vnt", folder + "../../share/planex/Config.vnt",
                                      platform::shipped_file("", "Config.vnt")};
    for (const std::string &c : candidates)
        if (!c.empty() && real_path(c) == real) return true;
    return false;
}

// The user's own copy of a settings file: same file name, in the user's configuration folder.
std::string user_copy(const std::string &name) {
    const size_t slash = name.rfind('/');
    return platform::user_config_dir() + (slash == std::string::npos ? name : name.substr(slash + 1));
}

// Whether the file holds comments, which the settings writer does not carry over.
bool has_comments(const std::string &name) {
    std::FILE *f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    bool found = false, line_start = true;
    int ch;
    while (!found && (ch = std::fgetc(f)) != EOF) {
        if (ch == '#' || (line_start && ch == ';')) found = true;
        line_start = ch == '\n';
    }
    std::fclose(f);
    return found;
}

// Takes a name for saving. The user's configuration folder is made when a copy goes there
// first; any other folder must exist.
bool take_save_name(UiHandle dialog, SettingsDialog &c, const std::string &name) {
    if (name.empty() || name.size() > static_cast<std::size_t>(NAME_LIMIT)) return false;
    const std::string own = platform::user_config_dir();
    if (name.compare(0, own.size(), own) == 0 && !platform::make_parent_folders(name)) {
        ui_message_box(dialog, ("The folder of " + name + " cannot be made.").c_str(), "Fatal...", UI_ICON_ERROR);
        return false;
    }
    copy_name(c.name, name.c_str(), NAME_LIMIT);
    return true;
}

// "Save": the shipped defaults are never written (a copy is proposed instead), and saving
// over a file with comments loses them, so the user is offered the copy first. Returns
// whether the dialog ends with the name taken.
bool save_pressed(UiHandle dialog, SettingsDialog &c) {
    const std::string text = ui_item_text(dialog, IDC_SETTINGS_NAME, NAME_LIMIT);
    if (text.empty()) return false;
    const std::string copy = user_copy(text);
    if (shipped_settings(text)) {
        const std::string why = text + " holds the default settings shipped with the converter and is not changed."
                                       "\nPress Save again to save them in your own copy.";
        ui_message_box(dialog, why.c_str(), "Save settings in...", UI_ICON_INFORMATION);
        ui_set_item_text(dialog, IDC_SETTINGS_NAME, copy.c_str());
        return false;
    }
    if (has_comments(text)) {
        const bool copy_differs = real_path(copy) != real_path(text) || real_path(text).empty();
        if (copy_differs) {
            const std::string q = "Saving over " + text + " loses the comments it holds.\nSave a copy in " + copy +
                                  " instead?";
            const int a = ui_message_box(dialog, q.c_str(), "Save settings in...", UI_ICON_QUESTION, UI_BUTTONS_YES_NO);
            return take_save_name(dialog, c, a == UI_ANSWER_YES ? copy : text);
        }
        const std::string q = "Saving over " + text + " loses the comments it holds.";
        if (ui_message_box(dialog, q.c_str(), "Save settings in...", UI_ICON_WARNING, UI_BUTTONS_OK_CANCEL) !=
            UI_ANSWER_OK)
            return false;
    }
    return take_save_name(dialog, c, text);
}

// Dialog 108: the edit holds the file name (a copy in the user's folder when the name is
// the shipped defaults); "New file..." picks another through the system's save-file
// dialog. Ends with 1 for "Save", 0 otherwise.
void save_dialog_proc(UiHandle dialog, UiEventKind event, int control, int notify, void *user) {
    SettingsDialog &c = *static_cast<SettingsDialog *>(user);
    if (event == UI_EVENT_INIT) {
        const std::string proposed = shipped_settings(c.name) ? user_copy(c.name) : std::string(c.name);
        ui_set_item_text(dialog, IDC_SETTINGS_NAME, proposed.c_str());
        return;
    }
    if (notify != UI_NOTIFY_CLICKED) return;
    switch (control) {
        case IDC_SAVE:
            if (save_pressed(dialog, c)) ui_dialog_end(dialog, 1);
            break;
        case IDC_NEW_FILE: {
            const UiFileDialog file = {"New file...", "Settings files", "*.vnt", "vnt"};
            std::string path = c.name;
            // A longer path does not fit the name: the choice is refused rather than cut.
            if (ui_choose_file(dialog, true, file, path) && !path.empty() && path.size() <= NAME_LIMIT)
                copy_name(c.name, path.c_str(), NAME_LIMIT);
            ui_set_item_text(dialog, IDC_SETTINGS_NAME, c.name);
            break;
        }
        case IDC_SAVE_CANCEL:
        case UI_ID_CANCEL:
            ui_dialog_end(dialog, 0);
            break;
        default:
            break;
    }
}

// The "Nb decimal" edit: the value of its first two characters, 10 for 0 (or no number).
int decimals_of(const std::string &text) {
    char first[3] = {0, 0, 0};
    text.copy(first, 2);
    int n = static_cast<int>(std::strtol(first, nullptr, 10));
    return n == 0 ? 10 : n;
}

void take_controls(UiHandle dialog, Settings *s) {
    s->CHOIX_MODEL = ui_check(dialog, IDC_SELECTION_BOX) ? 1 : 0;
    s->VISIBILITY = ui_check(dialog, IDC_BLANKED_DELETE) ? -1 : ui_check(dialog, IDC_BLANKED_WRITE) ? 0 : 1;
    s->VUE = ui_check(dialog, IDC_EXPLODE_VIEWS) ? 1 : 0;
    s->GEOMETRIE = ui_check(dialog, IDC_GEOMETRY_PROFILE) ? 1 : 0;
    s->NB_DECIMALE = decimals_of(ui_item_text(dialog, IDC_NB_DECIMAL));
}

// Dialog 104: shows the record's values; OK asks where to save (dialog 108) and takes the
// controls into the record only when the user saves.
void settings_dialog_proc(UiHandle dialog, UiEventKind event, int control, int notify, void *user) {
    SettingsDialog &c = *static_cast<SettingsDialog *>(user);
    Settings *s = c.settings;
    if (event == UI_EVENT_INIT) {
        ui_set_check(dialog, IDC_EXPLODE_VIEWS, s->VUE != 0);
        ui_set_check(dialog, IDC_GEOMETRY_PROFILE, s->GEOMETRIE != 0);
        c.radio_on[0] = s->CHOIX_MODEL != 0 ? IDC_SELECTION_BOX : IDC_SELECT_ALL;
        c.radio_on[1] = s->VISIBILITY == -1 ? IDC_BLANKED_DELETE
                        : s->VISIBILITY == 0 ? IDC_BLANKED_WRITE
                        : s->VISIBILITY == 1 ? IDC_BLANKED_VISIBLE
                                             : 0;  // another value: no button on
        show_radios(dialog, c);
        char decimals[16];
        st_sprintf(decimals, "%d", s->NB_DECIMALE == 0 ? 10 : s->NB_DECIMALE);
        ui_set_item_text(dialog, IDC_NB_DECIMAL, decimals);
        return;
    }
    if (notify != UI_NOTIFY_CLICKED) return;
    int group = radio_group_of(control);
    if (group >= 0) {
        if (ui_check(dialog, control)) c.radio_on[group] = control;
        show_radios(dialog, c);
        return;
    }
    switch (control) {
        case UI_ID_OK:
            if (ui_dialog_run_modal(dialog, &save_settings_dialog_resource, save_dialog_proc, &c) == 1) {
                take_controls(dialog, s);
                ui_dialog_end(dialog, UI_ID_OK);
            }
            break;
        case UI_ID_CANCEL:
            ui_dialog_end(dialog, UI_ID_CANCEL);
            break;
        default:
            break;
    }
}

}  // namespace

int Configuration_32(char *settings, planex_window owner) {
    if (!settings) return 0;
    // The pool may be idle (no run, no scan): what this call allocates goes back with it.
    const int pool_was_idle = catia_check_pool();
    SettingsDialog c;
    std::memset(&c, 0, sizeof c);
    c.settings = settings_create();
    int saved = 0;
    if (c.settings) {
        // The caller's buffer holds 255 bytes: a name without terminator is taken up to there.
        std::size_t n = strnlen(settings, NAME_SIZE - 1);
        std::memcpy(c.name, settings, n);
        c.name[n] = '\0';
        // The run-only tables too: saving writes them, and they must keep the file's values.
        if (settings_load_file(c.settings, c.name, 1) != 0) {
            ui_message_box(owner, "No config file selected.", "Fatal...", UI_ICON_ERROR);
        } else if (ui_dialog_run_modal(owner, &settings_dialog_resource, settings_dialog_proc, &c) == UI_ID_OK) {
            if (settings_save_file(c.settings, c.name) == 0) {
                std::memcpy(settings, c.name, std::strlen(c.name) + 1);
                saved = 1;
            } else {
                ui_message_box(owner, "Settings file not saved.", "Fatal...", UI_ICON_ERROR);
            }
        }
        settings_free(c.settings);
    }
    if (pool_was_idle) pool_release_all();
    return saved;
}

// The settings dialog (104) with its save dialog (108), and the Configuration_32 export.
#include <cstdlib>
#include <cstring>

#include "catia/catia_model.h"
#include "settings/settings.h"
#include "support/format.h"
#include "support/pool.h"
#include "ui/dialogs.h"
#include "ui/ui_exports.h"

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

// Dialog 108: the edit holds the file name; "New file..." picks another through the system's
// save-file dialog. Ends with 1 for "Save", 0 otherwise.
void save_dialog_proc(UiHandle dialog, UiEventKind event, int control, int notify, void *user) {
    SettingsDialog &c = *static_cast<SettingsDialog *>(user);
    if (event == UI_EVENT_INIT) {
        ui_set_item_text(dialog, IDC_SETTINGS_NAME, c.name);
        return;
    }
    if (notify != UI_NOTIFY_CLICKED) return;
    switch (control) {
        case IDC_SAVE: {
            std::string text = ui_item_text(dialog, IDC_SETTINGS_NAME, NAME_LIMIT);
            copy_name(c.name, text.c_str(), NAME_LIMIT);
            ui_dialog_end(dialog, 1);
            break;
        }
        case IDC_NEW_FILE: {
            const UiFileDialog file = {"Nouveau fichier...", "Fichiers de configuration", "*.vnt", "vnt"};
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

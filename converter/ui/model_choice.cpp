// The model-choice dialog (105) and the modeles_a_traiter export.
#include <cstdlib>
#include <cstring>

#include "catia/catia_exports.h"
#include "catia/catia_model.h"
#include "settings/settings.h"
#include "support/pool.h"
#include "ui/dialogs.h"
#include "ui/ui_exports.h"

namespace {

const int MAX_CHOSEN = 256;
const int MODEL_NAME_SIZE = 81;

struct ModelChoice {
    int count;        // models of the input file
    char **names;     // one text per model, in model order (pool)
    int chosen_count;
    int chosen[MAX_CHOSEN];
};

// Dialog 105: the names in a sorted list of multiple selection. The list sorts, so a
// selected name is taken back to a model number by name: equal names give the first model.
void model_choice_proc(UiHandle dialog, UiEventKind event, int control, int notify, void *user) {
    ModelChoice &c = *static_cast<ModelChoice *>(user);
    if (event == UI_EVENT_INIT) {
        for (int i = 0; i < c.count; ++i) ui_list_add(dialog, IDC_MODEL_LIST, c.names[i]);
        return;
    }
    if (notify != UI_NOTIFY_CLICKED) return;
    if (control == UI_ID_OK) {
        c.chosen_count = 0;
        for (int item : ui_list_selection(dialog, IDC_MODEL_LIST)) {
            if (c.chosen_count == MAX_CHOSEN) break;
            std::string text = ui_list_item(dialog, IDC_MODEL_LIST, item);
            for (int i = 0; i < c.count; ++i)
                if (text == c.names[i]) {
                    c.chosen[c.chosen_count++] = i + 1;
                    break;
                }
        }
        ui_dialog_end(dialog, UI_ID_OK);
    } else if (control == UI_ID_CANCEL) {
        c.chosen_count = 0;
        ui_dialog_end(dialog, UI_ID_CANCEL);
    }
}

// Reads the names of the file scanned last and lets the user choose; the chosen numbers go
// into `list` (room for c.count numbers). Returns how many were chosen; 0 when a name
// cannot be read or the user cancels.
int choose_models(int count, int *list) {
    ModelChoice c;
    std::memset(&c, 0, sizeof c);
    c.count = count;
    c.names = pool_new_array<char *>(static_cast<std::size_t>(count));
    if (!c.names) return 0;
    for (int i = 0; i < count; ++i) {
        c.names[i] = pool_new_array<char>(MODEL_NAME_SIZE);
        if (!c.names[i]) return 0;
        int number = i + 1, err = 0;
        _gimnam(&number, 0, c.names[i], &err);
        if (err) return 0;
        c.names[i][MODEL_NAME_SIZE - 1] = '\0';
    }
    // No window of the host is known here; the dialog stands on its own.
    ui_dialog_run_modal(0, &model_choice_dialog_resource, model_choice_proc, &c);
    for (int i = 0; i < c.chosen_count && i < count; ++i) list[i] = c.chosen[i];
    return c.chosen_count < count ? c.chosen_count : count;
}

// Lists handed to hosts stay valid while the module is loaded; they go back when it is
// unloaded.
struct HostList {
    HostList *next;
    int numbers[1];
};
HostList *host_lists = nullptr;

int *new_host_list(int count) {
    std::size_t n = count > 1 ? static_cast<std::size_t>(count) : 1;
    HostList *l = static_cast<HostList *>(std::calloc(1, sizeof(HostList) + (n - 1) * sizeof(int)));
    if (!l) return nullptr;
    l->next = host_lists;
    host_lists = l;
    return l->numbers;
}

__attribute__((destructor)) void free_host_lists() {
    while (host_lists) {
        HostList *next = host_lists->next;
        std::free(host_lists);
        host_lists = next;
    }
}

}  // namespace

int modeles_a_traiter(const char *input, const char *settings, int **list) {
    const int pool_was_idle = catia_check_pool();
    // A settings file that cannot be opened leaves the defaults.
    Settings *s = settings_create();
    if (s && settings) settings_load_file(s, settings, 0);
    const int choose = s && s->CHOIX_MODEL == 1;
    settings_free(s);

    int count = 0, err = 0;
    _gimnum(input ? input : "", &count, &err);
    int *numbers = err ? nullptr : new_host_list(count);
    if (!numbers) {
        // Nothing of a file that cannot be read is kept: a host may unload the module now.
        if (pool_was_idle) _free_catia_model();
        ui_message_box(0, "File invalid.", "Fatal...", UI_ICON_ERROR);
        return -1;
    }
    if (list) *list = numbers;
    if (count > 1 && choose) {
        int chosen = choose_models(count, numbers);
        _free_catia_model();  // the names and the scan: the whole pool
        return chosen;
    }
    for (int i = 0; i < count; ++i) numbers[i] = i + 1;
    return count;
}

// The progress window (dialog 109): two bars fed by the run's commands 400 and 401, the
// list of what was left out, and the Abort button.
#include <cstring>

#include "support/format.h"
#include "ui/dialogs.h"

namespace {

struct ProgressWindow {
    UiHandle opened;  // the handle given to the run (0: none)
    UiHandle dialog;  // the same while the dialog lives; 0 once Abort destroyed it
    int counters[2];  // commands received per bar
    UiAbortCallback on_abort;
    void *user;
    char title[300];  // the input name (at most 255 characters) and "  (%d)"
    // Without windows (script and console backends) the toolkit's own progress window is
    // kept beside the dialog: it draws the console's progress line and carries the test
    // script's Abort, which it hands back to the dialog's button.
    UiHandle stand_in;
};

ProgressWindow window;

void progress_proc(UiHandle dialog, UiEventKind event, int control, int notify, void *user);

// The script's Abort reaches the dialog as a press of its button.
void stand_in_abort(void *) {
    if (window.dialog) progress_proc(window.dialog, UI_EVENT_COMMAND, IDC_ABORT, UI_NOTIFY_CLICKED, nullptr);
}

// A bar's command: its counter, the percentage beside it, and a step every fourth time,
// so that 100 commands fill the bar's 25 steps.
void advance(UiHandle dialog, int bar) {
    static const int bars[2] = {IDC_PROGRESS_INVENTORY, IDC_PROGRESS_WRITING};
    static const int texts[2] = {IDC_PROGRESS_INVENTORY_TEXT, IDC_PROGRESS_WRITING_TEXT};
    int &counter = window.counters[bar];
    ++counter;
    char text[24];
    st_sprintf(text, "%d %c", counter, '%');
    ui_set_item_text(dialog, texts[bar], text);
    if (counter % 4 == 0) ui_bar_step(dialog, bars[bar]);
    // One bar serves every drawing: it starts again for the next one.
    if (bar == 1 && counter == 100) counter = 0;
}

void progress_proc(UiHandle dialog, UiEventKind event, int control, int notify, void *) {
    if (event == UI_EVENT_INIT) {
        ui_set_item_text(dialog, IDC_PROGRESS_TITLE, window.title);
        for (int id : {IDC_PROGRESS_INVENTORY, IDC_PROGRESS_WRITING}) {
            ui_bar_set_range(dialog, id, 0, 25);
            ui_bar_set_step(dialog, id, 1);
        }
        window.counters[0] = window.counters[1] = 0;
        return;
    }
    switch (control) {
        case IDC_PROGRESS_INVENTORY:
            advance(dialog, 0);
            break;
        case IDC_PROGRESS_WRITING:
            advance(dialog, 1);
            break;
        case IDC_ABORT:
            if (notify == UI_NOTIFY_CLICKED && dialog == window.dialog) {
                window.dialog = 0;
                ui_dialog_destroy(dialog);
                if (window.on_abort) window.on_abort(window.user);
            }
            break;
        default:
            break;  // closing the window is not an Abort
    }
}

bool windowless() {
    UiBackend b = ui_backend();
    return b == UI_BACKEND_SCRIPT || b == UI_BACKEND_CONSOLE;
}

}  // namespace

UiHandle progress_window_open(UiHandle owner, const char *input_name, int model_number,
                              UiAbortCallback on_abort, void *user) {
    if (window.opened) progress_window_close(window.opened);
    std::memset(&window, 0, sizeof window);
    window.on_abort = on_abort;
    window.user = user;
    st_sprintf(window.title, "%s  (%d)", input_name ? input_name : "", model_number);
    window.dialog = ui_dialog_create(owner, &progress_dialog_resource, progress_proc, nullptr);
    window.opened = window.dialog;
    if (window.dialog && windowless()) window.stand_in = ui_progress_window_create(owner, stand_in_abort, nullptr);
    return window.opened;
}

void progress_window_command(UiHandle handle, int command) {
    if (!handle || handle != window.dialog || !ui_dialog_alive(handle)) return;
    progress_proc(handle, UI_EVENT_COMMAND, command, UI_NOTIFY_CLICKED, nullptr);
    if (window.stand_in) ui_progress_window_command(window.stand_in, command);
}

void progress_window_list_line(UiHandle handle, const char *text) {
    if (!handle || handle != window.dialog || !ui_dialog_alive(handle)) return;
    ui_list_add(handle, IDC_PROGRESS_LIST, text ? text : "");
    if (window.stand_in) ui_progress_window_list_add(window.stand_in, text ? text : "");
}

void progress_window_close(UiHandle handle) {
    if (!handle || handle != window.opened) return;
    if (window.dialog) ui_dialog_destroy(window.dialog);
    // Not from inside the stand-in's Abort: the toolkit is walking its windows then.
    if (window.stand_in) ui_progress_window_destroy(window.stand_in);
    std::memset(&window, 0, sizeof window);
}

// The dialog toolkit's model: dialogs made from resource tables, the state of their
// controls, the dispatch of commands to dialog procedures, the message loop, file
// dialogs, and the script backend that drives dialogs from queued actions in tests.
//
// The model holds every control's state on every backend; the window backend only
// mirrors it on screen and feeds the user's changes back before a command is sent.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <map>

#include "platform/ui_internal.h"

namespace {

// Incremented before use, so the first dialog gets 0x40001. Handles keep counting up instead of
// being reused, so a handle kept after its dialog is gone finds nothing in the map.
UiHandle next_dialog_handle = 0x40000;
// Owns every record. A record keeps its address while others come and go, so pointers to it hold
// until forget_dialog erases it. Iteration runs in handle order, which is also creation order.
std::map<UiHandle, std::unique_ptr<UiDialogState>> dialogs;
bool quit_posted = false;
int quit_code = 0;

enum ActionKind { ACT_TEXT, ACT_CHECK, ACT_SELECT, ACT_DOUBLE_CLICK, ACT_PRESS };
// The kind decides which fields count: text for ACT_TEXT, checked for ACT_CHECK, items for the two
// list actions. The dialog is named by resource id, not handle, because an action may be queued
// before its dialog exists.
struct ScriptAction {
    ActionKind kind;
    int dialog_id;
    int control;
    std::string text;
    bool checked;
    std::vector<std::string> items;
};
// Strictly first in, first out: an action at the front holds back all those behind it, even when
// they are meant for other dialogs.
std::deque<ScriptAction> script_actions;
std::deque<std::pair<bool, std::string>> script_files;  // (confirmed, path)
std::vector<UiFileDialogRecord> script_file_log;
std::vector<int> script_dialog_log;
std::vector<std::string> script_error_log;

bool gui_on() { return ui_backend() == UI_BACKEND_GUI && ui_gui_available(); }

bool is_list(const UiControlState &c) {
    return c.resource->kind == UI_LIST_BOX || c.resource->kind == UI_COMBO_BOX;
}

// The pointer leads into the dialog's own controls and dies with the record, so look it up again
// after anything that may run a dialog procedure.
UiControlState *find_control(UiHandle dialog, int id) {
    UiDialogState *d = ui_dialog_state(dialog);
    return d ? ui_control_state(*d, id) : nullptr;
}

// Gives null for controls of other kinds as well, so the list functions do nothing on a button or
// a text field.
UiControlState *find_list(UiHandle dialog, int id) {
    UiControlState *c = find_control(dialog, id);
    return c && is_list(*c) ? c : nullptr;
}

// A combo box shows the text of its current item.
void combo_follow_current(UiControlState &c) {
    // With no current item (-1) the text stays as it was.
    if (c.resource->kind == UI_COMBO_BOX && c.current >= 0 && c.current < static_cast<int>(c.items.size()))
        c.text = c.items[static_cast<size_t>(c.current)];
}

UiHandle make_dialog(UiHandle owner, const UiDialogResource *resource, UiDialogProc proc, void *user,
                     bool modal) {
    auto d = std::make_unique<UiDialogState>();
    d->handle = ++next_dialog_handle;
    d->resource = resource;
    d->proc = proc;
    d->user = user;
    d->owner = owner;
    d->modal = modal;
    for (int i = 0; i < resource->control_count; ++i) {
        UiControlState c;
        c.resource = &resource->controls[i];
        const UiControlKind k = c.resource->kind;
        // Lists and combo boxes start with empty text even if the resource gives them one; a combo
        // box takes its text from the current item later.
        if (k != UI_LIST_BOX && k != UI_COMBO_BOX && c.resource->text) c.text = c.resource->text;
        d->controls.push_back(std::move(c));
    }
    UiHandle h = d->handle;
    UiDialogState &ref = *d;
    // The record must be in the map before the procedure runs, since the procedure reaches its
    // controls through the handle.
    dialogs[h] = std::move(d);
    script_dialog_log.push_back(resource->id);
    if (gui_on()) ui_gui_create(ref);
    // The window already exists here, and the flush below shows what the procedure filled in. The
    // procedure may end a modeless dialog right away, which frees the record, so only the handle
    // is used from here on.
    if (proc) proc(h, UI_EVENT_INIT, 0, 0, user);
    if (gui_on()) ui_gui_flush();
    return h;
}

void forget_dialog(UiHandle dialog) {
    auto it = dialogs.find(dialog);
    if (it == dialogs.end()) return;
    // The window goes first, while the record it mirrors still exists.
    if (it->second->window) ui_gui_destroy(*it->second);
    dialogs.erase(it);
}

// The open dialog of this resource id made last.
UiDialogState *dialog_by_resource(int dialog_id) {
    // Later matches overwrite earlier ones, and the map runs in ascending handles: with 0x40001
    // and 0x40003 open for the same resource, 0x40003 is returned.
    UiDialogState *found = nullptr;
    for (auto &p : dialogs)
        if (!p.second->ended && p.second->resource->id == dialog_id) found = p.second.get();
    return found;
}

// Exact, case-sensitive match; among duplicates the first one wins.
int item_index(const UiControlState &c, const std::string &text) {
    for (size_t i = 0; i < c.items.size(); ++i)
        if (c.items[i] == text) return static_cast<int>(i);
    return -1;
}

void script_error(const ScriptAction &a, const char *what) {
    script_error_log.push_back("dialog " + std::to_string(a.dialog_id) + " control " +
                               std::to_string(a.control) + ": " + what);
}

// Applies one action as the user would have done it, then tells the procedure.
void apply_action(UiDialogState &d, const ScriptAction &a) {
    UiControlState *c = ui_control_state(d, a.control);
    // A press needs no control in the resource, as with the cancel command of a closed window. In
    // the other cases below c is therefore never null.
    if (!c && a.kind != ACT_PRESS) {
        script_error(a, "no such control");
        return;
    }
    UiHandle h = d.handle;
    switch (a.kind) {
        case ACT_TEXT:
            // The new state is stored before the command is sent, so the procedure already reads
            // the new value when it is called.
            c->text = a.text;
            c->state_dirty = true;
            ui_dispatch_command(h, a.control, UI_NOTIFY_TEXT_CHANGED);
            break;
        case ACT_CHECK:
            c->checked = a.checked;
            c->state_dirty = true;
            ui_dispatch_command(h, a.control, UI_NOTIFY_CLICKED);
            break;
        case ACT_SELECT:
        case ACT_DOUBLE_CLICK: {
            if (!is_list(*c)) {
                script_error(a, "not a list");
                return;
            }
            // All names are resolved before anything changes, so one unknown item leaves the old
            // selection intact and sends no command.
            std::vector<int> chosen;
            for (const std::string &t : a.items) {
                int i = item_index(*c, t);
                if (i < 0) {
                    script_error(a, ("no item \"" + t + "\"").c_str());
                    return;
                }
                chosen.push_back(i);
            }
            std::fill(c->selected.begin(), c->selected.end(), 0);
            for (int i : chosen) c->selected[static_cast<size_t>(i)] = 1;
            // The item named last becomes current. In a list a, b, c, selecting "b" then "a" marks
            // the first two and makes index 0 current; an empty selection gives -1.
            c->current = chosen.empty() ? -1 : chosen.back();
            combo_follow_current(*c);
            c->state_dirty = true;
            ui_dispatch_command(h, a.control, UI_NOTIFY_SELECTION_CHANGED);
            // The procedure may have ended the dialog on the selection change, leaving c and d
            // dangling, so only the handle is used to ask.
            if (a.kind == ACT_DOUBLE_CLICK && ui_dialog_alive(h))
                ui_dispatch_command(h, a.control, UI_NOTIFY_DOUBLE_CLICKED);
            break;
        }
        case ACT_PRESS:
            ui_dispatch_command(h, a.control, UI_NOTIFY_CLICKED);
            break;
    }
}

void queue(ScriptAction a) { script_actions.push_back(std::move(a)); }

}  // namespace

// ---- model ----

UiDialogState *ui_dialog_state(UiHandle dialog) {
    auto it = dialogs.find(dialog);
    return it == dialogs.end() ? nullptr : it->second.get();
}

UiControlState *ui_control_state(UiDialogState &dialog, int id) {
    // An id of -1 marks a control that can't be addressed, so it never matches, even though the
    // resource may contain such controls.
    if (id == -1) return nullptr;
    for (UiControlState &c : dialog.controls)
        if (c.resource->id == id) return &c;
    return nullptr;
}

// Commands to unknown or ended dialogs are dropped. The procedure may free its own record, so d
// must not be touched after the call.
void ui_dispatch_command(UiHandle dialog, int control, int notify) {
    UiDialogState *d = ui_dialog_state(dialog);
    if (!d || d->ended || !d->proc) return;
    d->proc(dialog, UI_EVENT_COMMAND, control, notify, d->user);
    if (gui_on()) ui_gui_flush();
}

void ui_dialog_command(UiHandle dialog, int control, int notify) { ui_dispatch_command(dialog, control, notify); }

// Runs queued actions for modeless dialogs that are already open, and stops at the first one it
// can't serve. That action stays queued, without an error, so the order is kept.
void ui_dialogs_script_pump() {
    while (!script_actions.empty()) {
        UiDialogState *d = dialog_by_resource(script_actions.front().dialog_id);
        if (!d || d->modal) return;  // for a modal dialog still to come, or the message loop
        // Copied and removed before it is applied: the procedure may open a modal dialog, whose
        // loop takes its actions from the same queue.
        ScriptAction a = script_actions.front();
        script_actions.pop_front();
        apply_action(*d, a);
    }
}

int ui_dialog_run_modal(UiHandle owner, const UiDialogResource *resource, UiDialogProc proc, void *user) {
    if (!resource) return UI_ID_CANCEL;
    const UiBackend b = ui_backend();
    if (b == UI_BACKEND_CONSOLE || (b == UI_BACKEND_GUI && !ui_gui_available())) {
        // Without a display the procedure is never called and the answer is cancel, but the dialog
        // is still logged, as make_dialog would have done.
        script_dialog_log.push_back(resource->id);
        return UI_ID_CANCEL;
    }
    UiHandle h = make_dialog(owner, resource, proc, user, true);
    if (b == UI_BACKEND_GUI) {
        ui_gui_run_modal(h);
    } else {
        while (UiDialogState *d = ui_dialog_state(h)) {
            if (d->ended) break;
            // Nested dialogs share the queue. Given actions for dialogs 10, 20, 10, where the
            // first opens 20 from its procedure, the inner loop takes the second, finds 10 at the
            // front and closes 20; then the outer loop takes the third.
            if (!script_actions.empty() && script_actions.front().dialog_id == resource->id) {
                ScriptAction a = script_actions.front();
                script_actions.pop_front();
                apply_action(*d, a);
                continue;
            }
            // Out of actions for this dialog: the user closes its window.
            ui_dispatch_command(h, UI_ID_CANCEL, UI_NOTIFY_CLICKED);
            d = ui_dialog_state(h);
            // A procedure that ignores the cancel command would keep this loop running forever, so
            // the end is forced here. A result the procedure set itself is kept.
            if (d && !d->ended) {
                d->ended = true;
                d->result = UI_ID_CANCEL;
            }
        }
    }
    UiDialogState *d = ui_dialog_state(h);
    // The result lives in the record, so it is read before the record is forgotten.
    int result = d ? d->result : UI_ID_CANCEL;
    forget_dialog(h);
    return result;
}

UiHandle ui_dialog_create(UiHandle owner, const UiDialogResource *resource, UiDialogProc proc, void *user) {
    if (!resource) return 0;
    return make_dialog(owner, resource, proc, user, false);
}

// A modal dialog is only marked, because its loop still needs the record and the result. A
// modeless one is freed at once, so its procedure must not use control pointers after this call,
// and the result is not kept.
void ui_dialog_end(UiHandle dialog, int result) {
    UiDialogState *d = ui_dialog_state(dialog);
    if (!d) return;
    if (d->modal) {
        d->ended = true;
        d->result = result;
    } else {
        forget_dialog(dialog);
    }
}

void ui_dialog_destroy(UiHandle dialog) {
    UiDialogState *d = ui_dialog_state(dialog);
    if (!d) return;
    if (d->modal) {
        // The modal loop still owns the record; it forgets it when it sees the end.
        d->ended = true;
        d->result = UI_ID_CANCEL;
    } else {
        forget_dialog(dialog);
    }
}

bool ui_dialog_alive(UiHandle dialog) {
    UiDialogState *d = ui_dialog_state(dialog);
    return d && !d->ended;
}

// Only sets the flag; the loop notices it once the running procedure has returned.
void ui_post_quit(int code) {
    quit_posted = true;
    quit_code = code;
}

int ui_run_message_loop() {
    // A quit posted before the loop starts is discarded; only one posted while it runs ends it.
    quit_posted = false;
    quit_code = 0;
    const UiBackend b = ui_backend();
    // The flag and the code go by reference, so a ui_post_quit made from a procedure reaches the
    // window loop.
    if (b == UI_BACKEND_GUI && ui_gui_available()) return ui_gui_run_loop(quit_posted, quit_code);
    if (b == UI_BACKEND_SCRIPT) {
        while (!quit_posted && !script_actions.empty()) {
            ScriptAction a = script_actions.front();
            script_actions.pop_front();
            UiDialogState *d = dialog_by_resource(a.dialog_id);
            // Unlike the pump, the loop drops an action whose dialog isn't open and logs it;
            // waiting for it here would never end.
            if (!d) {
                script_error(a, "no such dialog open");
                continue;
            }
            apply_action(*d, a);
        }
    }
    quit_posted = false;
    // Stays 0 when the actions ran out without a quit, and on the console.
    return quit_code;
}

// ---- controls ----

void ui_set_item_text(UiHandle dialog, int id, const char *text) {
    UiControlState *c = find_control(dialog, id);
    if (!c) return;
    c->text = text ? text : "";
    c->state_dirty = true;
}

std::string ui_item_text(UiHandle dialog, int id, size_t max_chars) {
    UiControlState *c = find_control(dialog, id);
    if (!c) return std::string();
    // The limit counts bytes, not characters of a multibyte encoding.
    return c->text.substr(0, std::min(max_chars, c->text.size()));
}

void ui_set_check(UiHandle dialog, int id, bool checked) {
    UiControlState *c = find_control(dialog, id);
    if (!c) return;
    c->checked = checked;
    c->state_dirty = true;
}

bool ui_check(UiHandle dialog, int id) {
    UiControlState *c = find_control(dialog, id);
    return c && c->checked;
}

void ui_enable_item(UiHandle dialog, int id, bool enabled) {
    UiControlState *c = find_control(dialog, id);
    if (!c) return;
    c->enabled = enabled;
    c->state_dirty = true;
}

// The text of a combo box is left alone; only its items, selection and current index are cleared.
void ui_list_reset(UiHandle dialog, int id) {
    UiControlState *c = find_list(dialog, id);
    if (!c) return;
    c->items.clear();
    c->selected.clear();
    c->current = -1;
    c->items_dirty = true;
}

// Returns the index where the item landed, which in a sorted list need not be the end, or -1 if
// nothing was added.
int ui_list_add(UiHandle dialog, int id, const char *text) {
    UiControlState *c = find_list(dialog, id);
    if (!c) return -1;
    std::string t = text ? text : "";
    size_t at = c->items.size();
    if (c->resource->style & UI_STYLE_SORTED) {
        // After the items that compare equal, as a sorted system list does.
        auto pos = std::upper_bound(c->items.begin(), c->items.end(), t,
                                    [](const std::string &a, const std::string &b) {
                                        return strcasecmp(a.c_str(), b.c_str()) < 0;
                                    });
        at = static_cast<size_t>(pos - c->items.begin());
    }
    if (at > static_cast<size_t>(INT_MAX - 1)) return -1;
    c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(at), t);
    // selected runs parallel to items, one flag for each, so both must grow at the same place.
    c->selected.insert(c->selected.begin() + static_cast<std::ptrdiff_t>(at), 0);
    // Keeps the same item current when one is inserted at or before it: current 1 becomes 2 after
    // an insert at 0 and stays 1 after an insert at 2. With no current item, -1 is never shifted.
    if (c->current >= static_cast<int>(at)) ++c->current;
    c->items_dirty = true;
    return static_cast<int>(at);
}

int ui_list_count(UiHandle dialog, int id) {
    UiControlState *c = find_list(dialog, id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string ui_list_item(UiHandle dialog, int id, int index) {
    UiControlState *c = find_list(dialog, id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return std::string();
    return c->items[static_cast<size_t>(index)];
}

// Ignores case and returns the first match; an empty prefix matches the first item of a list that
// has any.
int ui_list_find_prefix(UiHandle dialog, int id, const char *prefix) {
    UiControlState *c = find_list(dialog, id);
    if (!c || !prefix) return -1;
    size_t n = std::char_traits<char>::length(prefix);
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].size() >= n && strncasecmp(c->items[i].c_str(), prefix, n) == 0)
            return static_cast<int>(i);
    return -1;
}

int ui_list_current(UiHandle dialog, int id) {
    UiControlState *c = find_list(dialog, id);
    return c ? c->current : -1;
}

void ui_list_set_current(UiHandle dialog, int id, int index) {
    UiControlState *c = find_list(dialog, id);
    if (!c) return;
    // An index out of range clears the selection instead of being refused.
    if (index < -1 || index >= static_cast<int>(c->items.size())) index = -1;
    std::fill(c->selected.begin(), c->selected.end(), 0);
    if (index >= 0) c->selected[static_cast<size_t>(index)] = 1;
    c->current = index;
    combo_follow_current(*c);
    c->state_dirty = true;
}

// Indices come out in ascending order, whatever the order of selection.
std::vector<int> ui_list_selection(UiHandle dialog, int id) {
    std::vector<int> out;
    UiControlState *c = find_list(dialog, id);
    if (!c) return out;
    for (size_t i = 0; i < c->selected.size(); ++i)
        if (c->selected[i]) out.push_back(static_cast<int>(i));
    return out;
}

// ---- progress bars ----

namespace {
UiControlState *find_bar(UiHandle dialog, int id) {
    UiControlState *c = find_control(dialog, id);
    return c && c->resource->kind == UI_PROGRESS_BAR ? c : nullptr;
}
}  // namespace

void ui_bar_set_range(UiHandle dialog, int id, int low, int high) {
    UiControlState *c = find_bar(dialog, id);
    if (!c) return;
    c->low = low;
    // A high end below the low one collapses the range to the single value low.
    c->high = high > low ? high : low;
    // Pulls the position into the new range: 150 becomes 100 when the range is set to 0 to 100.
    c->position = std::min(std::max(c->position, c->low), c->high);
    c->state_dirty = true;
}

void ui_bar_set_step(UiHandle dialog, int id, int step) {
    UiControlState *c = find_bar(dialog, id);
    // Nothing on screen changes until the next ui_bar_step, so the control is not marked dirty.
    if (c) c->step = step;
}

void ui_bar_step(UiHandle dialog, int id) {
    UiControlState *c = find_bar(dialog, id);
    if (!c) return;
    long next = static_cast<long>(c->position) + c->step;
    // Stepping past the end wraps round by the excess: with range 0 to 100, position 95 and step
    // 10, 105 becomes 5.
    if (next > c->high) next = c->low + (next - c->high);
    // Catches what one wrap can't bring into range. From 95 a step of 250 gives 345, then 245, and
    // so restarts at low; a negative step that falls below low does the same.
    if (next > c->high || next < c->low) next = c->low;
    c->position = static_cast<int>(next);
    c->state_dirty = true;
}

int ui_bar_position(UiHandle dialog, int id) {
    UiControlState *c = find_bar(dialog, id);
    return c ? c->position : 0;
}

// ---- file dialogs ----

bool ui_choose_file(UiHandle owner, bool save, const UiFileDialog &dialog, std::string &path) {
    const UiBackend b = ui_backend();
    if (b == UI_BACKEND_SCRIPT) {
        auto s = [](const char *t) { return std::string(t ? t : ""); };
        // The path is logged as the caller passed it in, before any answer replaces it.
        script_file_log.push_back({save, s(dialog.title), s(dialog.filter_name), s(dialog.filter_pattern),
                                   s(dialog.default_extension), path});
        // With no answer queued the dialog counts as cancelled, and path keeps its value.
        if (script_files.empty()) return false;
        auto answer = script_files.front();
        script_files.pop_front();
        if (!answer.first) return false;
        // The same limit of 255 bytes applies to the window backend below.
        path = answer.second.substr(0, 255);
        return true;
    }
    if (b == UI_BACKEND_GUI && ui_gui_available()) {
        // The modules and their report files live in the current directory: keep it.
        char here[4096];
        bool saved = getcwd(here, sizeof here) != nullptr;
        bool ok = ui_gui_choose_file(owner, save, dialog, path);
        if (saved && chdir(here) != 0) {
        }
        if (ok && path.size() > 255) path.resize(255);
        return ok;
    }
    return false;
}

std::string ui_file_filter(const UiFileDialog &dialog) {
    std::string name = dialog.filter_name ? dialog.filter_name : "";
    const size_t open = name.find('(');
    // Cuts a pattern already written in the name, so it isn't shown twice: "Reports (*.txt)" with
    // pattern "*.txt" becomes "Reports" and comes out as "Reports (*.txt)" again. An opening
    // bracket that is never closed stays.
    if (open != std::string::npos && name.find(')', open) != std::string::npos) name.erase(open);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string pattern = dialog.filter_pattern ? dialog.filter_pattern : "";
    // As a file pattern "*.*" would miss names without a dot, so it is widened to "*", as are
    // "*.exe" in any case and an empty pattern.
    if (pattern.empty() || pattern == "*.*" || strcasecmp(pattern.c_str(), "*.exe") == 0) pattern = "*";
    return (name.empty() ? std::string("Files") : name) + " (" + pattern + ")";
}

// ---- script backend ----

void ui_script_set_text(int dialog_id, int control, const char *text) {
    queue({ACT_TEXT, dialog_id, control, text ? text : "", false, {}});
}
void ui_script_set_check(int dialog_id, int control, bool checked) {
    queue({ACT_CHECK, dialog_id, control, "", checked, {}});
}
void ui_script_select(int dialog_id, int control, const std::vector<std::string> &items) {
    queue({ACT_SELECT, dialog_id, control, "", false, items});
}
void ui_script_double_click(int dialog_id, int control, const char *item) {
    // A null item becomes an empty string, which must then match an item like any other name.
    queue({ACT_DOUBLE_CLICK, dialog_id, control, "", false, {item ? item : ""}});
}
void ui_script_press(int dialog_id, int control) { queue({ACT_PRESS, dialog_id, control, "", false, {}}); }
// A null path queues a cancelled dialog. Each call answers one ui_choose_file, in order.
void ui_script_queue_file(const char *path) {
    script_files.push_back(path ? std::make_pair(true, std::string(path)) : std::make_pair(false, std::string()));
}
std::vector<UiFileDialogRecord> ui_script_file_dialogs() { return script_file_log; }
std::vector<int> ui_script_dialogs() { return script_dialog_log; }
std::vector<std::string> ui_script_errors() { return script_error_log; }
// Anything left after a run belongs to actions that were never reached, which a test can check
// alongside the errors.
int ui_script_pending_actions() { return static_cast<int>(script_actions.size()); }

// Called by ui_script_reset.
void ui_dialogs_script_reset() {
    script_actions.clear();
    script_files.clear();
    script_file_log.clear();
    script_dialog_log.clear();
    script_error_log.clear();
}

// The dialog toolkit's message boxes, host text controls and progress window on the
// three backends (the windows themselves are drawn by ui_fltk.cpp, the dialogs live in
// ui_dialogs.cpp).
#include "platform/ui.h"
#include "platform/ui_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

namespace {

// The process's standard error as it was when the library was loaded: the converter
// redirects its own standard error into its log during a run, and console messages must
// still reach the person at the terminal.
int console_fd = -1;

// Routes message boxes, text controls and progress windows to the script, gui or console backend,
// which ui_backend fixes at first use. Controls and progress windows live in maps keyed by handle,
// and calls with an unknown handle do nothing or give an empty result. Progress calls update the
// stored points first and then the display; a scripted Abort falls due by the count of those
// updates and is delivered by ui_pump_messages. The script logs and queued answers are shared
// state that ui_script_reset clears.
struct ConsoleFdInit {
    // Takes the lowest free descriptor from 3 up, so it never lands on a standard stream, and
    // closes it on exec so that started programs do not inherit it.
    ConsoleFdInit() { console_fd = fcntl(2, F_DUPFD_CLOEXEC, 3); }
} console_fd_init;

void console_write(const std::string &s) {
    // Falls back to the current standard error when the duplicate could not be made.
    int fd = console_fd >= 0 ? console_fd : 2;
    const char *p = s.data();
    size_t left = s.size();
    while (left > 0) {
        // write may accept only part of the text, so the loop goes on from where it stopped; an
        // error drops the rest.
        ssize_t n = write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

bool console_is_terminal() { return isatty(console_fd >= 0 ? console_fd : 2) == 1; }

bool backend_chosen = false;
UiBackend backend = UI_BACKEND_CONSOLE;

struct TextControl {
    UiTextCallback on_text;
    void *user;
    std::string text;
};

struct ProgressWindow {
    UiAbortCallback on_abort;
    void *user;
    // Percentages of the two bars, kept from 0 to 100 by both functions that change them.
    int points[2];
    // Counts the advances of both bars together; check_abort compares it with abort_after.
    int commands;
    int abort_after;  // -1: never
    bool aborted;
    void *gui;  // the window on screen, gui backend only
};

// One counter serves both maps, so a text control and a progress window never share a handle. It
// is raised before use, making the first handle 0x1001.
UiHandle next_handle = 0x1000;
std::map<UiHandle, TextControl> text_controls;
std::map<UiHandle, ProgressWindow> progress_windows;

std::vector<UiMessageRecord> script_messages;
std::deque<int> script_answers;
int script_abort_after = -1;
int progress_created = 0;
std::vector<std::string> progress_list;
std::vector<std::string> text_windows;

void check_abort(UiHandle h) {
    auto it = progress_windows.find(h);
    if (it == progress_windows.end()) return;
    ProgressWindow &w = it->second;
    if (!w.aborted && w.abort_after >= 0 && w.commands >= w.abort_after) {
        // Set before the callback, so a callback that pumps messages again does not trigger a
        // second abort.
        w.aborted = true;
        if (w.on_abort) w.on_abort(w.user);
    }
}

const char *bar_label(int bar) { return bar == 0 ? "Inventory :" : "Writing view"; }

void show_progress_line(ProgressWindow &w, int bar) {
    if (w.gui) {
        // The gui pointer is null on the other backends and also when the display could not be
        // opened; such a window falls through to the console line.
        ui_gui_progress_points(w.gui, bar, w.points[bar]);
    } else if (ui_backend() != UI_BACKEND_SCRIPT && console_is_terminal()) {
        char line[64];
        // The carriage return redraws the same terminal line, for example "Inventory :   7%"; only
        // at 100 does a line feed end it.
        std::snprintf(line, sizeof line, "\r%s %3d%%%s", bar_label(bar), w.points[bar],
                      w.points[bar] == 100 ? "\n" : "");
        console_write(line);
    }
}

}  // namespace

UiBackend ui_backend() {
    // The environment is read once. ui_set_backend sets the same flag, so a backend set by code is
    // not replaced by VANT_UI later.
    if (!backend_chosen) {
        backend_chosen = true;
        const char *v = std::getenv("VANT_UI");
        if (v && std::strcmp(v, "script") == 0)
            backend = UI_BACKEND_SCRIPT;
        else if (v && std::strcmp(v, "console") == 0)
            backend = UI_BACKEND_CONSOLE;
        else if (v && std::strcmp(v, "gui") == 0)
            backend = UI_BACKEND_GUI;
        else
            backend = std::getenv("DISPLAY") ? UI_BACKEND_GUI : UI_BACKEND_CONSOLE;
    }
    return backend;
}

bool ui_gui_ready() { return ui_gui_available(); }

void ui_set_backend(UiBackend b) {
    backend_chosen = true;
    backend = b;
}

int ui_message_box(UiHandle owner, const char *text, const char *caption, UiIcon icon,
                   UiButtons buttons) {
    const char *t = text ? text : "";
    const char *c = caption ? caption : "";
    if (ui_backend() == UI_BACKEND_SCRIPT) {
        script_messages.push_back({owner, t, c, icon});
        // A queued answer is returned as it is, without checking that the box has such a button.
        if (!script_answers.empty()) {
            int a = script_answers.front();
            script_answers.pop_front();
            return a;
        }
        return UI_ANSWER_OK;
    }
    if (ui_backend() == UI_BACKEND_GUI && ui_gui_available())
        return ui_gui_message_box(owner, t, c, icon, buttons);
    // Reached on the console backend, and on the gui one without a usable display. Nobody can be
    // asked here, so the answer depends only on the set of buttons.
    console_write(std::string(c) + ": " + t + "\n");
    switch (buttons) {
        case UI_BUTTONS_OK_CANCEL: return UI_ANSWER_CANCEL;
        case UI_BUTTONS_YES_NO: return UI_ANSWER_NO;
        case UI_BUTTONS_OVERWRITE_RENAME_SKIP: return UI_ANSWER_SKIP;
        default: return UI_ANSWER_OK;
    }
}

UiHandle ui_text_control_create(UiTextCallback on_text, void *user) {
    UiHandle h = ++next_handle;
    text_controls[h] = TextControl{on_text, user, std::string()};
    return h;
}

void ui_text_control_destroy(UiHandle control) { text_controls.erase(control); }

int ui_set_control_text(UiHandle control, const char *text) {
    auto it = text_controls.find(control);
    if (it == text_controls.end()) return 0;
    // Stored before the callback, so ui_control_text called from inside it already gives the new
    // text.
    it->second.text = text ? text : "";
    if (it->second.on_text) it->second.on_text(it->second.user, control, it->second.text.c_str());
    return 1;
}

std::string ui_control_text(UiHandle control) {
    auto it = text_controls.find(control);
    return it == text_controls.end() ? std::string() : it->second.text;
}

void ui_pump_messages() {
    // Script: an Abort press that is due happens while the queue is drained.
    for (auto &p : progress_windows) check_abort(p.first);
    if (ui_backend() == UI_BACKEND_SCRIPT) ui_dialogs_script_pump();
    if (ui_backend() == UI_BACKEND_GUI && ui_gui_available()) ui_gui_pump();
}

UiHandle ui_progress_window_create(UiHandle owner, UiAbortCallback on_abort, void *user) {
    UiHandle h = ++next_handle;
    int abort_after = -1;
    if (ui_backend() == UI_BACKEND_SCRIPT) {
        // The scripted abort is moved into this window and cleared, so it applies to one window
        // only; the next one is back at -1.
        abort_after = script_abort_after;
        script_abort_after = -1;
    }
    void *gui = nullptr;
    if (ui_backend() == UI_BACKEND_GUI && ui_gui_available()) gui = ui_gui_progress_create(owner, h);
    progress_windows[h] = ProgressWindow{on_abort, user, {0, 0}, 0, abort_after, false, gui};
    ++progress_created;
    return h;
}

void ui_progress_window_command(UiHandle window, int command) {
    auto it = progress_windows.find(window);
    if (it == progress_windows.end()) return;
    ProgressWindow &w = it->second;
    // Command 400 gives bar 0 and 401 gives bar 1; anything else is dropped before it counts as an
    // advance.
    int bar = command - 400;
    if (bar < 0 || bar > 1) return;
    // A full bar stays at 100, but the command below is still counted towards a scripted abort.
    if (w.points[bar] < 100) ++w.points[bar];
    ++w.commands;
    show_progress_line(w, bar);
}

void ui_progress_window_set(UiHandle window, int bar, int points) {
    auto it = progress_windows.find(window);
    if (it == progress_windows.end() || bar < 0 || bar > 1) return;
    ProgressWindow &w = it->second;
    if (points < 0) points = 0;
    if (points > 100) points = 100;
    // An unchanged value is neither drawn nor counted. A jump from 10 to 60 counts as one command,
    // where ui_progress_window_command would need fifty.
    if (points == w.points[bar]) return;
    w.points[bar] = points;
    ++w.commands;
    show_progress_line(w, bar);
}

void ui_progress_window_set_title(UiHandle window, const char *text) {
    auto it = progress_windows.find(window);
    if (it == progress_windows.end()) return;
    if (it->second.gui) ui_gui_progress_title(it->second.gui, text);
}

int ui_progress_window_points(UiHandle window, int bar) {
    auto it = progress_windows.find(window);
    if (it == progress_windows.end() || bar < 0 || bar > 1) return 0;
    return it->second.points[bar];
}

bool ui_show_text_file(UiHandle owner, const char *title, const std::string &path, int max_lines) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    // The first lines only: a large output stays cheap to look at.
    const size_t max_bytes = 1u << 20;
    std::string text;
    char buffer[4096];
    int lines = 0;
    size_t n;
    // Both limits are tested again for each byte below, so the text stops exactly at the limit and
    // not at the end of a block: with max_lines 2, "a", "b" and "c" on three lines keep only "a"
    // and "b".
    while (lines < max_lines && text.size() < max_bytes && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        for (size_t i = 0; i < n && lines < max_lines && text.size() < max_bytes; ++i) {
            text += buffer[i];
            if (buffer[i] == '\n') ++lines;
        }
    }
    const bool more = !std::feof(in) || lines >= max_lines;
    std::fclose(in);
    if (more) text += "\n[...]\n";
    const char *t = title ? title : path.c_str();
    // Comes after the reading, so an unreadable file gives false and is not logged on this backend
    // either.
    if (ui_backend() == UI_BACKEND_SCRIPT) {
        text_windows.push_back(path);
        return true;
    }
    if (ui_backend() == UI_BACKEND_GUI && ui_gui_available()) return ui_gui_show_text(owner, t, text);
    console_write(std::string(t) + ":\n" + text);
    return true;
}

void ui_progress_window_destroy(UiHandle window) {
    auto it = progress_windows.find(window);
    if (it == progress_windows.end()) return;
    // The gui window goes first, because its only pointer here is in the entry erased next.
    if (it->second.gui) ui_gui_progress_destroy(it->second.gui);
    progress_windows.erase(it);
}

void ui_progress_window_list_add(UiHandle window, const char *text) {
    auto it = progress_windows.find(window);
    if (it == progress_windows.end()) return;
    // Logged on every backend and kept after the window is destroyed, until ui_script_reset; a
    // line for an unknown window is not logged.
    progress_list.push_back(text ? text : "");
    if (it->second.gui) ui_gui_progress_list_add(it->second.gui, text ? text : "");
}

void ui_progress_abort(UiHandle window) {
    auto it = progress_windows.find(window);
    // Shares the aborted flag with check_abort, so on_abort runs at most once per window,
    // whichever way the abort arrives.
    if (it == progress_windows.end() || it->second.aborted) return;
    it->second.aborted = true;
    if (it->second.on_abort) it->second.on_abort(it->second.user);
}

// Open progress windows, text controls, the chosen backend and the handle counter are left alone,
// so existing handles stay valid.
void ui_script_reset() {
    script_messages.clear();
    script_answers.clear();
    script_abort_after = -1;
    progress_created = 0;
    progress_list.clear();
    text_windows.clear();
    ui_dialogs_script_reset();
}

std::vector<UiMessageRecord> ui_script_messages() { return script_messages; }
void ui_script_queue_answer(int answer) { script_answers.push_back(answer); }
void ui_script_abort_progress_after(int commands) { script_abort_after = commands; }
int ui_script_progress_windows_created() { return progress_created; }
// Counts the entries still in the map, so unlike the created count it drops with each destroy and
// is not zeroed by a reset.
int ui_script_progress_windows_open() { return static_cast<int>(progress_windows.size()); }
std::vector<std::string> ui_script_progress_list() { return progress_list; }
std::vector<std::string> ui_script_text_windows() { return text_windows; }

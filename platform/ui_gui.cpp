// The calls of the window backend, forwarded to libvantgui.so: the library (and FLTK and X11
// with it) is loaded by the first call, once per process, so that programs that never open a
// window do not load them. Without the library there is no display.
#include <cstdio>
#include <string>

#include "platform/backends.h"
#include "platform/ui_internal.h"

namespace {

const UiGuiOperations *gui() {
    static const UiGuiOperations *const loaded = [] {
        std::string error;
        const void *table = platform::backend_table(kUiGuiLibrary, kUiGuiOperationsSymbol, error);
        // Said once: without it the program goes on as without a display.
        if (!table) std::fprintf(stderr, "no windows: %s\n", error.c_str());
        return static_cast<const UiGuiOperations *>(table);
    }();
    return loaded;
}

}  // namespace

bool ui_gui_available() { return gui() && gui()->available(); }

void ui_gui_create(UiDialogState &dialog) {
    if (gui()) gui()->create(dialog);
}

void ui_gui_destroy(UiDialogState &dialog) {
    if (gui()) gui()->destroy(dialog);
}

void ui_gui_flush() {
    if (gui()) gui()->flush();
}

void ui_gui_run_modal(UiHandle dialog) {
    if (gui()) gui()->run_modal(dialog);
}

int ui_gui_run_loop(bool &quit, int &code) { return gui() ? gui()->run_loop(quit, code) : code; }

void ui_gui_pump() {
    if (gui()) gui()->pump();
}

void ui_gui_click(UiHandle dialog, int id) {
    if (gui()) gui()->click(dialog, id);
}

bool ui_gui_edit_cursor(UiHandle dialog, int id, int &position, int &length) {
    return gui() && gui()->edit_cursor(dialog, id, position, length);
}

int ui_gui_message_box(UiHandle owner, const char *text, const char *caption, UiIcon icon, UiButtons buttons) {
    if (gui()) return gui()->message_box(owner, text, caption, icon, buttons);
    switch (buttons) {  // the cautious answer, as on the console
        case UI_BUTTONS_OK_CANCEL: return UI_ANSWER_CANCEL;
        case UI_BUTTONS_YES_NO: return UI_ANSWER_NO;
        case UI_BUTTONS_OVERWRITE_RENAME_SKIP: return UI_ANSWER_SKIP;
        default: return UI_ANSWER_OK;
    }
}

bool ui_gui_show_text(UiHandle owner, const char *title, const std::string &text) {
    return gui() && gui()->show_text(owner, title, text);
}

bool ui_gui_choose_file(UiHandle owner, bool save, const UiFileDialog &dialog, std::string &path) {
    return gui() && gui()->choose_file(owner, save, dialog, path);
}

void *ui_gui_progress_create(UiHandle owner, UiHandle window) {
    return gui() ? gui()->progress_create(owner, window) : nullptr;
}

void ui_gui_progress_points(void *g, int bar, int points) {
    if (gui()) gui()->progress_points(g, bar, points);
}

void ui_gui_progress_list_add(void *g, const char *text) {
    if (gui()) gui()->progress_list_add(g, text);
}

void ui_gui_progress_destroy(void *g) {
    if (gui()) gui()->progress_destroy(g);
}

void ui_gui_progress_title(void *g, const char *text) {
    if (gui()) gui()->progress_title(g, text);
}

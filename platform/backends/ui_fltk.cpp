// The dialog toolkit's window backend on FLTK: each dialog of the model becomes a window
// whose widgets mirror the model's controls; the user's changes go back into the model
// before the dialog procedure hears of them. Also the message boxes, the file choosers
// and the converter's progress window. A library of its own (libvantgui.so), loaded by
// libvantplatform.so when a program first asks for a window.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/ui_internal.h"

namespace {

// Written once, by the first call of fltk_available(); a missing display is remembered too, so
// later calls don't try to open it again.
int display_state = -1;  // -1 not tried, 0 none, 1 open

// FLTK reads "@" in labels as a symbol and "&", "/", "\" and "_" in menu items as
// markup; texts from the program and from file names are shown as they are.
std::string label_text(const std::string &s) {
    std::string out;
    for (char ch : s) {
        if (ch == '@') out += '@';
        out += ch;
    }
    return out;
}

// Puts a backslash before each markup character, so "a/b_c" becomes "a\/b\_c". Without it FLTK
// would take the "/" as a path and build a submenu "a" instead of one entry, and the menu's
// indexes would no longer match those of the model's items.
std::string menu_text(const std::string &s) {
    std::string out;
    for (char ch : s) {
        if (ch == '/' || ch == '\\' || ch == '&' || ch == '_') out += '\\';
        out += ch;
    }
    return out;
}

// The product's picture: any picture will do, so it is drawn rather than loaded.
class ProductPicture : public Fl_Widget {
public:
    ProductPicture(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
    // Everything is scaled from the widget's size. At 150 by 60 the circle has radius 20 around a
    // point 50 from the left, the cross reaches 4 further, and the text starts at 76 and is 72
    // wide, ending 2 before the right edge.
    void draw() override {
        fl_color(fl_rgb_color(24, 48, 96));
        fl_rectf(x(), y(), w(), h());
        fl_color(fl_rgb_color(120, 170, 230));
        const int cx = x() + w() / 3, cy = y() + h() / 2, r = (h() < w() ? h() : w()) / 3;
        fl_line_style(FL_SOLID, 2);
        fl_arc(cx - r, cy - r, 2 * r, 2 * r, 0, 360);
        fl_line(cx - r - 4, cy, cx + r + 4, cy);
        fl_line(cx, cy - r - 4, cx, cy + r + 4);
        // The line style is global to FLTK's drawing, so it goes back to the default here;
        // otherwise whatever is drawn next would get the thick lines.
        fl_line_style(0);
        fl_color(fl_rgb_color(250, 210, 60));
        fl_font(FL_HELVETICA_BOLD, h() / 3 > 10 ? h() / 3 : 10);
        fl_draw("VANT", x() + w() / 3 + r + 6, y(), w() - w() / 3 - r - 8, h(), FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    }
};

// The user data of a control's widget. It names the dialog by handle and the control by index
// rather than by pointer, so that a callback looks both up afresh and notices when the dialog has
// gone.
struct WidgetRef {
    UiHandle dialog;
    int index;
};

struct GuiDialog;

class DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(int w, int h, const char *t) : Fl_Double_Window(w, h, t) {}
    UiHandle handle = 0;
};

// The window's side of one dialog, kept in the model's window field from fltk_create() to
// fltk_destroy(). The widgets belong to the FLTK window, which deletes them as its children; the
// pointers here are only borrowed.
struct GuiDialog {
    DialogWindow *window = nullptr;
    std::vector<Fl_Widget *> widgets;  // one per control, in resource order
    // Held by pointer because FLTK keeps the raw address of each WidgetRef: the address must stay
    // the same while this vector grows.
    std::vector<std::unique_ptr<WidgetRef>> refs;
    UiHandle handle = 0;
};

// The dialogs that fltk_flush() goes through. fltk_create() enters them and fltk_destroy() takes
// them out before it frees them.
std::set<GuiDialog *> gui_dialogs;

// Gives null when the handle no longer leads to a dialog or the index is outside its controls; the
// dialog pointer is written only on success.
UiControlState *control_of(const WidgetRef *ref, UiDialogState **dialog = nullptr) {
    UiDialogState *d = ui_dialog_state(ref->dialog);
    if (!d || ref->index < 0 || ref->index >= static_cast<int>(d->controls.size())) return nullptr;
    if (dialog) *dialog = d;
    return &d->controls[static_cast<size_t>(ref->index)];
}

GuiDialog *gui_of(UiDialogState &d) { return static_cast<GuiDialog *>(d.window); }

// The user's change is written into the model first, then the procedure is told.
void widget_callback(Fl_Widget *w, void *data) {
    // A copy, not a reference: the dispatch at the end may destroy the dialog, and with it the
    // WidgetRef that data points to.
    const WidgetRef ref = *static_cast<WidgetRef *>(data);
    UiDialogState *d = nullptr;
    UiControlState *c = control_of(&ref, &d);
    if (!c) return;
    const int id = c->resource->id;
    int notify = UI_NOTIFY_CLICKED;
    switch (c->resource->kind) {
        case UI_CHECK_BOX:
            c->checked = static_cast<Fl_Button *>(w)->value() != 0;
            break;
        case UI_RADIO_BUTTON: {
            // FLTK turned the other radio buttons of its frame off.
            GuiDialog *g = gui_of(*d);
            // All the dialog's radio buttons are read back, not just the pressed one, because
            // those that FLTK turned off get no callback of their own here. This relies on
            // widgets[i] belonging to controls[i].
            for (size_t i = 0; i < d->controls.size(); ++i)
                if (d->controls[i].resource->kind == UI_RADIO_BUTTON)
                    d->controls[i].checked = static_cast<Fl_Button *>(g->widgets[i])->value() != 0;
            break;
        }
        case UI_EDIT:
            c->text = static_cast<Fl_Input *>(w)->value();
            notify = UI_NOTIFY_TEXT_CHANGED;
            break;
        case UI_LIST_BOX: {
            Fl_Browser *b = static_cast<Fl_Browser *>(w);
            const int n = b->size();
            c->selected.assign(static_cast<size_t>(n), 0);
            for (int i = 1; i <= n; ++i) c->selected[static_cast<size_t>(i - 1)] = b->selected(i) ? 1 : 0;
            c->current = b->value() - 1;
            if (c->current < 0 && !(c->resource->style & UI_STYLE_MULTIPLE)) c->current = -1;
            const bool activated = (Fl::event() == FL_RELEASE && Fl::event_clicks() > 0) ||
                                   Fl::event() == FL_KEYBOARD;
            notify = activated ? UI_NOTIFY_DOUBLE_CLICKED : UI_NOTIFY_SELECTION_CHANGED;
            break;
        }
        case UI_COMBO_BOX:
            if (c->resource->style & UI_STYLE_DROP_DOWN_LIST) {
                Fl_Choice *ch = static_cast<Fl_Choice *>(w);
                c->current = ch->value();
                if (c->current >= 0 && c->current < static_cast<int>(c->items.size()))
                    c->text = c->items[static_cast<size_t>(c->current)];
                notify = UI_NOTIFY_SELECTION_CHANGED;
            } else {
                Fl_Input_Choice *ic = static_cast<Fl_Input_Choice *>(w);
                // The menu button remembers its last pick even while the user types, so its value
                // alone doesn't prove a new choice. It counts as one only if the text equals that
                // item and the item wasn't current already; typing, or picking the current item
                // again, is told as a text change.
                const int picked = ic->menubutton()->value();
                c->text = ic->value() ? ic->value() : "";
                if (picked >= 0 && picked < static_cast<int>(c->items.size()) &&
                    c->items[static_cast<size_t>(picked)] == c->text && picked != c->current) {
                    c->current = picked;
                    std::fill(c->selected.begin(), c->selected.end(), 0);
                    // Needs selected to hold one entry per item; picked has been checked against
                    // items only.
                    c->selected[static_cast<size_t>(picked)] = 1;
                    notify = UI_NOTIFY_SELECTION_CHANGED;
                } else {
                    notify = UI_NOTIFY_TEXT_CHANGED;
                }
            }
            break;
        default:
            break;
    }
    // Must stay last: the procedure may end or destroy the dialog, after which d, c and the widget
    // can't be relied on. Only the copied handle and local values are passed.
    ui_dispatch_command(ref.dialog, id, notify);
}

// The close box and the Escape key.
void window_callback(Fl_Widget *w, void *) {
    ui_dispatch_command(static_cast<DialogWindow *>(w)->handle, UI_ID_CANCEL, UI_NOTIFY_CLICKED);
}

// Makes the bare widget for a control; texts, items and values follow in flush_dialog(). FLTK adds
// a new widget to the current group, so this has to be called between the making of the window and
// its end().
Fl_Widget *make_widget(const UiControlResource &r) {
    const int x = r.x, y = r.y, w = r.width, h = r.height;
    switch (r.kind) {
        case UI_STATIC: {
            Fl_Box *b = new Fl_Box(x, y, w, h);
            b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            return b;
        }
        case UI_GROUP_BOX: {
            Fl_Box *b = new Fl_Box(FL_ENGRAVED_FRAME, x, y, w, h, nullptr);
            b->align(FL_ALIGN_TOP_LEFT);
            return b;
        }
        case UI_EDIT: {
            Fl_Input *in = new Fl_Input(x, y, w, h);
            if (r.style & UI_STYLE_READ_ONLY) {
                in->readonly(1);
                in->color(FL_BACKGROUND_COLOR);
            }
            in->when(FL_WHEN_CHANGED);
            return in;
        }
        case UI_BUTTON:
            // The return button also answers the Enter key, which is what makes it the default
            // one.
            if (r.style & UI_STYLE_DEFAULT) return new Fl_Return_Button(x, y, w, h);
            return new Fl_Button(x, y, w, h);
        case UI_CHECK_BOX:
            return new Fl_Check_Button(x, y, w, h);
        case UI_RADIO_BUTTON: {
            Fl_Round_Button *b = new Fl_Round_Button(x, y, w, h);
            b->type(FL_RADIO_BUTTON);
            return b;
        }
        case UI_LIST_BOX: {
            Fl_Browser *b = (r.style & UI_STYLE_MULTIPLE) ? static_cast<Fl_Browser *>(new Fl_Multi_Browser(x, y, w, h))
                                                          : static_cast<Fl_Browser *>(new Fl_Hold_Browser(x, y, w, h));
            // With both characters off, an item starting with "@" or holding a tab is shown
            // literally rather than read as formatting or split into columns.
            b->format_char(0);
            b->column_char(0);
            b->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY);
            return b;
        }
        case UI_COMBO_BOX:
            if (r.style & UI_STYLE_DROP_DOWN_LIST) return new Fl_Choice(x, y, w, h);
            return new Fl_Input_Choice(x, y, w, h);
        case UI_PROGRESS_BAR: {
            Fl_Progress *p = new Fl_Progress(x, y, w, h);
            p->selection_color(fl_rgb_color(40, 110, 200));
            return p;
        }
        case UI_BITMAP:
            return new ProductPicture(x, y, w, h);
    }
    // A kind not handled above still gets an empty box, so that the widgets keep the same indexes
    // as the controls.
    return new Fl_Box(x, y, w, h);
}

// The kinds whose text is shown as the FLTK label. An edit or combo box holds its text as a value,
// which refresh_state() sets separately.
bool has_label(UiControlKind k) {
    return k == UI_STATIC || k == UI_GROUP_BOX || k == UI_BUTTON || k == UI_CHECK_BOX || k == UI_RADIO_BUTTON;
}

// Rebuilds the whole list from the model. Clearing also loses the selection, so refresh_state()
// has to follow. Anything but a list box is treated as a combo box; the caller must pass no other
// kind.
void refresh_items(Fl_Widget *w, UiControlState &c) {
    if (c.resource->kind == UI_LIST_BOX) {
        Fl_Browser *b = static_cast<Fl_Browser *>(w);
        b->clear();
        for (const std::string &t : c.items) b->add(t.c_str());
    } else if (c.resource->style & UI_STYLE_DROP_DOWN_LIST) {
        Fl_Choice *ch = static_cast<Fl_Choice *>(w);
        ch->clear();
        for (const std::string &t : c.items) ch->add(menu_text(t).c_str());
    } else {
        Fl_Input_Choice *ic = static_cast<Fl_Input_Choice *>(w);
        ic->clear();
        for (const std::string &t : c.items) ic->add(menu_text(t).c_str());
    }
}

// Copies everything but the items from the model to the widget. Setting FLTK values this way runs
// no callbacks, so a change made by the program doesn't come back as one made by the user.
void refresh_state(Fl_Widget *w, UiControlState &c) {
    const UiControlKind k = c.resource->kind;
    if (has_label(k)) {
        std::string l = label_text(c.text);
        // Set only on a change, to spare a redraw, and copied because l ends with this block while
        // the widget goes on using its label.
        if (!w->label() || l != w->label()) w->copy_label(l.c_str());
    }
    switch (k) {
        case UI_CHECK_BOX:
        case UI_RADIO_BUTTON:
            static_cast<Fl_Button *>(w)->value(c.checked ? 1 : 0);
            break;
        case UI_EDIT: {
            Fl_Input *in = static_cast<Fl_Input *>(w);
            // While the user types, the model already holds the widget's text. Setting it again
            // would throw the cursor to the end after each keystroke, so only a differing text is
            // written.
            if (c.text != in->value()) {
                in->value(c.text.c_str());
                // A long path shows its end, the file name, rather than its start.
                in->position(in->size());
            }
            break;
        }
        case UI_LIST_BOX: {
            Fl_Browser *b = static_cast<Fl_Browser *>(w);
            if (c.resource->style & UI_STYLE_MULTIPLE) {
                // Each line is set on or off in turn, so lines selected before and no longer
                // wanted are cleared as well.
                for (size_t i = 0; i < c.selected.size(); ++i) b->select(static_cast<int>(i) + 1, c.selected[i]);
            } else if (c.current >= 0) {
                b->select(c.current + 1, 1);
            } else {
                b->deselect();
            }
            break;
        }
        case UI_COMBO_BOX:
            if (c.resource->style & UI_STYLE_DROP_DOWN_LIST) {
                Fl_Choice *ch = static_cast<Fl_Choice *>(w);
                if (c.current >= 0 && c.current < ch->size())
                    ch->value(c.current);
                else
                    ch->value(static_cast<const Fl_Menu_Item *>(nullptr));
                ch->redraw();
            } else {
                Fl_Input_Choice *ic = static_cast<Fl_Input_Choice *>(w);
                // The menu's pick is set along with the text, so that widget_callback() later
                // compares against the item the model has as current.
                if (c.current >= 0 && c.current < ic->menubutton()->size()) ic->menubutton()->value(c.current);
                if (c.text != ic->value()) ic->value(c.text.c_str());
            }
            break;
        case UI_PROGRESS_BAR: {
            Fl_Progress *p = static_cast<Fl_Progress *>(w);
            p->minimum(static_cast<float>(c.low));
            p->maximum(static_cast<float>(c.high));
            p->value(static_cast<float>(c.position));
            break;
        }
        default:
            break;
    }
    if (c.enabled && !w->active())
        w->activate();
    else if (!c.enabled && w->active())
        w->deactivate();
}

// Brings the window up to date with the model, touching only controls marked dirty and clearing
// their marks. It does nothing when the model has already dropped the dialog.
void flush_dialog(GuiDialog &g) {
    UiDialogState *d = ui_dialog_state(g.handle);
    if (!d) return;
    for (size_t i = 0; i < d->controls.size() && i < g.widgets.size(); ++i) {
        UiControlState &c = d->controls[i];
        Fl_Widget *w = g.widgets[i];
        // The kind is checked because refresh_items() would cast any other widget to a combo box.
        const bool items = c.items_dirty && (c.resource->kind == UI_LIST_BOX || c.resource->kind == UI_COMBO_BOX);
        if (items) refresh_items(w, c);
        // New items force a state refresh even when only the items were marked, since the rebuilt
        // list has lost its selection.
        if (items || c.state_dirty) refresh_state(w, c);
        c.items_dirty = c.state_dirty = false;
    }
}

// Null when the owner is no dialog or has no window at present; callers then leave the placing of
// their window to the system.
Fl_Window *owner_window(UiHandle owner) {
    UiDialogState *d = ui_dialog_state(owner);
    return d && d->window ? gui_of(*d)->window : nullptr;
}

}  // namespace

// Has to succeed before any window is made. The first call does the work and the rest return its
// result.
bool fltk_available() {
    if (display_state < 0) {
        // fl_open_display() ends the process when there is no display; ask X first.
        Display *x = XOpenDisplay(nullptr);
        display_state = x ? 1 : 0;
        if (x) {
            // Hands FLTK the connection just opened, so it doesn't open a second one.
            fl_open_display(x);
            Fl::scheme("gtk+");
            Fl::visible_focus(1);
            fl_close = "OK";  // message boxes answer with OK
        }
    }
    return display_state == 1;
}

namespace {

// True when the control lies wholly within the frame, touching edges included. A frame at 10,10 of
// 100 by 50 reaches to 110,60; a button at 20,20 of 80 by 20 ends at 100,40 and so is inside.
bool inside(const UiControlResource &frame, const UiControlResource &c) {
    return c.x >= frame.x && c.y >= frame.y && c.x + c.width <= frame.x + frame.width &&
           c.y + c.height <= frame.y + frame.height;
}

// FLTK turns off the radio buttons of one parent group: each frame's radio buttons go
// into a group of their own, so that a press turns off only the others of its frame.
// Radio buttons in no frame stay together in the window.
void group_radio_buttons(UiDialogState &d, GuiDialog &g) {
    std::vector<char> grouped(d.controls.size(), 0);
    for (size_t f = 0; f < d.controls.size(); ++f) {
        const UiControlResource &frame = *d.controls[f].resource;
        if (frame.kind != UI_GROUP_BOX) continue;
        Fl_Group *group = nullptr;
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const UiControlResource &c = *d.controls[i].resource;
            // A button already taken is passed over, so with nested or overlapping frames it goes
            // to the first one in resource order that holds it.
            if (c.kind != UI_RADIO_BUTTON || grouped[i] || !inside(frame, c)) continue;
            if (!group) {
                // Made only once a button is found, so frames without radio buttons add no group.
                // The constructor makes the group current; end() gives that role back to the
                // window for the widgets still to come.
                group = new Fl_Group(frame.x, frame.y, frame.width, frame.height);
                group->end();
            }
            // Moves the button out of the window into the group. Its position stays valid, because
            // coordinates in an FLTK group are relative to the window; g.widgets isn't changed
            // either.
            group->add(g.widgets[i]);
            grouped[i] = 1;
        }
    }
}

}  // namespace

// Presses a button from the program, for the first control with this id; one that is no button is
// ignored. It runs the widget's callback, so the model and the procedure learn of it by the same
// path as a real click.
void fltk_click(UiHandle dialog, int id) {
    UiDialogState *d = ui_dialog_state(dialog);
    if (!d || !d->window) return;
    GuiDialog *g = gui_of(*d);
    for (size_t i = 0; i < d->controls.size(); ++i) {
        if (d->controls[i].resource->id != id) continue;
        Fl_Button *b = dynamic_cast<Fl_Button *>(g->widgets[i]);
        if (!b) return;
        // As Fl_Button does on a release of the mouse over it.
        if (b->type() == FL_RADIO_BUTTON)
            b->setonly();
        else if (b->type() == FL_TOGGLE_BUTTON)
            b->value(!b->value());
        b->do_callback();
        // Nothing may be read after the callback, which can have destroyed the dialog.
        return;
    }
}

// Reports the cursor and the text length of an edit box, both in bytes, as FLTK counts them. When
// there is no window or no such edit box it returns false and leaves both outputs unchanged.
bool fltk_edit_cursor(UiHandle dialog, int id, int &position, int &length) {
    UiDialogState *d = ui_dialog_state(dialog);
    if (!d || !d->window) return false;
    GuiDialog *g = gui_of(*d);
    for (size_t i = 0; i < d->controls.size(); ++i) {
        if (d->controls[i].resource->id != id || d->controls[i].resource->kind != UI_EDIT) continue;
        Fl_Input *in = static_cast<Fl_Input *>(g->widgets[i]);
        position = in->position();
        length = in->size();
        return true;
    }
    return false;
}

// Builds the window in a fixed order: widgets, radio groups and the growing box while the window
// is still the current group, then end(), then the first flush from the model, and show() last so
// that it appears filled in.
void fltk_create(UiDialogState &d) {
    auto *g = new GuiDialog;
    g->handle = d.handle;
    const UiDialogResource &r = *d.resource;
    g->window = new DialogWindow(r.width, r.height, nullptr);
    g->window->copy_label(r.caption ? r.caption : "");
    g->window->handle = d.handle;
    for (size_t i = 0; i < d.controls.size(); ++i) {
        Fl_Widget *w = make_widget(*d.controls[i].resource);
        w->labelsize(13);
        auto ref = std::make_unique<WidgetRef>(WidgetRef{d.handle, static_cast<int>(i)});
        w->callback(widget_callback, ref.get());
        g->refs.push_back(std::move(ref));
        g->widgets.push_back(w);
    }
    group_radio_buttons(d, *g);
    Fl_Box *grow = nullptr;
    if (r.style & UI_DIALOG_RESIZABLE) {
        // What grows with the window is the band of its list boxes: the rows above keep
        // their height, the rows below move down, and every row widens.
        int top = r.height, bottom = 0;
        for (const UiControlState &c : d.controls)
            if (c.resource->kind == UI_LIST_BOX) {
                top = std::min(top, c.resource->y);
                bottom = std::max(bottom, c.resource->y + c.resource->height);
            }
        // Without list boxes bottom is still 0, and the whole height grows. With lists from 40 to
        // 120 and from 60 to 200 the band is 40 to 200.
        if (bottom <= top) top = 0, bottom = r.height;
        grow = new Fl_Box(0, top, r.width, bottom - top);
        grow->box(FL_NO_BOX);
    }
    g->window->end();
    g->window->callback(window_callback);
    // FLTK needs this before show(); it has no effect on a window already up.
    if (d.modal) g->window->set_modal();
    if (grow) {
        g->window->resizable(grow);
        // Only a minimum is given: the window can grow freely but not shrink below its resource
        // size.
        g->window->size_range(r.width, r.height);
    }
    // Centres the dialog on its owner: for an owner at 100,100 of 800 by 600, a dialog of 400 by
    // 300 goes to 300,250.
    if (Fl_Window *o = owner_window(d.owner))
        g->window->position(o->x() + (o->w() - r.width) / 2, o->y() + (o->h() - r.height) / 2);
    d.window = g;
    gui_dialogs.insert(g);
    flush_dialog(*g);
    g->window->show();
}

void fltk_destroy(UiDialogState &d) {
    GuiDialog *g = gui_of(d);
    // Cleared first, so that a lookup of this dialog finds no window from here on. A second call
    // finds null and returns.
    d.window = nullptr;
    if (!g) return;
    gui_dialogs.erase(g);
    g->window->hide();
    // A dialog is often destroyed from one of its own widgets' callbacks.
    Fl::delete_widget(g->window);
    // The callbacks are removed because their user data, the WidgetRefs, is freed with g while the
    // widgets live on a little longer.
    for (Fl_Widget *w : g->widgets) w->callback(static_cast<Fl_Callback *>(nullptr), nullptr);
    g->window->callback(static_cast<Fl_Callback *>(nullptr), nullptr);
    delete g;
}

void fltk_flush() {
    for (GuiDialog *g : gui_dialogs) flush_dialog(*g);
}

// Runs events until the dialog has ended, has left the model or is no longer shown. It destroys
// nothing itself.
void fltk_run_modal(UiHandle dialog) {
    for (;;) {
        // Looked up again on each turn, since any event handled by the wait may have removed the
        // dialog.
        UiDialogState *d = ui_dialog_state(dialog);
        if (!d || d->ended) return;
        fltk_flush();
        GuiDialog *g = gui_of(*d);
        if (!g || !g->window->shown()) return;
        Fl::wait(1e20);
    }
}

// Runs until quit is set or no window is left on screen. quit is then reset, so that a later loop
// doesn't stop at once; code is returned as it stands.
int fltk_run_loop(bool &quit, int &code) {
    while (!quit && Fl::first_window()) {
        fltk_flush();
        Fl::wait(1e20);
    }
    quit = false;
    return code;
}

// For work that keeps the event loop from running: shows the model's changes and handles what is
// pending, without waiting for more.
void fltk_pump() {
    fltk_flush();
    Fl::check();
}

int fltk_message_box(UiHandle owner, const char *text, const char *caption, UiIcon icon, UiButtons buttons) {
    fl_message_title(caption);
    // The text is passed as an argument to "%s" below, so a percent sign in it isn't read as a
    // format.
    const std::string t = label_text(text);
    switch (buttons) {
        case UI_BUTTONS_OK_CANCEL:
            // fl_choice() returns 0 for its first button and also for Escape. That button is
            // therefore Cancel, No or Skip in each of these boxes, and a dismissed box never
            // agrees to anything.
            return fl_choice("%s", "Cancel", "OK", nullptr, t.c_str()) == 1 ? UI_ANSWER_OK : UI_ANSWER_CANCEL;
        case UI_BUTTONS_YES_NO:
            return fl_choice("%s", "No", "Yes", nullptr, t.c_str()) == 1 ? UI_ANSWER_YES : UI_ANSWER_NO;
        case UI_BUTTONS_OVERWRITE_RENAME_SKIP:
            switch (fl_choice("%s", "Skip", "Overwrite", "Rename...", t.c_str())) {
                case 1: return UI_ANSWER_OVERWRITE;
                case 2: return UI_ANSWER_RENAME;
                default: return UI_ANSWER_SKIP;
            }
        default:
            if (icon == UI_ICON_ERROR || icon == UI_ICON_WARNING)
                fl_alert("%s", t.c_str());
            else
                fl_message("%s", t.c_str());
            return UI_ANSWER_OK;
    }
}

// Writes path only when a file was chosen and any question about replacing it was answered with
// Yes; otherwise it returns false and path keeps its value.
bool fltk_choose_file(UiHandle owner, bool save, const UiFileDialog &dialog, std::string &path) {
    const std::string filter = ui_file_filter(dialog);
    std::string start = path.empty() ? std::string(".") : path;
    Fl_File_Chooser chooser(start.c_str(), filter.c_str(), save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE,
                            dialog.title ? dialog.title : "");
    chooser.preview(0);
    if (!path.empty()) chooser.value(path.c_str());
    chooser.show();
    while (chooser.shown()) Fl::wait();
    if (chooser.count() < 1 || !chooser.value()) return false;
    std::string chosen = chooser.value();
    const size_t slash = chosen.rfind('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    // Only the last part of the path is searched for a dot, so one in a directory name doesn't
    // count: "/a.b/part" with the extension "igs" becomes "/a.b/part.igs".
    if (dialog.default_extension && *dialog.default_extension && name.find('.') == std::string::npos)
        chosen += std::string(".") + dialog.default_extension;
    struct stat st;
    // Comes after the extension is added, so that the question concerns the file that will really
    // be written.
    if (save && stat(chosen.c_str(), &st) == 0) {
        fl_message_title(dialog.title ? dialog.title : "");
        std::string q = label_text(chosen + " already exists.\nDo you want to replace it?");
        if (fl_choice("%s", "No", "Yes", nullptr, q.c_str()) != 1) return false;
    }
    path = chosen;
    return true;
}

// ---- text window ----

namespace {

// Owns its buffer; deletes itself when closed.
class TextWindow : public Fl_Double_Window {
public:
    TextWindow(const char *title, const std::string &text) : Fl_Double_Window(720, 520) {
        copy_label(title);
        buffer_.text(text.c_str());
        display_ = new Fl_Text_Display(0, 0, 720, 520);
        display_->buffer(&buffer_);
        display_->textfont(FL_COURIER);
        display_->textsize(13);
        end();
        resizable(display_);
        // The deletion is queued rather than done here, because the window's own callback is still
        // running.
        callback([](Fl_Widget *w, void *) {
            w->hide();
            Fl::delete_widget(w);
        });
    }
    // Members are destroyed before the base class deletes the child widgets. The display must let
    // go of the buffer first, or its own destructor would reach into one already gone.
    ~TextWindow() override { display_->buffer(nullptr); }

private:
    Fl_Text_Buffer buffer_;
    Fl_Text_Display *display_;
};

}  // namespace

// Returns at once and keeps no pointer: the window stays open beside the program and frees itself
// when closed.
bool fltk_show_text(UiHandle owner, const char *title, const std::string &text) {
    TextWindow *w = new TextWindow(title, text);
    if (Fl_Window *o = owner_window(owner)) w->position(o->x() + 30, o->y() + 30);
    w->show();
    return true;
}

// ---- the converter's progress window ----

namespace {

struct GuiProgress {
    UiHandle handle;
    Fl_Double_Window *window;
    Fl_Box *title;
    Fl_Progress *bars[2];
    Fl_Hold_Browser *list;
    // Storage for the bars' labels: FLTK keeps only the pointer, so the text has to live as long
    // as it is shown. 16 bytes hold even the longest int with " %" and the final null.
    char percent[2][16];
};

// Serves both the Abort button and the close box. It only hides the window; the memory stays until
// fltk_progress_destroy(). p isn't used once the abort has been reported.
void abort_pressed(Fl_Widget *, void *data) {
    GuiProgress *p = static_cast<GuiProgress *>(data);
    p->window->hide();
    ui_progress_abort(p->handle);
}

}  // namespace

void *fltk_progress_create(UiHandle owner, UiHandle handle) {
    auto *p = new GuiProgress{};
    p->handle = handle;
    p->window = new Fl_Double_Window(380, 294, "Catia to Iges 2D Translation");
    // What is being converted; the end of a long path, the file name, stays in sight.
    p->title = new Fl_Box(12, 6, 356, 20);
    p->title->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    p->title->labelsize(13);
    const char *labels[2] = {"Inventory :", "Writing view"};
    for (int i = 0; i < 2; ++i) {
        Fl_Box *l = new Fl_Box(12, 34 + i * 52, 200, 18, labels[i]);
        l->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        l->labelsize(13);
        p->bars[i] = new Fl_Progress(12, 54 + i * 52, 356, 20);
        p->bars[i]->minimum(0);
        p->bars[i]->maximum(100);
        p->bars[i]->selection_color(fl_rgb_color(40, 110, 200));
        p->bars[i]->labelsize(12);
    }
    p->list = new Fl_Hold_Browser(12, 142, 356, 104);
    p->list->format_char(0);
    p->list->textsize(12);
    Fl_Button *abort = new Fl_Button(150, 256, 80, 28, "Abort");
    abort->callback(abort_pressed, p);
    p->window->end();
    p->window->callback(abort_pressed, p);
    if (Fl_Window *o = owner_window(owner)) p->window->position(o->x() + 40, o->y() + 40);
    p->window->show();
    // Handles pending events once, so that the window can come up before the caller starts its
    // work.
    Fl::check();
    return p;
}

void fltk_progress_points(void *gui, int bar, int points) {
    GuiProgress *p = static_cast<GuiProgress *>(gui);
    if (bar < 0 || bar > 1) return;
    p->bars[bar]->value(static_cast<float>(points));
    // The bars run from 0 to 100, so points serves both as the value and as the percentage in the
    // text.
    snprintf(p->percent[bar], sizeof p->percent[bar], "%d %%", points);
    p->bars[bar]->label(p->percent[bar]);
}

void fltk_progress_title(void *gui, const char *text) {
    GuiProgress *p = static_cast<GuiProgress *>(gui);
    p->title->copy_label(label_text(text ? text : "").c_str());
    // The box has no background of its own; without redrawing the window behind it, the new title
    // would be drawn over the old one.
    p->window->redraw();
}

void fltk_progress_list_add(void *gui, const char *text) {
    GuiProgress *p = static_cast<GuiProgress *>(gui);
    p->list->add(text);
    // Scrolls so that the newest line is always in view at the bottom.
    p->list->bottomline(p->list->size());
}

void fltk_progress_destroy(void *gui) {
    GuiProgress *p = static_cast<GuiProgress *>(gui);
    p->window->hide();
    Fl::delete_widget(p->window);
    delete p;
}

namespace {

// Filled by position, so the order must follow the members of UiGuiOperations exactly; a new
// operation goes in at its member's place.
const UiGuiOperations operations = {
    fltk_available,       fltk_create,          fltk_destroy,          fltk_flush,           fltk_run_modal,
    fltk_run_loop,        fltk_pump,            fltk_click,            fltk_edit_cursor,     fltk_message_box,
    fltk_show_text,       fltk_choose_file,     fltk_progress_create,  fltk_progress_points, fltk_progress_list_add,
    fltk_progress_destroy, fltk_progress_title,
};

}  // namespace

// C linkage keeps the name unmangled and the visibility attribute exports it, so that the loading
// library can find the table by this name. The table is static and must not be freed.
extern "C" __attribute__((visibility("default"))) const UiGuiOperations *vant_ui_gui_operations() { return &operations; }

// The launcher's main window: treatment list, directory browsers, file lists, settings
// file choice, viewer buttons; its start and end with the INI file.
#include "shell/launcher.h"

#include <cctype>

#include "planex.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "shell/preview_window.h"
#include "shell/resources.h"
#include "shell/run_directory.h"

namespace shell {

namespace {

const char *const kIniFile = "winvant.ini";
const char *const kIniSection = "Application settings";
// Whole paths are kept: a cut folder or file name would name another one.
const size_t kIniLimit = 4095;
// This one limit bounds the text read from the settings field, the name buffer lent to a module
// and the length of a browsed directory, so a change here reaches all three.
const size_t kTextLimit = 255;
// The current directory of the pseudo-drive, as "C:" is on a system with drive letters.
const char *const kDefaultDirectory = "./";
// Serves twice: as the file name looked up next to a module in default_settings, and as the bare
// fallback name in read_profile when that lookup gives nothing.
const char *const kDefaultConfig = "Config.vnt";

// The one state object behind the whole window. The control handlers work on it directly, and
// launcher() hands out a reference to the same object.
Launcher state;

// The symbol "Configuration_32" is cast to this type without a check, so the signature must match
// what the modules export.
typedef int (*configuration_fn)(char *settings, planex_window owner);

// Turns the text shown in the combo back into a table entry. The first match wins, and null comes
// back for an unknown label or an empty list, so users of state.current must test it.
const Treatment *treatment_of_label(const std::string &label) {
    for (const Treatment *t : state.active)
        if (label == t->label) return t;
    return nullptr;
}

// "[-C-]" names a drive: its letter, or 0 for other items.
char drive_item(const std::string &item) {
    // In "[-C-]" the characters 0 and 1 are "[-", 2 is the letter, and 3 and 4 are "-]". The size
    // test comes first, so item[2] is in range.
    if (item.size() == 5 && item.compare(0, 2, "[-") == 0 && item.compare(3, 2, "-]") == 0 &&
        std::isalpha(static_cast<unsigned char>(item[2])))
        return item[2];
    return 0;
}

// Names beginning with "." are hidden on this system; "." and ".." stay for navigation.
bool hidden(const std::string &name) { return name.size() > 0 && name[0] == '.' && name != "." && name != ".."; }

// The folder part of a path, with its final "/" ("" for a bare name).
std::string folder_of(const std::string &path) {
    // For "/a/b.vnt" the last slash is at 2, so three characters are kept: "/a/". Keeping the
    // slash lets callers append a file name directly.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Lists drives first, then folders. The pattern is glued straight onto dir, so dir must already
// end with a separator.
void fill_browser(UiHandle w, int id, const std::string &dir) {
    ui_list_reset(w, id);
    const unsigned mask = platform::drive_mask();
    // Bit 0 of the mask stands for A, so C is tested with 1u << 2, which is 4.
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        if (!(mask & (1u << (letter - 'A')))) continue;
        // This is the exact form drive_item parses when the entry is double-clicked; the two must
        // change together.
        const char item[] = {'[', '-', letter, '-', ']', 0};
        ui_list_add(w, id, item);
    }
    for (const platform::FileEntry &e : platform::find_files(dir + "*.*"))
        if (e.directory && !hidden(e.name)) ui_list_add(w, id, e.name.c_str());
}

// Uses state.input_dir and state.extension, so both must be set before the call. With the
// extension "*" the pattern ends in "*.*".
void fill_files(UiHandle w) {
    ui_list_reset(w, IDC_INPUT_FILES);
    for (const platform::FileEntry &e : platform::find_files(state.input_dir + "*." + state.extension))
        if (!e.directory && !hidden(e.name)) ui_list_add(w, IDC_INPUT_FILES, e.name.c_str());
}

// The extension combo offers the treatment's extension and "*"; the first is taken.
void fill_extensions(UiHandle w) {
    ui_list_reset(w, IDC_EXTENSION);
    if (state.current) ui_list_add(w, IDC_EXTENSION, state.current->extension);
    ui_list_add(w, IDC_EXTENSION, "*");
    ui_list_set_current(w, IDC_EXTENSION, 0);
    // Reading the text back from the combo keeps the state equal to what the user sees; fill_files
    // then depends on it.
    state.extension = ui_item_text(w, IDC_EXTENSION);
    fill_files(w);
}

void show_directories(UiHandle w) {
    ui_set_item_text(w, IDC_INPUT_DIR, state.input_dir.c_str());
    ui_set_item_text(w, IDC_OUTPUT_DIR, state.output_dir.c_str());
}

void on_init(UiHandle w) {
    state.window = w;
    fill_browser(w, IDC_INPUT_BROWSER, state.input_dir);
    fill_browser(w, IDC_OUTPUT_BROWSER, state.output_dir);
    fill_files(w);
    ui_list_reset(w, IDC_TREATMENT);
    for (const Treatment *t : state.active) ui_list_add(w, IDC_TREATMENT, t->label);
    ui_list_set_current(w, IDC_TREATMENT, 0);
    // Replaces the choice made by build_active_treatments with the one the combo shows. It must
    // come before fill_extensions, which takes the first extension from state.current.
    state.current = treatment_of_label(ui_item_text(w, IDC_TREATMENT));
    fill_extensions(w);
    ui_set_item_text(w, IDC_SETTINGS_FILE, state.settings_name.c_str());
    show_directories(w);
}

std::string current_item(UiHandle w, int id) { return ui_list_item(w, id, ui_list_current(w, id)); }

// Moves both directories by the same item, each from its own place: with ".." an input of "./a/b/"
// becomes "./a/" while an output of "./x/y/" becomes "./x/". A refused move leaves its path as it
// was, and the lists are simply filled again.
void on_input_browser(UiHandle w) {
    const std::string item = current_item(w, IDC_INPUT_BROWSER);
    if (item.empty() || item == ".") return;
    navigate(state.input_dir, item);
    navigate(state.output_dir, item);
    fill_browser(w, IDC_INPUT_BROWSER, state.input_dir);
    fill_browser(w, IDC_OUTPUT_BROWSER, state.output_dir);
    fill_files(w);
    show_directories(w);
    // on_results joins a listed name to the current output directory, so names left from the
    // previous directory would yield wrong paths.
    ui_list_reset(w, IDC_RESULTS);
}

void on_output_browser(UiHandle w) {
    const std::string item = current_item(w, IDC_OUTPUT_BROWSER);
    if (item.empty() || item == ".") return;
    navigate(state.output_dir, item);
    fill_browser(w, IDC_OUTPUT_BROWSER, state.output_dir);
    show_directories(w);
    ui_list_reset(w, IDC_RESULTS);
}

void on_results(UiHandle w) {
    const std::string item = current_item(w, IDC_RESULTS);
    state.result_path = state.output_dir + item;
    // The log name is cut at the first dot, not the last: with the output directory "./", the item
    // "a.b.txt" gives "./a.log". A name without a dot is kept whole.
    state.log_path = state.output_dir + item.substr(0, item.find('.')) + ".log";
}

void on_settings_browse(UiHandle w) {
    std::string name = resolve_settings(state.settings_name);
    if (choose_file_to_open(w, "Settings file...", "Settings files ( *.vnt )", "*.vnt", "vnt", name))
        take_settings(name);
    // Runs after a cancelled choice too, so text typed into the field but not yet taken is
    // replaced by the stored name.
    ui_set_item_text(w, IDC_SETTINGS_FILE, state.settings_name.c_str());
}

void on_configuration(UiHandle w) {
    // main_proc does not react to typing in this field, so its text has to be fetched here before
    // it is used.
    const std::string field = ui_item_text(w, IDC_SETTINGS_FILE, kTextLimit);
    if (field.empty()) {
        state.settings_name.clear();
        ui_message_box(w, "No config file selected.", "Fatal...", UI_ICON_ERROR);
        return;
    }
    take_settings(resolve_settings(field));
    if (!state.current) return;
    // Preset because module_load is skipped when there is no path, and the message below still
    // needs a text.
    std::string error = "The module file is missing.";
    const std::string path = module_path_of(*state.current);
    platform::Module *m = path.empty() ? nullptr : platform::module_load(path, &error);
    if (!m) {
        show_system_error(state.current->label, error);
        return;
    }
    auto configure = reinterpret_cast<configuration_fn>(platform::module_symbol(m, "Configuration_32"));
    if (!configure) {
        ui_message_box(w, "Error accessing procedure \"Configuration_32\"", "Fatal...", UI_ICON_ERROR);
        platform::module_unload(m);
        return;
    }
    // The module may write back a name of up to 255 characters.
    char buffer[kTextLimit + 1] = {};
    // std::string::copy adds no terminator. At most 255 characters go into the zeroed 256-byte
    // buffer, so the last byte stays 0.
    state.settings_name.copy(buffer, kTextLimit);
    // The return value is ignored; the module's answer is whatever it leaves in the buffer.
    configure(buffer, w);
    // Ends the text again in case the module wrote into the last byte; the string built from the
    // buffer below relies on it.
    buffer[kTextLimit] = 0;
    platform::module_unload(m);
    // A name the module's dialog took as typed is relative to this directory.
    take_settings(buffer[0] == '/' ? std::string(buffer) : absolute_path(buffer));
    ui_set_item_text(w, IDC_SETTINGS_FILE, state.settings_name.c_str());
}

// Handles initialisation first, then the block during a run, and only then the controls. The order
// matters: the switch may assume that no run is in progress.
void main_proc(UiHandle w, UiEventKind event, int control, int notify, void *) {
    if (event == UI_EVENT_INIT) {
        on_init(w);
        return;
    }
    if (state.running) {
        // During a run the window stays drawn but starts nothing; closing it stops the run
        // and ends the program once the run is back.
        if (control == IDC_QUIT || control == UI_ID_CANCEL) {
            state.cancel = 1;
            state.quit_requested = true;
        }
        return;
    }
    switch (control) {
        case IDC_TREATMENT:
            // Other notifications of the combo must not pass, since each refill resets the
            // extension and the file list.
            if (notify != UI_NOTIFY_SELECTION_CHANGED) break;
            state.current = treatment_of_label(ui_item_text(w, IDC_TREATMENT));
            fill_extensions(w);
            break;
        case IDC_EXTENSION:
            if (notify != UI_NOTIFY_SELECTION_CHANGED) break;
            state.extension = ui_item_text(w, IDC_EXTENSION);
            fill_files(w);
            break;
        case IDC_INPUT_BROWSER:
            if (notify == UI_NOTIFY_DOUBLE_CLICKED) on_input_browser(w);
            break;
        case IDC_OUTPUT_BROWSER:
            if (notify == UI_NOTIFY_DOUBLE_CLICKED) on_output_browser(w);
            break;
        case IDC_INPUT_FILES:
            state.input_file = state.input_dir + current_item(w, IDC_INPUT_FILES);
            break;
        case IDC_RESULTS:
            // Must come before the preview, which opens the path that on_results has just stored.
            on_results(w);
            if (notify == UI_NOTIFY_DOUBLE_CLICKED) show_preview(w, state.result_path);
            break;
        case IDC_EDIT_INPUT: run_viewer(state.input_file); break;
        case IDC_EDIT_OUTPUT: run_viewer(state.result_path); break;
        case IDC_MESSAGES: run_viewer(state.log_path); break;
        case IDC_CONVERT: convert_selected_files(); break;
        case IDC_SETTINGS_BROWSE: on_settings_browse(w); break;
        case IDC_CONFIGURATION: on_configuration(w); break;
        case IDC_SETTINGS_EDIT: {
            const std::string field = ui_item_text(w, IDC_SETTINGS_FILE, kTextLimit);
            if (!field.empty()) take_settings(resolve_settings(field));
            run_viewer(resolve_settings(field));
            break;
        }
        case IDC_ABOUT:
            ui_dialog_run_modal(w, &kAboutDialog,
                                [](UiHandle d, UiEventKind e, int c, int, void *) {
                                    if (e == UI_EVENT_COMMAND && (c == UI_ID_OK || c == UI_ID_CANCEL))
                                        ui_dialog_end(d, c);
                                },
                                nullptr);
            break;
        case IDC_OPTIONS: show_options(w); break;
        case IDC_QUIT:
        case UI_ID_CANCEL:
            ui_dialog_destroy(w);
            // Clearing the handle tells launcher_main and reset_launcher that the window is
            // already gone, so it is not destroyed twice.
            state.window = 0;
            ui_post_quit(0);
            break;
        default:
            break;
    }
}

}  // namespace

Launcher &launcher() { return state; }

void reset_launcher() {
    // The assignment below overwrites the handle, so the window has to be destroyed while it is
    // still known.
    if (state.window) ui_dialog_destroy(state.window);
    state = Launcher();
    // The desktop's opener when there is one, else the built-in text window.
    state.viewer = platform::find_program(platform::kDefaultViewer).empty() ? "" : platform::kDefaultViewer;
}

// An empty result means either that the treatment needs no module or that none was located.
// Callers that care about the difference test t.module themselves.
std::string module_path_of(const Treatment &t) { return t.module ? platform::module_locate(t.module) : ""; }

// Finds the table entry by its runner rather than its label and stops at the first match. Without
// such an entry the result is empty, which read_profile handles.
std::string default_settings() {
    for (int i = 0; i < kTreatmentCount; ++i)
        if (kTreatments[i].runner == run_planex) return platform::shipped_file(module_path_of(kTreatments[i]), kDefaultConfig);
    return std::string();
}

// Empty and absolute names pass unchanged. With the settings directory "/s/", "a.vnt" becomes
// "/s/a.vnt"; with no settings directory it is resolved by absolute_path.
std::string resolve_settings(const std::string &name) {
    if (name.empty() || name[0] == '/') return name;
    if (!state.settings_dir.empty()) return state.settings_dir + name;
    return absolute_path(name);
}

// Stores the name as given. Only a name with a slash moves the settings directory: "/s/a.vnt" sets
// it to "/s/", while a bare "a.vnt" leaves it alone.
void take_settings(const std::string &name) {
    state.settings_name = name;
    if (name.find('/') != std::string::npos) state.settings_dir = folder_of(absolute_path(name));
}

void read_profile() {
    const std::string shipped = default_settings();
    // A relative name (from an older INI file) is read beside the shipped settings.
    state.settings_dir = folder_of(shipped);
    const std::string name = platform::profile_read(kIniSection, "DefaultConfigName", "", kIniLimit, kIniFile);
    if (!name.empty())
        state.settings_name = name;
    else
        state.settings_name = shipped.empty() ? kDefaultConfig : shipped;
    state.input_dir = platform::profile_read(kIniSection, "DefaultDirectory", "", kIniLimit, kIniFile);
    // A folder that is gone (or too long for the directory texts) starts in the current one.
    if (state.input_dir.empty() || state.input_dir.size() > kTextLimit || !platform::is_directory(state.input_dir))
        state.input_dir = kDefaultDirectory;
    // The browsers, the file list and navigate append names directly, so the path must end with a
    // separator: "/data" becomes "/data/". The fallback above ensures that back() has a character
    // to read.
    if (state.input_dir.back() != platform::kPathSeparator) state.input_dir += platform::kPathSeparator;
    state.output_dir = state.input_dir;
}

// The section and keys must match those in read_profile. The output directory is not stored; it
// starts equal to the input directory.
void write_profile() {
    platform::profile_write(kIniSection, "DefaultConfigName", state.settings_name, kIniFile);
    platform::profile_write(kIniSection, "DefaultDirectory", state.input_dir, kIniFile);
}

// Keeps treatments that need no module and those whose module is located. The list holds pointers
// into kTreatments, not copies.
void build_active_treatments() {
    state.active.clear();
    for (int i = 0; i < kTreatmentCount; ++i) {
        const Treatment &t = kTreatments[i];
        if (!t.module || !module_path_of(t).empty()) state.active.push_back(&t);
    }
    state.current = state.active.empty() ? nullptr : state.active.front();
}

UiHandle open_main_window() { return ui_dialog_create(0, &kMainDialog, main_proc, nullptr); }

// The order is fixed: the reset would wipe a profile read earlier, and on_init shows the
// directories, settings name and treatments prepared here. If the window cannot be opened, the
// profile is not written.
int launcher_main() {
    reset_launcher();
    read_profile();
    build_active_treatments();
    if (!open_main_window()) return 1;
    ui_run_message_loop();
    // The quit case clears the handle itself, so this applies when the loop ended in another way.
    if (state.window) {
        ui_dialog_destroy(state.window);
        state.window = 0;
    }
    write_profile();
    return 0;
}

std::string remove_directory_level(const std::string &dir) {
    if (dir.size() < 2) return dir;
    // The search starts before the final separator: in "/a/b/" (size 5) it begins at index 3,
    // finds the slash at 2 and returns "/a/". The size test above keeps the subtraction from
    // wrapping, and "/" comes back unchanged.
    const size_t at = dir.rfind(platform::kPathSeparator, dir.size() - 2);
    return at == std::string::npos ? dir : dir.substr(0, at + 1);
}

// Builds the target in a local string and assigns it only at the end, so dir is untouched whenever
// the result is false.
bool navigate(std::string &dir, const std::string &item) {
    if (item.empty() || item == ".") return false;
    std::string next;
    if (item == "..") {
        next = remove_directory_level(dir);
    } else if (char letter = drive_item(item)) {
        next = platform::drive_root(letter);
        // An empty root means there is nothing to enter for that letter.
        if (next.empty()) return false;
    } else {
        // "./" and "data" give "./data/"; the added separator keeps the form that the next call
        // and the list fillers need.
        next = dir + item + platform::kPathSeparator;
    }
    // Directory texts hold at most 255 characters: a deeper one is not entered.
    if (next.size() > kTextLimit || next == dir) return false;
    dir = next;
    return true;
}

}  // namespace shell

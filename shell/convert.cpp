// Converting the selected input files: output names, the output name dialog, the
// question about existing outputs, the runners that load a treatment's module and call it
// in a working directory of their own, their messages and logs, and Abort.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "planex.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "planex_host.h"
#include "shell/launcher.h"
#include "shell/resources.h"
#include "shell/run_directory.h"

namespace shell {

namespace {

typedef int (*models_fn)(const char *input, const char *settings, int **list);
typedef void (*gimnum_fn)(const char *file_name, int *count, int *err);
typedef void (*gimnam_fn)(int *number, int ignored, char *name, int *err);
typedef int (*plain_execute_fn)(const char *input, const char *output, const char *settings, planex_window window);

const char *const kFatal = "Fatal...";

std::string file_name_of(const std::string &path) {
    const size_t slash = path.rfind(platform::kPathSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path without the extension of its file name (from the file name's last ".").
std::string without_extension(const std::string &path) {
    const size_t slash = path.rfind(platform::kPathSeparator);
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// The dialog that confirms the one output name; it has no cancel.
struct OutputNameContext {
    std::string name;
};

void output_name_proc(UiHandle d, UiEventKind event, int control, int, void *user) {
    OutputNameContext &ctx = *static_cast<OutputNameContext *>(user);
    if (event == UI_EVENT_INIT) {
        ui_set_item_text(d, IDC_OUTPUT_NAME, ctx.name.c_str());
        return;
    }
    if (control == UI_ID_OK) {
        ctx.name = ui_item_text(d, IDC_OUTPUT_NAME, 254);
        ui_dialog_end(d, UI_ID_OK);
    } else if (control == IDC_OUTPUT_NEW_FILE) {
        std::string name = ui_item_text(d, IDC_OUTPUT_NAME);
        if (choose_file_to_save(d, "New file...", "All Files", "*.*", nullptr, name))
            ui_set_item_text(d, IDC_OUTPUT_NAME, name.c_str());
    }
}

// The paths of a call as the module sees them from its own working directory.
RunnerCall absolute_call(const RunnerCall &call) {
    return {absolute_path(call.input), absolute_path(call.output), absolute_path(call.settings), call.window};
}

// Every runner's call goes through here: one conversion at a time, Abort cleared.
void run(const RunnerCall &call) {
    Launcher &l = launcher();
    const Treatment *t = l.current;
    if (!t || !t->runner || l.cancel) return;
    t->runner(*t, call);
}

// A report of the run in the current directory, found whatever the case of its name
// (the module names its error log in capitals).
std::string report_file(const char *name) {
    for (const platform::FileEntry &e : platform::find_files(name))
        if (!e.directory) return e.name;
    return std::string();
}

bool append_file(FILE *out, const std::string &name) {
    FILE *in = std::fopen(name.c_str(), "rb");
    if (!in) return false;
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = ok && std::fwrite(buffer, 1, n, out) == n;
    std::fclose(in);
    return ok;
}

// A failed run: its output goes (unless the row keeps it), its log is kept, the box names
// the file and the reason.
void report_failure(const Treatment &t, const RunnerCall &call, const std::string &output, const std::string &model,
                    int result) {
    if (!(t.flags & KEEP_OUTPUT_ON_FAILURE)) std::remove(output.c_str());
    const std::string log = build_log(output);
    ResultMessage m = result_message(t, result);
    if (m.text.empty()) return;
    ui_message_box(launcher().window, failure_text(m.text, call.input, model, log).c_str(), kFatal, m.icon);
}

// Loads a module found in the module folders; `path` is where it was found beforehand
// (null: looked up now, from the launcher's own directory).
platform::Module *load_module(const Treatment &t, const char *module_name, const std::string *found = nullptr) {
    std::string error;
    const std::string path = found ? *found : platform::module_locate(module_name ? module_name : "");
    platform::Module *m = path.empty() ? nullptr : platform::module_load(absolute_path(path), &error);
    if (path.empty()) error = std::string("The module file ") + platform::module_file_name(module_name ? module_name : "") +
                              " is not in any module folder.";
    if (!m) show_system_error(module_name ? module_name : t.label, error);
    return m;
}

// Model names become file names: anything but letters and digits becomes "_".
std::string sanitised(const char *name) {
    std::string s = name;
    for (char &ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

}  // namespace

ResultMessage result_message(const Treatment &t, int result) {
    if (result == 0) return {"", UI_ICON_NONE};
    if (result == -5 && (t.flags & QUIET_READ_FAILURE)) return {"", UI_ICON_NONE};
    if (result == 1 && (t.flags & CANCEL_IS_ONE)) return {t.texts.cancelled, UI_ICON_WARNING};
    const ResultTexts &texts = t.texts;
    if (t.flags & SAYS_WHY) {
        // The converter's codes are not the other modules' (its -6 is a failed translation,
        // its -3 an axis outside the model): the box names the failure and says why.
        std::string reason = planex_host::result_sentence(result);
        if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
        const char *head = result == -2 ? texts.open_error : result == -1 ? "Allocation Error." : texts.failed;
        return {std::string(head) + "\n" + reason + ".", UI_ICON_ERROR};
    }
    switch (result) {
        case -6: return {texts.cancelled, UI_ICON_WARNING};
        case -3: return {texts.config_error, UI_ICON_ERROR};
        case -2: return {texts.open_error, UI_ICON_ERROR};
        case -1: return {"Allocation Error.", UI_ICON_ERROR};
        default: return {texts.failed, UI_ICON_ERROR};
    }
}

std::string failure_text(const std::string &sentence, const std::string &input, const std::string &model,
                         const std::string &log) {
    std::string text = sentence + "\nFile: " + input;
    if (!model.empty()) text += " (model " + model + ")";
    if (!log.empty()) text += "\nLog: " + log;
    return text;
}

std::string build_log(const std::string &output) {
    const std::string log = without_extension(output) + ".log";
    const std::string reports[3] = {report_file("lect.rap"), report_file("ecrit.rap"), report_file("stderr.vnt")};
    FILE *out = std::fopen(log.c_str(), "w");
    // Without a log to hold them the reports stay where they are.
    if (!out) return std::string();
    bool ok = true;
    for (const std::string &r : reports)
        if (!r.empty()) ok = append_file(out, r) && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) return std::string();
    for (const std::string &r : reports)
        if (!r.empty()) std::remove(r.c_str());
    return log;
}

void add_result(const std::string &file_name) {
    Launcher &l = launcher();
    if (ui_list_find_prefix(l.window, IDC_RESULTS, file_name.c_str()) < 0)
        ui_list_add(l.window, IDC_RESULTS, file_name.c_str());
}

bool settle_existing_output(std::string &output) {
    Launcher &l = launcher();
    if (l.overwrite || !platform::file_exists(output)) return true;
    const std::string text = output + " already exists.\nOverwrite it, save under another name, or skip this file?";
    switch (ui_message_box(l.window, text.c_str(), "File already exist...", UI_ICON_QUESTION,
                           UI_BUTTONS_OVERWRITE_RENAME_SKIP)) {
        case UI_ANSWER_OVERWRITE: return true;
        case UI_ANSWER_RENAME: {
            std::string name = output;
            // The save dialog asks itself before a chosen file is overwritten.
            if (!choose_file_to_save(l.window, "New file...", "All Files", "*.*", nullptr, name)) return false;
            output = name;
            return true;
        }
        default: return false;
    }
}

void convert_selected_files() {
    Launcher &l = launcher();
    const UiHandle w = l.window;
    if (l.running) return;  // no second run from a message handled during a run
    const std::vector<int> selected = ui_list_selection(w, IDC_INPUT_FILES);
    const std::string field = ui_item_text(w, IDC_SETTINGS_FILE, 255);
    if (field.empty()) {
        ui_message_box(w, "Select a config file.", kFatal, UI_ICON_ERROR);
        return;
    }
    if (selected.empty()) {
        ui_message_box(w, "Select a input file.", kFatal, UI_ICON_ERROR);
        return;
    }
    const std::string settings = resolve_settings(field);
    if (!platform::file_exists(settings) || platform::is_directory(settings)) {
        const std::string text = "The settings file " + settings + " cannot be found.";
        ui_message_box(w, text.c_str(), kFatal, UI_ICON_ERROR);
        return;
    }
    l.running = true;
    l.cancel = 0;
    const char *suffix = l.current ? l.current->suffix : "";
    if (selected.size() == 1 && !l.default_name) {
        const std::string item = ui_list_item(w, IDC_INPUT_FILES, selected[0]);
        OutputNameContext ctx;
        ctx.name = l.output_dir + item.substr(0, item.find('.')) + suffix;
        ui_dialog_run_modal(w, &kOutputNameDialog, output_name_proc, &ctx);
        std::string output = ctx.name;
        if (settle_existing_output(output)) run({l.input_dir + item, output, settings, w});
    } else {
        for (int index : selected) {
            const std::string item = ui_list_item(w, IDC_INPUT_FILES, index);
            std::string output = l.output_dir + without_extension(item) + suffix;
            if (settle_existing_output(output)) run({l.input_dir + item, output, settings, w});
            if (l.cancel) break;  // Abort stops the whole conversion, not only its file
        }
    }
    l.running = false;
    l.cancel = 0;
    if (l.quit_requested) {
        if (l.window) ui_dialog_destroy(l.window);
        l.window = 0;
        ui_post_quit(0);
    }
}

namespace {

// How a models loop names each model's output when the file holds several.
enum ModelNaming {
    NAMED_AFTER_MODEL,  // the model's name, in the output's folder with its extension
    NUMBERED_DXF        // the output's file name cut at its first ".", "-<number>", ".dxf"
};

std::string model_output(const RunnerCall &call, ModelNaming naming, int number, gimnum_fn gimnum,
                         gimnam_fn gimnam, std::set<std::string> &used) {
    const std::string &output = call.output;
    const size_t slash = output.rfind(platform::kPathSeparator);
    const std::string dir = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string file = file_name_of(output);
    if (naming == NUMBERED_DXF) return dir + file.substr(0, file.find('.')) + "-" + std::to_string(number) + ".dxf";
    char name[81] = {};
    if (gimnum && gimnam) {
        int n = 0, err = 0;
        gimnum(call.input.c_str(), &n, &err);
        int asked = number;
        gimnam(&asked, 0, name, &err);
        name[80] = 0;
    }
    std::string base = sanitised(name);
    // Two models of one name (or none) would write into one file: the later one is told
    // apart by its model number.
    std::string key = base;
    for (char &ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (base.empty() || !used.insert(key).second) base += "_" + std::to_string(number);
    const size_t dot = file.rfind('.');
    return dir + base + (dot == std::string::npos ? std::string() : file.substr(dot));
}

// The launcher's own progress window for a module that takes a host cancel word: its
// Abort sets the word, the module's percentages move its bars.
struct HostProgress {
    UiHandle window = 0;
    planex_window controls[5] = {};
};

void on_abort(void *) { launcher().cancel = 1; }

// Stage 0 is the inventory (the first bar); every later stage is the writing of the
// drawings (the second bar, which starts again with each drawing).
struct StageControl {
    HostProgress *progress;
    int stage;
};

void stage_text(void *user, UiHandle, const char *text) {
    const StageControl &c = *static_cast<StageControl *>(user);
    const long percent = std::strtol(text ? text : "", nullptr, 10);
    ui_progress_window_set(c.progress->window, c.stage == 0 ? 0 : 1, static_cast<int>(percent));
}

// The loop over the models that modeles_a_traiter hands back: one execute per model, or
// with an axis system chosen per model, execute_repere. A module that offers execute3
// runs under the launcher's progress window with its cancel word.
int run_models(const Treatment &t, const RunnerCall &given, ModelNaming naming, bool with_axis) {
    const RunnerCall call = absolute_call(given);
    platform::Module *m = load_module(t, t.module);
    if (!m) return -1;
    const char *execute_name = with_axis ? "execute_repere" : "execute";
    void *execute_fn = platform::module_symbol(m, execute_name);
    auto execute3 = with_axis ? nullptr : reinterpret_cast<planex_execute3_fn>(platform::module_symbol(m, "execute3"));
    auto models = reinterpret_cast<models_fn>(platform::module_symbol(m, "modeles_a_traiter"));
    auto gimnam = reinterpret_cast<gimnam_fn>(platform::module_symbol(m, "_gimnam"));
    auto gimnum = reinterpret_cast<gimnum_fn>(platform::module_symbol(m, "_gimnum"));
    if (!execute_fn || !models) {
        const std::string text =
            std::string("Error accessing procedure \"") + (!execute_fn ? execute_name : "modeles_a_traiter") + "\"";
        ui_message_box(call.window, text.c_str(), kFatal, UI_ICON_ERROR);
        platform::module_unload(m);
        return -1;
    }
    Launcher &l = launcher();
    int *list = nullptr;
    const int count = models(call.input.c_str(), call.settings.c_str(), &list);
    std::set<std::string> used;  // file names given to this file's models so far
    for (int p = 0; p < count && list && !l.cancel; ++p) {
        std::string output = call.output;
        std::string model_label;
        if (count > 1) {
            output = model_output(call, naming, list[p], gimnum, gimnam, used);
            model_label = std::to_string(list[p]);
            // The proposed name was settled before the run; a model's own name is settled here.
            if (naming == NAMED_AFTER_MODEL && !settle_existing_output(output)) continue;
        }
        int result;
        {
            RunDirectory here;
            if (with_axis) {
                const int axis = select_axis(m, call.input, call.settings, list[p]);
                result = reinterpret_cast<planex_execute_repere_fn>(execute_fn)(
                    call.input.c_str(), output.c_str(), call.settings.c_str(), call.window, list[p], axis);
            } else if (execute3) {
                HostProgress progress;
                progress.window = ui_progress_window_create(call.window, on_abort, nullptr);
                const std::string title = call.input + "  (" + std::to_string(list[p]) + ")";
                ui_progress_window_set_title(progress.window, title.c_str());
                StageControl stages[5];
                for (int s = 0; s < 5; ++s) {
                    stages[s] = {&progress, s};
                    progress.controls[s] = ui_text_control_create(stage_text, &stages[s]);
                }
                result = execute3(call.input.c_str(), output.c_str(), call.settings.c_str(), call.window, list[p],
                                  -1, progress.controls, &l.cancel);
                for (planex_window c : progress.controls) ui_text_control_destroy(c);
                ui_progress_window_destroy(progress.window);
            } else {
                result = reinterpret_cast<planex_execute_fn>(execute_fn)(call.input.c_str(), output.c_str(),
                                                                         call.settings.c_str(), call.window, list[p]);
            }
            // A run stopped early may leave its report files unflushed; they belong in the log.
            std::fflush(nullptr);
            if (result == 0) {
                build_log(output);
                add_result(file_name_of(naming == NUMBERED_DXF ? without_extension(output) + ".dxf" : output));
            } else {
                report_failure(t, call, output, model_label, result);
            }
        }
    }
    platform::module_unload(m);
    return 0;
}

}  // namespace

int run_planex(const Treatment &t, const RunnerCall &call) { return run_models(t, call, NAMED_AFTER_MODEL, false); }

int run_repere(const Treatment &t, const RunnerCall &call) { return run_models(t, call, NAMED_AFTER_MODEL, true); }

int run_dxf(const Treatment &t, const RunnerCall &call) { return run_models(t, call, NUMBERED_DXF, false); }

// The chained treatment: three modules, each converting the previous one's output. Only
// the first step's failure is told; a failed step loses the file it was writing.
int run_chain(const Treatment &t, const RunnerCall &given) {
    static const struct {
        const char *module, *input, *output;  // null: the call's own input or output
    } steps[] = {
        {"tolquin.dll", nullptr, "tmp.vnt"},
        {"dunmere.dll", "tmp.vnt", "tmp2.vnt"},
        {"quenby.dll", "tmp2.vnt", nullptr},
    };
    const RunnerCall call = absolute_call(given);
    const size_t count = sizeof steps / sizeof steps[0];
    std::string found[count];
    for (size_t i = 0; i < count; ++i) found[i] = absolute_path(platform::module_locate(steps[i].module));
    // The intermediate files live in the run's own directory.
    RunDirectory here;
    for (size_t i = 0; i < count; ++i) {
        platform::Module *m = load_module(t, steps[i].module, &found[i]);
        if (!m) return -1;
        auto execute_fn = reinterpret_cast<plain_execute_fn>(platform::module_symbol(m, "execute"));
        if (!execute_fn) {
            ui_message_box(call.window, "Error accessing procedure \"Execute\"", kFatal, UI_ICON_ERROR);
            platform::module_unload(m);
            return -1;
        }
        const std::string input = steps[i].input ? steps[i].input : call.input;
        const std::string output = steps[i].output ? steps[i].output : call.output;
        const int result = execute_fn(input.c_str(), output.c_str(), call.settings.c_str(), call.window);
        platform::module_unload(m);
        if (result != 0) {
            std::remove(output.c_str());
            if (i == 0) {
                ResultMessage msg = result_message(t, result);
                if (!msg.text.empty())
                    ui_message_box(launcher().window, failure_text(msg.text, call.input, "", "").c_str(), kFatal,
                                   msg.icon);
            }
            return result;
        }
    }
    add_result(file_name_of(call.output));
    return 0;
}

int run_plain(const Treatment &t, const RunnerCall &given) {
    const RunnerCall call = absolute_call(given);
    platform::Module *m = load_module(t, t.module);
    if (!m) return -1;
    auto execute_fn = reinterpret_cast<plain_execute_fn>(platform::module_symbol(m, "execute"));
    if (!execute_fn) {
        ui_message_box(call.window, "Error accessing procedure \"Execute\"", kFatal, UI_ICON_ERROR);
        platform::module_unload(m);
        return -1;
    }
    int result;
    {
        RunDirectory here;
        result = execute_fn(call.input.c_str(), call.output.c_str(), call.settings.c_str(), call.window);
        std::fflush(nullptr);
        if (result == 0) {
            build_log(call.output);
            add_result(file_name_of(without_extension(call.output) + (t.list_extension ? t.list_extension : "")));
        } else {
            report_failure(t, call, call.output, "", result);
        }
    }
    platform::module_unload(m);
    return result;
}

}  // namespace shell

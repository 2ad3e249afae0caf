// Converting the selected input files: output names, the output name dialog, the
// runners that load a treatment's module and call it, their messages and logs.
#include <cctype>
#include <cstdio>
#include <set>

#include "planex.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "shell/launcher.h"
#include "shell/resources.h"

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

// An existing result is kept unless the user allowed overwriting: the user may pick
// another name (or keep this one by cancelling).
void check_existing_output(std::string &output) {
    Launcher &l = launcher();
    if (l.overwrite || !platform::file_exists(output)) return;
    std::string name = output;
    if (choose_file_to_open(l.window, "File already exist...", "All Files", "*.*", nullptr, name)) output = name;
}

void run(const RunnerCall &call) {
    const Treatment *t = launcher().current;
    if (t && t->runner) t->runner(*t, call);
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

void report_failure(const Treatment &t, const std::string &output, int result) {
    if (!(t.flags & KEEP_OUTPUT_ON_FAILURE)) std::remove(output.c_str());
    if (result == -5 && (t.flags & QUIET_READ_FAILURE)) return;
    ResultMessage m = result_message(t.texts, result);
    ui_message_box(launcher().window, m.text.c_str(), kFatal, m.icon);
}

platform::Module *load_module(const Treatment &t) {
    std::string error;
    platform::Module *m = platform::module_load(t.module ? t.module : "", &error);
    if (!m) show_system_error(t.module ? t.module : t.label, error);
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

ResultMessage result_message(const ResultTexts &texts, int result) {
    switch (result) {
        case -6: return {texts.cancelled, UI_ICON_WARNING};
        case -3: return {texts.config_error, UI_ICON_ERROR};
        case -2: return {texts.open_error, UI_ICON_ERROR};
        case -1: return {"Allocation Error.", UI_ICON_ERROR};
        default: return {texts.failed, UI_ICON_ERROR};
    }
}

void build_log(const std::string &output) {
    const std::string log = without_extension(output) + ".log";
    const std::string reports[3] = {report_file("lect.rap"), report_file("ecrit.rap"), report_file("stderr.vnt")};
    FILE *out = std::fopen(log.c_str(), "w");
    // Without a log to hold them the reports stay where they are.
    if (!out) return;
    bool ok = true;
    for (const std::string &r : reports)
        if (!r.empty()) ok = append_file(out, r) && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) return;
    for (const std::string &r : reports)
        if (!r.empty()) std::remove(r.c_str());
}

void add_result(const std::string &file_name) {
    Launcher &l = launcher();
    if (ui_list_find_prefix(l.window, IDC_RESULTS, file_name.c_str()) < 0)
        ui_list_add(l.window, IDC_RESULTS, file_name.c_str());
}

void convert_selected_files() {
    Launcher &l = launcher();
    const UiHandle w = l.window;
    const std::vector<int> selected = ui_list_selection(w, IDC_INPUT_FILES);
    const std::string settings = ui_item_text(w, IDC_SETTINGS_FILE, 255);
    if (settings.empty()) {
        ui_message_box(w, "Select a config file.", kFatal, UI_ICON_ERROR);
        return;
    }
    if (selected.empty()) {
        ui_message_box(w, "Select a input file.", kFatal, UI_ICON_ERROR);
        return;
    }
    const char *suffix = l.current ? l.current->suffix : "";
    if (selected.size() == 1 && !l.default_name) {
        const std::string item = ui_list_item(w, IDC_INPUT_FILES, selected[0]);
        OutputNameContext ctx;
        ctx.name = l.output_dir + item.substr(0, item.find('.')) + suffix;
        ui_dialog_run_modal(w, &kOutputNameDialog, output_name_proc, &ctx);
        std::string output = ctx.name;
        check_existing_output(output);
        run({l.input_dir + item, output, settings, w});
        return;
    }
    for (int index : selected) {
        const std::string item = ui_list_item(w, IDC_INPUT_FILES, index);
        std::string output = l.output_dir + without_extension(item) + suffix;
        check_existing_output(output);
        run({l.input_dir + item, output, settings, w});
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

// The loop over the models that modeles_a_traiter hands back: one execute per model, or
// with an axis system chosen per model, execute_repere.
int run_models(const Treatment &t, const RunnerCall &call, ModelNaming naming, bool with_axis) {
    platform::Module *m = load_module(t);
    if (!m) return -1;
    const char *execute_name = with_axis ? "execute_repere" : "execute";
    void *execute_fn = platform::module_symbol(m, execute_name);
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
    int *list = nullptr;
    const int count = models(call.input.c_str(), call.settings.c_str(), &list);
    std::set<std::string> used;  // file names given to this file's models so far
    for (int p = 0; p < count && list; ++p) {
        const std::string output =
            count > 1 ? model_output(call, naming, list[p], gimnum, gimnam, used) : call.output;
        int result;
        if (with_axis) {
            const int axis = select_axis(m, call.input, call.settings, list[p]);
            result = reinterpret_cast<planex_execute_repere_fn>(execute_fn)(
                call.input.c_str(), output.c_str(), call.settings.c_str(), call.window, list[p], axis);
        } else {
            result = reinterpret_cast<planex_execute_fn>(execute_fn)(call.input.c_str(), output.c_str(),
                                                                     call.settings.c_str(), call.window, list[p]);
        }
        if (result == 0) {
            build_log(output);
            add_result(file_name_of(naming == NUMBERED_DXF ? without_extension(output) + ".dxf" : output));
        } else {
            report_failure(t, output, result);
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
int run_chain(const Treatment &t, const RunnerCall &call) {
    static const struct {
        const char *module, *input, *output;  // null: the call's own input or output
    } steps[] = {
        {"tolquin.dll", nullptr, "tmp.vnt"},
        {"dunmere.dll", "tmp.vnt", "tmp2.vnt"},
        {"quenby.dll", "tmp2.vnt", nullptr},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        std::string error;
        platform::Module *m = platform::module_load(steps[i].module, &error);
        if (!m) {
            show_system_error(steps[i].module, error);
            return -1;
        }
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
                ResultMessage msg = result_message(t.texts, result);
                ui_message_box(launcher().window, msg.text.c_str(), kFatal, msg.icon);
            }
            return result;
        }
    }
    add_result(file_name_of(call.output));
    return 0;
}

int run_plain(const Treatment &t, const RunnerCall &call) {
    platform::Module *m = load_module(t);
    if (!m) return -1;
    auto execute_fn = reinterpret_cast<plain_execute_fn>(platform::module_symbol(m, "execute"));
    if (!execute_fn) {
        ui_message_box(call.window, "Error accessing procedure \"Execute\"", kFatal, UI_ICON_ERROR);
        platform::module_unload(m);
        return -1;
    }
    const int result = execute_fn(call.input.c_str(), call.output.c_str(), call.settings.c_str(), call.window);
    if (result == 0) {
        build_log(call.output);
        add_result(file_name_of(without_extension(call.output) + (t.list_extension ? t.list_extension : "")));
    } else {
        report_failure(t, call.output, result);
    }
    platform::module_unload(m);
    return result;
}

}  // namespace shell

// The launcher: its treatment table, its window state and options, and the routines of
// its main window, options, settings file choice, viewer and conversions.
#pragma once
#include <string>
#include <vector>

#include "platform/modules.h"
#include "platform/ui.h"

namespace shell {

struct RunnerCall {
    std::string input, output, settings;
    UiHandle window;
};
struct Treatment;
typedef int (*Runner)(const Treatment &treatment, const RunnerCall &call);

// Texts of a runner's failure messages (X -> Y names the conversion).
struct ResultTexts {
    const char *cancelled;     // result -6
    const char *failed;        // any other non-zero result
    const char *config_error;  // result -3
    const char *open_error;    // result -2
};

struct Treatment {
    const char *label;
    const char *module;     // null: no module file
    const char *extension;  // default input extension, without dot
    const char *suffix;     // appended to the input base name
    Runner runner;          // null: the treatment does nothing
    ResultTexts texts;
    const char *list_extension;  // plain runners: extension of the results list entry
    unsigned flags = 0;          // RunnerFlags
};
enum RunnerFlags : unsigned {
    KEEP_OUTPUT_ON_FAILURE = 1u,  // a failed run leaves its output file
    QUIET_READ_FAILURE = 2u,      // result -5 deletes the output without a message
    CANCEL_IS_ONE = 4u,           // the module returns 1 for a run its user or host stopped
    SAYS_WHY = 8u                 // the module's results are the converter's own codes: the box
                                  // adds their reason in words (only 1 means cancelled)
};

extern const Treatment kTreatments[];
extern const int kTreatmentCount;

struct Launcher {
    std::vector<const Treatment *> active;
    const Treatment *current = nullptr;
    std::string input_dir, output_dir;  // end in "/" once navigated
    std::string extension;
    std::string settings_name;
    // Where the settings name was taken (chosen, saved or found): a relative name in the
    // field is read from there, not from the working directory. Ends in "/"; "" for none.
    std::string settings_dir;
    std::string input_file, result_path, log_path;
    std::string viewer;  // "": the built-in text window
    bool overwrite = false;
    bool default_name = false;
    UiHandle window = 0;
    // A conversion is running: the main window takes no new command but Quit.
    bool running = false;
    // The host cancel word of the running conversion: set by Abort (or Quit), read by the module.
    int cancel = 0;
    bool quit_requested = false;
};

// The launcher's one state.
Launcher &launcher();
// Back to the state of a program that has just started (tests start each case so).
void reset_launcher();

// Start: INI values, then the treatments whose module file is found (module folders of
// platform/modules.h: beside the program, the installed folder, $VANT_MODULE_PATH, ".").
void read_profile();
// The file of a treatment's module where it was found ("" when missing).
std::string module_path_of(const Treatment &treatment);
// The settings file shipped with the converter module ("" when none is found).
std::string default_settings();
// The settings file a name of the field stands for (see Launcher::settings_dir).
std::string resolve_settings(const std::string &name);
// Takes a settings name as the current one, with the folder it is read from.
void take_settings(const std::string &name);
void write_profile();
void build_active_treatments();

// The main window (modeless, no owner).
UiHandle open_main_window();
// The whole program: start, main window, message loop, INI written back. Returns 0.
int launcher_main();

// Directory texts.
std::string remove_directory_level(const std::string &dir);
// Applies a browser item ("..", ".", "[-C-]", a name) to a directory; false when nothing changes.
bool navigate(std::string &dir, const std::string &item);

// The options dialog (108).
void show_options(UiHandle owner);
void run_viewer(const std::string &path);
void show_system_error(const char *caption, const std::string &system_text);
bool choose_file_to_open(UiHandle owner, const char *title, const char *filter_name, const char *filter_pattern,
                         const char *default_extension, std::string &path);
bool choose_file_to_save(UiHandle owner, const char *title, const char *filter_name, const char *filter_pattern,
                         const char *default_extension, std::string &path);

// The handler of "------------->".
void convert_selected_files();
// The sentence of a module result for a treatment ("" for one that gives none: success,
// or a quiet failure). The one place where the launcher turns results into texts.
struct ResultMessage {
    std::string text;
    UiIcon icon;
};
ResultMessage result_message(const Treatment &treatment, int result);
// Gathers the reports of a run (in the current directory) into "<output without
// extension>.log" and deletes them. Returns the log's path, "" when it could not be written.
std::string build_log(const std::string &output);
// What a failed run tells: the sentence, the file (and model), the log.
std::string failure_text(const std::string &sentence, const std::string &input, const std::string &model,
                         const std::string &log);
// An output file that exists already, unless overwriting is allowed: the user overwrites it,
// names another file, or skips it. False: skip.
bool settle_existing_output(std::string &output);
// Adds a result file name to the results list unless an item begins with it.
void add_result(const std::string &file_name);

// Runners.
int run_planex(const Treatment &treatment, const RunnerCall &call);
int run_plain(const Treatment &treatment, const RunnerCall &call);
// The 3D treatment: per model an axis system chosen, then execute_repere.
int run_repere(const Treatment &treatment, const RunnerCall &call);
// Models loop whose outputs are numbered ("<name>-<model>.dxf").
int run_dxf(const Treatment &treatment, const RunnerCall &call);
// Three modules in a row through "tmp.vnt" and "tmp2.vnt".
int run_chain(const Treatment &treatment, const RunnerCall &call);

// The axis system of a model to convert with: the module lists the model's axis systems
// (_gim3asnum) and the user picks one when there are several (dialog 112). Returns the
// index into the table the module keeps loaded for execute_repere, or -1 (no axis change;
// the table is then released).
int select_axis(platform::Module *module, const std::string &input, const std::string &settings, int model);

}  // namespace shell

// The command-line batch host: option parsing, output naming, the per-model job and its
// result, the worker that runs one conversion, the batch that runs the workers, and the
// machine-readable report. main.cpp only dispatches between batch and worker modes.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// Exit statuses of catia2iges.
enum ExitStatus { EXIT_ALL_CONVERTED = 0, EXIT_SOME_FAILED = 1, EXIT_USAGE = 2 };

// The suffix the launcher gives the output of a CATIA 2D conversion.
extern const char *const OUTPUT_SUFFIX;  // "-gi-2d.igs"

// The converter accepts file names of at most this many characters.
constexpr size_t MAX_NAME = 254;

struct Options {
    std::vector<std::string> inputs;
    std::string output;     // -o: a file, or a directory (existing, or written with a final '/')
    std::string settings;   // -c
    std::string module;     // --module
    std::string report;     // --report
    std::vector<int> models;  // --model (empty: every model)
    int jobs = 1;           // -j
    bool list = false;      // --list
    bool quiet = false;     // -q: no progress line
    bool help = false;
    std::string preview;    // --preview: svg, png or pdf ("": no picture)
    // Spreading a batch over many tasks (cluster.h).
    std::string inputs_from;  // --inputs-from: a list file, one path a line ("-": stdin)
    int shard_index = 0;      // --shard K/N: K (1..N); 0: no shard, the whole list
    int shard_count = 0;      //   and N
    bool resume = false;      // --resume: skip what the --report of an earlier run says ok
    std::string merge_output;  // --merge-reports OUT: merge the report files given as inputs
};

// Parses argv[1..]. On a usage error returns false with the reason in *error.
bool parse_options(const std::vector<std::string> &args, Options *options, std::string *error);
std::string help_text();

// ---- output naming ----

// Every character that is not an ASCII letter or digit becomes '_'.
std::string sanitise_model_name(const std::string &name);
// The file name part of a path (after the last '/').
std::string file_part(const std::string &path);
// The directory part with its final '/', or "" when the path has none.
std::string directory_part(const std::string &path);
// The path with the extension of its file name (from its last '.') removed.
std::string strip_extension(const std::string &path);
// The name of a model's own output when a file holds several models: the output's directory,
// the sanitised model name and the output's extension.
std::string output_for_model(const std::string &output, const std::string &model_name);
// The log assembled beside an output: the output without its extension, plus ".log".
std::string log_name(const std::string &output);
// An absolute, '/'-joined form of a path (relative paths are taken from the current directory).
std::string absolute_path(const std::string &path);

// ---- models and jobs ----

struct ModelInfo {
    int number;
    std::string name;
};

// The result of listing the models of one file.
struct FileModels {
    int err = 0;  // the error word of the listing (0: the list is good)
    std::vector<ModelInfo> models;
};

// One conversion to run, and what came of it.
struct Job {
    std::string input;      // as given on the command line
    std::string input_abs;
    int model = 0;          // 0: no model (the file could not be listed)
    std::string model_name;
    std::string output;     // absolute
    std::string log;        // absolute
    std::string error;      // set before running: the job is not run and fails with this text

    // Filled when the job has run (or was refused).
    bool run = false;
    std::optional<int> result;  // the module's result; none when the module gave no result
    std::string message;
    int processed = -1;         // "Processed entities" of the error log, -1 when absent
    std::map<int, int> entities;  // IGES entity type -> count in the output
    double seconds = 0;
    std::string diagnostics;    // what the worker wrote on its standard error
    std::string preview;        // --preview: the picture written beside the output ("": none)
    std::string preview_error;  // why the picture could not be made
    std::vector<std::array<int, 3>> preview_undrawn;  // entity type, form, count left out of it
};

// Chooses the output of every model of every input under the options, as the launcher
// names them. Names that would be written twice are made unique within a file (a model
// number suffix); a clash between files is an error in *error.
bool plan_jobs(const Options &options, const std::vector<FileModels> &listed,
               std::vector<Job> *jobs, std::string *error);

// The launcher's message for a module result ("" for 0).
std::string result_message(int result);

// ---- worker ----

// Runs one conversion in the current directory: loads the module, runs execute3 with host
// text controls whose percentages go to `progress_fd` as "P stage percent" lines, assembles
// the log, deletes the output on failure, and writes "R result processed" to progress_fd.
// With a picture format ("" for none), a converted output is then drawn beside it (see
// draw_preview). Returns the process exit status of the worker.
int run_worker(const std::string &module, const std::string &input, const std::string &output,
               const std::string &settings, int model, int progress_fd, const std::string &preview = "");

// Copies "lect.rap", "ecrit.rap" and "STDERR.VNT" of the directory `dir` ("" or ending in
// '/'), each when it exists, into `log`, then deletes them. Returns the "Processed entities"
// count found in the error log, or -1. *ok is false when the log could not be written.
int assemble_log(const std::string &dir, const std::string &log, bool *ok);

// Counts the entities of an IGES file by type from its directory section.
std::map<int, int> count_iges_entities(const std::string &file);

// ---- batch ----

// Module access in the batch process (listing). Null module: the reason in *error.
struct ModelLister;
ModelLister *lister_open(const std::string &module, std::string *error);
FileModels lister_list(ModelLister *lister, const std::string &file);
void lister_close(ModelLister *lister);

// Runs every job in worker processes (`jobs` at a time) and fills their results. Progress
// goes to standard error when it is a terminal; one line per model to standard output.
// Returns false when the batch was stopped (Ctrl-C) before every job had run.
bool run_batch(const std::string &self, const Options &options, const std::string &module,
               const std::string &settings, std::vector<Job> *jobs);

// ---- preview ----

// True for the picture formats --preview takes.
bool preview_format_known(const std::string &format);
// In the worker, after a successful conversion: draws `output` in `format` as NAME.svg|.png|
// .pdf beside it (the output without its extension). Returns the protocol lines that tell
// the batch how it went: "U type form count" for each entity type and form not drawn, then
// "V picture" or "X why there is none"; *notes gets the lines shown under the model's line.
std::string draw_preview(const std::string &format, const std::string &output, std::string *notes);
// In the batch: takes a "U", "V" or "X" line of the worker into the job; false for any other.
bool take_preview_line(const std::string &line, Job *job);
// In the batch, when the worker has ended: a converted output whose picture was asked for
// and never told of (the worker ended while drawing it) gets the reason in preview_error.
void preview_missing(const Options &options, Job *job);
// The report's fields of the picture (", \"preview\": ..."), "" when none was asked for.
std::string preview_report(const Job &job);

// ---- report ----

std::string json_escape(const std::string &text);
bool write_report(const std::string &file, const std::vector<Job> &jobs, std::string *error);

}  // namespace host

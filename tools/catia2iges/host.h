// The command-line batch host: option parsing, the plan of the batch (one job per model),
// the worker that runs one conversion, the batch that runs the workers and turns what each
// run left into a result, and the machine-readable report. main.cpp only dispatches between
// batch and worker modes. What the launcher shares with it lives in host/planex_host.h.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "planex_host.h"

namespace host {

using namespace planex_host;

// Exit statuses of catia2iges.
enum ExitStatus { EXIT_ALL_CONVERTED = 0, EXIT_SOME_FAILED = 1, EXIT_USAGE = 2 };

// The converter accepts file names of at most this many characters.
constexpr size_t MAX_NAME = 254;
// The converter writes an output into a folder of the batch inside the output's folder,
// named STAGING_PREFIX and six characters; the output is renamed into place when complete.
extern const char *const STAGING_PREFIX;  // ".c2i-"
constexpr size_t STAGING_NAME_LENGTH = 12;  // "/.c2i-XXXXXX" added to the output's path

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
    bool verbose = false;   // -v: the module's own report lines on the terminal
    bool recursive = false;   // -r: folders given as input are converted with their tree
    bool no_clobber = false;  // -n: existing outputs are kept
    bool strict = false;      // --strict: a warning fails the model
    bool help = false;
    bool version = false;
    std::string profile;      // --profile: "geometry", or "" for the settings as they are
    std::string preview;      // --preview: svg, png or pdf ("": no pictures)
    // Spreading a batch over many tasks (cluster.h).
    std::string inputs_from;  // --inputs-from: a list file, one path a line ("-": stdin)
    int shard_index = 0;      // --shard K/N: K (1..N); 0: no shard, the whole list
    int shard_count = 0;      //   and N
    bool resume = false;      // --resume: skip what the --report of an earlier run says done
    std::string merge_output;  // --merge-reports OUT: merge the report files given as inputs
};

// Parses argv[1..]. On a usage error returns false with the reason in *error.
bool parse_options(const std::vector<std::string> &args, Options *options, std::string *error);
// A whole number from 1 to INT_MAX written in digits only (no sign, no junk, no overflow).
bool parse_count(const std::string &text, int *value);
std::string help_text();
std::string version_text();

// ---- models and jobs ----

struct ModelInfo {
    int number;
    std::string name;
};

// The result of listing the models of one file.
struct FileModels {
    int err = 0;  // the error word of the listing (0: the list is good)
    std::string why;  // the system's reason when the file cannot be opened
    std::vector<ModelInfo> models;
};

// An input file of the batch: as given (or found under a folder given with -r), and the
// folder of the output tree it goes to ("" for the output folder itself).
struct InputFile {
    std::string path;
    std::string subfolder;  // "" or ending in '/'
};

// What came of one model.
enum class Status { NotRun, Ok, Warnings, NoDrafting, Failed, Cancelled, Kept };
// "ok", "ok, N warnings", "no 2D drafting", "FAILED", "cancelled", "not run", "kept".
std::string status_word(Status status, size_t warnings);
// The key of a status in the JSON report ("ok", "warnings", "no_drafting", ...).
const char *status_key(Status status);

// One conversion to run, and what came of it.
struct Job {
    std::string input;      // as given on the command line (or found under a folder)
    std::string input_abs;
    int model = 0;          // 0: no model (the file could not be listed)
    std::string model_name;
    std::string output;     // absolute: the first part's final name
    std::string log;        // absolute
    std::string error;      // set before running: the job is not run and fails with this text

    // Filled when the job has run (or was refused).
    bool run = false;
    Status status = Status::NotRun;
    std::optional<int> result;  // the module's result; none when the module gave no result
    std::string reason;         // why it failed, or was not run, in words
    std::vector<std::string> warnings;
    std::vector<std::string> outputs;  // every part written, final names (only files that exist)
    bool log_written = false;
    int processed = -1;         // "Processed entities" of the error log, -1 when absent
    std::map<int, ConversionReport::Written> entities;  // IGES type -> count and name
    std::map<int, int> read;                            // CATIA type -> elements read
    std::map<std::string, int> untranslated;            // reason key -> elements
    double seconds = 0;
    std::string diagnostics;    // what the worker wrote on its standard error
    // --preview: the pictures beside the outputs (final names), what they leave out (entity
    // type, form, count) and why a picture is missing.
    std::vector<std::string> pictures;
    std::vector<std::array<int, 3>> not_drawn;
    std::string preview_error;
};

// Chooses the output of every model of every input under the options, as the launcher
// names them. Names that would be written twice are made unique within a file (a model
// number suffix); a clash between files, or an output that is an input, is an error.
bool plan_jobs(const Options &options, const std::vector<InputFile> &inputs,
               const std::vector<FileModels> &listed, std::vector<Job> *jobs, std::string *error);

// The input files of the options: files as given, folders (with -r) walked for their
// ".model" files in name order. False with the reason when a folder is given without -r
// or cannot be read.
bool expand_inputs(const Options &options, std::vector<InputFile> *inputs, std::string *error);

// Checks the report path: not an input, and not an existing file other than a report this
// host wrote. False with the reason.
bool check_report_path(const std::string &report, const std::vector<InputFile> &inputs, std::string *error);

// The folder for the workers' working directories: $TMPDIR, or /tmp when it is not set.
// False with the reason when it is not a folder this process can write into.
bool temporary_folder(std::string *folder, std::string *error);

// ---- worker ----

// Runs one conversion in the current directory: loads the module, runs execute3 with host
// text controls whose percentages go to `progress_fd` as "P stage percent" lines, and writes
// "R result" to progress_fd. With a picture format ("" for none), every part of a converted
// output is then drawn beside it (draw_previews; `profile` is the batch's --profile). The run
// files stay where the module wrote them, for the batch. Returns the process exit status.
int run_worker(const std::string &module, const std::string &input, const std::string &output,
               const std::string &settings, int model, int progress_fd, const std::string &preview = "",
               const std::string &profile = "");

// ---- preview ----

// True for the picture formats --preview takes.
bool preview_format_known(const std::string &format);
// In the worker, after a conversion: draws each output part that is there (the parts the
// module's conversion report in the current directory names, in the folder of `output`, or
// else `output` itself) as NAME.svg|.png|.pdf beside it; with the geometry profile, without
// its copies of the annotations. Returns the protocol lines for the batch: "U type form
// count" for what a picture leaves out, then "V picture" or "X reason" for each part.
std::string draw_previews(const std::string &format, const std::string &output, const std::string &profile = "");
// In the batch: takes a "U", "V" or "X" line of the worker (the pictures into *staged, as
// drawn in the staging folder); false for any other line.
bool take_preview_line(const std::string &line, Job *job, std::vector<std::string> *staged);
// The lines shown under a model on standard error: what its pictures leave out and why one
// is missing.
std::string preview_notes(const Job &job, const std::string &label);
// The report's "preview" member of a model (", \"preview\": ..."), "" when no picture was asked.
std::string preview_record(const std::string &format, const Job &job);

// ---- batch ----

// Module access in the batch process (listing). Null module: the reason in *error.
struct ModelLister;
ModelLister *lister_open(const std::string &module, std::string *error);
FileModels lister_list(ModelLister *lister, const std::string &file);
void lister_close(ModelLister *lister);

// Runs every job in worker processes (`jobs` at a time) and fills their results. Progress
// goes to standard error when it is a terminal; one line per model to standard output.
// Returns false when the batch was stopped (a signal) before every job had run.
bool run_batch(const std::string &self, const Options &options, const std::string &module,
               const std::string &settings, const std::string &temp_folder, std::vector<Job> *jobs);

// ---- report ----

struct BatchInfo {
    std::string settings;
    std::string profile;  // --profile, "" when none
    std::string preview;  // --preview, "" when none
    std::string started, ended;  // ISO 8601, UTC
};
// The JSON text of the report.
std::string report_json(const BatchInfo &info, const std::vector<Job> &jobs);
// Writes it, whole or not at all.
bool write_report(const std::string &file, const BatchInfo &info, const std::vector<Job> &jobs,
                  std::string *error);
// The schema name every report starts with, by which an existing report is recognised.
extern const char *const REPORT_SCHEMA;  // "catia2iges-report/2"

}  // namespace host

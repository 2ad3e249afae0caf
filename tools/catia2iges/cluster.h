// Running one batch over many machines: where the program finds its module and settings,
// the deterministic shares of an input list (--shard K/N, --inputs-from), skipping what an
// earlier run already converted (--resume), and merging the shards' reports into one.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host.h"

namespace host {

// ---- files found from the program's own folder ----

// The converter module: planex.so beside the program (the build's bin folder), else in
// ../lib/planex/ (an installed tree). When neither exists, the one beside the program, so
// that the loading error names a path.
std::string default_module(const std::string &self_dir);
// The drawing of --preview, a module of its own (catia2iges_preview.so) so that a worker
// that draws nothing does not load the libraries that read and draw IGES files: found as
// the converter module is.
std::string preview_module(const std::string &self_dir);
// The default settings file: ../share/planex/Config.vnt of an installed tree, else the
// project's config/Config.vnt seen from the build's bin folder. "" when none exists.
std::string default_settings(const std::string &self_dir);

// ---- shares of the inputs ----

// Reads "K/N" (1 <= K <= N). False with the reason in *error.
bool parse_shard(const std::string &text, int *k, int *n, std::string *error);
// Appends the paths of a list file (one a line; empty lines skipped, a final CR dropped)
// to *paths; "-" is the standard input.
bool read_input_list(const std::string &file, std::vector<std::string> *paths, std::string *error);
// The K-th of N shares of `inputs`, in their given order. A path goes by its rank among
// the distinct paths in byte order, so every task that is given the same paths in any
// order cuts the same shares, and the copies of a path fall in one share.
std::vector<std::string> shard_of(const std::vector<std::string> &inputs, int k, int n);
// Forms o->inputs from the command line and the --inputs-from list.
bool form_inputs(Options *o, std::string *error);
// The K-th of N shares of the input files once folders are walked (-r), cut as shard_of
// cuts paths: each task of a job walks the same folders and so cuts the same shares.
std::vector<InputFile> shard_inputs(const std::vector<InputFile> &inputs, int k, int n);

// ---- reports read back ----

// One model's record of a JSON report, as the batch wrote it from its Job.
struct ReportEntry {
    std::string input;   // as the batch was given it
    int model = 0;       // 0: null (the file could not be listed)
    std::string name;
    Status status = Status::NotRun;  // an unknown status word reads as not run
    std::string reason;
    std::optional<int> result;
    std::vector<std::string> outputs;  // every part written
    std::string log;     // "" when null
    long processed = -1;
    std::map<int, ConversionReport::Written> entities;  // IGES type -> count and name
    std::map<int, int> read;                            // CATIA type -> elements read
    std::map<std::string, int> not_translated;          // reason key -> elements
    std::vector<std::string> warnings;
    double seconds = 0;
    // --preview: the pictures, what they leave out (type, form, count), why one is missing.
    std::vector<std::string> pictures;
    std::vector<std::array<int, 3>> not_drawn;
    std::string preview_error;
    std::string raw;     // the record's JSON text, as written
};

struct Report {
    std::vector<ReportEntry> models;
    // The other members of the top-level object, in file order: name and JSON text.
    std::vector<std::pair<std::string, std::string>> members;
};

// A status key of the report ("ok", "warnings", ...) back to its status; false when unknown.
bool status_from_key(const std::string &key, Status *status);
// True for the statuses of a model that needs no second conversion: converted (with or
// without warnings), or found to hold no 2D drafting.
bool status_done(Status status);

// Reads a report written by --report (schema REPORT_SCHEMA). The one place that reads it;
// a report of another schema (an earlier version's) is refused with the reason.
bool read_report(const std::string &file, Report *report, std::string *error);

// ---- resume ----

// Jobs taken out of a batch because an earlier run converted them; put back in place
// after the batch ran.
struct EarlierResults {
    std::vector<std::pair<size_t, Job>> jobs;  // original position, job with its result
};

// With --resume: takes out of *jobs each model whose record in the earlier report (the
// --report file, when it exists) says done (status_done) and whose outputs are all still
// there in the job's output folder and not older than its input (a model without drafting
// has none: the earlier report must not be older than the input). Their results come from
// that record. A report that cannot be read converts everything again (a warning says so).
// With strict (--strict), a model done with warnings is converted again; with a picture
// format (--preview), so is a model whose outputs' pictures are not all there, each not older
// than its output.
void take_earlier_results(const std::string &report, std::vector<Job> *jobs, EarlierResults *earlier,
                          bool strict = false, const std::string &preview = "");
void put_back_earlier_results(std::vector<Job> *jobs, EarlierResults *earlier);

// ---- merge ----

// Merges shard reports into `output`: every model record once, the counts by status
// recomputed, the earliest start and the latest end.
// A record found in two reports (the same model, or the same output) fails the merge;
// with a non-empty `expected` list, inputs that no report holds are named in "missing"
// and fail it too. Returns the exit status; messages go to standard error.
int merge_reports(const std::string &output, const std::vector<std::string> &shards,
                  const std::vector<std::string> &expected);

}  // namespace host

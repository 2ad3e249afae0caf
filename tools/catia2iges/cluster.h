// Running one batch over many machines: where the program finds its module and settings,
// the deterministic shares of an input list (--shard K/N, --inputs-from), skipping what an
// earlier run already converted (--resume), and merging the shards' reports into one.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "host.h"

namespace host {

// ---- files found from the program's own folder ----

// The converter module: planex.so beside the program (the build's bin folder), else in
// ../lib/planex/ (an installed tree). When neither exists, the one beside the program, so
// that the loading error names a path.
std::string default_module(const std::string &self_dir);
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
// Forms o->inputs from the command line, the --inputs-from list and --shard.
bool form_inputs(Options *o, std::string *error);

// ---- reports read back ----

// What a later run needs of one model's record in a JSON report.
struct ReportEntry {
    std::string input;   // as the batch was given it
    int model = 0;       // 0: null (the file could not be listed)
    std::string output;
    bool ok = false;     // the model was converted
    long processed = -1;
    std::map<int, int> entities;  // IGES entity type -> count in the output
    double seconds = 0;
    std::string preview;  // the picture drawn beside the output ("": none, or null)
    std::vector<std::array<int, 3>> not_drawn;  // entity type, form, count left out of it
    std::string raw;     // the record's JSON text, as written
};

struct Report {
    std::vector<ReportEntry> models;
    // The other members of the top-level object, in file order: name and JSON text.
    std::vector<std::pair<std::string, std::string>> members;
};

// Reads a report written by --report. The one place that knows its schema.
bool read_report(const std::string &file, Report *report, std::string *error);

// ---- resume ----

// Jobs taken out of a batch because an earlier run converted them; put back in place
// after the batch ran.
struct EarlierResults {
    std::vector<std::pair<size_t, Job>> jobs;  // original position, job with its result
};

// With --resume: takes out of *jobs each model whose record in the earlier report (the
// --report file, when it exists) says converted and whose output is still there and not
// older than its input; with a picture format (--preview), its picture must be there too and
// not older than the output. Their results come from that record. A report that cannot be
// read converts everything again (a warning says so).
void take_earlier_results(const std::string &report, std::vector<Job> *jobs, EarlierResults *earlier,
                          const std::string &preview_format = "");
void put_back_earlier_results(std::vector<Job> *jobs, EarlierResults *earlier);

// ---- merge ----

// Merges shard reports into `output`: every model record once, the counts recomputed.
// A record found in two reports (the same model, or the same output) fails the merge;
// with a non-empty `expected` list, inputs that no report holds are named in "missing"
// and fail it too. Returns the exit status; messages go to standard error.
int merge_reports(const std::string &output, const std::vector<std::string> &shards,
                  const std::vector<std::string> &expected);

}  // namespace host

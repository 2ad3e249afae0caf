// The plan of the batch: the input files (folders walked with -r), one job per model with
// its output named as the launcher names it, and the checks that keep the user's files safe
// (an output or report that is an input, an output that is not a regular file).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "host.h"

namespace fs = std::filesystem;

namespace host {

// Turns the inputs the user gave into the list of conversions to run, and refuses a batch that
// would write over an input. expand_inputs makes the flat list of files; check_report_path and
// plan_jobs both take that list, so it has to run first. plan_jobs also needs the models found in
// each file, in the same order as the inputs. A problem of the whole batch returns false with a
// sentence in *error, while a problem of one conversion is kept in that job and the others go on.
// The status texts come in two forms: fixed keys, by which merged reports count their records, and
// words for people.
const char *status_key(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::Warnings: return "warnings";
        case Status::NoDrafting: return "no_drafting";
        case Status::Failed: return "failed";
        case Status::Cancelled: return "cancelled";
        case Status::Kept: return "kept";
        case Status::NotRun: break;
    }
    return "not_run";
}

// The count matters only for Warnings: 1 gives "ok, 1 warning" and 3 gives "ok, 3 warnings". The
// switch has no default, so a compiler that checks enum switches can point out a status added
// later; a value without a case ends as "not run".
std::string status_word(Status s, size_t warnings) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::Warnings:
            return "ok, " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
        case Status::NoDrafting: return "no 2D drafting";
        case Status::Failed: return "FAILED";
        case Status::Cancelled: return "cancelled";
        case Status::Kept: return "kept";
        case Status::NotRun: break;
    }
    return "not run";
}

// stat follows links, so a link to a folder counts as a folder; a path that cannot be examined
// counts as none.
static bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// PLAN.MODEL is accepted like plan.model. The cast to unsigned char is needed because tolower is
// undefined for negative values, which bytes outside ASCII can be. A file named just ".model" has
// no extension for std::filesystem and is left out.
static bool is_model_file(const fs::path &p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".model";
}

// Appends to *inputs in the order of the command line. A file keeps an empty subfolder; a file
// found in a folder carries its path below that folder, which plan_jobs uses to mirror the tree
// under -o.
bool expand_inputs(const Options &o, std::vector<InputFile> *inputs, std::string *error) {
    for (const std::string &in : o.inputs) {
        if (!is_directory(in)) {
            // Anything that is not a folder passes unchecked, even a path that does not exist or
            // has another extension: the .model filter is only for walked folders.
            inputs->push_back({in, ""});
            continue;
        }
        if (!o.recursive) {
            *error = in + " is a folder; give -r to convert the model files in it";
            return false;
        }
        std::vector<InputFile> found;
        std::error_code ec;
        // With these flags, links to folders are not followed, and a subfolder that may not be
        // read is an error instead of being skipped. The error ends the loop and is reported after
        // it, so a partial walk never becomes a batch.
        fs::recursive_directory_iterator it(in, fs::directory_options::none, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec) || !is_model_file(it->path())) continue;
            // For the folder "archive" and the file archive/x/p.model, rel is "x", the path
            // becomes "archive/x/p.model" and the subfolder "x/". A file directly in the folder
            // gets an empty subfolder.
            std::string rel = it->path().lexically_relative(in).parent_path().string();
            std::string base = in.back() == '/' ? in : in + "/";
            found.push_back({base + it->path().lexically_relative(in).string(),
                             rel.empty() || rel == "." ? "" : rel + "/"});
        }
        if (ec) {
            *error = "cannot read the folder " + in + ": " + ec.message();
            return false;
        }
        // Directory iteration has no defined order; sorting makes the batch run in the same order
        // each time. Only the files of this folder are sorted, so the folders keep the order they
        // were given in.
        std::sort(found.begin(), found.end(), [](const InputFile &a, const InputFile &b) { return a.path < b.path; });
        inputs->insert(inputs->end(), found.begin(), found.end());
    }
    if (inputs->empty()) {
        *error = "no model file in the folders given";
        return false;
    }
    return true;
}

// An empty TMPDIR counts as unset. The result is made absolute so that it still names the same
// folder after a change of working directory. Creating entries in a folder takes both write and
// search permission, hence the two access flags.
bool temporary_folder(std::string *folder, std::string *error) {
    const char *t = std::getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    if (!is_directory(dir) || access(dir.c_str(), W_OK | X_OK) != 0) {
        int why = errno ? errno : ENOTDIR;
        if (is_directory(dir)) why = EACCES;
        *error = std::string(t && *t ? "TMPDIR names " : "the temporary folder ") + dir +
                 ", which is not a folder this program can write into (" + system_reason(why) + ")";
        return false;
    }
    *folder = absolute_path(dir);
    return true;
}

// Only the first 511 bytes are read, so whatever writes a report must keep the schema member near
// its top. An empty or unreadable file gives an empty text and is not taken for a report.
static bool looks_like_our_report(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    char head[512] = {0};
    in.read(head, sizeof head - 1);
    std::string text(head, static_cast<size_t>(in.gcount()));
    // Reports of this version name their schema; the first ones began with their counts.
    return text.compare(0, 1, "{") == 0 &&
           (text.find(std::string("\"schema\": \"") + REPORT_SCHEMA) != std::string::npos ||
            text.compare(0, 17, "{\n  \"converted\": ") == 0);
}

// Decides whether --report may replace what is at that path. The comparison with the inputs comes
// first, so that naming an input by mistake gets the message that says so.
bool check_report_path(const std::string &report, const std::vector<InputFile> &inputs, std::string *error) {
    FileId id;
    // No file identity means there is nothing to compare or to protect, as with a new report.
    if (!file_id(report, &id)) return true;
    for (const InputFile &in : inputs) {
        FileId input;
        if (file_id(in.path, &input) && input == id) {
            *error = "--report " + report + " is the input file " + in.path + "; give the report a name of its own";
            return false;
        }
    }
    struct stat st;
    if (stat(report.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "--report " + report + " exists and is not a regular file";
        return false;
    }
    if (!looks_like_our_report(report)) {
        *error = "--report " + report + " exists and is not a catia2iges report; not overwriting it";
        return false;
    }
    return true;
}

// listed[i] must describe inputs[i]; the loop pairs them by index alone. On false, *jobs may
// already hold part of the plan and must not be run.
bool plan_jobs(const Options &o, const std::vector<InputFile> &inputs, const std::vector<FileModels> &listed,
               std::vector<Job> *jobs, std::string *error) {
    // "-o out" with one input and no folder "out" names a file; a final '/', an existing folder or
    // -r makes it a directory. Without -o each output goes beside its own input.
    bool to_directory = o.output.empty() || o.output.back() == '/' || is_directory(o.output) || o.recursive;
    if (!to_directory && inputs.size() > 1) {
        *error = "-o names one output file but there are several input files; give a directory";
        return false;
    }
    std::string out_dir;
    if (!o.output.empty() && to_directory) out_dir = absolute_path(o.output) + "/";

    for (size_t i = 0; i < inputs.size(); ++i) {
        const FileModels &fm = listed[i];
        Job base;
        base.input = inputs[i].path;
        base.input_abs = absolute_path(inputs[i].path);
        if (to_directory) {
            std::string dir = o.output.empty() ? directory_part(base.input_abs) : out_dir + inputs[i].subfolder;
            base.output = dir + strip_extension(file_part(base.input_abs)) + OUTPUT_SUFFIX;
        } else {
            base.output = absolute_path(o.output);
            // A new output named without an extension is an IGES file all the same; an
            // existing file keeps its name (and is checked as it is).
            if (extension_part(base.output).empty() && access(base.output.c_str(), F_OK) != 0) base.output += ".igs";
        }

        // A file that could not be listed still gets one job, carrying the reason, so it appears
        // in the results instead of vanishing.
        if (fm.err != 0) {
            Job j = base;
            j.error = listing_sentence(fm.err) + (fm.why.empty() ? "" : ": " + fm.why);
            jobs->push_back(j);
            continue;
        }

        std::vector<ModelInfo> chosen;
        if (o.models.empty()) {
            chosen = fm.models;
        } else {
            // The models follow the order of the --model options, not that of the file. A number
            // the file lacks gives a failed job of its own, and the numbers that do exist are
            // still converted.
            for (int n : o.models) {
                bool found = false;
                for (const ModelInfo &m : fm.models)
                    if (m.number == n) {
                        chosen.push_back(m);
                        found = true;
                        break;
                    }
                if (!found) {
                    Job j = base;
                    j.model = n;
                    j.error = "no model " + std::to_string(n) + " in the file (it holds " +
                              std::to_string(fm.models.size()) + ")";
                    jobs->push_back(j);
                }
            }
        }

        // Several models of one file: each is named after its model. Two models whose
        // names sanitise alike (or a model without a name) would overwrite each other's
        // output, so those take their model number as well.
        std::map<std::string, int> seen;
        // Counted only when several models are chosen, since a single one keeps the name made from
        // the file. If models 2 and 5 both sanitise to "A_1", the count is 2 and they become
        // "A_1_2" and "A_1_5". Clashes left over, such as a model really called "A_1_2", are
        // caught by by_output below.
        if (chosen.size() > 1)
            for (const ModelInfo &m : chosen) ++seen[sanitise_model_name(m.name)];
        for (const ModelInfo &m : chosen) {
            Job j = base;
            j.model = m.number;
            j.model_name = m.name;
            if (chosen.size() > 1) {
                std::string stem = sanitise_model_name(m.name);
                if (stem.empty())
                    stem = "model_" + std::to_string(m.number);
                else if (seen[stem] > 1)
                    stem += "_" + std::to_string(m.number);
                j.output = output_for_model(base.output, stem);
            }
            jobs->push_back(j);
        }
    }

    // An output or a log that is one of the inputs, by name or as the same file reached
    // through a link, would destroy it.
    std::set<std::string> input_names;
    std::map<FileId, std::string> input_ids;
    for (const InputFile &in : inputs) {
        input_names.insert(absolute_path(in.path));
        FileId id;
        if (file_id(in.path, &id)) input_ids.emplace(id, in.path);
    }
    // Gives the input that a path would overwrite, or an empty string. Names are compared as well
    // as identities because an input whose identity cannot be read is known by name only.
    auto input_behind = [&](const std::string &path) -> std::string {
        if (input_names.count(path)) return path;
        FileId id;
        if (file_id(path, &id)) {
            auto it = input_ids.find(id);
            if (it != input_ids.end()) return it->second;
        }
        return std::string();
    };
    for (Job &j : *jobs) {
        // The log name follows from the final output name, so it is set here, after the model
        // names are in. Failed jobs get one too, but skip the checks below.
        j.log = log_name(j.output);
        if (!j.error.empty()) continue;
        for (const std::string *path : {&j.output, &j.log}) {
            std::string input = input_behind(*path);
            if (!input.empty()) {
                *error = "converting " + j.input + " would overwrite the input file " + input +
                         (input == *path ? "" : " (through " + *path + ")");
                return false;
            }
            // Only regular files are ever replaced: a device, a folder or a pipe stays.
            struct stat st;
            if (stat(path->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
                *error = "the output " + *path + " exists and is not a regular file";
                return false;
            }
        }
    }

    // Catches equal outputs across the whole batch, for example a/p.model and b/p.model sent to
    // one -o directory. The stored pointers stay valid because no job is added during this loop.
    std::map<std::string, const Job *> by_output;
    for (Job &j : *jobs) {
        if (!j.error.empty()) continue;
        auto [it, fresh] = by_output.emplace(j.output, &j);
        if (!fresh) {
            *error = "two conversions would write " + j.output + ": " + it->second->input +
                     " model " + std::to_string(it->second->model) + " and " + j.input +
                     " model " + std::to_string(j.model) + "; convert them into different directories";
            return false;
        }
        // The converter writes into a folder of ours inside the output folder ("/.c2i-XXXXXX/").
        if (j.input_abs.size() > MAX_NAME)
            j.error = "input path too long for the converter (at most 254 characters)";
        else if (j.output.size() + STAGING_NAME_LENGTH > MAX_NAME)
            j.error = "output path too long for the converter (at most " +
                      std::to_string(MAX_NAME - STAGING_NAME_LENGTH) + " characters)";
        else if (o.no_clobber && access(j.output.c_str(), F_OK) == 0)
            j.status = Status::Kept;
    }
    return true;
}

}  // namespace host

// Output names, as the launcher forms them, and the plan of the batch: one job per model.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "host.h"

namespace fs = std::filesystem;

namespace host {

const char *const OUTPUT_SUFFIX = "-gi-2d.igs";

std::string sanitise_model_name(const std::string &name) {
    std::string s = name;
    for (char &c : s) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) c = '_';
    }
    return s;
}

std::string file_part(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_part(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The extension of the file name (from its last '.'), "" when it has none; a dot in a
// directory name is not an extension.
static std::string extension_part(const std::string &path) {
    std::string file = file_part(path);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

std::string strip_extension(const std::string &path) {
    return path.substr(0, path.size() - extension_part(path).size());
}

std::string output_for_model(const std::string &output, const std::string &model_name) {
    return directory_part(output) + sanitise_model_name(model_name) + extension_part(output);
}

std::string log_name(const std::string &output) { return strip_extension(output) + ".log"; }

std::string absolute_path(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    std::string s = p.lexically_normal().string();
    // lexically_normal keeps a final separator for "dir/", which callers do not want here.
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string result_message(int result) {
    switch (result) {
        case 0: return "";
        case -6: return "Catia -> Iges cancelled by user";
        case -3: return "Configuration error";
        case -2: return "Error in opening files.";
        case -1: return "Allocation Error.";
        default: return "Error running Catia -> Iges";
    }
}

static bool is_directory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static std::string listing_error(int err) {
    if (err == -1) return "cannot open the file";
    if (err == -2) return "no model in the file";
    return "cannot list the models (error " + std::to_string(err) + ")";
}

bool plan_jobs(const Options &o, const std::vector<FileModels> &listed, std::vector<Job> *jobs,
               std::string *error) {
    bool to_directory = o.output.empty() || o.output.back() == '/' || is_directory(o.output);
    if (!to_directory && o.inputs.size() > 1) {
        *error = "-o names one output file but there are several input files; give a directory";
        return false;
    }
    std::string out_dir;
    if (!o.output.empty() && to_directory) out_dir = absolute_path(o.output) + "/";

    for (size_t i = 0; i < o.inputs.size(); ++i) {
        const FileModels &fm = listed[i];
        Job base;
        base.input = o.inputs[i];
        base.input_abs = absolute_path(o.inputs[i]);
        if (to_directory) {
            std::string dir = o.output.empty() ? directory_part(base.input_abs) : out_dir;
            base.output = dir + strip_extension(file_part(base.input_abs)) + OUTPUT_SUFFIX;
        } else {
            base.output = absolute_path(o.output);
        }

        if (fm.err != 0) {
            Job j = base;
            j.error = listing_error(fm.err);
            jobs->push_back(j);
            continue;
        }

        std::vector<ModelInfo> chosen;
        if (o.models.empty()) {
            chosen = fm.models;
        } else {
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

    // The module truncates its output before it reads its input: an output or a log that is
    // one of the inputs would destroy it.
    std::set<std::string> inputs;
    for (const Job &j : *jobs) inputs.insert(j.input_abs);
    for (Job &j : *jobs) {
        std::string log = log_name(j.output);
        if (j.error.empty() && (inputs.count(j.output) || inputs.count(log))) {
            *error = "converting " + j.input + " would overwrite the input file " +
                     (inputs.count(j.output) ? j.output : log);
            return false;
        }
    }

    std::map<std::string, const Job *> by_output;
    for (Job &j : *jobs) {
        j.log = log_name(j.output);
        if (!j.error.empty()) continue;
        auto [it, fresh] = by_output.emplace(j.output, &j);
        if (!fresh) {
            *error = "two conversions would write " + j.output + ": " + it->second->input +
                     " model " + std::to_string(it->second->model) + " and " + j.input +
                     " model " + std::to_string(j.model) + "; convert them into different directories";
            return false;
        }
        if (j.input_abs.size() > MAX_NAME)
            j.error = "input path too long for the converter (at most 254 characters)";
        else if (j.output.size() > MAX_NAME)
            j.error = "output path too long for the converter (at most 254 characters)";
    }
    return true;
}

}  // namespace host

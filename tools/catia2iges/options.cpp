// The command line of catia2iges and its help text.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cluster.h"
#include "host.h"

namespace host {

namespace {

// A positive integer option value; false for anything else (sign, junk, overflow).
bool parse_count(const std::string &text, int *value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 1 || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool parse_options(const std::vector<std::string> &args, Options *o, std::string *error) {
    bool only_files = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (only_files || a.empty() || a[0] != '-' || a == "-") {
            o->inputs.push_back(a);
            continue;
        }
        if (a == "--") {
            only_files = true;
            continue;
        }
        // Options with a value take it from the next argument, or glued: -j4, --jobs=4.
        std::string name = a, value;
        bool glued = false;
        if (a.compare(0, 2, "--") == 0) {
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                glued = true;
            }
        } else if (a.size() > 2) {
            name = a.substr(0, 2);
            value = a.substr(2);
            glued = true;
        }
        auto take_value = [&](std::string *out) {
            if (glued) {
                *out = value;
            } else {
                if (i + 1 >= args.size()) {
                    *error = "option " + name + " needs a value";
                    return false;
                }
                *out = args[++i];
            }
            if (out->empty()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            return true;
        };
        auto no_value = [&]() {
            if (glued) {
                *error = "option " + name + " takes no value";
                return false;
            }
            return true;
        };

        if (name == "-h" || name == "--help") {
            if (!no_value()) return false;
            o->help = true;
        } else if (name == "--list") {
            if (!no_value()) return false;
            o->list = true;
        } else if (name == "-q" || name == "--quiet") {
            if (!no_value()) return false;
            o->quiet = true;
        } else if (name == "-o" || name == "--output") {
            if (!take_value(&o->output)) return false;
        } else if (name == "-c" || name == "--config") {
            if (!take_value(&o->settings)) return false;
        } else if (name == "--module") {
            if (!take_value(&o->module)) return false;
        } else if (name == "--report") {
            if (!take_value(&o->report)) return false;
        } else if (name == "--preview") {
            if (!take_value(&o->preview)) return false;
            if (!preview_format_known(o->preview)) {
                *error = "--preview needs svg, png or pdf, not '" + o->preview + "'";
                return false;
            }
            // The picture's extension: PNG and png name one format.
            for (char &c : o->preview) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (name == "--model") {
            std::string v;
            int n = 0;
            if (!take_value(&v)) return false;
            if (!parse_count(v, &n)) {
                *error = "--model needs a model number (1, 2, ...), not '" + v + "'";
                return false;
            }
            o->models.push_back(n);
        } else if (name == "-j" || name == "--jobs") {
            std::string v;
            if (!take_value(&v)) return false;
            if (!parse_count(v, &o->jobs) || o->jobs > 256) {
                *error = "-j needs a number of worker processes from 1 to 256, not '" + v + "'";
                return false;
            }
        } else if (name == "--inputs-from") {
            if (!take_value(&o->inputs_from)) return false;
        } else if (name == "--shard") {
            std::string v;
            if (!take_value(&v) || !parse_shard(v, &o->shard_index, &o->shard_count, error)) return false;
        } else if (name == "--resume") {
            if (!no_value()) return false;
            o->resume = true;
        } else if (name == "--merge-reports") {
            if (!take_value(&o->merge_output)) return false;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    if (o->help) return true;
    if (!o->merge_output.empty()) {
        if (o->inputs.empty()) {
            *error = "--merge-reports needs the shard reports to merge";
            return false;
        }
        return true;
    }
    if (o->resume && o->report.empty()) {
        *error = "--resume needs --report FILE, the report of the earlier run";
        return false;
    }
    if (o->inputs.empty() && o->inputs_from.empty()) {
        *error = "no input file";
        return false;
    }
    return true;
}

std::string help_text() {
    return
        "Usage: catia2iges [options] FILE.model...\n"
        "\n"
        "Converts the 2D drafting of CATIA V4 model files into IGES files.\n"
        "Every model of every FILE is converted; each conversion writes an IGES file\n"
        "and a log beside it.\n"
        "\n"
        "Output names:\n"
        "  FILE.model holding one model   -> FILE-gi-2d.igs, beside FILE.model\n"
        "  FILE.model holding several     -> one file per model, named after the model\n"
        "                                    (characters other than letters and digits\n"
        "                                    become '_'): PART 1/A -> PART_1_A.igs\n"
        "  the log of each output         -> the output name with .log for .igs\n"
        "                                    (it holds the reading report, the writing\n"
        "                                    report and the converter's error log)\n"
        "\n"
        "Options:\n"
        "  -o PATH          write the outputs into the directory PATH (an existing one,\n"
        "                   or one named with a final '/', which is created), or, for a\n"
        "                   single input file, into the file PATH\n"
        "  -c FILE          the settings file (.vnt); by default share/planex/Config.vnt\n"
        "                   of the installation (config/Config.vnt in a build)\n"
        "  --model N        convert only model N (1, 2, ...) of each file; may be\n"
        "                   repeated\n"
        "  --list           only list the models of each file: number and name\n"
        "  -j N             run N conversions at a time, each in its own worker process\n"
        "                   and temporary working directory (default 1)\n"
        "  --report FILE    write a JSON report: one record per model with its input,\n"
        "                   model, output, log, result code, message, processed and\n"
        "                   written entity counts and seconds\n"
        "  --module FILE    the converter module to load (default: planex.so beside\n"
        "                   this program, else in ../lib/planex/)\n"
        "  --preview FORMAT also draw each output as a picture beside it: svg, png or\n"
        "                   pdf (FILE-gi-2d.igs -> FILE-gi-2d.svg); what cannot be drawn\n"
        "                   is listed under the model's line and in the report\n"
        "  --inputs-from FILE  convert the files listed in FILE too, one path a line\n"
        "                   ('-': standard input), for lists too long for a command line\n"
        "  --shard K/N      convert only the K-th (1..N) of N shares of the input files:\n"
        "                   the same list in any order is cut into the same shares, so\n"
        "                   N tasks of a cluster job each take one\n"
        "  --resume         skip the models that the --report file of an earlier run\n"
        "                   says converted and whose output is still there and newer\n"
        "                   than the input; convert the others (needs --report)\n"
        "  --merge-reports OUT REPORT...\n"
        "                   merge the reports of the shards of one batch into OUT;\n"
        "                   with --inputs-from, inputs that no report holds are named\n"
        "  -q, --quiet      no progress line\n"
        "  -h, --help       this text\n"
        "\n"
        "One line per model is printed: 'ok' with the output, or 'FAILED' with the\n"
        "converter's message. A progress line is drawn on the terminal. Ctrl-C stops the\n"
        "running conversions at their next check and starts no more; a second Ctrl-C\n"
        "stops at once. A failed or stopped conversion leaves no output file, only its\n"
        "log. Existing outputs and logs are replaced.\n"
        "\n"
        "Result codes in the report: 0 converted, 1 cancelled, -1 allocation error,\n"
        "-2 a file could not be opened, -5 the model could not be read, -6 translation\n"
        "failed, -13 the settings file could not be opened; null when the converter gave\n"
        "no result (the file could not be listed, a name was too long, the worker died).\n"
        "\n"
        "Exit status: 0 every model converted, 1 some model failed or the run was\n"
        "stopped, 2 usage error.\n"
        "\n"
        "Examples:\n"
        "  catia2iges plan.model            writes plan-gi-2d.igs and plan-gi-2d.log\n"
        "  catia2iges --list parts.model    shows the models of parts.model\n"
        "  catia2iges -j 8 -o out/ --report r.json drawings/*.model\n"
        "  catia2iges --inputs-from all.txt --shard 3/16 --resume --report r3.json -o out/\n"
        "  catia2iges --merge-reports all.json r*.json\n";
}

}  // namespace host

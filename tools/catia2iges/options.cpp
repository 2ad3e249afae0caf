// The command line of catia2iges and its help text. Options are rows of one table: a new
// option is a new row (its names, whether it takes a value, what it sets).
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cluster.h"
#include "host.h"

#ifndef PLANEX_VERSION
// Reads the command line into an Options object and supplies the help and version texts.
// parse_options goes through the arguments once: it splits each into a name and a value, looks the
// name up in the OPTIONS table and lets the row's function check and store the value. Arguments
// that are not options are collected as inputs. The first error stops the parse with a sentence in
// *error. Rules that involve several options are checked only after the loop, so the order in
// which options are given does not matter to them.
#define PLANEX_VERSION "unknown"
#endif

namespace host {

// Accepts a whole decimal number from 1 to INT_MAX and writes *value only on success. Testing the
// first character for a digit refuses the leading blanks and signs that strtol would accept; "007"
// still gives 7.
bool parse_count(const std::string &text, int *value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // *end is the first character not read: "12x" stops at the x and is refused. The INT_MAX test
    // is needed where long is wider than int: 3000000000 fits a 64-bit long but would not survive
    // the cast.
    if (errno != 0 || *end != '\0' || v < 1 || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

namespace {

// One option as the parser sees it. apply is a plain function pointer, so a row's lambda cannot
// capture anything; all it works with comes through its arguments.
struct OptionRow {
    // Has to be a dash and one character, because parse_options cuts a short option after its
    // second character.
    const char *short_name;  // "-o", or null
    const char *long_name;   // "--output", or null
    // When false, a glued value is an error; when true, parse_options has made sure that the value
    // is not empty before apply is called.
    bool takes_value;
    // Applies the option (value is "" for a flag); false with the reason in *error.
    bool (*apply)(Options &o, const std::string &value, std::string *error);
};

// In the flag rows the assignment does two things: it sets the member and its value, true, is
// returned as success. Names must stay unique, since the lookup takes the first row that matches.
// The help text is not built from this table, so a new row needs its own lines there as well.
const OptionRow OPTIONS[] = {
    {"-h", "--help", false, [](Options &o, const std::string &, std::string *) { return o.help = true; }},
    {nullptr, "--version", false, [](Options &o, const std::string &, std::string *) { return o.version = true; }},
    {nullptr, "--list", false, [](Options &o, const std::string &, std::string *) { return o.list = true; }},
    {"-q", "--quiet", false, [](Options &o, const std::string &, std::string *) { return o.quiet = true; }},
    {"-v", "--verbose", false, [](Options &o, const std::string &, std::string *) { return o.verbose = true; }},
    {"-r", "--recursive", false, [](Options &o, const std::string &, std::string *) { return o.recursive = true; }},
    {"-n", "--no-clobber", false, [](Options &o, const std::string &, std::string *) { return o.no_clobber = true; }},
    {nullptr, "--strict", false, [](Options &o, const std::string &, std::string *) { return o.strict = true; }},
    {"-o", "--output", true, [](Options &o, const std::string &v, std::string *) { o.output = v; return true; }},
    {"-c", "--config", true, [](Options &o, const std::string &v, std::string *) { o.settings = v; return true; }},
    {nullptr, "--module", true, [](Options &o, const std::string &v, std::string *) { o.module = v; return true; }},
    {nullptr, "--profile", true,
     [](Options &o, const std::string &v, std::string *error) {
         // The comparison is exact, so "Geometry" is refused; o.profile thus is either untouched
         // or "geometry".
         if (v != "geometry") {
             *error = "--profile knows one receiver profile, 'geometry', not '" + v + "'";
             return false;
         }
         o.profile = v;
         return true;
     }},
    {nullptr, "--report", true, [](Options &o, const std::string &v, std::string *) { o.report = v; return true; }},
    {nullptr, "--preview", true,
     [](Options &o, const std::string &v, std::string *error) {
         // The format is checked as typed and folded to lower case only afterwards, so an unknown
         // one is quoted in the message the way the user wrote it.
         if (!preview_format_known(v)) {
             *error = "--preview needs svg, png or pdf, not '" + v + "'";
             return false;
         }
         // The pictures' extension: PNG and png name one format.
         o.preview.clear();
         // tolower is undefined for negative values, so each char passes through unsigned char
         // first.
         for (char c : v) o.preview += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return true;
     }},
    {nullptr, "--model", true,
     [](Options &o, const std::string &v, std::string *error) {
         // Parsed into a local so that the list receives only valid numbers.
         int n = 0;
         if (!parse_count(v, &n)) {
             *error = "--model needs a model number (1, 2, ...), not '" + v + "'";
             return false;
         }
         // Repeated options add up, in the order given. Whether a file holds that model is not
         // known yet; plan_jobs finds out for each file.
         o.models.push_back(n);
         return true;
     }},
    {"-j", "--jobs", true,
     [](Options &o, const std::string &v, std::string *error) {
         // parse_count stores the number before the upper limit is tested, so "-j 300" leaves 300
         // in o.jobs although it is refused; the options are not to be used after a failure. The
         // limit 256 also stands in the message and the two must change together.
         if (!parse_count(v, &o.jobs) || o.jobs > 256) {
             *error = "-j needs a number of worker processes from 1 to 256, not '" + v + "'";
             return false;
         }
         return true;
     }},
    // Spreading one batch over the tasks of a cluster job.
    {nullptr, "--inputs-from", true, [](Options &o, const std::string &v, std::string *) { o.inputs_from = v; return true; }},
    {nullptr, "--shard", true,
     [](Options &o, const std::string &v, std::string *error) {
         // Index and count are filled in by parse_shard, which also words its own error; a false
         // result ends the parse like that of any other row.
         return parse_shard(v, &o.shard_index, &o.shard_count, error);
     }},
    {nullptr, "--resume", false, [](Options &o, const std::string &, std::string *) { return o.resume = true; }},
    {nullptr, "--merge-reports", true, [](Options &o, const std::string &v, std::string *) { o.merge_output = v; return true; }},
};

// Names must match in full: "--out" does not find "--output". The null tests are required because
// comparing a std::string with a null pointer is undefined. A null result means that the option is
// unknown.
const OptionRow *find_option(const std::string &name) {
    for (const OptionRow &row : OPTIONS)
        if ((row.short_name && name == row.short_name) || (row.long_name && name == row.long_name)) return &row;
    return nullptr;
}

}  // namespace

// Expects a fresh Options object, since inputs and model numbers are appended to what is there.
// False means a usage error with its sentence in *error; true means that the combination of
// options makes sense, not that the files named exist.
bool parse_options(const std::vector<std::string> &args, Options *o, std::string *error) {
    bool only_files = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // A lone "-" and an empty argument count as inputs, not as options. After "--" everything
        // does, so a file called "-x.model" can be given as "-- -x.model"; a second "--" is then a
        // file name too.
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
        // Remembers that a value was attached even if it is empty: "--quiet=" must be refused and
        // "--jobs=" must not swallow the next argument.
        bool glued = false;
        if (a.compare(0, 2, "--") == 0) {
            // Only the first '=' splits, so a value may contain others: "--output=a=b" gives the
            // value "a=b".
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
                glued = true;
            }
        } else if (a.size() > 2) {
            // "-j4" becomes "-j" and "4". The rest is always a value, so flags cannot be bundled:
            // "-qv" reads as -q with the value "v" and is refused. An '=' is not dropped either:
            // "-j=4" gives "=4", which is no number.
            name = a.substr(0, 2);
            value = a.substr(2);
            glued = true;
        }
        // Looked up by the split name, while the message for an unknown option shows the argument
        // as typed.
        const OptionRow *row = find_option(name);
        if (!row) {
            *error = "unknown option " + a;
            return false;
        }
        if (!row->takes_value) {
            if (glued) {
                *error = "option " + name + " takes no value";
                return false;
            }
        } else if (!glued) {
            // i + 1 is tested before the step forward below, so an option at the very end gives an
            // error and does not read past the arguments.
            if (i + 1 >= args.size()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "-o -q" sets the output to
            // "-q". Advancing i keeps the value from being read again as an input or option.
            value = args[++i];
        }
        // Catches "--jobs=" as well as an empty argument after the option. Later checks rely on
        // it: an empty output, report or merge_output means that the option was not given.
        if (row->takes_value && value.empty()) {
            *error = "option " + name + " needs a value";
            return false;
        }
        if (!row->apply(*o, value, error)) return false;
    }
    // Help and version need no input, so they skip the checks below. A wrong option anywhere on
    // the line still fails, because the loop has to finish first.
    if (o->help || o->version) return true;
    // In this mode the inputs are the shard reports, not model files. It returns before the rules
    // for conversions, so the --resume check does not apply to a merge.
    if (!o->merge_output.empty()) {
        if (o->inputs.empty()) {
            *error = "--merge-reports needs the shard reports to merge";
            return false;
        }
        return true;
    }
    // The report is both read for the earlier results and written with the new ones, so resuming
    // has nothing to go by without its name.
    if (o->resume && o->report.empty()) {
        *error = "--resume needs --report FILE, the report of the earlier run";
        return false;
    }
    // A list file is enough on its own. It is not opened here, so a list that turns out to be
    // empty has to be noticed by whoever reads it.
    if (o->inputs.empty() && o->inputs_from.empty()) {
        *error = "no input file";
        return false;
    }
    return true;
}

// PLANEX_VERSION must expand to a string, as the fallback above does; a bare number would not
// build here.
std::string version_text() { return std::string("catia2iges ") + PLANEX_VERSION + "\n"; }

// Adjacent literals joined into one string, so each line needs its own "\n". Option names,
// defaults, the report's schema name and the list of statuses are written out by hand: a change to
// the OPTIONS table, to status_word, to the naming rules of plan_jobs or to REPORT_SCHEMA has to
// be repeated here.
std::string help_text() {
    return
        "Usage: catia2iges [options] FILE.model... | -r FOLDER...\n"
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
        "  a split output                 -> every part the settings make, named by\n"
        "                                    the converter (plan-1.igs, plann2.igs, ...)\n"
        "  the log of each output         -> the output name with .log for .igs\n"
        "                                    (it holds the reading report, the writing\n"
        "                                    report and the converter's error log)\n"
        "\n"
        "Options:\n"
        "  -o PATH          write the outputs into the directory PATH (an existing one,\n"
        "                   or one named with a final '/', which is created), or, for a\n"
        "                   single input file, into the file PATH (\".igs\" is added to a\n"
        "                   name without an extension)\n"
        "  -r, --recursive  convert the .model files of the folders given as input, and\n"
        "                   of their subfolders; under -o the folder tree is mirrored\n"
        "  -n, --no-clobber keep existing outputs: a model whose output exists is not\n"
        "                   converted\n"
        "  -c FILE          the settings file (.vnt); by default share/planex/Config.vnt\n"
        "                   of the installation (config/Config.vnt in a build)\n"
        "  --model N        convert only model N (1, 2, ...) of each file; may be\n"
        "                   repeated\n"
        "  --list           only list the models of each file: number and name\n"
        "  -j N             run N conversions at a time, each in its own worker process\n"
        "                   and temporary working directory (default 1)\n"
        "  --report FILE    write a JSON report (see below); FILE must be new or a\n"
        "                   report written by catia2iges\n"
        "  --strict         a model converted with warnings counts as failed\n"
        "  --profile geometry\n"
        "                   output for receivers that show only geometry: converts with\n"
        "                   a copy of the settings file in which GEOMETRIE=1 is set in\n"
        "                   [PROFIL RECEPTEUR] (views on the sheet, annotations and\n"
        "                   hatching also as plain geometry, texts as strokes)\n"
        "  --preview FORMAT also draw each output as a picture beside it: svg, png or\n"
        "                   pdf (FILE-gi-2d.igs -> FILE-gi-2d.svg); what a picture leaves\n"
        "                   out goes to standard error and the report\n"
        "  --module FILE    the converter module to load (default: planex.so beside\n"
        "                   this program, else in ../lib/planex/)\n"
        "  --inputs-from FILE  convert the files listed in FILE too, one path a line\n"
        "                   ('-': standard input), for lists too long for a command line\n"
        "  --shard K/N      convert only the K-th (1..N) of N shares of the input files:\n"
        "                   the same list in any order is cut into the same shares, so\n"
        "                   N tasks of a cluster job each take one\n"
        "  --resume         skip the models that the --report file of an earlier run\n"
        "                   says ok, warnings or no_drafting and whose outputs are still\n"
        "                   there, not older than the input; convert the others (needs\n"
        "                   --report, which then holds both); with --preview their\n"
        "                   pictures must be there too, not older than the outputs\n"
        "  --merge-reports OUT REPORT...\n"
        "                   merge the reports of the shards of one batch into OUT;\n"
        "                   with --inputs-from, inputs that no report holds are named\n"
        "  -q, --quiet      no progress line\n"
        "  -v, --verbose    show the converter's own report lines for every model\n"
        "  --version        the version of catia2iges\n"
        "  -h, --help       this text\n"
        "\n"
        "One line per model goes to standard output:\n"
        "  ok               converted completely\n"
        "  ok, N warnings   converted, but elements were lost (the first reasons follow)\n"
        "  no 2D drafting   the model holds nothing to translate: no file is left\n"
        "  FAILED           not converted, with the reason\n"
        "  cancelled        stopped before it was done\n"
        "  kept             -n: the output exists and was left as it was\n"
        "Warnings and errors in full go to standard error; the end of the batch lists\n"
        "the failed and warned models again.\n"
        "\n"
        "Outputs, logs and the report are written under a temporary name in their\n"
        "folder and renamed into place when complete: a failed or stopped conversion\n"
        "leaves no output and an existing output untouched; an output cut short (no\n"
        "Terminate record: a full disk) fails its model. Ctrl-C, SIGTERM and\n"
        "SIGHUP stop the running conversions within about a second and start no\n"
        "more; a second Ctrl-C stops at once.\n"
        "\n"
        "The JSON report (schema \"catia2iges-report/2\") holds the tool version, the\n"
        "settings file, start and end times, and per model: input, model number and\n"
        "name, status, reason, result code, outputs (every part), log, entities written\n"
        "by IGES type, elements read by CATIA type, the elements not translated by\n"
        "reason, warnings and seconds; with --preview, the pictures, what they leave\n"
        "out by entity type and form, and why one is missing. Result codes: 0\n"
        "converted, 1 cancelled, -1 allocation error, -2 a file could not be opened or\n"
        "written, -3 axis index outside the model's axis systems, -5 the model could\n"
        "not be read, -6 translation failed, -7 a write of the output or of a run file\n"
        "failed, -13 the settings file could not be opened; null when the converter\n"
        "gave no result.\n"
        "\n"
        "Exit status: 0 every model converted (or had no drafting, or was kept), 1 some\n"
        "model failed or was cancelled (with --strict: or had warnings), 2 usage error.\n"
        "\n"
        "Examples:\n"
        "  catia2iges plan.model            writes plan-gi-2d.igs and plan-gi-2d.log\n"
        "  catia2iges --list parts.model    shows the models of parts.model\n"
        "  catia2iges -j 8 -o out/ --report r.json drawings/*.model\n"
        "  catia2iges -r -o out/ archive/   mirrors archive/ under out/\n"
        "  catia2iges --profile geometry -o out/ plan.model\n"
        "  catia2iges --inputs-from all.txt --shard 3/16 --resume --report r3.json -o out/\n"
        "  catia2iges --merge-reports all.json r*.json\n";
}

}  // namespace host

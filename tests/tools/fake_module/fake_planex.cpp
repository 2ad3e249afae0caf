// A stand-in converter module for the host's tests. It exports what the host resolves
// (execute3, _gimnum, _gimnam, _free_catia_model) and behaves as its input file says, one
// "key=value" per line:
//   models=N            the file holds N models (0: none)
//   names=A|B|C         their names
//   results=R1,R2,...   the result of each model's run (default 0)
//   drawings=N          progress of the inventory and of N drawings goes to the controls
//   entities=T:N,...    the output holds N entities of IGES type T
//   sleep_ms=N          the run takes that long (checking that its side files stay its own)
//   wait_cancel=1       the run waits for the host cancel word, then returns 1
//   hang=1              the run waits 20 s whatever the cancel word says
//   marker=PATH         written when the run starts waiting
//   crash=1             the run aborts the process
//   say=TEXT            written to standard error before it is redirected
//   print=TEXT          written to standard output, with no line end
//   drop=N:T:R:KEY:TEXT,...  elements not translated, as the conversion report lists them
//   warn=CODE:KEY:TEXT  a warning of the run
//   parts=N             the output is split into N parts, named as the module names them
//   lost_part=K         part K (2..N) is reported but not written
//   empty=1             nothing to translate: no output left, the empty-output warning
//   no_report=1         no conversion report (a module that writes none)
//   cut_report=1        the conversion report stops before its end record
// Like the real module it writes lect.rap, ecrit.rap, STDERR.VNT (standard error reopened
// on it), dependance.rap, fdir and fpar into the current directory, and closes standard
// error at the end of the run.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "planex.h"
#include "platform/ui.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Behaviour {
    int models = 1;
    std::vector<std::string> names;
    std::vector<int> results;
    int drawings = 0;
    std::vector<std::pair<int, int>> entities;
    int sleep_ms = 0;
    bool wait_cancel = false;
    bool hang = false;
    std::string marker;
    bool crash = false;
    std::string say;
    std::string print;
    std::vector<std::string> drops;
    std::vector<std::string> warns;
    int parts = 1;
    int lost_part = 0;
    bool empty = false;
    bool no_report = false;
    bool cut_report = false;
};

std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) parts.push_back(cur);
    return parts;
}

bool read_behaviour(const char *file, Behaviour *b) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "models") b->models = std::atoi(value.c_str());
        else if (key == "names") b->names = split(value, '|');
        else if (key == "results") for (auto &r : split(value, ',')) b->results.push_back(std::atoi(r.c_str()));
        else if (key == "drawings") b->drawings = std::atoi(value.c_str());
        else if (key == "entities")
            for (auto &e : split(value, ',')) {
                size_t c = e.find(':');
                if (c != std::string::npos)
                    b->entities.push_back({std::atoi(e.substr(0, c).c_str()), std::atoi(e.substr(c + 1).c_str())});
            }
        else if (key == "sleep_ms") b->sleep_ms = std::atoi(value.c_str());
        else if (key == "wait_cancel") b->wait_cancel = value == "1";
        else if (key == "hang") b->hang = value == "1";
        else if (key == "marker") b->marker = value;
        else if (key == "crash") b->crash = value == "1";
        else if (key == "say") b->say = value;
        else if (key == "print") b->print = value;
        else if (key == "drop") b->drops = split(value, ',');
        else if (key == "warn") b->warns.push_back(value);
        else if (key == "parts") b->parts = std::atoi(value.c_str());
        else if (key == "lost_part") b->lost_part = std::atoi(value.c_str());
        else if (key == "empty") b->empty = value == "1";
        else if (key == "no_report") b->no_report = value == "1";
        else if (key == "cut_report") b->cut_report = value == "1";
    }
    return true;
}

// The model list of the file scanned last.
bool scanned = false;
std::vector<std::string> model_names;

// One fixed-format IGES line: 72 columns of text, the section letter, a 7-digit number.
void iges_line(FILE *f, const std::string &text, char section, int number) {
    std::fprintf(f, "%-72.72s%c%7d\n", text.c_str(), section, number);
}

void write_output(FILE *f, const char *input, int model, const Behaviour &b) {
    iges_line(f, std::string("fake output of ") + input + " model " + std::to_string(model), 'S', 1);
    iges_line(f, "1H,,1H;;", 'G', 1);
    int d = 0, p = 0;
    std::vector<std::string> parameters;
    for (auto [type, count] : b.entities)
        for (int i = 0; i < count; ++i) {
            char first[80], second[80];
            std::snprintf(first, sizeof first, "%8d%8d%8d%8d%8d%8d%8d%8d%8s", type, p + 1, 0, 0, 0, 0, 0, 0, "00000000");
            std::snprintf(second, sizeof second, "%8d%8d%8d%8d%8d", type, 0, 0, 1, 0);
            iges_line(f, first, 'D', ++d);
            iges_line(f, second, 'D', ++d);
            parameters.push_back(std::to_string(type) + ";");
            ++p;
        }
    for (size_t i = 0; i < parameters.size(); ++i) iges_line(f, parameters[i], 'P', static_cast<int>(i) + 1);
    iges_line(f, "S      1G      1D" + std::to_string(d) + "P" + std::to_string(p), 'T', 1);
}

std::string tabbed(const std::string &fields) {
    std::string t = fields;
    for (char &c : t)
        if (c == ':') c = '\t';
    return t;
}

// The conversion report as the module writes it (see include/planex.h).
void write_report(const char *input, int model, int result, const std::vector<std::string> &parts, const Behaviour &b) {
    FILE *f = std::fopen(PLANEX_CONVERSION_REPORT, "w");
    if (!f) return;
    std::fprintf(f, "planex-conversion-report\t1\nversion\tfake\ninput\t%s\nmodel\t%d\tM\nresult\t%d\n", input, model, result);
    std::fprintf(f, "read\t1002\t1\n");
    for (auto [type, count] : b.entities) std::fprintf(f, "written\t%d\t%d\tTYPE%d\n", type, count, type);
    for (const std::string &p : parts) std::fprintf(f, "part\t%s\n", p.c_str());
    for (const std::string &d : b.drops) std::fprintf(f, "element\t%s\n", tabbed(d).c_str());
    for (const std::string &w : b.warns) std::fprintf(f, "warning\t%s\n", tabbed(w).c_str());
    if (b.empty) std::fprintf(f, "warning\t3\tempty_output\tnothing was translated\n");
    if (!b.cut_report) std::fprintf(f, "end\n");
    std::fclose(f);
}

std::string read_all(const char *name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

FAKE_EXPORT void _gimnum(const char *file, int *count, int *err) {
    Behaviour b;
    scanned = true;
    model_names.clear();
    *count = 0;
    if (!read_behaviour(file, &b)) {
        *err = -1;
        return;
    }
    if (b.models <= 0) {
        *err = -2;
        return;
    }
    for (int i = 0; i < b.models; ++i)
        model_names.push_back(i < static_cast<int>(b.names.size()) ? b.names[i] : "MODEL" + std::to_string(i + 1));
    *count = b.models;
    *err = 0;
}

FAKE_EXPORT void _gimnam(int *model, int, char *name, int *err) {
    name[0] = '\0';
    if (!scanned) {
        *err = -1;
        return;
    }
    if (*model < 1 || *model > static_cast<int>(model_names.size())) {
        *err = -2;
        return;
    }
    std::snprintf(name, 80, "%s", model_names[*model - 1].c_str());
    *err = 0;
}

FAKE_EXPORT void _free_catia_model() {
    scanned = false;
    model_names.clear();
}

FAKE_EXPORT int execute3(const char *input, const char *output, const char *settings, planex_window,
                         int model, int axis, const planex_window *controls, int *cancel) {
    Behaviour b;
    if (!read_behaviour(input, &b)) {
        std::fprintf(stderr, "> impossible d'ouvrir %s en 'rb'\n", input);
        return -2;
    }
    if (!b.say.empty()) std::fprintf(stderr, "%s\n", b.say.c_str());
    if (!b.print.empty()) std::printf("%s", b.print.c_str());
    FILE *out = std::fopen(output, "w");
    if (!out) {
        std::fprintf(stderr, "> impossible d'ouvrir %s en 'w'\n", output);
        return -2;
    }
    FILE *lect = std::fopen("lect.rap", "w");
    FILE *ecrit = std::fopen("ecrit.rap", "w");
    FILE *fdir = std::fopen("fdir", "w");
    FILE *fpar = std::fopen("fpar", "w");
    if (!lect || !ecrit || !fdir || !fpar || !std::freopen("STDERR.VNT", "w", stderr)) return -2;
    std::fprintf(stderr, "\n> Input file : %s (%d)", input, 0);

    FILE *cfg = std::fopen(settings, "r");
    if (!cfg) {
        ui_message_box(0, "No config file selected.", "Fatal...", UI_ICON_ERROR);
        return -13;
    }
    std::fclose(cfg);
    if (cancel && *cancel == 1) return 1;
    if (model < 1 || model > b.models) return -5;

    std::fprintf(lect, "lecture input=%s model=%d axis=%d\n", input, model, axis);
    std::fflush(lect);
    std::fprintf(ecrit, "ecriture output=%s\n", output);
    std::fprintf(stderr, "\n> Model : %s (%d)\n", model <= static_cast<int>(b.names.size()) ? b.names[model - 1].c_str() : "", model);
    if (b.crash) std::abort();

    for (int stage = 0; stage <= b.drawings && stage < 5; ++stage)
        for (int pct = 0; pct <= 100; pct += 50) ui_set_control_text(controls[stage], std::to_string(pct).c_str());

    if (b.wait_cancel) {
        if (!b.marker.empty()) std::ofstream(b.marker) << "waiting\n";
        for (int i = 0; i < 2000 && *cancel != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (*cancel == 1) return 1;  // files stay open, as the real module leaves them
    }
    if (b.hang) {
        if (!b.marker.empty()) std::ofstream(b.marker) << "hanging\n";
        std::this_thread::sleep_for(std::chrono::seconds(20));
    }
    if (b.sleep_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(b.sleep_ms));
    // A run sharing its directory with another would find the other's reading report here.
    std::string mine = "lecture input=" + std::string(input) + " model=" + std::to_string(model);
    if (read_all("lect.rap").compare(0, mine.size(), mine) != 0) return -6;

    write_output(out, input, model, b);
    int total = 0;
    for (auto e : b.entities) total += e.second;
    std::fprintf(stderr, "\n\n> Processed entities    : %d\n", total);
    std::fprintf(stderr, "\n> Output file     : %s \n", output);
    if (FILE *dep = std::fopen("dependance.rap", "w")) std::fclose(dep);

    int result = model - 1 < static_cast<int>(b.results.size()) ? b.results[model - 1] : 0;
    std::fclose(out);
    std::vector<std::string> parts = {output};
    for (int n = 2; n <= b.parts; ++n) {
        std::string name = std::string(output);
        name = name.substr(0, name.size() > 6 ? name.size() - 6 : 0) + "n" + std::to_string(n) + ".igs";
        if (FILE *part = n == b.lost_part ? nullptr : std::fopen(name.c_str(), "w")) {
            write_output(part, input, model, b);
            std::fclose(part);
        }
        parts.push_back(name);
    }
    if (b.empty) std::remove(output);
    if (!b.no_report) write_report(input, model, result, parts, b);
    std::fclose(lect);
    std::fclose(ecrit);
    std::fclose(fdir);
    std::fclose(fpar);
    std::remove("fdir");
    std::remove("fpar");
    std::fclose(stderr);
    return result;
}

// The command-line host: output naming, options, log and report, and whole batches run on
// the stand-in module (fake_module/), whose behaviour each input file describes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "fixtures/test_env.h"
#include "host.h"

namespace fs = std::filesystem;
using namespace host;
using test_env::file_exists;
using test_env::read_file;
using test_env::write_file;

// POSIX leaves it to the program to declare this variable. start() walks it to hand the test's own
// environment to the host with TMPDIR replaced.
extern char **environ;

namespace {

// ---------------------------------------------------------------- naming and planning

std::vector<InputFile> files(const std::vector<std::string> &args) {
    // The inputs are taken from the parsed options, so a case gives its argument list once and the
    // planner sees the same files as the parser. For {"/d/p.model", "--model", "2"} the result is
    // one entry, "/d/p.model", because the 2 belongs to the option.
    std::vector<InputFile> in;
    Options o;
    std::string error;
    EXPECT_TRUE(parse_options(args, &o, &error)) << error;
    for (const std::string &i : o.inputs) in.push_back({i, ""});
    return in;
}

// Each byte of a model name that cannot stay becomes one underscore: the space and the slash of
// "PART 1/A" give "PART_1_A", and the single byte \xe9, the hyphen and the dot of the second name
// give one each.
TEST(HostNaming, NamesAsTheLauncher) {
    EXPECT_EQ(sanitise_model_name("PART 1/A"), "PART_1_A");
    EXPECT_EQ(sanitise_model_name("r\xe9v-2.b"), "r_v_2_b");
    // The model's name takes the place of the whole file name, suffix included, while the folder
    // and the extension are kept. In "/o.d/out" the dot belongs to the folder, so there is no
    // extension to carry over and "B" gets none. The two log names below guard the same trap with
    // "/a.b/plan".
    EXPECT_EQ(output_for_model("/o/plan-gi-2d.igs", "PART 1/A"), "/o/PART_1_A.igs");
    EXPECT_EQ(output_for_model("/o.d/out", "B"), "/o.d/B");
    EXPECT_EQ(log_name("/a.b/plan-gi-2d.igs"), "/a.b/plan-gi-2d.log");
    EXPECT_EQ(log_name("/a.b/plan"), "/a.b/plan.log");
    // Just the last extension goes, so "plan.tar.model" keeps its ".tar".
    EXPECT_EQ(strip_extension("/x/plan.tar.model"), "/x/plan.tar");
}

// Makes a listing as the planner receives it, with the models numbered from 1 in the order given:
// models({"A", "B"}) holds 1 A and 2 B. An empty name is allowed and stands for a model without
// one.
FileModels models(std::vector<std::string> names) {
    FileModels fm;
    for (size_t i = 0; i < names.size(); ++i) fm.models.push_back({static_cast<int>(i) + 1, names[i]});
    return fm;
}

// The listings are made up here and passed straight to plan_jobs(), so the naming rules are
// checked without loading a module or having any model file on the disk.
TEST(HostNaming, PlansOneOutputPerModel) {
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<FileModels> listed;
        std::vector<std::string> outputs;  // "!" + text: the job is refused with that text
    };
    FileModels unreadable;
    // A negative err marks a listing that failed. The planner must turn it into a refused job with
    // a reason, not into a file with zero models.
    unreadable.err = -1;
    // When several models share a name, each of them takes its number, the first one too: the two
    // models called B are numbers 2 and 3 and become B_2 and B_3. The nameless fourth becomes
    // model_4. In the length case the folder alone has 252 characters, "/" plus 250 letters plus
    // "/", which is past the limit of 242 before a file name is added.
    const Case cases[] = {
        {"one model: input base name and suffix, beside the input", {"/d/plan.model"}, {models({"M"})}, {"/d/plan-gi-2d.igs"}},
        {"several models: named after them, alike names take their number",
         {"/d/plan.model", "-o", "/o/"}, {models({"PART 1/A", "B", "B", ""})},
         {"/o/PART_1_A.igs", "/o/B_2.igs", "/o/B_3.igs", "/o/model_4.igs"}},
        {"one chosen model of several keeps the file's name", {"/d/p.model", "--model", "2"},
         {models({"A", "B", "C"})}, {"/d/p-gi-2d.igs"}},
        {"a chosen model that is not there is refused", {"/d/p.model", "--model", "9"},
         {models({"A"})}, {"!no model 9 in the file (it holds 1)"}},
        {"-o names the file of a single model", {"/d/p.model", "-o", "/o/x.igs"}, {models({"A"})}, {"/o/x.igs"}},
        {"-o without an extension gets .igs", {"/d/p.model", "-o", "/o/x"}, {models({"A"})}, {"/o/x.igs"}},
        {"an unreadable file is refused", {"/d/p.model"}, {unreadable}, {"!cannot open the file"}},
        {"a path the module cannot take is refused", {"/d/p.model", "-o", "/" + std::string(250, 'o') + "/"},
         {models({"A"})},
         {"!output path too long for the converter (at most 242 characters)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        std::string error;
        ASSERT_TRUE(parse_options(c.args, &o, &error)) << error;
        std::vector<Job> jobs;
        // plan_jobs() succeeds even in the cases that expect a refusal. A problem of one model is
        // stored in that job's error so that other jobs can go on; a false return is kept for
        // plans that cannot be run at all, as in the next test.
        ASSERT_TRUE(plan_jobs(o, files(c.args), c.listed, &jobs, &error)) << error;
        ASSERT_EQ(jobs.size(), c.outputs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            // The expected paths here begin with a slash, so a leading '!' cannot be mistaken for
            // one. The refusal text is compared whole, not searched for.
            if (c.outputs[i][0] == '!') {
                EXPECT_EQ("!" + jobs[i].error, c.outputs[i]);
            } else {
                EXPECT_EQ(jobs[i].error, "");
                EXPECT_EQ(jobs[i].output, c.outputs[i]);
                // The log follows the final output name, after any number was added: /o/B_2.igs
                // goes with /o/B_2.log. Two models with different outputs therefore do not share a
                // log.
                EXPECT_EQ(jobs[i].log, log_name(c.outputs[i]));
            }
        }
    }
}

// Both inputs are called plan.model and -o sends them to one folder, so both would become
// /o/plan-gi-2d.igs. The whole plan is refused and the message names the shared path, since
// running either job would mean choosing which one is lost.
TEST(HostNaming, RefusesOutputsWrittenTwice) {
    std::string error;
    Options o;
    std::vector<Job> jobs;
    ASSERT_TRUE(parse_options({"/a/plan.model", "/b/plan.model", "-o", "/o/"}, &o, &error));
    EXPECT_FALSE(plan_jobs(o, {{"/a/plan.model", ""}, {"/b/plan.model", ""}}, {models({"A"}), models({"B"})}, &jobs, &error));
    EXPECT_NE(error.find("/o/plan-gi-2d.igs"), std::string::npos) << error;

    // The same clash by another road: -o names a file, not a folder, and two models cannot both be
    // written to it.
    Options one_file;
    jobs.clear();
    ASSERT_TRUE(parse_options({"/a/p.model", "/b/q.model", "-o", "/nowhere/out.igs"}, &one_file, &error));
    EXPECT_FALSE(plan_jobs(one_file, {{"/a/p.model", ""}, {"/b/q.model", ""}}, {models({"A"}), models({"B"})}, &jobs, &error));

    // An output or a log that is an input would be truncated before it is read.
    const std::pair<const char *, const char *> overwrites[] = {{"/d/p.model", "/d/p.model"},
                                                                 {"/d/p.log", "/d/p.igs"}};
    // In the first pair the output is the input itself. In the second the output /d/p.igs is a
    // different file, but its log would be /d/p.log, which is the input. Checking output paths
    // alone would let the second pair through.
    for (auto [input, output] : overwrites) {
        Options o2;
        jobs.clear();
        ASSERT_TRUE(parse_options({input, "-o", output}, &o2, &error));
        EXPECT_FALSE(plan_jobs(o2, {{input, ""}}, {models({"A"})}, &jobs, &error)) << output;
        EXPECT_NE(error.find("would overwrite the input file " + std::string(input)), std::string::npos) << error;
    }
}

TEST(HostOptions, ParsesAndRefuses) {
    // A value may be joined to its option (-j4), follow an equals sign (--model=2) or be the next
    // argument (--model 3). Repeating --model adds to the list in the order given, hence {2, 3}.
    // After "--" nothing is read as an option, which is how a file called -odd.model can be named.
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options({"-j4", "--model=2", "--model", "3", "-c", "s.vnt", "--report", "r.json", "-v", "-r",
                               "-n", "--strict", "--", "-odd.model"}, &o, &error)) << error;
    EXPECT_TRUE(o.verbose && o.recursive && o.no_clobber && o.strict);
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.models, (std::vector<int>{2, 3}));
    EXPECT_EQ(o.settings, "s.vnt");
    EXPECT_EQ(o.inputs, std::vector<std::string>{"-odd.model"});

    // The refusals cover an empty command line, an unknown option, numbers out of range at both
    // ends (0 and 1000 for -j, 0 and -1 for --model), text where a number is due, an option with
    // its value missing at the end, a value given to a plain switch, and two short switches run
    // together.
    const std::vector<std::vector<std::string>> bad = {
        {}, {"--bogus", "f"}, {"-j", "0", "f"}, {"-j", "x", "f"}, {"-j", "1000", "f"},
        {"--model", "0", "f"}, {"--model", "-1", "f"}, {"f", "-o"}, {"--list=yes", "f"}, {"-vq", "f"},
        {"--strict=1", "f"},
    };
    for (const auto &args : bad) {
        // A fresh Options for each list keeps what one refused line had already set from reaching
        // the next.
        Options b;
        EXPECT_FALSE(parse_options(args, &b, &error)) << (args.empty() ? "" : args[0]);
    }
}

// ---------------------------------------------------------------- whole batches

struct Result {
    // The exit status, or 128 plus the signal number if a signal ended the process, as finish()
    // works it out. A host killed by SIGKILL, signal 9, would show 137, so it cannot pass for one
    // of the host's own 0, 1 or 2.
    int status;
    std::string out, err;
};

// Runs the host as a child process in a folder of the test's own: command() builds the argument
// list, start() spawns it, finish() waits and collects the result, and run() does all three. Every
// start truncates the same host.out and host.err, so a test must finish one process before it
// starts the next. Tests that send signals call start() and finish() themselves to act in between.
class HostCli : public ::testing::Test {
public:
    // The dir member is built before SetUp() runs, so these relative names land in the test's
    // folder, where dir.file() finds them too. The tmp folder starts empty, which
    // worker_dirs_gone() depends on, and the settings file is the one command() names.
    void SetUp() override {
        fs::create_directory("tmp");
        write_file("settings.vnt", "[FAKE]\n");
    }

    static std::string bin(const std::string &name) { return std::string(PLANEX_BINARY_DIR) + "/" + name; }

    // The host's command line on the stand-in module, worker directories under ./tmp.
    std::vector<std::string> command(const std::vector<std::string> &args) const {
        // The module and the settings come first and the test's arguments after them, so a test
        // can still add options of any kind, even a second -c.
        std::vector<std::string> c = {bin("catia2iges"), "--module", bin("fake_planex.so"), "-c", "settings.vnt"};
        c.insert(c.end(), args.begin(), args.end());
        return c;
    }

    // The first argument must be a path, because posix_spawn() does not search PATH. The caller
    // owes the returned process a finish(), which reaps it. An empty tmpdir means the fixture's
    // own tmp folder.
    pid_t start(const std::vector<std::string> &argv, const std::string &tmpdir = "") {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // These opens happen in the child, before the program runs, so the test's own output is
        // untouched. O_TRUNC keeps the text of an earlier run in the same test from satisfying a
        // later check.
        posix_spawn_file_actions_addopen(&fa, 1, "host.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, "host.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The array holds pointers into the strings of argv, which outlive the call, and ends with
        // the null that exec needs. The cast is there because the interface takes char * although
        // it does not change the text.
        std::vector<char *> a;
        for (const std::string &s : argv) a.push_back(const_cast<char *>(s.c_str()));
        a.push_back(nullptr);
        // An inherited TMPDIR is skipped in the loop, since with two entries it would be left open
        // which one the host reads.
        std::vector<std::string> env_text = {"TMPDIR=" + (tmpdir.empty() ? dir.file("tmp") : tmpdir)};
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.push_back(*e);
        // The pointers are taken in a second pass, once env_text has stopped growing. A
        // push_back() can move the strings, and pointers taken earlier would then dangle.
        std::vector<char *> env;
        for (std::string &s : env_text) env.push_back(s.data());
        env.push_back(nullptr);
        pid_t pid = -1;
        // posix_spawn() returns the error number itself, so 0 is success. ASSERT_EQ cannot be used
        // here because it needs a function that returns void.
        EXPECT_EQ(posix_spawn(&pid, a[0], &fa, nullptr, a.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }

    Result finish(pid_t pid) {
        int status = 0;
        // The wait comes before the files are read: until the host has ended, host.out and
        // host.err may still be growing.
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file("host.out"),
                read_file("host.err")};
    }

    Result run(const std::vector<std::string> &args) { return finish(start(command(args))); }

    // Holds for runs that got the default TMPDIR, and means something only after finish(), when
    // the host has had its chance to clean up.
    bool worker_dirs_gone() const { return fs::is_empty(dir.file("tmp")); }

    // No folder of the batch left in `folder` (where the converter wrote the outputs).
    static bool no_staging_in(const std::string &folder) {
        // The five characters compared are the prefix ".c2i-". A shorter file name simply compares
        // unequal, so no length check is needed.
        for (const auto &e : fs::directory_iterator(folder))
            if (e.path().filename().string().compare(0, 5, ".c2i-") == 0) return false;
        return true;
    }

    // Public because run_limited(), a free function, needs its paths as well.
    test_env::TempDir dir;
};

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_F(HostCli, ConvertsAModelWithItsLogBesideTheInput) {
    fs::create_directory("sub");
    // The model's text gives the entity counts by type, and they add up to the total the log must
    // show: 1 + 2 + 3 + 1 = 7. The same counts come back one by one in the JSON report.
    write_file("sub/plan.model", "models=1\nnames=PLAN\nentities=404:1,410:2,110:3,116:1\ndrawings=1\n");
    Result r = run({"sub/plan.model", "--report", "r.json"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::string input = dir.file("sub/plan.model");
    EXPECT_TRUE(contains(read_file("sub/plan-gi-2d.igs"), "fake output of " + input + " model 1"));
    std::string log = read_file("sub/plan-gi-2d.log");
    // Three pieces must stand in the log in this order: the reading report, the writing report and
    // the summary. Each position is checked against npos first, because npos is the largest size_t
    // and would make a missing piece look like one that comes late.
    size_t reading = log.find("lecture input=" + input + " model=1 axis=-1");
    size_t writing = log.find("ecriture output=");
    size_t errors = log.find("> Processed entities    : 7");
    ASSERT_NE(reading, std::string::npos) << log;
    ASSERT_NE(writing, std::string::npos) << log;
    ASSERT_NE(errors, std::string::npos) << log;
    EXPECT_LT(reading, writing);
    EXPECT_LT(writing, errors);
    // The converter's side files belong in the worker's directory. Neither the folder the host was
    // started in nor the folder of the input may receive one.
    for (const char *side : {"lect.rap", "ecrit.rap", "STDERR.VNT", "dependance.rap", "fdir", "fpar", "conversion.rap"}) {
        EXPECT_FALSE(file_exists(side)) << side;
        EXPECT_FALSE(file_exists(std::string("sub/") + side)) << side;
    }
    EXPECT_TRUE(worker_dirs_gone());
    EXPECT_TRUE(no_staging_in("sub"));
    EXPECT_TRUE(contains(r.out, "ok              sub/plan.model model 1 (PLAN) -> " + dir.file("sub/plan-gi-2d.igs")))
        << r.out;
    EXPECT_TRUE(contains(r.out, "1 of 1 model converted"));

    std::string report = read_file("r.json");
    // The report names the input as it was typed, "sub/plan.model", but gives the settings and the
    // outputs as full paths, so the two kinds of path must be matched differently.
    EXPECT_TRUE(contains(report, "\"schema\": \"catia2iges-report/2\"")) << report;
    EXPECT_TRUE(contains(report, "\"settings\": \"" + dir.file("settings.vnt") + "\"")) << report;
    EXPECT_TRUE(contains(report, "\"input\": \"sub/plan.model\", \"model\": 1, \"name\": \"PLAN\", \"status\": \"ok\""))
        << report;
    EXPECT_TRUE(contains(report, "\"outputs\": [\"" + dir.file("sub/plan-gi-2d.igs") + "\"]")) << report;
    EXPECT_TRUE(contains(report, "\"processed\": 7, \"entities\": {\"110 TYPE110\": 3, \"116 TYPE116\": 1, "
                                 "\"404 TYPE404\": 1, \"410 TYPE410\": 2}, \"read\": {\"1002\": 1}")) << report;
}

// Every status a model can end with: its line, the exit status, the JSON record and the
// files left.
TEST_F(HostCli, EachStatusHasItsLineExitReportAndFiles) {
    struct Case {
        const char *what;
        std::string model;               // the stand-in's behaviour
        std::vector<std::string> extra;  // more arguments
        // Warnings alone and a model without drafting both leave this at 0; a failed model makes
        // it 1.
        int exit;
        // The status is padded to 16 columns before the file name, so the spaces in these texts
        // count.
        std::string line;                // the model's line on standard output
        std::string json;                // in its JSON record
        std::vector<std::string> left;   // outputs left in out/ ("" for none)
    };
    // The warning case shows how losses are grouped. Two data_short drops make one warning that
    // counts 2 and cites the first, #12; ring_broken makes a second; the warn line is the third.
    // The filtered drop appears under not_translated but adds no warning, which gives "ok, 3
    // warnings" from four drops and one message.
    const Case cases[] = {
        {"a clean model", "entities=110:1\n", {}, 0, "ok              m.model model 1 (MODEL1) -> ",
         "\"status\": \"ok\", \"reason\": \"\", \"result\": 0", {"m-gi-2d.igs"}},
        {"elements lost for reasons of their own are warnings",
         "entities=110:1\ndrop=12:86:4:data_short:data too short,13:86:4:data_short:data too short,"
         "20:98:6:ring_broken:ring broken here,30:86:1:filtered:filtered out by a setting\n"
         "warn=1:ring_broken:a ring of the model is broken\n",
         {}, 0, "ok, 3 warnings  m.model model 1 (MODEL1) -> ",
         "\"not_translated\": {\"data_short\": 2, \"filtered\": 1, \"ring_broken\": 1}, \"warnings\": "
         "[\"2 elements not translated: data too short (first #12, type 86)\", \"1 element not translated: "
         "ring broken here (first #20, type 98)\", \"a ring of the model is broken\"]",
         {"m-gi-2d.igs"}},
        {"elements the settings leave out are no warning", "entities=110:1\ndrop=30:86:1:filtered:filtered out,31:86:2:blanked:blanked\n",
         {}, 0, "ok              m.model", "\"status\": \"ok\"", {"m-gi-2d.igs"}},
        {"--strict makes a warning a failure and leaves no output", "entities=110:1\ndrop=12:86:4:data_short:data too short\n",
         {"--strict"}, 1, "FAILED          m.model model 1 (MODEL1): warnings with --strict: 1 element not translated",
         "\"status\": \"failed\"", {}},
        {"a model without drafting leaves no file and is no failure", "empty=1\n", {}, 0,
         "no 2D drafting  m.model model 1 (MODEL1)", "\"status\": \"no_drafting\", \"reason\": \"the model holds no "
         "2D drafting to translate\", \"result\": 0, \"outputs\": []", {}},
        {"a split run lists and moves every part", "entities=110:1\nparts=3\n", {}, 0,
         "ok              m.model model 1 (MODEL1) -> " + dir.file("out/m-gi-2d.igs") + " and 2 more parts",
         "\"outputs\": [\"" + dir.file("out/m-gi-2d.igs") + "\", \"" + dir.file("out/m-gi-n2.igs") + "\", \"" +
             dir.file("out/m-gi-n3.igs") + "\"]",
         {"m-gi-2d.igs", "m-gi-n2.igs", "m-gi-n3.igs"}},
        {"a reported part that is not there fails the model", "entities=110:1\nparts=3\nlost_part=2\n", {}, 1,
         "FAILED          m.model model 1 (MODEL1): the output part " + dir.file("out/m-gi-n2.igs") +
             " that the converter reported is missing",
         "\"status\": \"failed\"", {}},
        {"a module without a conversion report: the file tells", "entities=110:2\nno_report=1\n", {}, 0,
         "ok              m.model", "\"entities\": {\"110\": 2}", {"m-gi-2d.igs"}},
        {"a conversion report cut short is a warning", "entities=110:2\ncut_report=1\n", {}, 0,
         "ok, 1 warning   m.model", "\"warnings\": [\"the converter's conversion report ends early", {"m-gi-2d.igs"}},
        {"a failing run says why in words and names the file",
         "results=-2\nsay=> impossible d'ouvrir " + dir.file("nowhere/x.igs") + " en 'w'\n", {}, 1,
         "FAILED          m.model model 1 (MODEL1): a file of the conversion could not be opened or written "
         "(cannot open " + dir.file("nowhere/x.igs") + " for writing: No such file or directory)",
         "\"status\": \"failed\", \"reason\": \"a file of the conversion could not be opened or written", {}},
        {"a model the module cannot read", "results=-5\n", {}, 1,
         "FAILED          m.model model 1 (MODEL1): the model could not be read", "\"result\": -5, \"outputs\": []", {}},
        {"a file that cannot be listed", "models=0\n", {}, 1, "FAILED          m.model: no model in the file",
         "\"model\": null, \"name\": \"\", \"status\": \"failed\", \"reason\": \"no model in the file\", \"result\": null, "
         "\"outputs\": [], \"log\": null",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs and the report of the previous case are removed first, otherwise a run that
        // wrote nothing could pass on what an earlier one left.
        fs::remove_all("out");
        fs::remove("r.json");
        write_file("m.model", c.model);
        std::vector<std::string> args = {"m.model", "-o", "out/", "--report", "r.json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Result r = run(args);
        EXPECT_EQ(r.status, c.exit) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, c.line)) << r.out;
        std::string report = read_file("r.json");
        EXPECT_TRUE(contains(report, c.json)) << report;
        std::vector<std::string> left;
        // Logs are left out because a failed model may still have one. The iterator throws if the
        // folder does not exist, so each case also demands that out/ was made. Its order is
        // unspecified, hence the sort before the comparison.
        for (const auto &e : fs::directory_iterator("out"))
            if (e.path().extension() == ".igs") left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(no_staging_in("out"));
        EXPECT_TRUE(worker_dirs_gone());
    }
}

TEST_F(HostCli, WarningsAndFailuresGoToStandardErrorAndTheEndOfTheBatch) {
    write_file("good.model", "entities=110:1\n");
    write_file("lossy.model", "entities=110:1\ndrop=12:86:5:non_finite:non-finite value\n");
    write_file("bad.model", "results=-6\nsay=said by bad\n");
    // One model of each kind, clean, with a loss, and failing, is run on two workers. Each message
    // must carry its model's name, because the order in which they finish is not fixed.
    Result r = run({"good.model", "lossy.model", "bad.model", "-j", "2"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "catia2iges: warning: lossy.model model 1 (MODEL1): 1 element not translated: "
                                "non-finite value (first #12, type 86)")) << r.err;
    EXPECT_TRUE(contains(r.err, "catia2iges: error: bad.model model 1 (MODEL1): the translation of the drawings failed"))
        << r.err;
    // What the module said before its error log opened is shown for a model that failed.
    EXPECT_TRUE(contains(r.err, "        said by bad")) << r.err;
    // A model with warnings counts as converted: good and lossy make the 2 of 3, and lossy is also
    // the 1 with warnings. The failed one is listed apart with its reason.
    EXPECT_TRUE(contains(r.out, "2 of 3 models converted, 1 with warnings, 1 failed\n"
                                "Not converted:\n  bad.model model 1: the translation of the drawings failed\n"
                                "Converted with warnings:\n  lossy.model model 1: 1 element not translated"))
        << r.out;
    // A failed model keeps its log, which is where the user looks for the cause, but leaves no
    // output that could be taken for a result.
    EXPECT_TRUE(contains(read_file("bad-gi-2d.log"), "> Input file : "));
    EXPECT_FALSE(file_exists("bad-gi-2d.igs"));
}

// The module's own lines reach the terminal with -v only (and for a model that failed).
TEST_F(HostCli, TheModulesOwnLinesWithVerboseOnly) {
    write_file("m.model", "entities=110:1\nsay=model information\nprint=more information\n");
    Result quiet = run({"m.model"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_FALSE(contains(quiet.err + quiet.out, "information")) << quiet.err;
    Result verbose = run({"-v", "m.model"});
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_TRUE(contains(verbose.err, "        model information\n")) << verbose.err;
    EXPECT_TRUE(contains(verbose.err, "more information")) << verbose.err;
    // Even with -v the module's lines go to standard error, so a script that reads standard output
    // meets the host's own lines and nothing else.
    EXPECT_FALSE(contains(verbose.out, "information")) << verbose.out;
}

TEST_F(HostCli, GivesEachModelOfAFileItsOwnOutput) {
    // The bars separate the names of the three models. "PART 1/A" holds a space and a slash, so
    // its files are looked for as PART_1_A.
    write_file("parts.model", "models=3\nnames=PART 1/A|B|C\nentities=110:1\n");
    Result r = run({"parts.model", "-o", "out/"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const char *names[] = {"PART_1_A", "B", "C"};
    for (int m = 0; m < 3; ++m) {
        std::string out = std::string("out/") + names[m];
        // The loop counts from 0 and the models from 1, so names[0] must hold the output of model
        // 1.
        EXPECT_TRUE(contains(read_file(out + ".igs"), " model " + std::to_string(m + 1))) << out;
        EXPECT_TRUE(contains(read_file(out + ".log"), "model=" + std::to_string(m + 1))) << out;
    }
}

TEST_F(HostCli, FoldersAreConvertedWithTheirTreeUnderR) {
    fs::create_directories("archive/a/b");
    write_file("archive/top.model", "entities=110:1\n");
    // The extension in capitals must be recognised like the small one, while notes.txt is passed
    // over in silence: the batch counts 2 models, not 3 files.
    write_file("archive/a/b/deep.MODEL", "entities=110:1\n");
    write_file("archive/a/notes.txt", "not a model\n");
    Result refused = run({"archive"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.err, "archive is a folder; give -r")) << refused.err;

    Result r = run({"-r", "archive", "-o", "out/"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists("out/top-gi-2d.igs"));
    // The tree below the named folder is rebuilt under the output folder, without the folder's own
    // name: archive/a/b/deep.MODEL goes to out/a/b, not to out/archive/a/b.
    EXPECT_TRUE(file_exists("out/a/b/deep-gi-2d.igs"));
    EXPECT_TRUE(file_exists("out/a/b/deep-gi-2d.log"));
    EXPECT_TRUE(contains(r.out, "2 of 2 models converted")) << r.out;

    // A folder of the tree that cannot be made fails its models with the system's reason,
    // and only them.
    fs::remove_all("out");
    fs::create_directories("out/a");
    // A plain file in the way stops the folder from being made whatever the user's rights are, so
    // this part also works when the tests run as root.
    write_file("out/a/b", "a file where the folder should be\n");
    Result blocked = run({"-r", "archive", "-o", "out/"});
    EXPECT_EQ(blocked.status, 1) << blocked.out << blocked.err;
    EXPECT_TRUE(contains(blocked.out, "FAILED          archive/a/b/deep.MODEL model 1 (MODEL1): cannot make the "
                                      "output folder " + dir.file("out/a/b/") + ": ")) << blocked.out;
    EXPECT_TRUE(contains(blocked.out, "ok              archive/top.model")) << blocked.out;
    EXPECT_EQ(read_file("out/a/b"), "a file where the folder should be\n");
}

TEST_F(HostCli, NoClobberKeepsExistingOutputs) {
    write_file("a.model", "entities=110:1\n");
    write_file("b.model", "entities=110:1\n");
    write_file("a-gi-2d.igs", "mine\n");
    // An output that is kept is not a failure, so the status stays 0, and the check is made for
    // each output separately: b.model is still converted.
    Result r = run({"-n", "a.model", "b.model"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file("a-gi-2d.igs"), "mine\n");
    EXPECT_TRUE(contains(r.out, "kept            a.model model 1 (MODEL1): " + dir.file("a-gi-2d.igs") + " exists"))
        << r.out;
    EXPECT_TRUE(contains(read_file("b-gi-2d.igs"), "fake output"));
}

// The user's files are never harmed: links, devices, reports over models, a missing TMPDIR.
TEST_F(HostCli, NeverHarmsTheUsersFiles) {
    write_file("m.model", "entities=110:1\n");
    const std::string model = read_file("m.model");
    // Both links have names that differ from the input's, so comparing paths as text would miss
    // them. The host has to recognise that they lead to the same file.
    fs::create_symlink(dir.file("m.model"), "link.igs");
    fs::create_hard_link("m.model", "hard.igs");
    write_file("notes.json", "{\"mine\": true}\n");
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string env_tmpdir;  // "" for the test's own
        std::string message;
    };
    const Case cases[] = {
        {"an output that is a link to the input", {"m.model", "-o", "link.igs"}, "", "would overwrite the input file m.model"},
        {"an output that is a hard link to the input", {"m.model", "-o", "hard.igs"}, "", "would overwrite the input file m.model"},
        {"a report over a model", {"--report", "m.model", "m.model"}, "", "--report m.model is the input file m.model"},
        {"a report over a file that is no report of ours", {"--report", "notes.json", "m.model"}, "",
         "--report notes.json exists and is not a catia2iges report"},
        {"an output that is a device", {"m.model", "-o", "/dev/null"}, "", "the output /dev/null exists and is not a regular file"},
        {"a missing TMPDIR", {"m.model"}, "/nonexistent/tmp", "TMPDIR names /nonexistent/tmp, which is not a folder"},
        {"an output over the settings file", {"m.model", "-o", "settings.vnt"}, "", "would overwrite the settings file"},
        {"a report that is an output", {"m.model", "--report", "m-gi-2d.igs"}, "", "would be the output"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = command(c.args);
        // run() uses the fixture's tmp folder, so the case with a TMPDIR of its own has to go
        // through start() directly.
        Result r = c.env_tmpdir.empty() ? run(c.args) : finish(start(argv, c.env_tmpdir));
        // Status 2 means the command was refused before any conversion. The checks after it are
        // the point of the test: each file of the user still holds its text and no output
        // appeared.
        EXPECT_EQ(r.status, 2) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(read_file("m.model"), model);
        EXPECT_EQ(read_file("notes.json"), "{\"mine\": true}\n");
        EXPECT_EQ(read_file("settings.vnt"), "[FAKE]\n");
        EXPECT_FALSE(file_exists("m-gi-2d.igs"));
    }
    // Moving a finished output over /dev/null, which root may do, would replace the device with an
    // ordinary file for the whole system.
    EXPECT_TRUE(fs::exists("/dev/null") && fs::is_character_file("/dev/null"));
    // A report of ours is replaced, whole.
    Result first = run({"m.model", "--report", "r.json"});
    ASSERT_EQ(first.status, 0) << first.err;
    // The second run finds a report already there, as in the notes.json case, but one that the
    // host wrote itself, so it is accepted and replaced.
    Result again = run({"m.model", "--report", "r.json"});
    EXPECT_EQ(again.status, 0) << again.err;
}

// The host and its workers under a file-size limit: a disk that fills up.
Result run_limited(HostCli &t, const std::vector<std::string> &args, rlim_t bytes) {
    // fork() is used instead of start() because posix_spawn() has no means to set a resource
    // limit. The child limits itself and then becomes the host; the limit survives the exec and
    // passes on to the workers.
    pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ ends a process that writes past the limit. Ignored, a state that also
        // survives the exec, it makes the write fail with EFBIG instead, which is the "File too
        // large" the test looks for. The limit applies to each file on its own, not to their sum.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        int out = open("host.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("host.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<std::string> argv = t.command(args);
        std::vector<char *> a;
        for (std::string &x : argv) a.push_back(x.data());
        a.push_back(nullptr);
        setenv("TMPDIR", t.dir.file("tmp").c_str(), 1);
        execv(a[0], a.data());
        // Reached only if the exec failed. _exit() leaves without running the exit handlers or
        // flushing the buffers that the child copied from the test program.
        _exit(127);
    }
    return t.finish(pid);
}

// A full disk never costs the previous file and never passes for a conversion.
TEST_F(HostCli, AFullDiskLeavesNoBrokenFileAndKeepsThePreviousOnes) {
    // The report: three models make it larger than the limit, their files are not.
    write_file("m.model", "models=3\nentities=110:1\n");
    ASSERT_EQ(run({"m.model", "--report", "r.json"}).status, 0);
    const std::string previous = read_file("r.json");
    // Guards the setup: if the report ever shrank to 1000 bytes or less, the limit below would no
    // longer stop it and the test would prove nothing.
    ASSERT_GT(previous.size(), 1000u);
    Result r = run_limited(*this, {"m.model", "--report", "r.json"}, 1000);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "cannot write r.json: File too large")) << r.err;
    // The earlier report must survive whole, so the new one cannot be written over it in place.
    // The last loop of this test looks for leftovers of such a write, hidden files whose names
    // begin with ".r.json.".
    EXPECT_EQ(read_file("r.json"), previous);

    // The output: the module writes it unchecked and says 0; the file has no Terminate
    // record, so the model failed, and the older output stays.
    fs::create_directory("out");
    write_file("out/big-gi-2d.igs", "older\n");
    // The 200 entities are there to carry the output past the 20000 bytes allowed to each file in
    // the next run.
    write_file("big.model", "entities=110:200\n");
    r = run_limited(*this, {"big.model", "-o", "out/"}, 20000);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "FAILED          big.model model 1 (MODEL1): the output " +
                                    dir.file("out/big-gi-2d.igs") + " was cut short")) << r.out;
    EXPECT_EQ(read_file("out/big-gi-2d.igs"), "older\n");
    EXPECT_TRUE(no_staging_in("out"));
    for (const auto &e : fs::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().compare(0, 8, ".r.json."), 0) << e.path();
    EXPECT_TRUE(worker_dirs_gone());
}

// A file the user may not read and a folder the user may not write: the system's reason, and
// the other models go on. As root the host is run as an unprivileged user for this.
TEST_F(HostCli, SaysTheSystemsReasonForFilesItMayNotUse) {
    // The unprivileged user must be able to enter the test's folder and to create worker
    // directories in tmp. The rest of the folder stays closed to writing.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions("tmp", fs::perms(0777));
    write_file("secret.model", "entities=110:1\n");
    fs::permissions("secret.model", fs::perms::none);
    write_file("ok.model", "entities=110:1\n");
    fs::create_directory("ro");
    fs::permissions("ro", fs::perms(0555));
    std::vector<std::string> prefix;
    // Permission bits do not hold root back, so as root the host is started through setpriv, which
    // drops to another user first. The path is given in full because start() does not search PATH.
    // For an ordinary user the prefix stays empty.
    if (geteuid() == 0) prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    auto as_user = [&](const std::vector<std::string> &args) {
        std::vector<std::string> argv = prefix;
        std::vector<std::string> c = command(args);
        argv.insert(argv.end(), c.begin(), c.end());
        // The child opens host.out and host.err before setpriv runs, that is, still with the
        // test's own rights. The unprivileged host then writes through descriptors it already
        // holds.
        return finish(start(argv));
    };
    // The report needs a folder of its own that the other user may write to, since the test's
    // folder does not allow it.
    fs::create_directory("rep");
    fs::permissions("rep", fs::perms(0777));
    Result r = as_user({"secret.model", "ok.model", "-o", "ro/", "--report", "rep/r.json"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "FAILED          secret.model: cannot open the file: Permission denied")) << r.out;
    EXPECT_TRUE(contains(r.out, "FAILED          ok.model model 1 (MODEL1): cannot write into the output folder " +
                                    dir.file("ro") + "/: Permission denied")) << r.out;
    EXPECT_TRUE(fs::is_empty("ro"));
    EXPECT_TRUE(worker_dirs_gone());
    const std::string report = read_file("rep/r.json");
    // The unreadable file could not even be listed, so its record has no model number. ok.model
    // was listed and has its number, but failed before a run, so its result and its log are null.
    EXPECT_TRUE(contains(report, "\"input\": \"secret.model\", \"model\": null, \"name\": \"\", \"status\": \"failed\", "
                                 "\"reason\": \"cannot open the file: Permission denied\", \"result\": null, \"outputs\": []"))
        << report;
    EXPECT_TRUE(contains(report, "\"status\": \"failed\", \"reason\": \"cannot write into the output folder " +
                                     dir.file("ro") + "/: Permission denied\", \"result\": null, \"outputs\": [], "
                                     "\"log\": null")) << report;
    fs::permissions("ro", fs::perms(0755));
}

TEST_F(HostCli, NamesStayTextOnTheTerminalAndUtf8InTheReport) {
    std::string name = "plan \xc3\xa9t\xc3\xa9\x1b[31m\x07";
    write_file(name + ".model", "names=R\xc3\xa9v\x1b]0;x\x07\nentities=110:1\n");
    Result r = run({name + ".model", "--report", "r.json"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_TRUE(contains(r.out, "plan \xc3\xa9t\xc3\xa9\\x1b[31m\\x07.model model 1 (R\xc3\xa9v\\x1b]0;x\\x07)")) << r.out;
    std::string report = read_file("r.json");
    EXPECT_TRUE(contains(report, "\"input\": \"plan \xc3\xa9t\xc3\xa9\\u001b[31m\\u0007.model\"")) << report;
    // The escaping is for display alone: the file on the disk keeps the exact bytes of the input's
    // name.
    EXPECT_TRUE(file_exists(name + "-gi-2d.igs"));
}

TEST_F(HostCli, AWorkerThatDiesFailsOnlyItsModel) {
    write_file("crash.model", "crash=1\n");
    write_file("after.model", "entities=110:1\n");
    // A worker is a separate process, so its crash cannot take the host down. The batch reports
    // the dead worker against its model and goes on to after.model.
    Result r = run({"crash.model", "after.model"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "FAILED          crash.model model 1 (MODEL1): the worker")) << r.out;
    EXPECT_TRUE(contains(r.out, "ok              after.model")) << r.out;
    EXPECT_FALSE(file_exists("crash-gi-2d.igs"));
    // The reports it left are gathered into its log all the same.
    EXPECT_TRUE(contains(read_file("crash-gi-2d.log"), "lecture input=" + dir.file("crash.model"))) << r.out;
    EXPECT_TRUE(worker_dirs_gone());
    EXPECT_TRUE(no_staging_in("."));
}

TEST_F(HostCli, ListsTheModelsOfEachFile) {
    write_file("two.model", "models=2\nnames=FRONT|SIDE VIEW\n");
    write_file("none.model", "models=0\n");
    Result r = run({"--list", "two.model", "none.model"});
    // A file without models makes the status 1 but does not cut the listing short. The last check
    // lists two.model alone and gets 0, which shows that the 1 came from none.model.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "two.model: 2 models\n  1  FRONT\n  2  SIDE VIEW\n"
                     "none.model: no model in the file\n");
    EXPECT_EQ(run({"--list", "two.model"}).status, 0);
}

TEST_F(HostCli, UsageErrorsExitWithTwo) {
    write_file("a.model", "\n");
    write_file("b.model", "\n");
    // The -o case names one file for two inputs, which is the clash plan_jobs() refuses. The
    // missing settings file comes as a second -c, behind the one command() has already put on the
    // line.
    const std::vector<std::vector<std::string>> bad = {
        {}, {"--bogus", "a.model"}, {"-j", "0", "a.model"}, {"-o", "one.igs", "a.model", "b.model"},
        {"-c", "missing.vnt", "a.model"},
    };
    for (const auto &args : bad) {
        Result r = run(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_TRUE(contains(r.err, "Try 'catia2iges --help'.")) << r.err;
        EXPECT_FALSE(file_exists("a-gi-2d.igs"));
    }
    // Help and version are answers, not errors: they go to standard output with status 0.
    Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: catia2iges [options] FILE.model..."));
    Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("catia2iges ") + PLANEX_VERSION + "\n");
}

TEST_F(HostCli, ParallelWorkersKeepTheirRunsApart) {
    std::vector<std::string> args = {"-j", "4", "-o", "out/"};
    for (int i = 0; i < 20; ++i) {
        std::string f = "f" + std::to_string(i) + ".model";
        // The pause makes the runs overlap on the four workers, so a mix-up has a chance to
        // happen. Each file has a different count, 1 for f0 up to 20 for f19, so a log that
        // received another run's summary gives itself away.
        write_file(f, "entities=110:" + std::to_string(i + 1) + "\nsleep_ms=50\n");
        args.push_back(f);
    }
    Result r = run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "20 of 20 models converted"));
    for (int i = 0; i < 20; ++i) {
        std::string stem = "out/f" + std::to_string(i) + "-gi-2d";
        std::string input = dir.file("f" + std::to_string(i) + ".model");
        std::string log = read_file(stem + ".log");
        // The stand-in fails with -6 if another run's reading report replaced its own.
        EXPECT_TRUE(contains(read_file(stem + ".igs"), "fake output of " + input + " model 1")) << stem;
        EXPECT_TRUE(contains(log, "lecture input=" + input + " ")) << stem;
        // The second search starts one character after the first hit, so it finds a further
        // reading report if there is one. A log must hold exactly one.
        EXPECT_EQ(log.find("lecture", log.find("lecture") + 1), std::string::npos) << log;
        EXPECT_TRUE(contains(log, "> Processed entities    : " + std::to_string(i + 1) + "\n")) << log;
    }
    EXPECT_TRUE(worker_dirs_gone());
}

// Each stop signal ends a parallel batch promptly: the running models are cancelled, none
// leaves an output or a folder of the batch, the rest are not run, an older output stays.
TEST_F(HostCli, StopSignalsEndTheBatchCleanly) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::remove_all("out");
        fs::create_directory("out");
        write_file("out/w0-gi-2d.igs", "older\n");
        std::vector<std::string> args = {"-j", "4", "-o", "out/", "--report", "r.json"};
        for (int i = 0; i < 4; ++i) {
            std::string f = "w" + std::to_string(i) + ".model";
            // Each of these models creates its marker file once it is running and then waits to be
            // cancelled. Four of them fill the four workers, so next.model, the fifth, is certain
            // not to have started when the signal comes.
            write_file(f, "wait_cancel=1\nmarker=" + dir.file("waiting" + std::to_string(i)) + "\n");
            args.push_back(f);
        }
        write_file("next.model", "\n");
        args.push_back("next.model");
        pid_t pid = start(command(args));
        for (int i = 0; i < 4; ++i) {
            std::string m = "waiting" + std::to_string(i);
            // Waits up to 10 seconds, 2000 times 5 ms, for each marker. A signal sent before all
            // four are running would give other counts in the summary.
            for (int t = 0; t < 2000 && !file_exists(m); ++t) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_TRUE(file_exists(m));
        }
        auto begin = std::chrono::steady_clock::now();
        kill(pid, sig);
        Result r = finish(pid);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(contains(r.out, "cancelled       w" + std::to_string(i) + ".model model 1 (MODEL1)")) << r.out;
        // The numbers account for the whole batch: 4 cancelled and 1 not run make the 5, and none
        // converted.
        EXPECT_TRUE(contains(r.out, "0 of 5 models converted, 4 cancelled, stopped (1 not run)")) << r.out;
        EXPECT_EQ(read_file("out/w0-gi-2d.igs"), "older\n");
        // Everything but logs is collected, so a forgotten folder of the batch would show up here
        // as well as a stray output.
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator("out"))
            if (e.path().extension() != ".log") left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"w0-gi-2d.igs"});
        EXPECT_TRUE(contains(read_file("r.json"), "\"input\": \"next.model\", \"model\": 1, \"name\": \"MODEL1\", "
                                                  "\"status\": \"not_run\", \"reason\": \"not run (stopped)\""));
        EXPECT_TRUE(worker_dirs_gone());
        // The next signal uses the same marker names. Left in place, they would end its waiting
        // loop at once and the signal would be sent before the models run.
        for (int i = 0; i < 4; ++i) fs::remove("waiting" + std::to_string(i));
    }
}

TEST_F(HostCli, ASecondCtrlCStopsAtOnce) {
    write_file("hang.model", "hang=1\nmarker=" + dir.file("hanging") + "\n");
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = start(command({"hang.model"}));
    for (int i = 0; i < 2000 && !file_exists("hanging"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(file_exists("hanging"));
    kill(pid, SIGINT);
    // Ordinary signals do not queue: a second SIGINT sent while the first is still pending would
    // merge with it, and the host would see a single one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGINT);
    Result r = finish(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15));  // the run hangs 20 s
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "cancelled       hang.model model 1 (MODEL1): stopped")) << r.out;
    EXPECT_FALSE(file_exists("hang-gi-2d.igs"));
    EXPECT_TRUE(worker_dirs_gone());
    EXPECT_TRUE(no_staging_in("."));
}

TEST_F(HostCli, AConversionThatIgnoresTheCancelIsStoppedWithinASecond) {
    write_file("hang.model", "hang=1\nmarker=" + dir.file("hanging") + "\n");
    pid_t pid = start(command({"hang.model"}));
    for (int i = 0; i < 2000 && !file_exists("hanging"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(file_exists("hanging"));
    // The clock starts after the marker has appeared, so the time to start the host is not
    // counted. The 3 seconds leave room above the one second the host allows a run that does not
    // answer.
    auto begin = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    Result r = finish(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_TRUE(contains(r.out, "cancelled       hang.model model 1 (MODEL1): stopped")) << r.out;
    EXPECT_TRUE(no_staging_in("."));
    EXPECT_TRUE(worker_dirs_gone());
}

TEST_F(HostCli, PicturesAreDrawnByTheWorkersAndWhatTheyLeaveOutIsReported) {
    // Entities of type 5001 are nothing the picture draws. A folder where c's picture goes
    // keeps it out, which leaves c converted; a model without drafting has no picture.
    write_file("a.model", "entities=110:1,5001:2\n");
    write_file("b.model", "entities=110:1\n");
    write_file("c.model", "entities=110:1\n");
    // A folder cannot be replaced by a picture, whatever the rights of the user, so this is a
    // dependable way to make c's picture fail while its conversion succeeds.
    fs::create_directory("c-gi-2d.svg");
    write_file("empty.model", "drawings=1\n");
    // The format is given in capitals and the pictures still end in ".svg", so its case does not
    // matter. None of the picture troubles changes the exit status.
    Result r = run({"-j", "2", "--preview", "SVG", "--report", "r.json", "a.model", "b.model", "c.model", "empty.model"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists("a-gi-2d.svg"));
    EXPECT_TRUE(file_exists("b-gi-2d.svg"));
    EXPECT_TRUE(file_exists("c-gi-2d.igs"));
    EXPECT_FALSE(file_exists("empty-gi-2d.svg"));
    EXPECT_TRUE(contains(r.err, "catia2iges: preview: a.model model 1 (MODEL1): not drawn: 2 x type 5001 form 0")) << r.err;
    EXPECT_TRUE(contains(r.err, "catia2iges: preview: c.model model 1 (MODEL1): the picture " + dir.file("c-gi-2d.svg") +
                                    " exists and is not a regular file"))
        << r.err;
    const std::string report = read_file("r.json");
    const struct {
        const char *model;
        std::string record;
    } records[] = {
        {"a", "\"preview\": {\"pictures\": [\"" + dir.file("a-gi-2d.svg") +
                  "\"], \"not_drawn\": [{\"type\": 5001, \"form\": 0, \"count\": 2}]}"},
        {"b", "\"preview\": {\"pictures\": [\"" + dir.file("b-gi-2d.svg") + "\"], \"not_drawn\": []}"},
        {"c", "\"preview\": {\"pictures\": [], \"not_drawn\": [], \"error\": \"the picture " + dir.file("c-gi-2d.svg") +
                  " exists and is not a regular file\"}"},
        {"empty", "\"preview\": null"},
    };
    for (const auto &rec : records) {
        const size_t at = report.find("\"input\": \"" + std::string(rec.model) + ".model\"");
        ASSERT_NE(at, std::string::npos) << rec.model;
        // The search is confined to the model's own line of the report, from its input to the line
        // break. Over the whole text, one model's record could satisfy the check for another.
        const size_t end = report.find('\n', at);
        EXPECT_NE(report.substr(at, end - at).find(rec.record), std::string::npos) << rec.model << ": " << report;
    }
    EXPECT_TRUE(worker_dirs_gone());

    // The worker tells the batch after its result: what it left out, then the picture.
    fs::create_directory("work");
    // Runs a worker by hand, without the batch around it. After --worker come the module, the
    // input, the output, the settings, the model number, the run folder and, if a picture is
    // wanted, its format.
    Result w = finish(start({bin("catia2iges"), "--worker", bin("fake_planex.so"), dir.file("a.model"),
                             dir.file("p.igs"), dir.file("settings.vnt"), "1", dir.file("work"), "png"}));
    ASSERT_EQ(w.status, 0) << w.err;
    // R carries the result. U then gives type, form and count of what was not drawn, here type
    // 5001, form 0, twice, and V the picture's path. The picture lines come after R, so the result
    // of the conversion is already told when drawing ends.
    EXPECT_TRUE(contains(w.out, "R 0\nU 5001 0 2\nV " + dir.file("p.png") + "\n")) << w.out;
    EXPECT_TRUE(file_exists("p.png"));

    // The drawing is a module of its own, loaded only to draw: a program without it still
    // converts, and says why each picture is missing.
    fs::create_directory("lone");
    // The program is copied alone, and the expected message shows that it looks for the preview
    // module in its own folder. The converter module is named by its full path, so it still loads.
    fs::copy_file(bin("catia2iges"), dir.file("lone/catia2iges"));
    fs::permissions(dir.file("lone/catia2iges"), fs::perms::owner_all);
    Result lone = finish(start({dir.file("lone/catia2iges"), "--worker", bin("fake_planex.so"), dir.file("b.model"),
                                dir.file("q.igs"), dir.file("settings.vnt"), "1", dir.file("work"), "png"}));
    ASSERT_EQ(lone.status, 0) << lone.err;
    // A picture that cannot be made is told on an X line after "R 0", and the worker still exits
    // with 0: the conversion itself succeeded.
    EXPECT_TRUE(contains(lone.out, "R 0\nX cannot load the preview module " + dir.file("lone/catia2iges_preview.so") +
                                       ": "))
        << lone.out;
    EXPECT_TRUE(file_exists("q.igs"));
    EXPECT_FALSE(file_exists("q.png"));
}

TEST_F(HostCli, WorkerPassesProgressAndResultToTheBatch) {
    write_file("p.model", "drawings=2\nentities=110:4\n");
    fs::create_directory("work");
    Result r = finish(start({bin("catia2iges"), "--worker", bin("fake_planex.so"), dir.file("p.model"),
                             dir.file("p.igs"), dir.file("settings.vnt"), "1", dir.file("work")}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so nothing else may be written to this stream, which the batch
    // reads. With drawings=2 the progress comes in three groups, numbered 0 to 2, each at 0, 50
    // and 100, and the result is the last line.
    EXPECT_EQ(r.out, "P 0 0\nP 0 50\nP 0 100\nP 1 0\nP 1 50\nP 1 100\nP 2 0\nP 2 50\nP 2 100\nR 0\n");
    // The run files stay for the batch.
    EXPECT_TRUE(file_exists("work/lect.rap"));
    EXPECT_TRUE(file_exists("work/conversion.rap"));
    EXPECT_TRUE(file_exists("p.igs"));
}

}  // namespace

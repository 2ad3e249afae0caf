// The command-line host: output naming, options, log and report, and whole batches run on
// the stand-in module (fake_module/), whose behaviour each input file describes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "host.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace host;
using test_env::file_exists;
using test_env::read_file;
using test_env::write_file;

extern char **environ;

namespace {

// ---------------------------------------------------------------- naming and planning

TEST(HostNaming, NamesAsTheLauncher) {
    EXPECT_EQ(sanitise_model_name("PART 1/A"), "PART_1_A");
    EXPECT_EQ(sanitise_model_name("r\xe9v-2.b"), "r_v_2_b");
    EXPECT_EQ(output_for_model("/o/plan-gi-2d.igs", "PART 1/A"), "/o/PART_1_A.igs");
    EXPECT_EQ(output_for_model("/o.d/out", "B"), "/o.d/B");
    EXPECT_EQ(log_name("/a.b/plan-gi-2d.igs"), "/a.b/plan-gi-2d.log");
    EXPECT_EQ(log_name("/a.b/plan"), "/a.b/plan.log");
    EXPECT_EQ(strip_extension("/x/plan.tar.model"), "/x/plan.tar");
}

FileModels models(std::vector<std::string> names) {
    FileModels fm;
    for (size_t i = 0; i < names.size(); ++i) fm.models.push_back({static_cast<int>(i) + 1, names[i]});
    return fm;
}

TEST(HostNaming, PlansOneOutputPerModel) {
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<FileModels> listed;
        std::vector<std::string> outputs;  // "!" + text: the job is refused with that text
    };
    FileModels unreadable;
    unreadable.err = -1;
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
        {"an unreadable file is refused", {"/d/p.model"}, {unreadable}, {"!cannot open the file"}},
        {"a path the module cannot take is refused", {"/d/p.model", "-o", "/" + std::string(250, 'o') + "/"},
         {models({"A"})},
         {"!output path too long for the converter (at most 254 characters)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        std::string error;
        ASSERT_TRUE(parse_options(c.args, &o, &error)) << error;
        std::vector<Job> jobs;
        ASSERT_TRUE(plan_jobs(o, c.listed, &jobs, &error)) << error;
        ASSERT_EQ(jobs.size(), c.outputs.size());
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (c.outputs[i][0] == '!') {
                EXPECT_EQ("!" + jobs[i].error, c.outputs[i]);
            } else {
                EXPECT_EQ(jobs[i].error, "");
                EXPECT_EQ(jobs[i].output, c.outputs[i]);
                EXPECT_EQ(jobs[i].log, log_name(c.outputs[i]));
            }
        }
    }
}

TEST(HostNaming, RefusesOutputsWrittenTwice) {
    std::string error;
    Options o;
    std::vector<Job> jobs;
    ASSERT_TRUE(parse_options({"/a/plan.model", "/b/plan.model", "-o", "/o/"}, &o, &error));
    EXPECT_FALSE(plan_jobs(o, {models({"A"}), models({"B"})}, &jobs, &error));
    EXPECT_NE(error.find("/o/plan-gi-2d.igs"), std::string::npos) << error;

    Options one_file;
    jobs.clear();
    ASSERT_TRUE(parse_options({"/a/p.model", "/b/q.model", "-o", "/nowhere/out.igs"}, &one_file, &error));
    EXPECT_FALSE(plan_jobs(one_file, {models({"A"}), models({"B"})}, &jobs, &error));

    // An output or a log that is an input would be truncated before it is read.
    const std::pair<const char *, const char *> overwrites[] = {{"/d/p.model", "/d/p.model"},
                                                                 {"/d/p.log", "/d/p.igs"}};
    for (auto [input, output] : overwrites) {
        Options o2;
        jobs.clear();
        ASSERT_TRUE(parse_options({input, "-o", output}, &o2, &error));
        EXPECT_FALSE(plan_jobs(o2, {models({"A"})}, &jobs, &error)) << output;
        EXPECT_NE(error.find("would overwrite the input file " + std::string(input)), std::string::npos) << error;
    }
}

TEST(HostOptions, ParsesAndRefuses) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options({"-j4", "--model=2", "--model", "3", "-c", "s.vnt", "--report", "r.json",
                               "--", "-odd.model"}, &o, &error)) << error;
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.models, (std::vector<int>{2, 3}));
    EXPECT_EQ(o.settings, "s.vnt");
    EXPECT_EQ(o.inputs, std::vector<std::string>{"-odd.model"});

    const std::vector<std::vector<std::string>> bad = {
        {}, {"--bogus", "f"}, {"-j", "0", "f"}, {"-j", "x", "f"}, {"-j", "1000", "f"},
        {"--model", "0", "f"}, {"--model", "-1", "f"}, {"f", "-o"}, {"--list=yes", "f"},
    };
    for (const auto &args : bad) {
        Options b;
        EXPECT_FALSE(parse_options(args, &b, &error)) << (args.empty() ? "" : args[0]);
    }
}

TEST(HostReport, EscapesToValidJson) {
    EXPECT_EQ(json_escape("a\"b\\c\nd\x01" "e\xe9"), "a\\\"b\\\\c\\nd\\u0001e\\u00e9");
}

// ---------------------------------------------------------------- log and entity count

TEST(HostLog, JoinsTheReportsInOrderAndRemovesThem) {
    test_env::TempDir dir;
    write_file("lect.rap", "reading\n");
    write_file("STDERR.VNT", "\n> Input file : x (3)\n\n> Processed entities    : 12\n");
    bool ok = false;
    EXPECT_EQ(assemble_log("", "out.log", &ok), 12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(read_file("out.log"), "reading\n\n> Input file : x (3)\n\n> Processed entities    : 12\n");
    EXPECT_FALSE(file_exists("lect.rap"));
    EXPECT_FALSE(file_exists("STDERR.VNT"));

    write_file("ecrit.rap", "writing\n");
    EXPECT_EQ(assemble_log("", "second.log", &ok), -1);  // no error log, no count
    EXPECT_EQ(read_file("second.log"), "writing\n");
}

std::string iges_line(const std::string &text, char section, int n) {
    char line[96];
    std::snprintf(line, sizeof line, "%-72.72s%c%7d\n", text.c_str(), section, n);
    return line;
}

TEST(HostLog, CountsEntitiesFromTheDirectory) {
    test_env::TempDir dir;
    std::string f = iges_line("     110       1       0", 'S', 1) +  // a Start line is no entity
                    iges_line("1H,,1H;;", 'G', 1) +
                    iges_line("     110       1", 'D', 1) + iges_line("     110       0", 'D', 2) +
                    iges_line("     116       2", 'D', 3) + iges_line("     116       0", 'D', 4) +
                    iges_line("     110       3", 'D', 5) + iges_line("     110       0", 'D', 6) +
                    iges_line("110,0.,0.,0.,1.,1.,0.;", 'P', 1) + iges_line("S 1", 'T', 1);
    write_file("o.igs", f);
    EXPECT_EQ(count_iges_entities("o.igs"), (std::map<int, int>{{110, 2}, {116, 1}}));
    EXPECT_TRUE(count_iges_entities("missing.igs").empty());
}

// ---------------------------------------------------------------- whole batches

struct Result {
    int status;
    std::string out, err;
};

class HostCli : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("tmp");
        write_file("settings.vnt", "[FAKE]\n");
    }

    static std::string bin(const std::string &name) { return std::string(PLANEX_BINARY_DIR) + "/" + name; }

    // The host's command line on the stand-in module, worker directories under ./tmp.
    std::vector<std::string> command(const std::vector<std::string> &args) const {
        std::vector<std::string> c = {bin("catia2iges"), "--module", bin("fake_planex.so"), "-c", "settings.vnt"};
        c.insert(c.end(), args.begin(), args.end());
        return c;
    }

    pid_t start(const std::vector<std::string> &argv) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "host.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, "host.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char *> a;
        for (const std::string &s : argv) a.push_back(const_cast<char *>(s.c_str()));
        a.push_back(nullptr);
        std::vector<std::string> env_text = {"TMPDIR=" + dir.file("tmp")};
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_text.push_back(*e);
        std::vector<char *> env;
        for (std::string &s : env_text) env.push_back(s.data());
        env.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, a[0], &fa, nullptr, a.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }

    Result finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file("host.out"),
                read_file("host.err")};
    }

    Result run(const std::vector<std::string> &args) { return finish(start(command(args))); }

    bool worker_dirs_gone() const { return fs::is_empty(dir.file("tmp")); }

    test_env::TempDir dir;
};

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST_F(HostCli, ConvertsAModelWithItsLogBesideTheInput) {
    fs::create_directory("sub");
    write_file("sub/plan.model", "models=1\nnames=PLAN\nentities=404:1,410:2,110:3,116:1\ndrawings=1\n");
    Result r = run({"sub/plan.model", "--report", "r.json"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::string input = dir.file("sub/plan.model");
    EXPECT_TRUE(contains(read_file("sub/plan-gi-2d.igs"), "fake output of " + input + " model 1"));
    std::string log = read_file("sub/plan-gi-2d.log");
    size_t reading = log.find("lecture input=" + input + " model=1 axis=-1");
    size_t writing = log.find("ecriture output=" + dir.file("sub/plan-gi-2d.igs"));
    size_t errors = log.find("> Processed entities    : 7");
    ASSERT_NE(reading, std::string::npos) << log;
    ASSERT_NE(writing, std::string::npos) << log;
    ASSERT_NE(errors, std::string::npos) << log;
    EXPECT_LT(reading, writing);
    EXPECT_LT(writing, errors);
    for (const char *side : {"lect.rap", "ecrit.rap", "STDERR.VNT", "dependance.rap", "fdir", "fpar"}) {
        EXPECT_FALSE(file_exists(side)) << side;
        EXPECT_FALSE(file_exists(std::string("sub/") + side)) << side;
    }
    EXPECT_TRUE(worker_dirs_gone());
    EXPECT_TRUE(contains(r.out, "ok      sub/plan.model model 1 (PLAN) -> " + dir.file("sub/plan-gi-2d.igs")));
    EXPECT_TRUE(contains(r.out, "1 of 1 model converted"));

    std::string report = read_file("r.json");
    EXPECT_TRUE(contains(report, "\"converted\": 1,\n  \"failed\": 0")) << report;
    EXPECT_TRUE(contains(report, "\"input\": \"sub/plan.model\", \"model\": 1, \"name\": \"PLAN\"")) << report;
    EXPECT_TRUE(contains(report, "\"result\": 0, \"message\": \"\", \"processed\": 7, "
                                 "\"entities\": {\"110\": 3, \"116\": 1, \"404\": 1, \"410\": 2}")) << report;
}

TEST_F(HostCli, GivesEachModelOfAFileItsOwnOutput) {
    write_file("parts.model", "models=3\nnames=PART 1/A|B|C\nentities=110:1\n");
    Result r = run({"parts.model", "-o", "out/"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const char *names[] = {"PART_1_A", "B", "C"};
    for (int m = 0; m < 3; ++m) {
        std::string out = std::string("out/") + names[m];
        EXPECT_TRUE(contains(read_file(out + ".igs"), " model " + std::to_string(m + 1))) << out;
        EXPECT_TRUE(contains(read_file(out + ".log"), "model=" + std::to_string(m + 1))) << out;
    }
}

TEST_F(HostCli, ReportsEachFailureWithTheLauncherMessage) {
    struct Case {
        const char *file;
        int result;
        const char *message;
    };
    const Case cases[] = {
        {"alloc.model", -1, "Allocation Error."},
        {"open.model", -2, "Error in opening files."},
        {"read.model", -5, "Error running Catia -> Iges"},
        {"loop.model", -6, "Catia -> Iges cancelled by user"},
        {"cancel.model", 1, "Error running Catia -> Iges"},
    };
    std::vector<std::string> args = {"good.model"};
    // Output of the module on its standard output does not disturb the worker's protocol.
    write_file("good.model", "entities=116:2\nprint=noise\n");
    for (const Case &c : cases) {
        write_file(c.file, "results=" + std::to_string(c.result) + "\nsay=said by " + c.file + "\n");
        args.push_back(c.file);
    }
    args.push_back("missing.model");
    args.insert(args.end(), {"--report", "r.json", "-j", "3"});
    Result r = run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "ok      good.model model 1 (MODEL1)")) << r.out;
    EXPECT_TRUE(file_exists("good-gi-2d.igs"));
    std::string report = read_file("r.json");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::string stem = fs::path(c.file).stem().string();
        EXPECT_TRUE(contains(r.out, "FAILED  " + std::string(c.file) + " model 1 (MODEL1): " + c.message +
                                        " (result " + std::to_string(c.result) + ")")) << r.out;
        EXPECT_FALSE(file_exists(stem + "-gi-2d.igs"));  // a failed run leaves no output
        EXPECT_TRUE(contains(read_file(stem + "-gi-2d.log"), "> Input file : "));
        // What the module said before its error log opened is shown to the user.
        EXPECT_TRUE(contains(r.err, "        said by " + std::string(c.file))) << r.err;
        EXPECT_TRUE(contains(report, "\"result\": " + std::to_string(c.result) + ", \"message\": \"" + c.message));
    }
    EXPECT_TRUE(contains(r.out, "FAILED  missing.model: cannot open the file")) << r.out;
    EXPECT_TRUE(contains(report, "\"input\": \"missing.model\", \"model\": null, \"name\": \"\", \"output\": \"" +
                                     dir.file("missing-gi-2d.igs") +
                                     "\", \"log\": null, \"result\": null, \"message\": \"cannot open the file\""))
        << report;
    EXPECT_TRUE(contains(report, "\"converted\": 1,\n  \"failed\": 6"));
    EXPECT_TRUE(worker_dirs_gone());
}

TEST_F(HostCli, AWorkerThatDiesFailsOnlyItsModel) {
    write_file("crash.model", "crash=1\n");
    write_file("after.model", "entities=110:1\n");
    Result r = run({"crash.model", "after.model"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "FAILED  crash.model model 1 (MODEL1): the worker")) << r.out;
    EXPECT_TRUE(contains(r.out, "ok      after.model")) << r.out;
    EXPECT_FALSE(file_exists("crash-gi-2d.igs"));
    // The reports it left are gathered into its log all the same.
    EXPECT_TRUE(contains(read_file("crash-gi-2d.log"), "lecture input=" + dir.file("crash.model"))) << r.out;
    EXPECT_TRUE(worker_dirs_gone());
}

TEST_F(HostCli, ListsTheModelsOfEachFile) {
    write_file("two.model", "models=2\nnames=FRONT|SIDE VIEW\n");
    write_file("none.model", "models=0\n");
    Result r = run({"--list", "two.model", "none.model"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "two.model: 2 models\n  1  FRONT\n  2  SIDE VIEW\n"
                     "none.model: cannot list the models (error -2)\n");
    EXPECT_EQ(run({"--list", "two.model"}).status, 0);
}

TEST_F(HostCli, UsageErrorsExitWithTwo) {
    write_file("a.model", "\n");
    write_file("b.model", "\n");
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
    Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: catia2iges [options] FILE.model..."));
}

TEST_F(HostCli, ParallelWorkersKeepTheirRunsApart) {
    std::vector<std::string> args = {"-j", "4", "-o", "out/"};
    for (int i = 0; i < 20; ++i) {
        std::string f = "f" + std::to_string(i) + ".model";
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
        EXPECT_EQ(log.find("lecture", log.find("lecture") + 1), std::string::npos) << log;
        EXPECT_TRUE(contains(log, "> Processed entities    : " + std::to_string(i + 1) + "\n")) << log;
    }
    EXPECT_TRUE(worker_dirs_gone());
}

TEST_F(HostCli, CtrlCStopsTheRunningConversionAndStartsNoMore) {
    write_file("wait.model", "wait_cancel=1\nmarker=" + dir.file("waiting") + "\n");
    write_file("next.model", "\n");
    pid_t pid = start(command({"wait.model", "next.model", "--report", "r.json"}));
    for (int i = 0; i < 2000 && !file_exists("waiting"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(file_exists("waiting"));
    kill(pid, SIGINT);
    Result r = finish(pid);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "FAILED  wait.model model 1 (MODEL1): Error running Catia -> Iges (result 1)")) << r.out;
    EXPECT_TRUE(contains(r.out, "0 of 2 models converted, stopped (1 not run)")) << r.out;
    EXPECT_FALSE(file_exists("wait-gi-2d.igs"));
    EXPECT_FALSE(file_exists("next-gi-2d.igs"));
    EXPECT_TRUE(contains(read_file("r.json"), "\"input\": \"next.model\", \"model\": 1, \"name\": \"MODEL1\", "
                                              "\"output\": \"" + dir.file("next-gi-2d.igs") +
                                                  "\", \"log\": null, \"result\": null, "
                                                  "\"message\": \"not run (stopped)\""));
    EXPECT_TRUE(worker_dirs_gone());
}

TEST_F(HostCli, ASecondCtrlCStopsAtOnce) {
    write_file("hang.model", "hang=1\nmarker=" + dir.file("hanging") + "\n");
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = start(command({"hang.model"}));
    for (int i = 0; i < 2000 && !file_exists("hanging"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(file_exists("hanging"));
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    Result r = finish(pid);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15));  // the run hangs 20 s
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "FAILED  hang.model model 1 (MODEL1): stopped")) << r.out;
    EXPECT_FALSE(file_exists("hang-gi-2d.igs"));
    EXPECT_TRUE(worker_dirs_gone());
}

TEST_F(HostCli, PicturesAreDrawnByTheWorkersAndWhatTheyLeaveOutIsReported) {
    // Entities of type 5001 are nothing the picture draws; a file of no entities cannot be
    // drawn at all, which leaves its conversion converted.
    write_file("a.model", "entities=110:1,5001:2\n");
    write_file("b.model", "entities=110:1\n");
    write_file("empty.model", "drawings=1\n");
    Result r = run({"-j", "2", "--preview", "svg", "--report", "r.json", "a.model", "b.model", "empty.model"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(file_exists("a-gi-2d.svg"));
    EXPECT_TRUE(file_exists("b-gi-2d.svg"));
    EXPECT_FALSE(file_exists("empty-gi-2d.svg"));
    EXPECT_TRUE(contains(r.out + r.err, "preview: not drawn: 2 x type 5001 form 0")) << r.out << r.err;
    const std::string report = read_file("r.json");
    EXPECT_TRUE(contains(report, "\"preview\": \"" + dir.file("a-gi-2d.svg") +
                                     "\", \"not_drawn\": [{\"type\": 5001, \"form\": 0, \"count\": 2}]"))
        << report;
    EXPECT_TRUE(contains(report, "\"preview\": \"" + dir.file("b-gi-2d.svg") + "\", \"not_drawn\": []")) << report;
    EXPECT_TRUE(contains(report, "\"preview\": null, \"preview_error\": \"cannot read the IGES file " +
                                     dir.file("empty-gi-2d.igs")))
        << report;
    EXPECT_TRUE(worker_dirs_gone());

    // The worker tells the batch after its result: what it left out, then the picture.
    fs::create_directory("work");
    Result w = finish(start({bin("catia2iges"), "--worker", bin("fake_planex.so"), dir.file("a.model"),
                             dir.file("p.igs"), dir.file("settings.vnt"), "1", dir.file("work"), "png"}));
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_TRUE(contains(w.out, "R 0 3\nU 5001 0 2\nV " + dir.file("p.png") + "\n")) << w.out;
    EXPECT_TRUE(file_exists("p.png"));
}

TEST_F(HostCli, WorkerPassesProgressAndResultToTheBatch) {
    write_file("p.model", "drawings=2\nentities=110:4\n");
    fs::create_directory("work");
    Result r = finish(start({bin("catia2iges"), "--worker", bin("fake_planex.so"), dir.file("p.model"),
                             dir.file("p.igs"), dir.file("settings.vnt"), "1", dir.file("work")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "P 0 0\nP 0 50\nP 0 100\nP 1 0\nP 1 50\nP 1 100\nP 2 0\nP 2 50\nP 2 100\nR 0 4\n");
    EXPECT_TRUE(file_exists("p.log"));
    EXPECT_FALSE(file_exists("work/lect.rap"));
}

}  // namespace

// Spreading a batch over many tasks: the shares of an input list, the list file, the
// report read back, --resume choosing what is left to convert, and merging shard reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "cluster.h"
#include "fixtures/test_env.h"
#include "host.h"

namespace fs = std::filesystem;
using namespace host;
using test_env::file_exists;
using test_env::read_file;
using test_env::write_file;

// posix_spawn takes the environment as an explicit argument, and a program has to declare this
// POSIX variable itself. catia2iges() passes it on, so the child runs with the same environment as
// the test.
extern char **environ;

namespace {

// ---------------------------------------------------------------- options

TEST(ClusterOptions, ParsesAndRefuses) {
    // A refused line passes only when its message contains the text in error. This is a substring
    // search, so the rest of the message may change without breaking a case.
    struct Case {
        std::vector<std::string> args;
        const char *error;  // "" when the line is good
    };
    // K counts from 1 and may not exceed N, so 1/1 is the smallest good share while 0/4, 5/4 and
    // 1/0 are refused. The whole value must be used up (1/4x is not read as 1/4), and a count too
    // large for a 32-bit int is refused, not cut down to a smaller number. Both ways of giving a
    // value, separate or after an equals sign, appear among the good lines.
    const Case cases[] = {
        {{"--inputs-from", "all.txt"}, ""},
        {{"--inputs-from", "all.txt", "--shard", "3/4", "--resume", "--report", "r.json"}, ""},
        {{"--shard=1/1", "a.model"}, ""},
        {{"--merge-reports", "all.json", "r1.json", "r2.json"}, ""},
        {{"--shard", "0/4", "a.model"}, "--shard needs K/N"},
        {{"--shard", "5/4", "a.model"}, "--shard needs K/N"},
        {{"--shard", "1/0", "a.model"}, "--shard needs K/N"},
        {{"--shard", "2", "a.model"}, "--shard needs K/N"},
        {{"--shard", "-1/4", "a.model"}, "--shard needs K/N"},
        {{"--shard", "1/4x", "a.model"}, "--shard needs K/N"},
        {{"--shard", "1/99999999999", "a.model"}, "--shard needs K/N"},
        {{"--resume", "a.model"}, "--resume needs --report"},
        {{"--resume=yes", "--report", "r.json", "a.model"}, "takes no value"},
        {{"--merge-reports", "all.json"}, "needs the shard reports"},
        {{"--shard", "1/2"}, "no input file"},
    };
    for (const Case &c : cases) {
        Options o;
        std::string error;
        bool ok = parse_options(c.args, &o, &error);
        std::string line;
        for (const std::string &a : c.args) line += a + " ";
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << line << ": " << error;
        } else {
            EXPECT_FALSE(ok) << line;
            EXPECT_NE(error.find(c.error), std::string::npos) << line << ": " << error;
        }
    }
    // The table only looks at acceptance, so one line is also checked field by field. The word
    // left over after the options ends up in inputs, which is where a merge finds its shard
    // reports.
    Options o;
    std::string error;
    ASSERT_TRUE(parse_options({"--shard", "3/16", "--merge-reports=m.json", "x.json"}, &o, &error));
    EXPECT_EQ(o.shard_index, 3);
    EXPECT_EQ(o.shard_count, 16);
    EXPECT_EQ(o.merge_output, "m.json");
    EXPECT_EQ(o.inputs, std::vector<std::string>{"x.json"});
}

// ---------------------------------------------------------------- shares

std::vector<std::string> paths(int count) {
    // 7919 and 1000 have no common factor, so the numbers are all different for up to 1000 paths:
    // 0, 919, 838, 757 and so on. The checks below count on distinct paths. The list is also out
    // of sorted order, so a share taken by rank differs from one taken by position.
    std::vector<std::string> p;
    for (int i = 0; i < count; ++i) p.push_back("/archive/" + std::to_string(i * 7919 % 1000) + ".model");
    return p;
}

// For each n, all n shares are formed and gathered again. Single shares are checked for size,
// order and independence from the input order, and their union for completeness.
TEST(ClusterShards, EveryPathInExactlyOneShareWhateverTheOrder) {
    const std::vector<std::string> inputs = paths(103);
    std::vector<std::string> reversed(inputs.rbegin(), inputs.rend());
    // The counts cover one share holding everything, uneven division, exactly one path per share,
    // and more shares than paths. With 200 shares for 103 paths, 97 of them must come out empty
    // without an error.
    for (int n : {1, 2, 7, 103, 200}) {
        std::multiset<std::string> all;
        for (int k = 1; k <= n; ++k) {
            std::vector<std::string> share = shard_of(inputs, k, n);
            // Balanced to one path, kept in the given order, the same set from any order.
            EXPECT_LE(share.size(), 103u / n + 1) << k << "/" << n;
            // Integer division gives the bounds: 103 / 7 is 14, so a share holds 14 or 15 paths,
            // and 103 / 200 is 0, so it holds none or one.
            EXPECT_GE(share.size(), 103u / n) << k << "/" << n;
            std::vector<std::string> in_order;
            // Walking the full list and picking the members of the share rebuilds it in input
            // order. A share holding the right paths in another order then fails the comparison
            // below.
            for (const std::string &p : inputs)
                if (std::find(share.begin(), share.end(), p) != share.end()) in_order.push_back(p);
            EXPECT_EQ(share, in_order) << k << "/" << n;
            // Each share keeps the order of the list it was cut from, so the share of the reversed
            // list is compared as a set. Tasks that receive the same paths in different orders
            // must still agree on who converts what.
            std::vector<std::string> other = shard_of(reversed, k, n);
            EXPECT_EQ(std::set<std::string>(share.begin(), share.end()),
                      std::set<std::string>(other.begin(), other.end())) << k << "/" << n;
            all.insert(share.begin(), share.end());
        }
        // A multiset keeps repeats, so a path that fell in two shares would show here as well as a
        // path that fell in none.
        EXPECT_EQ(all, std::multiset<std::string>(inputs.begin(), inputs.end())) << n;
    }
}

TEST(ClusterShards, CopiesOfAPathFallInOneShare) {
    // A path listed twice must reach one task, where the batch refuses the double output,
    // and not two tasks that would each convert it.
    const std::vector<std::string> inputs = {"b", "a", "c", "a", "d", "a"};
    for (int k = 1; k <= 3; ++k) {
        std::vector<std::string> share = shard_of(inputs, k, 3);
        size_t copies = static_cast<size_t>(std::count(share.begin(), share.end(), "a"));
        // One or two copies in a share would mean that the copies were split between tasks. A
        // share has either all three or none.
        EXPECT_TRUE(copies == 0 || copies == 3) << k;
    }
}

TEST(ClusterShards, ReadsAListFile) {
    test_env::TempDir dir;
    // The list mixes line ends: a carriage return is dropped, the empty line is skipped, leading
    // spaces stay part of the name, and the last line counts although no newline follows it.
    write_file("list.txt", "a.model\r\n\n  spaced name.model\nlast.model");
    Options o;
    o.inputs = {"first.model"};
    o.inputs_from = "list.txt";
    std::string error;
    ASSERT_TRUE(form_inputs(&o, &error)) << error;
    // Paths given on the command line come before those of the list, and the list keeps its own
    // order.
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"first.model", "a.model", "  spaced name.model", "last.model"}));

    // The list is cut once folders are walked; the files keep their folder of the output tree.
    Options listed;
    listed.inputs_from = "list.txt";
    ASSERT_TRUE(form_inputs(&listed, &error)) << error;
    std::vector<InputFile> files;
    // Only a.model gets a subfolder, so the check on the share shows that the folder travels with
    // its path when the list is cut.
    for (const std::string &p : listed.inputs) files.push_back({p, p == "a.model" ? "sub/" : ""});
    std::vector<InputFile> share = shard_inputs(files, 2, 2);
    // Ranks in byte order: "  spaced name" 0, "a" 1, "last" 2; share 2 of 2 takes the odd ones.
    ASSERT_EQ(share.size(), 1u);
    EXPECT_EQ(share[0].path, "a.model");
    EXPECT_EQ(share[0].subfolder, "sub/");
    // A single file has rank 0 and belongs to share 1, so share 2 of 2 is empty. That is a normal
    // result for a task and not a failure.
    EXPECT_TRUE(shard_inputs(std::vector<InputFile>(files.begin(), files.begin() + 1), 2, 2).empty());

    // Unlike an empty share, a list without a single path is refused, so a batch given a blank
    // list does not pass for one with nothing left to do.
    write_file("empty.txt", "\n\n");
    Options empty;
    empty.inputs_from = "empty.txt";
    EXPECT_FALSE(form_inputs(&empty, &error));
    EXPECT_NE(error.find("holds no path"), std::string::npos) << error;

    Options missing;
    missing.inputs_from = "nowhere.txt";
    EXPECT_FALSE(form_inputs(&missing, &error));
    EXPECT_NE(error.find("cannot read the input list nowhere.txt"), std::string::npos) << error;
}

// ---------------------------------------------------------------- reports read back

// A job as the batch leaves it: result 0 converted (its output listed), else failed; no
// result: refused before it ran.
Job job(const std::string &input, int model, const std::string &output, std::optional<int> result) {
    // The optional result decides the other fields. 0 gives an Ok job with one output, -5 gives a
    // Failed job whose reason is the sentence for -5, and no result gives a Failed job that never
    // ran. The output path is set in all three cases, but outputs is filled only for the converted
    // one; the merge tests depend on that difference.
    Job j;
    j.input = input;
    j.model = model;
    j.model_name = "M";
    j.output = output;
    j.log = output + ".log";
    j.run = result.has_value();
    j.result = result;
    j.status = result && *result == 0 ? Status::Ok : Status::Failed;
    j.reason = result && *result == 0 ? "" : result ? result_sentence(*result) : "no model 2 in the file";
    if (j.status == Status::Ok) j.outputs = {output};
    // These figures are the same for every job, and the tests that read a report back or resume
    // from it look for exactly these values. Changing one here means changing the expectations
    // there.
    j.processed = 12;
    j.entities = {{110, {3, "line"}}};
    j.read = {{2, 3}};
    j.seconds = 0.25;
    return j;
}

// Writes a report for the given jobs with fixed times and settings, so that a merge can be checked
// against known text. It returns a value, which rules out the fatal gtest assertions inside it;
// callers wrap the call in ASSERT_TRUE to stop when writing fails.
bool write(const std::string &file, const std::vector<Job> &jobs, const std::string &started = "2026-01-01T10:00:00Z",
           const std::string &ended = "2026-01-01T11:00:00Z") {
    BatchInfo info;
    info.settings = "/s/Config.vnt";
    info.started = started;
    info.ended = ended;
    std::string error;
    bool ok = write_report(file, info, jobs, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

TEST(ClusterReport, ReadsBackWhatTheBatchWrote) {
    test_env::TempDir dir;
    // The quotes in this name, and the backslash and the lone byte 0xE9 in the next job's name,
    // each need care in JSON. They must come back byte for byte, because a resumed or merged batch
    // finds its models by these names.
    Job warned = job("plan \"1\".model", 1, "/o/a.igs", 0);
    warned.status = Status::Warnings;
    warned.warnings = {"2 elements not translated: data too short", "a ring is broken"};
    warned.outputs = {"/o/a.igs", "/o/a-n2.igs"};
    warned.untranslated = {{"data_short", 2}};
    warned.log_written = true;
    std::vector<Job> jobs = {warned, job("r\xe9v\\2.model", 2, "/o/b.igs", -5),
                             job("gone.model", 0, "/o/c.igs", std::nullopt)};
    ASSERT_TRUE(write("r.json", jobs));
    Report r;
    std::string error;
    ASSERT_TRUE(read_report("r.json", &r, &error)) << error;
    ASSERT_EQ(r.models.size(), 3u);
    const ReportEntry &e = r.models[0];
    EXPECT_EQ(e.input, "plan \"1\".model");
    EXPECT_EQ(r.models[1].input, "r\xe9v\\2.model");  // the byte that is not UTF-8 comes back as it was
    EXPECT_EQ(e.model, 1);
    EXPECT_EQ(e.name, "M");
    // Model number 0 has to survive the round trip, just as an absent result must stay absent
    // below and not turn into 0, which would read as converted.
    EXPECT_EQ(r.models[2].model, 0);
    EXPECT_EQ(e.status, Status::Warnings);
    EXPECT_EQ(r.models[1].status, Status::Failed);
    EXPECT_EQ(r.models[1].reason, result_sentence(-5));
    EXPECT_EQ(e.result, std::optional<int>(0));
    EXPECT_EQ(r.models[2].result, std::nullopt);
    EXPECT_EQ(e.outputs, (std::vector<std::string>{"/o/a.igs", "/o/a-n2.igs"}));
    EXPECT_TRUE(r.models[1].outputs.empty());
    // job() gives each job a log path, but only the first job has log_written set. The report
    // therefore names a log for that one and leaves it empty for the failed one.
    EXPECT_EQ(e.log, "/o/a.igs.log");
    EXPECT_EQ(r.models[1].log, "");
    EXPECT_EQ(e.processed, 12);
    ASSERT_EQ(e.entities.size(), 1u);
    EXPECT_EQ(e.entities.at(110).count, 3);
    EXPECT_EQ(e.entities.at(110).name, "line");
    EXPECT_EQ(e.read, (std::map<int, int>{{2, 3}}));
    EXPECT_EQ(e.not_translated, (std::map<std::string, int>{{"data_short", 2}}));
    EXPECT_EQ(e.warnings, warned.warnings);
    EXPECT_DOUBLE_EQ(e.seconds, 0.25);
    // raw is the record's own text from its opening to its closing brace. The merge copies it
    // unchanged, so it must not take in a comma or a space from around the record.
    EXPECT_EQ(e.raw.front(), '{');
    EXPECT_EQ(e.raw.back(), '}');
    ASSERT_FALSE(r.members.empty());
    // Top-level members keep their order and their values as JSON text, which is why the expected
    // schema value still has its quotes.
    EXPECT_EQ(r.members[0], (std::pair<std::string, std::string>("schema", std::string("\"") + REPORT_SCHEMA + "\"")));

    // Every status word comes back as its status.
    for (Status s : {Status::Ok, Status::Warnings, Status::NoDrafting, Status::Failed, Status::Cancelled,
                     Status::Kept, Status::NotRun}) {
        // back starts as Ok, so for Ok itself only the returned true shows that the word was
        // recognised. For the other statuses the comparison below proves it too.
        Status back = Status::Ok;
        EXPECT_TRUE(status_from_key(status_key(s), &back)) << status_key(s);
        EXPECT_EQ(back, s) << status_key(s);
    }
}

TEST(ClusterReport, RefusesDamagedReportsAndOtherSchemas) {
    test_env::TempDir dir;
    // A good opening with the right schema, so that a case built on it is refused for its own
    // damage and not for a wrong schema. The empty file and the last two cases do without it on
    // purpose.
    const std::string head = std::string("{\"schema\": \"") + REPORT_SCHEMA + "\", ";
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"cut short", head + "\"models\": [{\"input\": \"a\", \"result\": 0}"},
        {"cut inside a string", head + "\"models\": [{\"input\": \"a"},
        {"text after the report", head + "\"models\": []} {}"},
        {"no models list", head + "\"counts\": {}}"},
        {"models not a list", head + "\"models\": {}}"},
        {"bad escape", head + "\"models\": [{\"input\": \"a\\q\"}]}"},
        {"short \\u escape", head + "\"models\": [{\"input\": \"\\u00\"}]}"},
        {"bad number", head + "\"models\": [{\"result\": -}]}"},
        {"bare word", head + "\"models\": [{\"result\": nil}]}"},
        {"missing colon", head + "\"models\" []}"},
        {"nested too deep", head + "\"models\": [], \"x\": " + std::string(200, '[') + std::string(200, ']') + "}"},
        {"control character in a string", head + "\"models\": [{\"input\": \"a\nb\"}]}"},
        {"outputs not a list of names", head + "\"models\": [{\"outputs\": [{\"x\": 1}]}]}"},
        {"a count that is no whole number", head + "\"models\": [{\"read\": {\"2\": 1.5}}]}"},
        {"an earlier version's report", "{\"converted\": 1, \"failed\": 0, \"models\": [{\"input\": \"a\", \"result\": 0}]}"},
        {"another schema", "{\"schema\": \"catia2iges-report/9\", \"models\": []}"},
    };
    // Every text goes to the same file name, and the error has to name that file: someone merging
    // many shard reports must be able to tell which one is damaged.
    for (const auto &c : cases) {
        write_file("r.json", c.text);
        Report r;
        std::string error;
        EXPECT_FALSE(read_report("r.json", &r, &error)) << c.what;
        EXPECT_NE(error.find("r.json"), std::string::npos) << c.what << ": " << error;
    }
    Report r;
    std::string error;
    EXPECT_FALSE(read_report("absent.json", &r, &error));
}

// ---------------------------------------------------------------- resume

void set_mtime(const std::string &file, time_t seconds) {
    // Access and modification time are both set to a whole second with no nanoseconds, so that two
    // files given the same number compare as exactly equal. The assertion returns from this helper
    // only; the calling test goes on.
    struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), t, 0), 0) << file;
}

// Builds one planned job per case together with its files and its earlier record, takes the
// finished ones out of the plan, checks what was taken and what is left, then puts them back. A
// last pass repeats this with strict set and one input made newer than the report.
TEST(ClusterResume, TakesOnlyWhatIsStillDone) {
    test_env::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0755), 0);
    // One input per case; the earlier report and the files on disk say what is done.
    struct Case {
        const char *name;
        Status earlier;       // NotRun: not in the report
        // A value of -1 stands for a record whose only output lies in the folder "elsewhere"
        // instead of the planned one.
        int parts;            // outputs the record lists (each written, but see below)
        time_t output_time;   // the input's time is 1000; 0: the last part is gone
        bool taken;
    };
    // An output counts as current when it is not older than its input: 2000 and 1000 pass against
    // an input time of 1000, and 500 does not. Five of the thirteen cases are taken and eight are
    // left. Failed, cancelled and kept records are converted again even though a recent output
    // exists.
    const Case cases[] = {
        {"done", Status::Ok, 1, 2000, true},
        {"done at the same second", Status::Ok, 1, 1000, true},
        {"done with warnings", Status::Warnings, 1, 2000, true},
        {"split and done", Status::Ok, 3, 2000, true},
        {"split, a part lost", Status::Ok, 3, 0, false},
        {"no drafting", Status::NoDrafting, 0, 2000, true},
        {"failed earlier", Status::Failed, 1, 2000, false},
        {"cancelled earlier", Status::Cancelled, 1, 2000, false},
        {"kept earlier", Status::Kept, 1, 2000, false},
        {"output lost", Status::Ok, 1, 0, false},
        {"input changed since", Status::Ok, 1, 500, false},
        {"output in another folder", Status::Ok, -1, 2000, false},
        {"not in the report", Status::NotRun, 1, 2000, false},
    };
    std::vector<Job> earlier_jobs, jobs;
    for (const Case &c : cases) {
        std::string input = dir.file(std::string(c.name) + ".model");
        std::string output = dir.file(std::string(c.name) + ".igs");
        write_file(input, "model");
        set_mtime(input, 1000);
        Job e = job(input, 1, output, 0);
        e.status = c.earlier;
        e.outputs.clear();
        // The first part has the plain output name and later ones get a suffix, so three parts of
        // "x" are x.igs, x-n2.igs and x-n3.igs. With parts at 0 or -1 the loop does not run.
        for (int p = 1; p <= c.parts; ++p) {
            std::string part = p == 1 ? output : dir.file(std::string(c.name) + "-n" + std::to_string(p) + ".igs");
            e.outputs.push_back(part);
            // The part is already in the record but is not written, so the report claims a file
            // that the disk does not have. With three parts the first two exist, which shows that
            // each listed part is looked for and not just the first.
            if (c.output_time == 0 && p == c.parts) continue;
            write_file(part, "iges");
            set_mtime(part, c.output_time);
        }
        if (c.parts < 0) {
            // This file really exists and is newer than the input, so the folder is the one thing
            // that keeps the model from counting as done.
            std::string there = dir.file("elsewhere/" + std::string(c.name) + ".igs");
            write_file(there, "iges");
            e.outputs = {there};
        }
        if (c.earlier == Status::Warnings) e.warnings = {"1 element not translated"};
        // The case marked NotRun gets no record although its output was written above. A file of
        // the right name is not enough without a report that vouches for it.
        if (c.earlier != Status::NotRun) earlier_jobs.push_back(e);
        // job() without a result builds a failed job, so the fields below are set back to those of
        // a job still to run. The values -1 and 0 also differ from the 12 and 0.25 of the earlier
        // record, so the later checks can tell that the record was copied in.
        Job j = job(input, 1, output, std::nullopt);
        j.input_abs = input;
        j.status = Status::NotRun;
        j.outputs.clear();
        j.processed = -1;
        j.seconds = 0;
        jobs.push_back(j);
    }
    // A refused job is never taken, even when an output of that name is there.
    Job refused = job(dir.file("done.model"), 2, dir.file("done.igs"), std::nullopt);
    refused.input_abs = refused.input;
    refused.error = "no model 2 in the file (it holds 1)";
    jobs.push_back(refused);
    ASSERT_TRUE(write("earlier.json", earlier_jobs));
    // All inputs have the time 1000, so the report is newer than each of them. This matters for
    // the model without drafting, which has no output whose time could be compared.
    set_mtime("earlier.json", 3000);

    // take_earlier_results removes the finished jobs from the vector it is given. The copy keeps
    // the original order for the checks and serves as a fresh plan for the strict pass.
    const std::vector<Job> planned = jobs;
    EarlierResults earlier;
    take_earlier_results("earlier.json", &jobs, &earlier);
    size_t left = 0, taken = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The model number is compared as well because the refused job has the same input as the
        // case "done", but with model 2. By the path alone, "done" would seem to be still in the
        // plan.
        bool still_there = std::any_of(jobs.begin(), jobs.end(), [&](const Job &j) { return j.input == planned[i].input && j.model == 1; });
        EXPECT_EQ(still_there, !cases[i].taken) << cases[i].name;
        cases[i].taken ? ++taken : ++left;
    }
    // Eight cases are left, and the refused job makes nine. The five taken jobs keep their planned
    // order, so index 2 below is the one with warnings and index 3 the one split into three parts.
    EXPECT_EQ(jobs.size(), left + 1);
    ASSERT_EQ(earlier.jobs.size(), taken);
    const Job &first = earlier.jobs[0].second;  // "done", from its earlier record
    EXPECT_EQ(first.status, Status::Ok);
    EXPECT_EQ(first.result, std::optional<int>(0));
    EXPECT_EQ(first.outputs, std::vector<std::string>{dir.file("done.igs")});
    EXPECT_EQ(first.processed, 12);
    EXPECT_EQ(first.entities.at(110).count, 3);
    EXPECT_EQ(first.read, (std::map<int, int>{{2, 3}}));
    EXPECT_DOUBLE_EQ(first.seconds, 0.25);
    EXPECT_EQ(earlier.jobs[2].second.warnings, std::vector<std::string>{"1 element not translated"});
    EXPECT_EQ(earlier.jobs[3].second.outputs.size(), 3u);

    // Put back where they were planned.
    put_back_earlier_results(&jobs, &earlier);
    // With the nine left and the five taken, all fourteen jobs must be back at their planned
    // positions, so that the new report lists models in the order of the batch.
    ASSERT_EQ(jobs.size(), planned.size());
    for (size_t i = 0; i < planned.size(); ++i) {
        EXPECT_EQ(jobs[i].input, planned[i].input) << i;
        EXPECT_EQ(jobs[i].model, planned[i].model) << i;
    }
    // Position 0 was finished earlier and carries its old status. Position 6 is "failed earlier",
    // which stays NotRun because it still has to be converted.
    EXPECT_EQ(jobs[0].status, Status::Ok);
    EXPECT_EQ(jobs[6].status, Status::NotRun);

    // A model without drafting counts as done only while the input is not newer than the
    // report that says so; with --strict a model done with warnings is converted again.
    set_mtime(dir.file("no drafting.model"), 4000);
    std::vector<Job> again = planned;
    EarlierResults strict;
    take_earlier_results("earlier.json", &again, &strict, true);
    for (const auto &[position, j] : strict.jobs) {
        EXPECT_NE(j.input, dir.file("no drafting.model"));
        EXPECT_NE(j.status, Status::Warnings) << j.input;
    }
    // Of the five taken before, the strict pass loses the one with warnings and the one without
    // drafting, whose input time 4000 is now past the report's 3000. Three remain.
    EXPECT_EQ(strict.jobs.size(), taken - 2);
}

// Runs the same resume twice, once asking for png pictures and once for none. A model whose output
// is current but whose picture is absent or out of date is converted again in the first run and
// taken in the second.
TEST(ClusterResume, WithPicturesAModelIsDoneWhenEachOutputsPictureIsDrawnFromIt) {
    test_env::TempDir dir;
    // Every output converted at t = 2000 from an input of t = 1000; the pictures differ.
    struct Case {
        const char *name;
        // The picture is measured against the output and not against the input: 1500 is later than
        // the input's 1000 but earlier than the output's 2000, so that picture does not count as
        // drawn from this output.
        time_t picture_time;  // 0: no picture
        bool taken_with_png, taken_without;
    } cases[] = {
        {"drawn", 2000, true, true},
        {"no picture", 0, false, true},
        {"picture older than its output", 1500, false, true},
    };
    std::vector<Job> earlier_jobs, jobs;
    for (const Case &c : cases) {
        const std::string input = dir.file(std::string(c.name) + ".model"), output = dir.file(std::string(c.name) + ".igs");
        write_file(input, "model");
        set_mtime(input, 1000);
        write_file(output, "iges");
        set_mtime(output, 2000);
        Job done = job(input, 1, output, 0);
        if (c.picture_time) {
            const std::string picture = dir.file(std::string(c.name) + ".png");
            write_file(picture, "png");
            set_mtime(picture, c.picture_time);
            done.pictures = {picture};
            // Each triple is an entity type, its form and the number left out, as the report text
            // expected below spells them. Two different triples show that their order and their
            // forms are kept.
            done.not_drawn = {{144, 0, 2}, {5001, 3, 1}};
        }
        earlier_jobs.push_back(done);
        Job j = job(input, 1, output, std::nullopt);
        j.input_abs = input;
        jobs.push_back(j);
    }
    BatchInfo info;
    info.preview = "png";
    std::string error;
    ASSERT_TRUE(write_report("earlier.json", info, earlier_jobs, &error)) << error;
    for (const char *format : {"png", ""}) {
        std::vector<Job> left = jobs;
        EarlierResults earlier;
        take_earlier_results("earlier.json", &left, &earlier, false, format);
        for (size_t i = 0; i < std::size(cases); ++i) {
            // A taken job has left the vector, so finding no job with that input means it was
            // taken.
            const bool taken = std::none_of(left.begin(), left.end(), [&](const Job &j) { return j.input == jobs[i].input; });
            EXPECT_EQ(taken, *format ? cases[i].taken_with_png : cases[i].taken_without) << cases[i].name << " " << format;
        }
        // What the earlier run left out of the picture stays in the new report.
        put_back_earlier_results(&left, &earlier);
        info.preview = format;
        ASSERT_TRUE(write_report("new.json", info, left, &error)) << error;
        const std::string report = test_env::read_file("new.json");
        // The text is searched in the written file and not only read back, so the names and order
        // of the members are fixed too. It must be present for png and absent when no pictures are
        // asked for, even though the earlier record has them.
        const bool carried = report.find("\"preview\": {\"pictures\": [\"" + dir.file("drawn.png") +
                                         "\"], \"not_drawn\": [{\"type\": 144, \"form\": 0, \"count\": 2}, "
                                         "{\"type\": 5001, \"form\": 3, \"count\": 1}]}") != std::string::npos;
        EXPECT_EQ(carried, *format != 0) << report;
        Report back;
        ASSERT_TRUE(read_report("new.json", &back, &error)) << error;
        if (*format) {
            ASSERT_FALSE(back.models.empty());
            // The job "drawn" is planned first and was put back at its position, so it is model 0
            // of the new report.
            EXPECT_EQ(back.models[0].pictures, std::vector<std::string>{dir.file("drawn.png")});
            EXPECT_EQ(back.models[0].not_drawn, (std::vector<std::array<int, 3>>{{144, 0, 2}, {5001, 3, 1}}));
        }
    }
}

TEST(ClusterResume, AnUnreadableOrAbsentReportConvertsEverything) {
    test_env::TempDir dir;
    write_file("a.model", "model");
    write_file("a.igs", "iges");
    Job j = job(dir.file("a.model"), 1, dir.file("a.igs"), std::nullopt);
    j.input_abs = j.input;
    for (const char *report : {"absent.json", "damaged.json", "first-format.json"}) {
        // One report does not exist, one is cut off, and one is well formed and lists this very
        // model as converted but has no schema. None may be used: the job stays in the plan, and
        // the batch starts over instead of stopping.
        write_file("damaged.json", "{\"models\": [");
        write_file("first-format.json", "{\n  \"converted\": 1,\n  \"failed\": 0,\n  \"models\": [{\"input\": \"" +
                                            j.input + "\", \"model\": 1, \"result\": 0, \"output\": \"" + j.output + "\"}]}\n");
        std::vector<Job> jobs = {j};
        EarlierResults earlier;
        take_earlier_results(report, &jobs, &earlier);
        EXPECT_EQ(jobs.size(), 1u) << report;
        EXPECT_TRUE(earlier.jobs.empty()) << report;
    }
}

// ---------------------------------------------------------------- merge

TEST(ClusterMerge, MergesSharesIntoOneReport) {
    test_env::TempDir dir;
    // job() with result 0 lists an output, so it is cleared here to give a record for a model that
    // was read but produced no file.
    Job none = job("n", 1, "/o/n.igs", 0);
    none.status = Status::NoDrafting;
    none.outputs.clear();
    // The three shards have different start and end times. The merged report must take the
    // earliest start, 10:00:01, which comes from the empty share, and the latest end, 11:15:00,
    // which comes from the last one.
    ASSERT_TRUE(write("r1.json", {job("a", 1, "/o/a.igs", 0), job("b", 1, "/o/b.igs", -5)}, "2026-01-01T10:00:05Z",
                      "2026-01-01T10:30:00Z"));
    ASSERT_TRUE(write("r2.json", {}, "2026-01-01T10:00:01Z", "2026-01-01T10:00:02Z"));  // an empty share
    ASSERT_TRUE(write("r3.json", {job("c", 1, "/o/c.igs", 0), none}, "2026-01-01T10:00:03Z", "2026-01-01T11:15:00Z"));
    EXPECT_EQ(merge_reports("all.json", {"r1.json", "r2.json", "r3.json"}, {}), EXIT_SOME_FAILED);  // b failed
    Report merged;
    std::string error;
    ASSERT_TRUE(read_report("all.json", &merged, &error)) << error;
    ASSERT_EQ(merged.models.size(), 4u);
    EXPECT_EQ(merged.models[0].input, "a");
    EXPECT_EQ(merged.models[1].input, "b");
    EXPECT_EQ(merged.models[2].input, "c");
    EXPECT_EQ(merged.models[3].status, Status::NoDrafting);
    Report r1;
    ASSERT_TRUE(read_report("r1.json", &r1, &error));
    EXPECT_EQ(merged.models[0].raw, r1.models[0].raw);  // records copied as written
    std::string text = read_file("all.json");
    // Four records give one failed, one without drafting and two ok. The keys are in alphabetical
    // order, and a status that does not occur is left out instead of being shown as 0.
    EXPECT_NE(text.find("\"counts\": {\"failed\": 1, \"no_drafting\": 1, \"ok\": 2},"), std::string::npos) << text;
    EXPECT_NE(text.find("\"started\": \"2026-01-01T10:00:01Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"ended\": \"2026-01-01T11:15:00Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"settings\": \"/s/Config.vnt\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"missing\""), std::string::npos) << text;  // no list given

    // A merged report merges again; every input of the list present: status 0 when every
    // model is done (no drafting is no failure).
    ASSERT_TRUE(write("r4.json", {job("d", 1, "/o/d.igs", 0), none}));
    ASSERT_TRUE(write("r5.json", {job("e", 1, "/o/e.igs", 0)}));
    EXPECT_EQ(merge_reports("de.json", {"r4.json", "r5.json"}, {"e", "d", "n"}), EXIT_ALL_CONVERTED);
    // An empty list here says that the inputs were checked and all found. The first merge had no
    // list to check against and so wrote no such member at all.
    EXPECT_NE(read_file("de.json").find("\"missing\": [],"), std::string::npos);
    // The three models of the merged report and the two of r1 make five. The failed model b still
    // decides the exit status, although the other report was fully converted.
    EXPECT_EQ(merge_reports("all2.json", {"de.json", "r1.json"}, {}), EXIT_SOME_FAILED);
    Report again;
    ASSERT_TRUE(read_report("all2.json", &again, &error)) << error;
    EXPECT_EQ(again.models.size(), 5u);
}

TEST(ClusterMerge, FailsWhatItMustNotHide) {
    test_env::TempDir dir;
    Job split = job("s", 1, "/o/s.igs", 0);
    // The second part of this split model has the path that r1 lists as the output of model a. The
    // clash is found only if all parts are compared and not just the main output.
    split.outputs = {"/o/s.igs", "/o/a.igs"};
    ASSERT_TRUE(write("r1.json", {job("a", 1, "/o/a.igs", 0)}));
    ASSERT_TRUE(write("r2.json", {job("b", 1, "/o/b.igs", 0)}));
    // The second record of model a failed and names a different output, so only the input and
    // model number reveal that two shards had the same model.
    ASSERT_TRUE(write("same_model.json", {job("a", 1, "/o/x.igs", -6)}));
    // The input is spelled differently, so the two records do not match by name. What gives them
    // away is the common output path.
    ASSERT_TRUE(write("same_output.json", {job("./a", 1, "/o/a.igs", 0)}));
    ASSERT_TRUE(write("same_part.json", {split}));
    // A refused model names no output: that is not a second conversion.
    ASSERT_TRUE(write("refused.json", {job("a", 2, "/o/a.igs", std::nullopt)}));
    write_file("damaged.json", "{\"models\": [}");

    const struct {
        const char *what;
        std::vector<std::string> shards;
        int status;
    } cases[] = {
        {"one model in two shards", {"r1.json", "same_model.json"}, EXIT_SOME_FAILED},
        {"one output written by two shards", {"r1.json", "same_output.json"}, EXIT_SOME_FAILED},
        {"a part of a split output written by another shard", {"r1.json", "same_part.json"}, EXIT_SOME_FAILED},
        {"a shard report missing", {"r1.json", "r9.json"}, EXIT_SOME_FAILED},
        {"a shard report damaged", {"r1.json", "damaged.json"}, EXIT_SOME_FAILED},
        {"a report given twice", {"r1.json", "r1.json"}, EXIT_SOME_FAILED},
    };
    // The old result is deleted before each case, so the file check tells whether this merge wrote
    // anything. Reports that contradict each other or cannot be read must leave no merged file
    // that a later step could take for complete.
    for (const auto &c : cases) {
        std::remove("all.json");
        EXPECT_EQ(merge_reports("all.json", c.shards, {}), c.status) << c.what;
        EXPECT_FALSE(file_exists("all.json")) << c.what << ": nothing is merged";
    }
    // Here the reports agree, so they are merged and the file is written. The status is still a
    // failure because the refused model was not converted.
    EXPECT_EQ(merge_reports("all.json", {"r1.json", "refused.json"}, {}), EXIT_SOME_FAILED);
    EXPECT_TRUE(file_exists("all.json"));

    // Every shard ok but an input of the list in none of them: named, and the merge fails.
    std::remove("all.json");
    // Both shards are fully converted, so the failure comes from the list alone. The merged file
    // is written all the same, with the absent input named and its quotes escaped.
    EXPECT_EQ(merge_reports("all.json", {"r1.json", "r2.json"}, {"a", "b", "lost \"c\""}), EXIT_SOME_FAILED);
    std::string text = read_file("all.json");
    EXPECT_NE(text.find("\"missing\": [\"lost \\\"c\\\"\"],"), std::string::npos) << text;
}

// ---------------------------------------------------------------- the whole road, on the stand-in module

// Runs the built catia2iges on the stand-in module; its exit status, output and errors.
struct HostRun {
    // The exit status, or 128 plus the signal number when the process was killed, so a crash
    // cannot be mistaken for the statuses 0 and 1 that the tests expect.
    int status;
    std::string out, err;
};

// Starts the program with the fake module, settings.vnt and quiet output, followed by the caller's
// arguments, and waits for it to end. The settings and the two capture files have relative paths,
// so the caller must be in its own temporary folder with settings.vnt already written. Each run
// overwrites the captured output of the one before.
HostRun catia2iges(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {std::string(PLANEX_BINARY_DIR) + "/catia2iges", "--module",
                                     std::string(PLANEX_BINARY_DIR) + "/fake_planex.so", "-c", "settings.vnt", "-q"};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must not grow or change once they are
    // collected. The closing null pointer marks the end of the list for posix_spawn.
    std::vector<char *> a;
    for (std::string &s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "run.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "run.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int status = 0;
    EXPECT_EQ(posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file("run.out"), read_file("run.err")};
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(ClusterBatch, ShardsMergeAndResumeConvertEveryModelOnce) {
    test_env::TempDir dir;
    write_file("settings.vnt", "[FAKE]\n");
    std::string list;
    for (int i = 1; i <= 7; ++i) {
        std::string name = "m" + std::to_string(i) + ".model";
        // The fake module takes its behaviour from the model file. Each file describes one model
        // with one entity, and m4 has in addition the result -5, which makes it the only one to
        // fail.
        write_file(name, std::string("models=1\nnames=M\nentities=110:1\n") + (i == 4 ? "results=-5\n" : ""));
        list += name + "\n";
    }
    write_file("list.txt", list);

    // Three tasks, one share each; the one holding m4 reports its failure.
    int failing_shares = 0;
    // Seven inputs over three tasks give shares of three, two and two. Each task reads the whole
    // list and cuts its own share, so the tasks need no contact with each other.
    for (int k = 1; k <= 3; ++k) {
        std::string n = std::to_string(k);
        HostRun r = catia2iges({"--inputs-from", "list.txt", "--shard", n + "/3", "-o", "out/", "--report", "r" + n + ".json"});
        // Only 0 and 1 are let through, so the sum below is the number of shares with a failure.
        // Another status would make that sum meaningless.
        ASSERT_TRUE(r.status == 0 || r.status == 1) << r.out << r.err;
        failing_shares += r.status;
    }
    EXPECT_EQ(failing_shares, 1);
    // In a merge, the list names the inputs that must turn up in the reports, and the reports
    // themselves are the plain arguments.
    HostRun merged = catia2iges({"--merge-reports", "all.json", "--inputs-from", "list.txt", "r1.json", "r2.json", "r3.json"});
    EXPECT_EQ(merged.status, 1) << merged.out << merged.err;
    std::string all = read_file("all.json");
    EXPECT_TRUE(contains(all, "\"counts\": {\"failed\": 1, \"ok\": 6},")) << all;
    EXPECT_TRUE(contains(all, "\"missing\": [],")) << all;
    Report report;
    std::string error;
    ASSERT_TRUE(read_report("all.json", &report, &error)) << error;
    // The multiset would show a model converted by two tasks as a repeat, and one converted by
    // none as a gap.
    std::multiset<std::string> inputs;
    for (const ReportEntry &e : report.models) inputs.insert(e.input);
    EXPECT_EQ(inputs, (std::multiset<std::string>{"m1.model", "m2.model", "m3.model", "m4.model", "m5.model",
                                                  "m6.model", "m7.model"}));

    // m4 mended, m2's output replaced by a file that a new conversion would overwrite: the
    // same tasks again with --resume convert m4 alone.
    write_file("m4.model", "models=1\nnames=M\nentities=110:1\n");
    // The text marks the file: if the resumed run converted m2 again, it would be overwritten. The
    // file is newer than its input, so the earlier record still holds.
    write_file("out/m2-gi-2d.igs", "kept");
    // The same file is the earlier report to read and the new report to write, so running the
    // identical command again is enough to carry on.
    for (int k = 1; k <= 3; ++k) {
        std::string n = std::to_string(k);
        HostRun r = catia2iges({"--inputs-from", "list.txt", "--shard", n + "/3", "-o", "out/", "--report",
                            "r" + n + ".json", "--resume"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Both sides are true for the share that has m4 and false for the other two, so the check
        // holds without knowing which share m4 fell in. The spaces belong to the padded status
        // column and must match exactly.
        EXPECT_EQ(contains(r.out, "ok              m4.model"), contains(read_file("r" + n + ".json"), "\"m4.model\""))
            << r.out;
        EXPECT_FALSE(contains(r.out, "ok              m2.model")) << r.out;
    }
    // Entries that start with .c2i- must not remain in the output folder once the runs are over.
    for (const auto &e : fs::directory_iterator("out"))
        EXPECT_NE(e.path().filename().string().compare(0, 5, ".c2i-"), 0) << e.path();
    EXPECT_EQ(read_file("out/m2-gi-2d.igs"), "kept");
    EXPECT_TRUE(contains(read_file("out/m4-gi-2d.igs"), "fake output"));
    merged = catia2iges({"--merge-reports", "all.json", "--inputs-from", "list.txt", "r1.json", "r2.json", "r3.json"});
    EXPECT_EQ(merged.status, 0) << merged.out << merged.err;
    EXPECT_TRUE(contains(merged.out, "3 reports merged into all.json: 7 of 7 models done")) << merged.out;
    EXPECT_TRUE(contains(read_file("all.json"), "\"counts\": {\"ok\": 7},"));

    // With -n as well, the models done earlier keep their record; only a model whose earlier
    // run failed and whose output is there now is kept as it is.
    write_file("m5.model", "models=1\nnames=M\nentities=110:1\nresults=-5\n");
    // This first run fails on purpose, to leave a report in which m5 is failed. The file is then
    // mended, and a foreign output is put where a conversion of m5 would write.
    HostRun failed5 = catia2iges({"m5.model", "-o", "n/", "--report", "n.json"});
    EXPECT_EQ(failed5.status, 1) << failed5.out << failed5.err;
    write_file("m5.model", "models=1\nnames=M\nentities=110:1\n");
    HostRun first = catia2iges({"m1.model", "-o", "n/", "--report", "first.json"});
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    write_file("n/m5-gi-2d.igs", "someone else's");
    // The report of the failed run holds m5 as failed; m1 is added to it by hand as done.
    Report n, f;
    std::string err2;
    ASSERT_TRUE(read_report("n.json", &n, &err2)) << err2;
    ASSERT_TRUE(read_report("first.json", &f, &err2)) << err2;
    // The two raw records are joined under a valid schema line, so one report now says that m1 is
    // done and m5 has failed, as a single earlier batch would have left it.
    write_file("n.json", std::string("{\"schema\": \"") + REPORT_SCHEMA + "\", \"models\": [" + n.models[0].raw + ", " +
                             f.models[0].raw + "]}\n");
    HostRun both = catia2iges({"m1.model", "m5.model", "-o", "n/", "--report", "n.json", "--resume", "-n"});
    // m1 is taken from the report and m5 is kept because of -n. Neither is a failure, so the
    // status is 0, and the foreign file must still have its own text.
    EXPECT_EQ(both.status, 0) << both.out << both.err;
    EXPECT_TRUE(contains(both.out, "1 model done by an earlier run")) << both.out;
    EXPECT_TRUE(contains(both.out, "kept            m5.model")) << both.out;
    EXPECT_EQ(read_file("n/m5-gi-2d.igs"), "someone else's");
    std::string nj = read_file("n.json");
    EXPECT_TRUE(contains(nj, "\"counts\": {\"kept\": 1, \"ok\": 1},")) << nj;

    // A shard report lost: the merge names the inputs that no report holds.
    write_file("r2.json", std::string("{\"schema\": \"") + REPORT_SCHEMA + "\", \"models\": []}\n");
    merged = catia2iges({"--merge-reports", "all.json", "--inputs-from", "list.txt", "r1.json", "r2.json", "r3.json"});
    EXPECT_EQ(merged.status, 1);
    EXPECT_TRUE(contains(merged.err, "no shard report holds")) << merged.err;
}

}  // namespace

// A write that fails (here: a file-size limit reached while one of the run's files grows)
// ends the run with PLANEX_WRITE_FAILED, names the file and the reason in the error log,
// and leaves no incomplete output behind, whichever file fills up first. The temporary
// sections reach the disk only beyond the memory they are given.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "catia_builder/drafting_curves.h"
#include "catia_builder/drafting_elements.h"
#include "planex.h"
#include "fixtures/test_env.h"

namespace cb = catia_builder;

namespace {

// Lines only: two Directory records per entity against one Parameter record, so "fdir"
// is the larger temporary file.
void write_lines(const std::string &path) {
    cb::Model m;
    cb::DraftingBuilder d(m);
    d.drawing(cb::ViewFrame{}, 1);
    for (int i = 0; i < 400; ++i) {
        double p[2] = {0.0, i * 0.5}, q[2] = {20.0, i * 0.5 + 3.0};
        d.line(1, p, q);
    }
    cb::File f;
    f.add(m);
    f.write(path);
}

// Long curves: many Parameter records per entity, so "fpar" is the larger one.
void write_curves(const std::string &path) {
    cb::Model m;
    cb::DraftingBuilder d(m);
    d.drawing(cb::ViewFrame{}, 1);
    cb::CurvesBuilder c(m);
    for (int k = 0; k < 40; ++k) {
        cb::CurveChain chain;
        for (int s = 0; s < 30; ++s)
            chain.segments.push_back(cb::CurveSegment({s * 1.0 + k, 1.0, 0.25, 0.125}, {k * 2.0, 0.5, -0.25, 0.0625}));
        chain.first = 1;
        chain.last = 30;
        c.curve(1, chain);
    }
    cb::File f;
    f.add(m);
    f.write(path);
}

struct Sizes {
    long fdir, fpar, output;
};

// The sizes of the two temporary files, from the record counts of the Terminate record.
Sizes sizes_of(const std::string &igs) {
    std::ifstream in(igs);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    auto count = [&](int at) { return std::stol(last.substr(static_cast<std::size_t>(at), 7)); };
    const long record = 81;
    Sizes s;
    s.fdir = (count(1) + count(9) + count(17)) * record;
    s.fpar = (count(25) + 1) * record;
    s.output = s.fdir + s.fpar;
    return s;
}

// Converts in a child process whose files may not grow beyond `limit` bytes; returns the
// run's result (INT_MIN when the child did not exit normally). `section_memory`: the bytes
// of each section held in memory (-1: as the module sets it).
int convert_with_limit(const std::string &model, const std::string &settings, long limit, long section_memory = -1) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (section_memory >= 0) setenv("PLANEX_SECTION_MEMORY", std::to_string(section_memory).c_str(), 1);
        else unsetenv("PLANEX_SECTION_MEMORY");
        // Beyond the limit a write fails with EFBIG (instead of the process being killed).
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (limit > 0) setrlimit(RLIMIT_FSIZE, &rl);
        test_env::LoadedModule module;
        auto execute3 = module.get<planex_execute3_fn>("execute3");
        if (!execute3) _exit(100);
        planex_window controls[5] = {0, 0, 0, 0, 0};
        int cancel = 0;
        int result = execute3(model.c_str(), "out.igs", settings.c_str(), 0, 1, -1, controls, &cancel);
        _exit(result & 0xff);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return INT_MIN;
    return static_cast<signed char>(WEXITSTATUS(status));
}

TEST(WriteFailure, AFullFileEndsTheRunNamesTheFileAndRemovesTheOutput) {
    test_env::TempDir dir;
    const std::string settings = test_env::source_path("config/Config.vnt");
    write_lines("lines.model");
    write_curves("curves.model");

    // Unlimited first: the sizes each case cuts into.
    ASSERT_EQ(convert_with_limit("lines.model", settings, 0), PLANEX_CONVERTED);
    Sizes lines = sizes_of("out.igs");
    long lines_reports = std::max(test_env::read_file("lect.rap").size(), test_env::read_file("ecrit.rap").size());
    ASSERT_EQ(convert_with_limit("curves.model", settings, 0), PLANEX_CONVERTED);
    Sizes curves = sizes_of("out.igs");
    long curves_reports = std::max(test_env::read_file("lect.rap").size(), test_env::read_file("ecrit.rap").size());
    ASSERT_GT(lines.fdir, lines.fpar + 2000);
    ASSERT_GT(curves.fpar, curves.fdir + 2000);

    struct Case {
        const char *what;
        const char *model;
        long limit;
        long reports;  // the reports must stay below the limit, or they would fail first
        long section_memory;
        const char *file;
    } cases[] = {
        // Sections on the disk from their first byte, or after their first 4 KB.
        {"the directory section", "lines.model", lines.fdir - 1000, lines_reports, 0, "fdir"},
        {"the parameter section", "curves.model", curves.fpar - 4096 - 1000, curves_reports, 4096, "fpar"},
        {"the join of a lines file", "lines.model", lines.fdir + 1000, lines_reports, 0, "out.igs"},
        {"the join of a curves file", "curves.model", curves.fpar + 1000, curves_reports, 0, "out.igs"},
        // Sections in memory: only the output can fill up.
        {"the output of a lines file", "lines.model", lines.fdir - 1000, lines_reports, -1, "out.igs"},
        {"the output of a curves file", "curves.model", curves.fpar - 1000, curves_reports, -1, "out.igs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.reports, c.limit);
        std::remove("out.igs");
        EXPECT_EQ(convert_with_limit(c.model, settings, c.limit, c.section_memory), PLANEX_WRITE_FAILED);
        EXPECT_FALSE(test_env::file_exists("out.igs"));
        EXPECT_FALSE(test_env::file_exists("fdir"));
        EXPECT_FALSE(test_env::file_exists("fpar"));
        std::string log = test_env::read_file("STDERR.VNT");
        EXPECT_NE(log.find(std::string("> ERREUR : ecriture impossible dans ") + c.file + " : File too large\n"),
                  std::string::npos)
            << log;
        // The conversion report gives hosts the same result, and no part as complete.
        const std::string report = test_env::read_file("conversion.rap");
        EXPECT_NE(report.find("\nresult\t-7\n"), std::string::npos) << report;
        EXPECT_EQ(report.find("\npart\t"), std::string::npos) << report;
    }
}

}  // namespace

namespace {

// The same output whether the sections stay in memory, go on in their files after a few
// records, or are files from the start; and no section file is left behind. The Directory
// Entry records are held as numbers until the part is joined (the default, 100 000 bytes),
// go on as text after some twenty entities (4 096), or are text from the first (81, 0).
TEST(SectionFiles, OutputIsTheSameWhereverTheSectionsAreHeld) {
    test_env::TempDir dir;
    const std::string settings = test_env::source_path("config/Config.vnt");
    write_curves("curves.model");
    std::string first;
    for (long memory : {-1L, 0L, 81L, 4096L, 100000L}) {
        SCOPED_TRACE(memory);
        std::remove("out.igs");
        ASSERT_EQ(convert_with_limit("curves.model", settings, 0, memory), PLANEX_CONVERTED);
        std::string output = test_env::read_file("out.igs");
        ASSERT_GT(output.size(), 100000u);
        if (first.empty()) first = output;
        EXPECT_EQ(output, first);
        EXPECT_FALSE(test_env::file_exists("fdir"));
        EXPECT_FALSE(test_env::file_exists("fpar"));
    }
}

}  // namespace

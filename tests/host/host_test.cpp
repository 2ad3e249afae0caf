// The library both hosts share: sentences, the conversion report, the log, whole-or-nothing
// writes, files by identity, and text made safe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "fixtures/test_env.h"
#include "planex.h"
#include "planex_host.h"

namespace fs = std::filesystem;
using namespace planex_host;
using test_env::file_exists;
using test_env::read_file;
using test_env::write_file;

namespace {

// The key goes where the converter's reader takes it: the last key line of the first
// section of that name, or a new section at the end.
TEST(HostSettings, KeySetAsTheLastLineOfTheFirstSection) {
    const std::string S = "[PROFIL RECEPTEUR]";
    // The old line is never replaced: GEOMETRIE=1 is added after the section's last key line and
    // takes effect because a later line wins. A line such as "a", with no equals sign, does not
    // count as a key line, so the new one goes above it.
    const struct {
        const char *what;
        std::string in, out;
    } cases[] = {
        {"the key there: a later line wins", "[A]\nX=1\n[PROFIL RECEPTEUR]\nGEOMETRIE=0\nPOLICE_TRAITS=f\n[B]\nY=2\n",
         "[A]\nX=1\n[PROFIL RECEPTEUR]\nGEOMETRIE=0\nPOLICE_TRAITS=f\nGEOMETRIE=1\n[B]\nY=2\n"},
        {"comments, blank and short lines after the last key stay after it",
         "[PROFIL RECEPTEUR]   # the receiver\nGEOMETRIE=0   # off\n\n# a comment\n;x\na\n[B]\n",
         "[PROFIL RECEPTEUR]   # the receiver\nGEOMETRIE=0   # off\nGEOMETRIE=1\n\n# a comment\n;x\na\n[B]\n"},
        {"only the first section of the name", "[PROFIL RECEPTEUR]\nA=1\n[PROFIL RECEPTEUR]\nGEOMETRIE=0\n",
         "[PROFIL RECEPTEUR]\nA=1\nGEOMETRIE=1\n[PROFIL RECEPTEUR]\nGEOMETRIE=0\n"},
        {"a header in a comment is none", "# [PROFIL RECEPTEUR]\n[A]\n", "# [PROFIL RECEPTEUR]\n[A]\n" + S + "\nGEOMETRIE=1\n"},
        {"an empty section at the end, no final line end", "[A]\n[PROFIL RECEPTEUR]", "[A]\n[PROFIL RECEPTEUR]\nGEOMETRIE=1\n"},
        {"no section, no final line end", "[A]\nX=1", "[A]\nX=1\n" + S + "\nGEOMETRIE=1\n"},
        {"an empty file", "", S + "\nGEOMETRIE=1\n"},
        {"CR LF lines keep theirs", "[PROFIL RECEPTEUR]\r\nGEOMETRIE=0\r\n[B]\r\n",
         "[PROFIL RECEPTEUR]\r\nGEOMETRIE=0\r\nGEOMETRIE=1\r\n[B]\r\n"},
    };
    // Input lacking a final line end gets one before anything is added, otherwise the new text
    // would run into the last line: "X=1" without an end becomes "X=1", the header and the key on
    // three lines.
    for (const auto &c : cases) EXPECT_EQ(with_setting(c.in, S, "GEOMETRIE", "1"), c.out) << c.what;
}

TEST(HostText, JsonKeepsUtf8AndEscapesTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\"b\\c\nd\te\r", "a\\\"b\\\\c\\nd\\te\\r"},
        {"\x01\x1b\x7f", "\\u0001\\u001b\\u007f"},
        {"r\xc3\xa9v \xe2\x82\xac \xf0\x9f\x98\x80", "r\xc3\xa9v \xe2\x82\xac \xf0\x9f\x98\x80"},  // UTF-8 as it is
        {"r\xe9v", "r\\udce9v"},                  // a Latin-1 byte is no UTF-8
        {"\xc3", "\\udcc3"},                      // a sequence cut short
        {"\xc0\xaf", "\\udcc0\\udcaf"},           // an overlong form
        {"\xed\xa0\x80", "\\udced\\udca0\\udc80"},  // a surrogate
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(json_escape(in), out) << in;
}

TEST(HostText, TerminalShowsControlCharactersEscaped) {
    // Unlike the JSON form, line end and tab also become hex escapes here. A C1 control is
    // recognised in its two-byte UTF-8 form and escaped as both bytes, while the accented letters,
    // equally two bytes long, pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"plan \xc3\xa9t\xc3\xa9", "plan \xc3\xa9t\xc3\xa9"},
        {"a\x1b[2Jb\x07", "a\\x1b[2Jb\\x07"},
        {"line\nend\t", "line\\x0aend\\x09"},
        {"c1 \xc2\x9b" "31m", "c1 \\xc2\\x9b31m"},
        {"raw \x9b", "raw \\x9b"},
        {"\x7f", "\\x7f"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(terminal_text(in), out) << in;
}

TEST(HostSentences, EveryResultAndListingErrorReadsAsWords) {
    // Each entry names just a fragment that its sentence must contain, so the wording can change
    // around it. The unknown code -99 must still give a sentence, with the number in it.
    const std::pair<int, const char *> results[] = {
        {PLANEX_CONVERTED, "converted"},
        {PLANEX_CANCELLED, "cancelled"},
        {PLANEX_INIT_FAILED, "out of memory"},
        {PLANEX_OPEN_FAILED, "could not be opened or written"},
        {PLANEX_BAD_AXIS, "axis"},
        {PLANEX_READ_FAILED, "could not be read"},
        {PLANEX_TRANSLATE_FAILED, "translation"},
        {PLANEX_NO_SETTINGS, "settings file"},
        {PLANEX_WRITE_FAILED, "disk full"},
        {-99, "the converter failed (result -99)"},
    };
    for (auto [code, part] : results)
        EXPECT_NE(result_sentence(code).find(part), std::string::npos) << code << ": " << result_sentence(code);
    EXPECT_EQ(listing_sentence(-1), "cannot open the file");
    EXPECT_EQ(listing_sentence(-2), "no model in the file");
    EXPECT_EQ(listing_sentence(-7), "cannot list the models (error -7)");
    // The expected words are the C library's own text for EACCES, so this relies on messages being
    // in English.
    EXPECT_EQ(system_reason(EACCES), "Permission denied");
}

TEST(HostConversionReport, ReadsEveryRecordAndTellsWhatWasLost) {
    test_env::TempDir dir;
    // Fields are separated by tabs and the first one names the record. The "future" line stands
    // for a record kind the reader does not know: it has to be skipped without spoiling what
    // follows.
    write_file("c.rap",
               "planex-conversion-report\t1\nversion\t1.2\ninput\t/in.model\nmodel\t2\tPART A\nresult\t0\n"
               "read\t86\t10\nread\t1002\t1\nwritten\t110\t7\tLINE\nwritten\t404\t1\tDRAWING\n"
               "part\t/o/p-1.igs\npart\t/o/pn2.igs\n"
               "element\t12\t86\t4\tdata_short\tdata too short\nelement\t14\t86\t4\tdata_short\tdata too short\n"
               "element\t15\t86\t1\tfiltered\tfiltered out by a setting\n"
               "element\t16\t91\t5\tnon_finite\tnon-finite value\n"
               "future\trecord\tskipped\n"
               "warning\t1\tring_broken\tring of view 3 broken\nwarning\t2\tsplit_parts\tsplit into 2 parts\n"
               "end\n");
    ConversionReport r = read_conversion_report("c.rap");
    ASSERT_TRUE(r.present);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.model, 2);
    EXPECT_EQ(r.model_name, "PART A");
    EXPECT_EQ(r.version, "1.2");
    EXPECT_EQ(r.read, (std::map<int, int>{{86, 10}, {1002, 1}}));
    // The size is checked before the lookups below because indexing a map adds an empty entry for
    // a missing key.
    ASSERT_EQ(r.written.size(), 2u);
    EXPECT_EQ(r.written[110].count, 7);
    EXPECT_EQ(r.written[110].name, "LINE");
    EXPECT_EQ(r.parts, (std::vector<std::string>{"/o/p-1.igs", "/o/pn2.igs"}));
    // Elements are counted by their reason key: 12 and 14 share data_short and make 2. The
    // filtered one is counted here although it yields no sentence below.
    EXPECT_EQ(untranslated_by_reason(r), (std::map<std::string, int>{{"data_short", 2}, {"filtered", 1}, {"non_finite", 1}}));
    EXPECT_FALSE(found_no_drafting(r));
    // Filtered elements are what the settings asked for; the split is no loss.
    EXPECT_EQ(warning_sentences(r), (std::vector<std::string>{
                                        "2 elements not translated: data too short (first #12, type 86)",
                                        "1 element not translated: non-finite value (first #16, type 91)",
                                        "ring of view 3 broken"}));

    // This report stops without its "end" line, so it is present but not complete, and what was
    // read up to there still counts.
    write_file("cut.rap", "planex-conversion-report\t1\nresult\t0\nwarning\t3\tempty_output\tnothing\n");
    ConversionReport cut = read_conversion_report("cut.rap");
    EXPECT_TRUE(cut.present);
    EXPECT_FALSE(cut.complete);
    EXPECT_TRUE(found_no_drafting(cut));
    // An "end" line does not make a report: without the expected first line the file is treated
    // like a missing one.
    write_file("other.rap", "something else\nend\n");
    EXPECT_FALSE(read_conversion_report("other.rap").present);
    EXPECT_FALSE(read_conversion_report("missing.rap").present);
}

TEST(HostLog, JoinsTheReportsInOrderAndRemovesThem) {
    test_env::TempDir dir;
    write_file("lect.rap", "reading\n");
    write_file("STDERR.VNT", "\n> Input file : x (3)\n\n> Processed entities    : 12\n");
    std::string error;
    // The return value is the number read from the "Processed entities" line of the error log. The
    // reading report comes first in the joined log, the error log after it.
    EXPECT_EQ(assemble_log("", "out.log", &error), 12);
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_file("out.log"), "reading\n\n> Input file : x (3)\n\n> Processed entities    : 12\n");
    EXPECT_FALSE(file_exists("lect.rap"));
    EXPECT_FALSE(file_exists("STDERR.VNT"));

    write_file("ecrit.rap", "writing\n");
    EXPECT_EQ(assemble_log("", "second.log", &error), -1);  // no error log, no count
    EXPECT_EQ(read_file("second.log"), "writing\n");

    // A log that cannot be written says why and leaves the run files for another try.
    write_file("ecrit.rap", "writing\n");
    // The return value is ignored here; what matters is the reason in error and that ecrit.rap
    // survives.
    assemble_log("", "no/such/folder/x.log", &error);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_TRUE(file_exists("ecrit.rap"));
}

// Builds one 80-column record plus line end, 81 characters in all: the text padded or cut to 72,
// the section letter in column 73, and the number right-aligned in the last seven. The cut
// positions tested further down depend on this length.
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
    // A directory entry takes two lines, both beginning with the type, so counting lines would
    // double the result. The six D lines are three entities: 110, 116 and 110.
    EXPECT_EQ(count_iges_entities("o.igs"), (std::map<int, int>{{110, 2}, {116, 1}}));
    EXPECT_TRUE(count_iges_entities("missing.igs").empty());
    // A file is complete with its Terminate record, not when cut anywhere before it.
    EXPECT_TRUE(iges_file_complete("o.igs"));
    // The ten records make 810 characters. The first cut, at 728, drops the whole T record and the
    // line end before it; the second, at 770, stops inside the T record before its section letter;
    // the third leaves an empty file.
    for (size_t cut : {f.size() - 1 - 81, f.size() - 40, size_t(0)}) {
        write_file("cut.igs", f.substr(0, cut));
        EXPECT_FALSE(iges_file_complete("cut.igs")) << cut;
    }
    EXPECT_FALSE(iges_file_complete("missing.igs"));
}

// A full disk (a file-size limit here) leaves the previous file as it was and no partial
// file beside it.
TEST(HostFiles, AFailedWriteLeavesThePreviousFileAndNoPart) {
    test_env::TempDir dir;
    write_file("report.json", "previous\n");
    // The size limit and the ignored signal are set in a child process, so they vanish with it and
    // do not disturb later tests.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ would end the process at the limit. When it is ignored, the write
        // fails with EFBIG instead and the error path can be examined.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        bool ok = write_file_atomic("report.json", std::string(4096, 'x'), &error);
        // The verdict travels as the exit status, since a failed expectation in the child would
        // not reach the parent. _exit avoids running the exit handlers and flushing the buffers
        // inherited from the parent.
        _exit(!ok && error.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file("report.json"), "previous\n");
    std::vector<std::string> names;
    // Listing the whole directory also catches a temporary file left under a name this test does
    // not know.
    for (const auto &e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"report.json"});

    std::string error;
    ASSERT_TRUE(write_file_atomic("report.json", "new\n", &error)) << error;
    EXPECT_EQ(read_file("report.json"), "new\n");
}

TEST(HostFiles, FilesAreKnownByIdentityAndOnlyOwnFoldersGo) {
    test_env::TempDir dir;
    write_file("model", "m");
    // The link target is given in full because a relative one would be resolved from the folder
    // holding the link.
    fs::create_symlink(dir.file("model"), "link");
    fs::create_hard_link("model", "hard");
    write_file("other", "o");
    FileId a, b, c, d;
    ASSERT_TRUE(file_id("model", &a));
    ASSERT_TRUE(file_id("link", &b));
    ASSERT_TRUE(file_id("hard", &c));
    ASSERT_TRUE(file_id("other", &d));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == d);
    EXPECT_FALSE(file_id("missing", &d));

    // With true as the last argument an existing target is refused: the call returns EEXIST as its
    // result and "model" keeps its content. Success is 0.
    EXPECT_EQ(move_into_place("other", "model", true), EEXIST);
    EXPECT_EQ(read_file("model"), "m");
    EXPECT_EQ(move_into_place("other", "moved", true), 0);
    EXPECT_EQ(read_file("moved"), "o");

    // A link inside a folder of ours goes; what it points at stays.
    fs::create_directories("own/sub");
    fs::create_symlink(dir.file("model"), "own/sub/to-model");
    // This link leads back to the folder that contains "own" itself. Following it during the
    // removal would delete model and moved as well, which the last two checks would show.
    fs::create_directory_symlink(dir.path(), "own/to-dir");
    write_file("own/sub/file", "f");
    remove_own_directory(dir.file("own"));
    EXPECT_FALSE(fs::exists("own"));
    EXPECT_EQ(read_file("model"), "m");
    EXPECT_TRUE(file_exists("moved"));
}

TEST(HostModule, HandleLoadsAndUnloadsTheModule) {
    ModuleHandle m(test_env::module_path());
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_NE(m.symbol("execute3"), nullptr);
    EXPECT_EQ(m.symbol("no_such_export"), nullptr);
    ModuleHandle moved = std::move(m);
    // Reading m after the move is intended: the module now belongs to the new handle alone, and
    // the old one must report itself empty.
    EXPECT_FALSE(m.ok());
    EXPECT_TRUE(moved.ok());
    // A load that fails does not throw; it shows through ok() and a text in error().
    ModuleHandle missing("/nonexistent/planex.so");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace

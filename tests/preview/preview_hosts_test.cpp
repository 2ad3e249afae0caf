// The picture from the hosts: catia2iges --preview, the igesview program, and the
// launcher's picture of a selected result.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "catia_builder/drafting_sheet.h"
#include "e2e/e2e_support.h"
#include "platform/ui.h"
#include "shell/launcher.h"
#include "shell/preview_window.h"
#include "shell/resources.h"
#include "fixtures/test_env.h"

namespace {

// Runs the built command-line programs through a shell and calls the launcher's functions in
// process, then checks exit statuses, messages and the files left on disk. The tests start with a
// TempDir and mix relative names with dir.file(), so both have to name the same directory. Shell
// runs send their messages to a file that is read back for the checks or the failure text. The
// launcher tests share the scripted user interface's message record, which they reset before
// relying on what it holds.
std::string quoted(const std::string &s) { return "'" + s + "'"; }

TEST(PreviewFromHosts, BatchWritesThePictureBesideEachOutputAndReportsIt) {
    test_env::TempDir dir;
    const std::string cmd = quoted(e2e::binary("catia2iges")) + " -q --preview svg --report r.json -o out/ " +
                            quoted(test_env::source_path("examples/plan.model")) + " > log.txt 2>&1";
    ASSERT_EQ(e2e::run(cmd), 0) << test_env::read_file("log.txt");
    EXPECT_TRUE(test_env::file_exists("out/plan-gi-2d.igs"));
    ASSERT_TRUE(test_env::file_exists("out/plan-gi-2d.svg"));
    EXPECT_NE(test_env::read_file("out/plan-gi-2d.svg").find("<path data-type=\"110\""), std::string::npos);
    const std::string report = test_env::read_file("r.json");
    // The match is on exact text, spacing included, so a change to the report's JSON layout fails
    // here, as does an entity listed in not_drawn. The picture is expected under dir.file's path
    // although -o was given as a relative one.
    EXPECT_NE(report.find("\"preview\": {\"pictures\": [\"" + dir.file("out/plan-gi-2d.svg") + "\"], \"not_drawn\": []}"),
              std::string::npos)
        << report;

    // x.model is not created here: the complaint has to be about the format, with status 2.
    EXPECT_EQ(e2e::run(quoted(e2e::binary("catia2iges")) + " --preview gif x.model 2> err.txt"), 2);
    EXPECT_NE(test_env::read_file("err.txt").find("--preview needs svg, png or pdf"), std::string::npos);
}

TEST(PreviewFromHosts, TheGeometryProfilesPictureIsTheDrawingOnce) {
    test_env::TempDir dir;
    catia_builder::write_annotated_sheet("sheet.model");
    // The pictures' elements, by kind.
    auto elements = [](const std::string &svg) {
        size_t paths = 0, texts = 0;
        // The search resumes one character past the last match, or it would find the same element
        // forever. The space after the name keeps out longer names such as textPath.
        for (size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) ++paths;
        for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) ++texts;
        return std::make_pair(paths, texts);
    };
    const std::string catia2iges = quoted(e2e::binary("catia2iges"));
    ASSERT_EQ(e2e::run(catia2iges + " -q --preview svg -o plain/ sheet.model > log.txt 2>&1"), 0)
        << test_env::read_file("log.txt");
    ASSERT_EQ(e2e::run(catia2iges + " -q --profile geometry --preview svg -o profile/ sheet.model > log.txt 2>&1"), 0)
        << test_env::read_file("log.txt");
    const auto plain = elements(test_env::read_file("plain/sheet-gi-2d.svg"));
    // Without this lower bound, two pictures empty of paths could pass the comparison below.
    EXPECT_GT(plain.first, 10u);
    EXPECT_EQ(plain.second, 2u);  // the note and the dimension's value
    // Compares both counts at once, paths and texts; where the elements lie is not compared.
    EXPECT_EQ(elements(test_env::read_file("profile/sheet-gi-2d.svg")), plain);
    // The profile's copies are in its output all the same.
    EXPECT_GT(test_env::read_file("profile/sheet-gi-2d.igs").size(), test_env::read_file("plain/sheet-gi-2d.igs").size());
}

TEST(PreviewFromHosts, IgesviewCommandLine) {
    test_env::TempDir dir;
    ASSERT_EQ(e2e::convert(test_env::source_path("examples/plan.model"), "plan.igs",
                           test_env::source_path("config/Config.vnt")),
              0);
    const std::string view = quoted(e2e::binary("igesview"));
    EXPECT_EQ(e2e::run(view + " plan.igs -o plan.png --width 300 2> err.txt"), 0) << test_env::read_file("err.txt");
    EXPECT_TRUE(test_env::file_exists("plan.png"));
    // The file exists but cannot be parsed, so its case ends with status 1, while mistakes on the
    // command line end with 2.
    test_env::write_file("junk.igs", "not IGES\n");
    struct Case {
        const char *args;
        int status;
        const char *says;
    } cases[] = {
        {"plan.igs", 2, "no picture named"},
        {"-o x.png", 2, "no IGES file"},
        {"plan.igs -o plan.gif", 2, "must end in .svg, .png or .pdf"},
        {"plan.igs -o plan.png --width 5", 2, "--width needs a number of pixels"},
        {"plan.igs -o plan.png --width 12x", 2, "--width needs a number of pixels"},
        {"plan.igs -o plan.png --colour red", 2, "unknown option --colour"},
        {"junk.igs -o junk.svg", 1, "cannot read the IGES file junk.igs"},
    };
    for (const Case &c : cases) {
        // The redirection empties err.txt on each run, so the text found below belongs to this
        // case alone.
        EXPECT_EQ(e2e::run(view + " " + c.args + " 2> err.txt"), c.status) << c.args;
        EXPECT_NE(test_env::read_file("err.txt").find(c.says), std::string::npos)
            << c.args << ": " << test_env::read_file("err.txt");
    }
}

// Whole nanoseconds, so that two writes within one second can be told apart: 2 s and 5 ns give
// 2000000005. A file that cannot be examined gives -1, which is older than any present-day file.
long long modified_ns(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

TEST(PreviewFromHosts, LauncherDrawsTheSelectedResultOnce) {
    test_env::TempDir dir;
    ui_script_reset();
    ASSERT_EQ(e2e::convert(test_env::source_path("examples/plan.model"), "plan-gi-2d.igs",
                           test_env::source_path("config/Config.vnt")),
              0);
    shell::show_preview(0, dir.file("plan-gi-2d.igs"));
    EXPECT_TRUE(ui_script_messages().empty());
    const std::string png = dir.file("plan-gi-2d.png");
    ASSERT_TRUE(test_env::file_exists(png));
    // A PNG file starts with a non-text byte, followed by the letters PNG, hence the comparison
    // from position 1.
    EXPECT_EQ(test_env::read_file(png).compare(1, 3, "PNG"), 0);

    // A picture newer than its result is shown as it is.
    test_env::write_file(png, "kept");
    std::string error;
    // "kept" is no picture, so finding it unchanged proves that nothing was drawn over it.
    EXPECT_EQ(shell::preview_png(dir.file("plan-gi-2d.igs"), &error), png);
    EXPECT_EQ(test_env::read_file(png), "kept");
    // A result written again is drawn again.
    const std::string iges = test_env::read_file("plan-gi-2d.igs");
    while (modified_ns("plan-gi-2d.igs") <= modified_ns(png)) test_env::write_file("plan-gi-2d.igs", iges);
    // The loop above rewrites the same bytes until the result's time is strictly later, since
    // quick writes can get equal times. The placeholder must now give way to a real PNG.
    EXPECT_EQ(shell::preview_png(dir.file("plan-gi-2d.igs"), &error), png);
    EXPECT_EQ(test_env::read_file(png).compare(1, 3, "PNG"), 0);

    // Results that have no picture say why.
    test_env::write_file("part.dxf", "0\nEOF\n");
    for (const char *result : {"part.dxf", "", "missing.igs"}) {
        // Reset for each case, so that the count of one below does not include the previous case's
        // message.
        ui_script_reset();
        shell::show_preview(0, result[0] ? dir.file(result) : std::string());
        std::vector<UiMessageRecord> shown = ui_script_messages();
        ASSERT_EQ(shown.size(), 1u) << result;
        EXPECT_EQ(shown[0].caption, "Preview");
        EXPECT_FALSE(shown[0].text.empty());
    }
}

TEST(PreviewFromHosts, DoubleClickingAResultInTheLauncherDrawsIt) {
    test_env::TempDir dir;
    ASSERT_EQ(e2e::convert(test_env::source_path("examples/plan.model"), "plan-gi-2d.igs",
                           test_env::source_path("config/Config.vnt")),
              0);
    ui_set_backend(UI_BACKEND_SCRIPT);
    ui_script_reset();
    shell::reset_launcher();
    // Has to come before read_profile, so that the settings are looked for under the test's
    // directory and not in the user's own configuration.
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    shell::read_profile();
    shell::build_active_treatments();
    UiHandle w = shell::open_main_window();
    ui_list_add(w, shell::IDC_RESULTS, "plan-gi-2d.igs");
    // The double click is scripted before the message loop runs, and its effect is checked only
    // once the loop has returned.
    ui_script_double_click(shell::DLG_MAIN, shell::IDC_RESULTS, "plan-gi-2d.igs");
    ui_run_message_loop();
    EXPECT_TRUE(test_env::file_exists("plan-gi-2d.png"));
    EXPECT_TRUE(ui_script_messages().empty());
    shell::reset_launcher();
    // The environment belongs to the whole process; left set, it would point later tests at this
    // test's directory.
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

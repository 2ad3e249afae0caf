// --profile geometry through catia2iges on the real module: a sheet with notes, a dimension,
// a leader and a hatched area converted with and without the profile, for settings files that
// hold the receiver profile's section and for one that does not. The outputs are read back by
// the structure checker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "catia_builder/drafting_sheet.h"
#include "fixtures/test_env.h"
#include "iges_checker/iges_checker.h"

namespace fs = std::filesystem;
using test_env::read_file;
using test_env::write_file;

namespace {

// The host's exit status; its output and errors go to host.out and host.err.
int catia2iges(const std::string &tmpdir, const std::string &args) {
    std::string command = "TMPDIR='" + tmpdir + "' '" + std::string(PLANEX_BINARY_DIR) + "/catia2iges' -q " + args +
                          " > host.out 2> host.err";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The entities of an IGES file: its directory and parameter records, without the start and
// global sections (which name the file and the time).
std::string entity_records(const iges_checker::File &f) {
    std::string s;
    for (const std::string &r : f.directory) s += r + "\n";
    for (const std::string &r : f.parameter) s += r + "\n";
    return s;
}

// Independent annotation copies (entity use flag 01) of a type.
size_t annotation_copies(const iges_checker::File &f, int type) {
    size_t n = 0;
    for (const iges_checker::Entity *e : f.of_type(type))
        if (e->entity_use == 1 && e->subordinate == 0) ++n;
    return n;
}

TEST(HostProfile, GeometryProfileSetsTheKeyInACopyOfTheSettings) {
    test_env::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0755), 0);
    catia_builder::write_annotated_sheet("sheet.model");
    const std::string shipped = read_file(test_env::source_path("config/Config.vnt"));
    const size_t section = shipped.find("\n[PROFIL RECEPTEUR]");
    ASSERT_NE(section, std::string::npos);
    size_t next = shipped.find("\n[", section + 1);
    std::string without = shipped.substr(0, section + 1) + (next == std::string::npos ? "" : shipped.substr(next + 1));
    ASSERT_EQ(without.find("GEOMETRIE"), std::string::npos);
    std::string on_by_hand = shipped;
    on_by_hand.replace(on_by_hand.find("\nGEOMETRIE=0"), 12, "\nGEOMETRIE=1");

    const struct {
        const char *what;
        std::string settings;
    } cases[] = {
        {"the shipped settings (GEOMETRIE=0 in the section)", shipped},
        {"settings without the receiver profile's section", without},
    };
    write_file("by-hand.vnt", on_by_hand);
    ASSERT_EQ(catia2iges(dir.file("tmp"), "-c by-hand.vnt -o by-hand/ sheet.model"), 0) << read_file("host.err");
    const iges_checker::Result by_hand = iges_checker::check_file(dir.file("by-hand/sheet-gi-2d.igs"), [] {
        iges_checker::CheckOptions o;
        o.annotation_geometry = true;
        return o;
    }());
    ASSERT_TRUE(by_hand.ok()) << by_hand.report();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("user.vnt", c.settings);
        ASSERT_EQ(catia2iges(dir.file("tmp"), "-c user.vnt -o off/ sheet.model"), 0) << read_file("host.err");
        ASSERT_EQ(catia2iges(dir.file("tmp"), "--profile geometry -c user.vnt -o on/ --report on.json sheet.model"), 0)
            << read_file("host.err");
        EXPECT_EQ(read_file("user.vnt"), c.settings) << "the user's file is left as it was";
        EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "the copy of the settings is removed";
        const std::string report = read_file("on.json");
        EXPECT_NE(report.find("\"settings\": \"" + dir.file("user.vnt") + "\",\n  \"profile\": \"geometry\","),
                  std::string::npos) << report;

        iges_checker::CheckOptions copies_allowed;
        copies_allowed.annotation_geometry = true;
        const iges_checker::Result off = iges_checker::check_file(dir.file("off/sheet-gi-2d.igs"));
        const iges_checker::Result on = iges_checker::check_file(dir.file("on/sheet-gi-2d.igs"), copies_allowed);
        ASSERT_TRUE(off.ok()) << off.report();
        ASSERT_TRUE(on.ok()) << on.report();
        // Without the profile: the drawing and its views, and no annotation copies.
        EXPECT_FALSE(off.file.of_type(404).empty());
        EXPECT_FALSE(off.file.of_type(410).empty());
        EXPECT_EQ(annotation_copies(off.file, 110) + annotation_copies(off.file, 106), 0u);
        // With it: views on the sheet, the leaders, witness lines and hatching also as
        // annotation geometry, the drafting entities still there.
        EXPECT_TRUE(on.file.of_type(404).empty());
        EXPECT_TRUE(on.file.of_type(410).empty());
        EXPECT_GE(annotation_copies(on.file, 110), 3u);
        EXPECT_GE(annotation_copies(on.file, 106), 3u);
        for (int type : {212, 214, 216, 230}) EXPECT_EQ(on.file.of_type(type).size(), off.file.of_type(type).size()) << type;
        // The same entities as the key set by hand.
        EXPECT_EQ(entity_records(on.file), entity_records(by_hand.file));
        fs::remove_all(dir.file("off"));
        fs::remove_all(dir.file("on"));
    }
    // Any other profile name is a usage error, and nothing is converted.
    EXPECT_EQ(catia2iges(dir.file("tmp"), "--profile drafting -o c/ sheet.model"), 2);
    EXPECT_NE(read_file("host.err").find("--profile knows one receiver profile, 'geometry', not 'drafting'"),
              std::string::npos) << read_file("host.err");
    EXPECT_FALSE(fs::exists(dir.file("c")));
}

}  // namespace

// Whole runs on builder-made models through the module's exports: the reports, the axis
// index, a cancel during the inventory, and a second run in the same loaded module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "catia_builder/drafting_elements.h"
#include "fixtures/test_env.h"
#include "planex.h"
#include "platform/ui.h"

namespace {

using namespace catia_builder;
using test_env::file_exists;
using test_env::read_file;

typedef void (*gim3asnum_fn)(const char *, unsigned *, int, int *);
typedef void (*gim3asfre_fn)();

// A drawing with one further view, two points and three lines, and two axis systems.
void write_model(const std::string &path, int lines = 3) {
    Model m;
    DraftingBuilder d(m);
    d.drawing(ViewFrame{}, 1);
    ViewFrame f;
    f.origin[0] = 200;
    f.scale = 2;
    d.view(f, 2);
    d.point(1, 10, 20);
    d.point(2, 5, 5);
    for (int i = 0; i < lines; ++i) {
        double p[2] = {0, double(i)}, q[2] = {10, double(i)};
        d.line(i % 2 ? 2 : 1, p, q);
    }
    d.other(1, 0, 9);  // a 3D point, in no view: reported, not translated
    m.add_axis_system("*AXS1   ");
    m.add_axis_system("LOCAL");
    File file;
    file.add(m);
    file.write(path);
}

class RunModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.ok()) << module_.error();
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        execute_ = module_.get<planex_execute_fn>("execute");
        repere_ = module_.get<planex_execute_repere_fn>("execute_repere");
        execute3_ = module_.get<planex_execute3_fn>("execute3");
        asnum_ = module_.get<gim3asnum_fn>("_gim3asnum");
        asfre_ = module_.get<gim3asfre_fn>("_gim3asfre");
        ASSERT_TRUE(execute_ && repere_ && execute3_ && asnum_ && asfre_);
        settings_ = test_env::source_path("config/Config.vnt");
        write_model("plan.model");
    }

    test_env::TempDir dir_;
    test_env::LoadedModule module_;
    planex_execute_fn execute_ = nullptr;
    planex_execute_repere_fn repere_ = nullptr;
    planex_execute3_fn execute3_ = nullptr;
    gim3asnum_fn asnum_ = nullptr;
    gim3asfre_fn asfre_ = nullptr;
    std::string settings_;
};

TEST_F(RunModelTest, ConvertedRunLeavesItsReports) {
    ASSERT_EQ(execute_("plan.model", "plan.igs", settings_.c_str(), 0, 1), PLANEX_CONVERTED);
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));

    std::string reading = read_file("lect.rap");
    EXPECT_NE(reading.find("\nLIST OF ENTITIES IN CATIA FILE Version 2.6\n"), std::string::npos) << reading;
    EXPECT_NE(reading.find("     2 entitie(s)                     DRAW POINT ( Type CATIA = 80 ) \n"), std::string::npos);
    EXPECT_NE(reading.find("     3 entitie(s)                      DRAW LINE ( Type CATIA = 81 ) \n"), std::string::npos);
    EXPECT_EQ(reading.find("entitie(s)                       UNKNOWN"), std::string::npos);  // no zero counters

    EXPECT_NE(reading.find(" de type 1 non traitee"), std::string::npos);
    // Each top-level item that is no drawing goes to the progress window's list: the 3D point
    // and the two axis systems.
    EXPECT_EQ(ui_script_progress_list(),
              (std::vector<std::string>{"Entity type 1  not process ", "Entity type 8  not process ",
                                        "Entity type 8  not process "}));

    std::string dependencies = read_file("dependance.rap");
    EXPECT_EQ(dependencies.rfind("\nINDEX  TYPE  NB_P  NB_F  PERES\t\tFILS", 0), 0u) << dependencies;

    std::string log = read_file("STDERR.VNT");
    EXPECT_NE(log.find("\n> Model : PART-1 (1)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n\n> Processed entities    : "), std::string::npos);
    EXPECT_NE(log.find("\n> Output file     : plan.igs \n"), std::string::npos);
    EXPECT_NE(read_file("ecrit.rap").find("INVENTAIRE DE SORTIE"), std::string::npos);

    std::string iges = read_file("plan.igs");
    EXPECT_NE(iges.find("S      1G"), std::string::npos);
}

TEST_F(RunModelTest, OnePartPerViewRenamesTheFirstPart) {
    // The same settings with PAR_410 = 1: the drawing's further view and its own view go to
    // plan-1.igs and plann2.igs, and the host's name is not left behind as an empty file.
    std::string text = read_file(settings_);
    const std::string key = "\nPAR_410=0";
    std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, key.size(), "\nPAR_410=1");
    test_env::write_file("split.vnt", text);
    ASSERT_EQ(execute_("plan.model", "plan.igs", "split.vnt", 0, 1), PLANEX_CONVERTED);
    EXPECT_FALSE(file_exists("plan.igs"));
    EXPECT_NE(read_file("plan-1.igs").find("S      1G"), std::string::npos);
    EXPECT_NE(read_file("plann2.igs").find("S      1G"), std::string::npos);
    EXPECT_FALSE(file_exists("plann3.igs"));
    std::string log = read_file("STDERR.VNT");
    EXPECT_NE(log.find("\n> Output file           : plan-1.igs ("), std::string::npos) << log;
    // Split output has no final "Output file" line.
    EXPECT_EQ(log.find("\n> Output file     :"), std::string::npos) << log;

    // A further part that cannot be opened fails the run, and the section files still go.
    ASSERT_EQ(std::remove("plann2.igs"), 0);
    ASSERT_EQ(mkdir("plann2.igs", 0755), 0);
    EXPECT_EQ(execute_("plan.model", "plan.igs", "split.vnt", 0, 1), PLANEX_TRANSLATE_FAILED);
    EXPECT_NE(read_file("STDERR.VNT").find("partie de sortie 2 impossible a ouvrir"), std::string::npos);
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));

    // A host name of 254 characters has no room for "-1.igs": refused, not cut.
    const std::string stem(250, 'p');
    EXPECT_EQ(execute_("plan.model", (stem + ".igs").c_str(), "split.vnt", 0, 1), PLANEX_OPEN_FAILED);
    EXPECT_FALSE(file_exists(stem + "-1.ig"));
    EXPECT_NE(read_file("STDERR.VNT").find("> nom de fichier trop long : " + stem), std::string::npos);
}

TEST_F(RunModelTest, ModelNumberBeyondTheFile) {
    EXPECT_EQ(execute_("plan.model", "plan.igs", settings_.c_str(), 0, 2), PLANEX_READ_FAILED);
    std::string log = read_file("STDERR.VNT");
    EXPECT_EQ(log.rfind("\n> Input file : plan.model (", 0), 0u) << log;
    EXPECT_EQ(log.find("> Model :"), std::string::npos);
}

TEST_F(RunModelTest, AbortDuringTheInventory) {
    write_model("big.model", 400);
    ui_script_abort_progress_after(10);
    EXPECT_EQ(execute_("big.model", "big.igs", settings_.c_str(), 0, 1), PLANEX_CANCELLED);
    EXPECT_FALSE(file_exists("fdir"));
    EXPECT_FALSE(file_exists("fpar"));
    EXPECT_EQ(ui_script_progress_windows_open(), 0);
    // The inventory stopped: nothing was listed or written.
    EXPECT_EQ(read_file("lect.rap").find("LIST OF ENTITIES"), std::string::npos);
    EXPECT_EQ(read_file("dependance.rap"), "");
}

TEST_F(RunModelTest, SecondRunInTheSameModuleMakesANewProgressWindow) {
    ASSERT_EQ(execute_("plan.model", "a.igs", settings_.c_str(), 0, 1), PLANEX_CONVERTED);
    EXPECT_EQ(ui_script_progress_windows_created(), 1);
    EXPECT_EQ(ui_script_progress_windows_open(), 0);
    std::string first_inventory = read_file("ecrit.rap");
    ASSERT_EQ(execute_("plan.model", "b.igs", settings_.c_str(), 0, 1), PLANEX_CONVERTED);
    EXPECT_EQ(ui_script_progress_windows_created(), 2);
    // Nothing of the first run is left over: the second writes the same entities.
    EXPECT_EQ(read_file("ecrit.rap"), first_inventory);
    EXPECT_EQ(read_file("a.igs").size(), read_file("b.igs").size());
}

TEST_F(RunModelTest, AxisIndex) {
    ASSERT_EQ(execute_("plan.model", "none.igs", settings_.c_str(), 0, 1), PLANEX_CONVERTED);
    unsigned count = 0;
    int err = 0;
    asnum_("plan.model", &count, 1, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(count, 2u);
    // The absolute axis system is the same as none at all.
    EXPECT_EQ(repere_("plan.model", "absolute.igs", settings_.c_str(), 0, 1, 0), PLANEX_CONVERTED);
    // (View numbers keep counting while the module stays loaded, so the files differ there only.)
    EXPECT_EQ(read_file("absolute.igs").size(), read_file("none.igs").size());
    // The run released the table with everything else: an index is now outside it.
    EXPECT_EQ(repere_("plan.model", "outside.igs", settings_.c_str(), 0, 1, 1), PLANEX_BAD_AXIS);
    // execute3 loads the table itself.
    planex_window controls[5] = {0, 0, 0, 0, 0};
    int cancel = 0;
    EXPECT_EQ(execute3_("plan.model", "local.igs", settings_.c_str(), 0, 1, 1, controls, &cancel), PLANEX_CONVERTED);
    EXPECT_EQ(execute3_("plan.model", "far.igs", settings_.c_str(), 0, 1, 2, controls, &cancel), PLANEX_BAD_AXIS);
}

}  // namespace

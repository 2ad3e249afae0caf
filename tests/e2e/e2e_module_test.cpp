// Conversions through the module's exports, as a host calls them.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "fixtures/test_env.h"
#include "planex.h"

using namespace catia_builder;

namespace {

// Each encoding gets its own temporary directory, so files left by the first pass cannot satisfy
// the checks of the second. A failed assertion ends the whole test, so the ibm pass then does not
// run.
TEST(ModuleConversion, PlanBecomesIgesInBothRealEncodings) {
    for (Reals reals : {Reals::ieee, Reals::ibm}) {
        SCOPED_TRACE(reals == Reals::ieee ? "ieee" : "ibm");
        test_env::TempDir dir;
        Plan plan = e2e::write_plan("plan.model", reals);
        e2e::write_settings("visible.vnt");
        ASSERT_EQ(e2e::convert("plan.model", "plan-gi-2d.igs", "visible.vnt"), 0);
        e2e::expect_plan_output(dir.file("plan-gi-2d.igs"), plan);
        // The reports of the run are there, and the temporary section files are gone.
        EXPECT_TRUE(test_env::file_exists("lect.rap"));
        EXPECT_TRUE(test_env::file_exists("ecrit.rap"));
        EXPECT_FALSE(test_env::file_exists("fdir"));
        EXPECT_FALSE(test_env::file_exists("fpar"));
    }
}

// Blanking must not drop the line: the file holds as many lines as the plan, and exactly one of
// them carries blank status 1.
TEST(ModuleConversion, BlankedLineIsWrittenBlankedUnderDefaultSettings) {
    test_env::TempDir dir;
    Plan plan = e2e::write_plan("plan.model", Reals::ieee);
    ASSERT_EQ(e2e::convert("plan.model", "plan-gi-2d.igs", test_env::source_path("config/Config.vnt")), 0);
    iges_checker::Result r = iges_checker::check_file(dir.file("plan-gi-2d.igs"));
    ASSERT_TRUE(r.ok()) << r.report();
    int blanked = 0;
    // The comparison adds 1 or 0, so this counts the blanked lines.
    for (const iges_checker::Entity *e : r.file.of_type(110)) blanked += e->blank_status == 1;
    EXPECT_EQ(r.file.of_type(110).size(), plan.lines.size());
    EXPECT_EQ(blanked, 1);
}

}  // namespace

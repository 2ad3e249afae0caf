// Conversions through the module's exports, as a host calls them.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "planex.h"
#include "support/test_env.h"

using namespace catia_builder;

namespace {

TEST(ModuleConversion, PlanBecomesIgesInBothRealEncodings) {
    for (Reals reals : {Reals::ieee, Reals::ibm}) {
        SCOPED_TRACE(reals == Reals::ieee ? "ieee" : "ibm");
        test_env::TempDir dir;
        Plan plan = e2e::write_plan("plan.model", reals);
        e2e::write_settings("visible.vnt");
        test_env::LoadedModule module;
        ASSERT_TRUE(module.ok()) << module.error();
        auto execute3 = module.get<planex_execute3_fn>("execute3");
        ASSERT_NE(execute3, nullptr);
        planex_window controls[5] = {0, 0, 0, 0, 0};
        int cancel = 0;
        ASSERT_EQ(execute3("plan.model", "plan-gi-2d.igs", "visible.vnt", 0, 1, -1, controls, &cancel), 0);
        e2e::expect_plan_output(dir.file("plan-gi-2d.igs"), plan);
        // The reports of the run are there, and the temporary section files are gone.
        EXPECT_TRUE(test_env::file_exists("lect.rap"));
        EXPECT_TRUE(test_env::file_exists("ecrit.rap"));
        EXPECT_FALSE(test_env::file_exists("fdir"));
        EXPECT_FALSE(test_env::file_exists("fpar"));
    }
}

TEST(ModuleConversion, BlankedLineIsWrittenBlankedUnderDefaultSettings) {
    test_env::TempDir dir;
    Plan plan = e2e::write_plan("plan.model", Reals::ieee);
    test_env::LoadedModule module;
    ASSERT_TRUE(module.ok()) << module.error();
    auto execute3 = module.get<planex_execute3_fn>("execute3");
    planex_window controls[5] = {0, 0, 0, 0, 0};
    int cancel = 0;
    const std::string settings = test_env::source_path("config/Config.vnt");
    ASSERT_EQ(execute3("plan.model", "plan-gi-2d.igs", settings.c_str(), 0, 1, -1, controls, &cancel), 0);
    iges_checker::Result r = iges_checker::check_file(dir.file("plan-gi-2d.igs"));
    ASSERT_TRUE(r.ok()) << r.report();
    int blanked = 0;
    for (const iges_checker::Entity *e : r.file.of_type(110)) blanked += e->blank_status == 1;
    EXPECT_EQ(r.file.of_type(110).size(), plan.lines.size());
    EXPECT_EQ(blanked, 1);
}

}  // namespace

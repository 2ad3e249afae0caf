// A drawing with dittos of a detail converted through the module's exports: each ditto becomes
// a Subfigure Definition of the detail's elements and an instance of it, read back by the
// structure checker and Open CASCADE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catia_builder/drafting_dittos.h"
#include "e2e_support.h"
#include "fixtures/test_env.h"
#include "planex.h"

using namespace catia_builder;

namespace {


TEST(GroupsConversion, DittosBecomeSubfigureInstances) {
    test_env::TempDir dir;
    e2e::write_dittos_model("dittos.model", true);
    e2e::write_settings("visible.vnt");
    ASSERT_EQ(e2e::convert("dittos.model", "dittos.igs", "visible.vnt"), 0);
    const std::string out = dir.file("dittos.igs");
    iges_checker::Result r = iges_checker::check_file(out);
    ASSERT_TRUE(r.ok()) << r.report();
    e2e::expect_occt_accepts(out);

    std::vector<const iges_checker::Entity *> defs = r.file.of_type(308), uses = r.file.of_type(408);
    ASSERT_EQ(defs.size(), 2u);
    ASSERT_EQ(uses.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(defs[i]->parameters.size(), 5u);
        EXPECT_EQ(defs[i]->parameters[1], "0");
        EXPECT_EQ(defs[i]->parameters[3], "1");
        const iges_checker::Entity *line = r.file.at(std::stoi(defs[i]->parameters[4]));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->type, 110);
        EXPECT_EQ(line->subordinate, 1);
        ASSERT_EQ(uses[i]->parameters.size(), 6u);
        EXPECT_EQ(uses[i]->parameters[1], std::to_string(defs[i]->pointer));
    }
    EXPECT_EQ(uses[0]->parameters, (std::vector<std::string>{"408", std::to_string(defs[0]->pointer), "10.0", "20.0",
                                                             "0.0", "1.0"}));
    EXPECT_EQ(uses[0]->transform, 0);
    ASSERT_NE(r.file.at(uses[1]->transform), nullptr);
    EXPECT_EQ(r.file.at(uses[1]->transform)->type, 124);
    EXPECT_EQ(uses[1]->parameters[5], "2.0");
}

}  // namespace

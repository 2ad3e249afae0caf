// Which models of a file are to be converted: all of them, or those the user picks in the
// model-choice dialog, taken back from the sorted list by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catia/catia_exports.h"
#include "catia_builder/catia_builder.h"
#include "fixtures/test_env.h"
#include "platform/ui.h"
#include "support/pool.h"
#include "ui/dialogs.h"
#include "ui/ui_exports.h"

namespace {

using namespace catia_builder;

void write_models(const std::string &path, const std::vector<std::string> &names) {
    File file;
    std::vector<Model> models;
    for (const std::string &n : names) {
        Options o;
        o.name = n;
        models.emplace_back(o);
    }
    for (const Model &m : models) file.add(m);
    file.write(path);
}

class ModelChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        _free_catia_model();  // each test starts with nothing scanned and the pool idle
        test_env::write_file("choose.vnt", "[CATIA CONF]\nCHOIX_MODEL=1\n");
        test_env::write_file("all.vnt", "[CATIA CONF]\nCHOIX_MODEL=0\n");
        // Model 1 is "CHAPE", 2 "AXE", 3 "BIELLE": the list shows AXE, BIELLE, CHAPE.
        write_models("three.model", {"CHAPE", "AXE", "BIELLE"});
    }
    void TearDown() override {
        EXPECT_TRUE(ui_script_errors().empty()) << ui_script_errors()[0];
        EXPECT_EQ(ui_script_pending_actions(), 0);
    }
    // The numbers the module hands back.
    std::vector<int> models(const char *input, const char *settings, int *result) {
        int *list = nullptr;
        *result = modeles_a_traiter(input, settings, &list);
        if (*result <= 0) return {};
        EXPECT_NE(list, nullptr);
        return std::vector<int>(list, list + *result);
    }

    test_env::TempDir dir_;
};

TEST_F(ModelChoiceTest, ChosenNamesGiveTheirModelNumbersInListOrder) {
    ui_script_select(DLG_MODEL_CHOICE, IDC_MODEL_LIST, {"AXE", "CHAPE"});
    ui_script_press(DLG_MODEL_CHOICE, UI_ID_OK);
    int n = 0;
    EXPECT_EQ(models("three.model", "choose.vnt", &n), (std::vector<int>{2, 1}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(ui_script_dialogs(), std::vector<int>{DLG_MODEL_CHOICE});
    EXPECT_EQ(pool_stats().system_blocks, 0);  // the names and the scan went back
}

TEST_F(ModelChoiceTest, CancelChoosesNothing) {
    ui_script_select(DLG_MODEL_CHOICE, IDC_MODEL_LIST, {"AXE"});
    ui_script_press(DLG_MODEL_CHOICE, UI_ID_CANCEL);
    int n = -7;
    models("three.model", "choose.vnt", &n);
    EXPECT_EQ(n, 0);
}

// Models of one name all stand for the first of them.
TEST_F(ModelChoiceTest, EqualNamesMapToTheFirstModel) {
    write_models("twins.model", {"B", "A", "B"});
    ui_script_select(DLG_MODEL_CHOICE, IDC_MODEL_LIST, {"B"});
    ui_script_press(DLG_MODEL_CHOICE, UI_ID_OK);
    int n = 0;
    EXPECT_EQ(models("twins.model", "choose.vnt", &n), std::vector<int>{1});
}

// No dialog without a choice to make: every model, in file order.
TEST_F(ModelChoiceTest, AllModelsWithoutAChoice) {
    write_models("one.model", {"SEUL"});
    struct Case {
        const char *input, *settings;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"one.model", "choose.vnt", {1}},
        {"three.model", "all.vnt", {1, 2, 3}},
        {"three.model", "missing.vnt", {1, 2, 3}},  // the defaults: no choice
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.settings);
        int n = 0;
        EXPECT_EQ(models(c.input, c.settings, &n), c.expected);
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
    EXPECT_TRUE(ui_script_dialogs().empty());
    EXPECT_TRUE(ui_script_messages().empty());
}

TEST_F(ModelChoiceTest, NotACatiaFile) {
    test_env::write_file("empty.model", "");
    test_env::write_file("text.model", "this is no model file\n");
    for (const char *input : {"empty.model", "text.model", "missing.model"}) {
        SCOPED_TRACE(input);
        ui_script_reset();
        int *list = nullptr;
        EXPECT_EQ(modeles_a_traiter(input, "choose.vnt", &list), -1);
        EXPECT_EQ(list, nullptr);
        auto m = ui_script_messages();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].text, "File invalid.");
        EXPECT_EQ(m[0].caption, "Fatal...");
        EXPECT_EQ(m[0].icon, UI_ICON_ERROR);
        // Nothing is held for a file that cannot be read: the host may unload the module.
        EXPECT_EQ(pool_stats().system_blocks, 0);
    }
}

// The list stays the host's to read after later calls, and a choice leaves nothing behind
// that a later scan would trip on.
TEST_F(ModelChoiceTest, ListsOutliveLaterCalls) {
    int *first = nullptr, *second = nullptr;
    ASSERT_EQ(modeles_a_traiter("three.model", "all.vnt", &first), 3);
    ui_script_select(DLG_MODEL_CHOICE, IDC_MODEL_LIST, {"BIELLE"});
    ui_script_press(DLG_MODEL_CHOICE, UI_ID_OK);
    ASSERT_EQ(modeles_a_traiter("three.model", "choose.vnt", &second), 1);
    EXPECT_EQ(second[0], 3);
    EXPECT_EQ(std::vector<int>(first, first + 3), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(modeles_a_traiter("three.model", "all.vnt", &first), 3);
    EXPECT_EQ(first[2], 3);
}

}  // namespace

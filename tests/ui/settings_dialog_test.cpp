// The settings dialog and its save dialog, driven through the script backend: what the
// controls show, what is written back, and what Cancel leaves alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/test_env.h"
#include "platform/ui.h"
#include "settings/settings.h"
#include "support/pool.h"
#include "ui/dialogs.h"
#include "ui/ui_exports.h"

namespace {

using test_env::read_file;
using test_env::write_file;

const char *const kSettings =
    "[CATIA CONF]\n"
    "CHOIX_MODEL=1\n"
    "[MODIFICATION D'ATTRIBUT]\n"
    "WEIGHT=2.5\n"
    "VISIBILITY=1\n"
    "[SUPPRESSION ENTITES]\n"
    "VUE=1\n"
    "[TOLERANCE]\n"
    "NB_DECIMALE=0\n"
    "[LAYER PER SOLID]\n"
    "ACTIVATE=1\n"
    "FIRST_LAYER_SOLID=7\n"
    "[CORRES COULEUR CATIA]\n"
    "8,7,6,5,4,3,2\n";

struct Values {
    int choix_model, visibility, vue, nb_decimale, activate, first_layer_solid;
    double weight;
    int colour[7];
};

// The file as a run reads it.
Values read_back(const std::string &name) {
    Values v{};
    Settings *s = settings_create();
    EXPECT_EQ(settings_load_file(s, name.c_str(), 1), 0) << name;
    v = {s->CHOIX_MODEL, s->VISIBILITY, s->VUE, s->NB_DECIMALE, s->ACTIVATE, s->FIRST_LAYER_SOLID, s->WEIGHT, {}};
    for (int i = 0; i < 7; ++i) v.colour[i] = s->colour_map[i];
    settings_free(s);
    pool_release_all();
    return v;
}

class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_set_backend(UI_BACKEND_SCRIPT);
        ui_script_reset();
        write_file("Config.vnt", kSettings);
        std::strcpy(buffer_, "Config.vnt");
    }
    void TearDown() override { EXPECT_TRUE(ui_script_errors().empty()) << ui_script_errors()[0]; }
    int configure() { return Configuration_32(buffer_, 77); }

    test_env::TempDir dir_;
    char buffer_[255];
};

// Saving unchanged controls writes what the dialog showed: each value as read, a 0 in
// "Nb decimal" shown as 10, and the keys the dialog does not show (run tables included) kept.
TEST_F(SettingsDialogTest, UnchangedControlsSaveWhatTheFileHeld) {
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    ASSERT_EQ(configure(), 1);
    EXPECT_STREQ(buffer_, "Config.vnt");
    EXPECT_EQ(ui_script_dialogs(), (std::vector<int>{DLG_SETTINGS, DLG_SAVE_SETTINGS}));
    EXPECT_EQ(pool_stats().system_blocks, 0);  // the record went back with the pool it started
    Values v = read_back("Config.vnt");
    EXPECT_EQ(v.choix_model, 1);
    EXPECT_EQ(v.visibility, 1);
    EXPECT_EQ(v.vue, 1);
    EXPECT_EQ(v.nb_decimale, 10);
    EXPECT_DOUBLE_EQ(v.weight, 2.5);
    EXPECT_EQ(v.activate, 1);
    EXPECT_EQ(v.first_layer_solid, 7);
    EXPECT_EQ(std::vector<int>(v.colour, v.colour + 7), (std::vector<int>{8, 7, 6, 5, 4, 3, 2}));
}

// Each radio button turns the others of its own frame off and leaves the other frame alone.
TEST_F(SettingsDialogTest, EditedControlsAreSaved) {
    struct Case {
        int model_button, blanked_button;
        bool views;
        const char *decimals;
        int choix_model, visibility, vue, nb_decimale;
    };
    const Case cases[] = {
        {IDC_SELECT_ALL, IDC_BLANKED_DELETE, false, "7", 0, -1, 0, 7},
        {IDC_SELECTION_BOX, IDC_BLANKED_WRITE, true, "123", 1, 0, 1, 12},  // two characters count
        {IDC_SELECT_ALL, IDC_BLANKED_VISIBLE, false, "", 0, 1, 0, 10},     // empty: 10
        {IDC_SELECT_ALL, IDC_BLANKED_WRITE, false, "0", 0, 0, 0, 10},
        {IDC_SELECTION_BOX, IDC_BLANKED_DELETE, true, "3x", 1, -1, 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decimals);
        write_file("Config.vnt", kSettings);
        ui_script_set_check(DLG_SETTINGS, c.blanked_button, true);
        ui_script_set_check(DLG_SETTINGS, c.model_button, true);
        ui_script_set_check(DLG_SETTINGS, IDC_EXPLODE_VIEWS, c.views);
        ui_script_set_text(DLG_SETTINGS, IDC_NB_DECIMAL, c.decimals);
        ui_script_press(DLG_SETTINGS, UI_ID_OK);
        ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
        ASSERT_EQ(configure(), 1);
        Values v = read_back("Config.vnt");
        EXPECT_EQ(v.choix_model, c.choix_model);
        EXPECT_EQ(v.visibility, c.visibility);
        EXPECT_EQ(v.vue, c.vue);
        EXPECT_EQ(v.nb_decimale, c.nb_decimale);
        EXPECT_EQ(v.first_layer_solid, 7);
    }
}

// The receiver choice shows what the file holds and is saved as the dialog leaves it.
TEST_F(SettingsDialogTest, GeometryProfileShownAndSaved) {
    write_file("Config.vnt", std::string(kSettings) + "[PROFIL RECEPTEUR]\nGEOMETRIE=1\n");
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    ASSERT_EQ(configure(), 1);
    EXPECT_NE(read_file("Config.vnt").find("\nGEOMETRIE=1\n"), std::string::npos);

    ui_script_set_check(DLG_SETTINGS, IDC_GEOMETRY_PROFILE, false);
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    ASSERT_EQ(configure(), 1);
    EXPECT_NE(read_file("Config.vnt").find("\nGEOMETRIE=0\n"), std::string::npos);
}

TEST_F(SettingsDialogTest, CancelWritesNothing) {
    // Cancel in the settings dialog.
    ui_script_set_check(DLG_SETTINGS, IDC_SELECT_ALL, true);
    ui_script_press(DLG_SETTINGS, UI_ID_CANCEL);
    EXPECT_EQ(configure(), 0);
    // OK, then Cancel in the save dialog: the settings dialog stays open; its Cancel ends it.
    ui_script_set_check(DLG_SETTINGS, IDC_SELECT_ALL, true);
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE_CANCEL);
    ui_script_press(DLG_SETTINGS, UI_ID_CANCEL);
    EXPECT_EQ(configure(), 0);
    EXPECT_EQ(ui_script_dialogs(), (std::vector<int>{DLG_SETTINGS, DLG_SETTINGS, DLG_SAVE_SETTINGS}));
    EXPECT_EQ(read_file("Config.vnt"), kSettings);
    EXPECT_STREQ(buffer_, "Config.vnt");
    EXPECT_TRUE(ui_script_messages().empty());
}

TEST_F(SettingsDialogTest, SaveDialogCancelledThenSaved) {
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE_CANCEL);
    ui_script_set_text(DLG_SETTINGS, IDC_NB_DECIMAL, "4");
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    EXPECT_EQ(configure(), 1);
    EXPECT_EQ(read_back("Config.vnt").nb_decimale, 4);
}

// "New file..." puts the chosen path in the edit; a cancelled choice keeps the name; the
// settings go to the new file and the caller learns its name.
TEST_F(SettingsDialogTest, SaveUnderANewName) {
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_NEW_FILE);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_NEW_FILE);
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    ui_script_queue_file(nullptr);
    ui_script_queue_file("other.vnt");
    ASSERT_EQ(configure(), 1);
    EXPECT_STREQ(buffer_, "other.vnt");
    EXPECT_EQ(read_file("Config.vnt"), kSettings);
    EXPECT_EQ(read_back("other.vnt").first_layer_solid, 7);
    auto files = ui_script_file_dialogs();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].save);
    EXPECT_EQ(files[0].title, "New file...");
    EXPECT_EQ(files[0].filter_name, "Settings files");
    EXPECT_EQ(files[0].filter_pattern, "*.vnt");
    EXPECT_EQ(files[0].default_extension, "vnt");
    EXPECT_EQ(files[0].start, "Config.vnt");

    // A name typed into the edit counts too.
    std::strcpy(buffer_, "other.vnt");
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_set_text(DLG_SAVE_SETTINGS, IDC_SETTINGS_NAME, "typed.vnt");
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    ASSERT_EQ(configure(), 1);
    EXPECT_STREQ(buffer_, "typed.vnt");
    EXPECT_EQ(read_back("typed.vnt").vue, 1);
}

TEST_F(SettingsDialogTest, MissingFileOrUnwritableName) {
    std::strcpy(buffer_, "missing.vnt");
    EXPECT_EQ(configure(), 0);
    auto m = ui_script_messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "No config file selected.");
    EXPECT_EQ(m[0].caption, "Fatal...");
    EXPECT_EQ(m[0].icon, UI_ICON_ERROR);
    EXPECT_EQ(m[0].owner, 77);
    EXPECT_TRUE(ui_script_dialogs().empty());
    EXPECT_STREQ(buffer_, "missing.vnt");

    // A name that cannot be written: reported, 0, the caller's name kept.
    ui_script_reset();
    std::strcpy(buffer_, "Config.vnt");
    ui_script_press(DLG_SETTINGS, UI_ID_OK);
    ui_script_set_text(DLG_SAVE_SETTINGS, IDC_SETTINGS_NAME, "no/such/folder/x.vnt");
    ui_script_press(DLG_SAVE_SETTINGS, IDC_SAVE);
    EXPECT_EQ(configure(), 0);
    EXPECT_STREQ(buffer_, "Config.vnt");
    ASSERT_EQ(ui_script_messages().size(), 1u);
    EXPECT_EQ(ui_script_messages()[0].caption, "Fatal...");
}

}  // namespace

// The settings reader: keys, comments, sections, lists and tables, each case a small file and
// the changes it makes to the defaults.
#include <climits>
#include <cmath>
#include <string>

#include "fixtures/test_env.h"
#include "settings/settings_fixture.h"

namespace {

// Sets the members one by one, so any padding in h stays as it came from the defaults; an
// assignment from a temporary could bring in other padding bytes.
void set_hatch(HatchEntry &h, int pattern, double angle, int line_code, double spacing) {
    h.pattern = pattern;
    h.angle = angle;
    h.line_code = line_code;
    h.spacing = spacing;
}

// The text is a whole settings file and expect states its effect on the defaults, so a scalar the
// reader changes without expect naming it fails the case. The name becomes the test name, so two
// names must differ in more than punctuation.
struct ReadCase {
    const char *name;
    const char *text;
    void (*expect)(Settings &);  // applied to the defaults: the record the file must give
};

// Numbers are taken from the start of a value: 1abc gives 1, an empty value gives 0 rather than
// keeping the default 1, and 99999999999 stops at INT_MAX. Keys are matched with their blanks, so
// a blank before the equal sign makes an unknown key, and an empty lambda then expects the plain
// defaults.
const ReadCase READ_CASES[] = {
    {"one key", "[TOLERANCE]\nNB_DECIMALE=4\n", [](Settings &e) { e.NB_DECIMALE = 4; }},
    {"blanks around the equal sign name another key", "[TOLERANCE]\nNB_DECIMALE = 4\n", [](Settings &) {}},
    {"comments and semicolon lines", "; NB_DECIMALE=1\n[TOLERANCE]\n;NB_DECIMALE=3\nNB_DECIMALE=4 # not 10\n# NB_DECIMALE=5\n",
     [](Settings &e) { e.NB_DECIMALE = 4; }},
    {"value ends at a semicolon", "[TOLERANCE]\nNB_DECIMALE=4;5\n", [](Settings &e) { e.NB_DECIMALE = 4; }},
    {"last line of a key wins", "[TOLERANCE]\nNB_DECIMALE=4\nNB_DECIMALE=6\n", [](Settings &e) { e.NB_DECIMALE = 6; }},
    {"a section written twice: the first is read", "[TOLERANCE]\nNB_DECIMALE=4\n[TOLERANCE]\nNB_DECIMALE=6\n",
     [](Settings &e) { e.NB_DECIMALE = 4; }},
    {"leading-number conversions", "[CATIA CONF]\nCHOIX_MODEL=1abc\nCONVERT_PLAN_TO_BSPLINE=\nLAYER_COURANT=99999999999\n",
     [](Settings &e) { e.CHOIX_MODEL = 1; e.CONVERT_PLAN_TO_BSPLINE = 0; e.LAYER_COURANT = INT_MAX; }},
    {"PLANCATIA_TO_UNIFORM is CONVERT_PLAN_TO_BSPLINE", "[TRANSFORMATION ENTITES]\nPLANCATIA_TO_UNIFORM=0\n",
     [](Settings &e) { e.CONVERT_PLAN_TO_BSPLINE = 0; }},
    {"reals, a long and a real read as an integer",
     "[MODIFICATION D'ATTRIBUT]\nWEIGHT=2.5\n[TRANSFORMATION ENTITES]\nAJOUT_NORMALE=3.7\nTOLERANCE_3D=1e-9\n"
     "[SCISSION FICHIER]\nTAILLE_MAX=5000000000\n",
     [](Settings &e) { e.WEIGHT = 2.5; e.AJOUT_NORMALE = 3.0; e.TOLERANCE_3D = 1e-9; e.TAILLE_MAX = 5000000000L; }},
    {"TOLERANCE_ARCS=0 is raised to its floor", "[LECTURE MEDUSA]\nTOLERANCE_ARCS=0\nFLATTEN=1\n",
     [](Settings &e) { e.TOLERANCE_ARCS = 0.00001; e.FLATTEN = 1; }},
    {"LAYER_OTHER_ENTITIES after FIRST_LAYER_SOLID",
     "[LAYER PER SOLID]\nACTIVATE=1\nFIRST_LAYER_SOLID=3\nLAYER_OTHER_ENTITIES=7\n",
     [](Settings &e) { e.ACTIVATE = 1; e.FIRST_LAYER_SOLID = 3; e.LAYER_OTHER_ENTITIES = 7; }},
    {"keys with blanks", "[ECRITURE PRO]\nBLANC <-> NOIR=1\nRAPPORT DETAILLE=1\n",
     [](Settings &e) { e.BLANC_NOIR = 1; e.RAPPORT_DETAILLE = 1; }},
    {"UNITS is cut to 11 characters", "[IGES CONF]\nUNIT=2\nUNITS=MILLIMETRES_X\n",
     [](Settings &e) { e.UNIT = 2; std::strcpy(e.UNITS, "MILLIMETRES"); }},
    {"sections in any order, unknown ones ignored", "[SAT CONF]\nVERSION=7\n[NOBODY]\nVERSION=9\n[CATIA CONF]\nNOKEY=1\nCHOIX_AXIS=1\n",
     [](Settings &e) { e.VERSION = 7; e.CHOIX_AXIS = 1; }},
    {"windows line ends", "[TOLERANCE]\r\nNB_DECIMALE=4\r\n[IGES CONF]\r\nUNITS=MM\r\n",
     [](Settings &e) { e.NB_DECIMALE = 4; std::strcpy(e.UNITS, "MM"); }},
    {"no line end at the end", "[TOLERANCE]\nNB_DECIMALE=4", [](Settings &e) { e.NB_DECIMALE = 4; }},
    {"hatch lines, signs and exponents dropped, bad indices refused",
     "[HACHURE CATIA]\n3,4,0.5,1,2.5\n5,-6,-0.25,1e2,3\n20,1,1,1,1\n99,1,1,1,1\n",
     [](Settings &e) {
         // Field by field: the records are compared byte for byte, padding included.
         set_hatch(e.hatch_table[3], 4, 0.5, 1, 2.5);
         // Signs and the exponent letter are dropped before the conversion: -6 gives 6, -0.25
         // gives 0.25, and 1e2 gives 12, not 100. The lines for 20 and 99 change nothing, since
         // the indices stop at 19.
         set_hatch(e.hatch_table[5], 6, 0.25, 12, 3.0);
     }},
    {"the last field of a table line runs to the end of its text",
     "[HACHURE CATIA]\n2,5,0.5,1,2.5,7\n[CORRES COULEUR CATIA]\n8,7,6,5,4,3,2,1\n",
     [](Settings &e) {
         // The fifth field takes the rest of the line, "2.5,7", and without its comma that reads
         // as 2.57.
         set_hatch(e.hatch_table[2], 5, 0.5, 1, 2.57);
         for (int i = 0; i < 6; ++i) e.colour_map[i] = 8 - i;
         // Eight numbers for seven places: the last place takes "2,1" and becomes 21.
         e.colour_map[6] = 21;
     }},
    {"graphism lines", "[GRAPHISM TEXT CATIA]\n4,-7,1.5,2.5,0.5\n19,2,1,2,3\n",
     [](Settings &e) {
         e.graphism_table[4] = GraphismEntry{7, 1.5f, 2.5f, 0.5f};
         e.graphism_table[19] = GraphismEntry{2, 1.0f, 2.0f, 3.0f};
     }},
    {"colour map: the first line only", "[CORRES COULEUR CATIA]\n8,7,6,5,4,3,2\n1,1,1,1,1,1,1\n",
     [](Settings &e) { for (int i = 0; i < 7; ++i) e.colour_map[i] = 8 - i; }},
    {"names of files saved earlier",
     "[CORRESP COULEUR CATIA]\n2,2,2,2,2,2,2\n[TRANSFORMATION ENTITES]\nQUASIC_TO_BSPLINE=1\nQUASIS_TO_BSPLINE=1\n",
     [](Settings &e) {
         for (int i = 0; i < 7; ++i) e.colour_map[i] = 2;
         // The earlier key QUASIC_TO_BSPLINE sets BSPLINEC_TO_BEZIER, a field with quite another
         // name, so the two spellings must stay tied together in the reader.
         e.BSPLINEC_TO_BEZIER = 1;
         e.QUASIS_TO_BEZIER = 1;
     }},
    {"the current colour section wins over the old one", "[CORRESP COULEUR CATIA]\n2,2,2,2,2,2,2\n[CORRES COULEUR CATIA]\n3,3,3,3,3,3,3\n",
     [](Settings &e) { for (int i = 0; i < 7; ++i) e.colour_map[i] = 3; }},
};

class ReadCases : public SettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCases, GivesTheDefaultsWithTheFileChanges) {
    read(GetParam().text);
    Settings expected = without_arrays(*defaults);
    GetParam().expect(expected);
    EXPECT_TRUE(same_scalars(*s, expected));
    EXPECT_EQ(s->NB_DECIMALE, expected.NB_DECIMALE);
    // No case has a list section, so the four counts must all still be 0.
    EXPECT_EQ(s->entity_filter_count + s->layer_filter_count + s->medusa_type_count + s->char_map_count, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReadCases, ::testing::ValuesIn(READ_CASES), [](const auto &info) {
    std::string n;
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // have where char is signed.
    for (const char *p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// A comma at the end of a line carries the list on: "1,2," and then "5" give 1, 2, 5. When a
// section heading follows instead, the item after the comma still counts and reads as 0, so
// "1,2,3," gives four items. An empty section gives an empty list and takes nothing from the next
// section.
TEST_F(SettingsTest, IntegerListsSpanLinesAndKeepTheirTrailingItem) {
    struct Case {
        const char *text;
        std::vector<int> layers;
    } cases[] = {
        {"[FILTRAGE LAYER]\n1,2,\n5\n", {1, 2, 5}},
        {"[FILTRAGE LAYER]\n1,2,3,\n[TOLERANCE]\n", {1, 2, 3, 0}},
        {"[FILTRAGE LAYER]\n 7 , -8 # 9,10\n,11\n", {7, -8, 11}},
        {"[FILTRAGE LAYER]\n123456789012345,4\n", {INT_MAX, 4}},  // cut to 11 characters
        {"[FILTRAGE LAYER]\n\n[FILTRAGE ENTITE]\n4\n", {}},
        {"[FILTRAGE LAYER]", {}},
    };
    for (const Case &c : cases) {
        settings_defaults(s);
        read(c.text);
        // In the long-number case the 11 characters kept, 12345678901, are still above INT_MAX, so
        // the item stops there, and the 4 after it is read as usual.
        EXPECT_EQ(list_of(s->layer_filter_count, s->layer_filter), c.layers) << c.text;
    }
    // The fifth case filled this list with 4, so finding it empty shows that settings_defaults
    // clears a list read earlier.
    EXPECT_EQ(list_of(s->entity_filter_count, s->entity_filter), std::vector<int>{});
    read("[FILTRAGE ENTITE]\n4\n[FILTRAGE NUMERO ENTITE]\n9,8\n");
    EXPECT_EQ(list_of(s->entity_filter_count, s->entity_filter), std::vector<int>{4});
    EXPECT_EQ(list_of(s->entity_number_filter_count, s->entity_number_filter), (std::vector<int>{9, 8}));
}

TEST_F(SettingsTest, MedusaTypesCharacterMapAndDxfColours) {
    // Medusa names lose the dash and are cut to 5 characters. Among the character lines only those
    // starting with @ make an entry, so NOTE=1 adds none. The escape \xe9 must not be followed by
    // a hex digit, which would join it.
    read("[FILTRAGE TYPES MEDUSA]\nAB$1,LONGNAME,\nx-y%\n"
         "[TRANSFORMATION CARACTERE]\nNOTE=1\n@\xe9=e\n@a=b # comment\n[ECRITURE DXF]\nMAX_COULEUR=2\n1,2,3=4\n-5,6,7=8\nCOULEUR=1\n");
    ASSERT_EQ(s->medusa_type_count, 3);
    EXPECT_STREQ(s->medusa_types[0], "AB$1");
    EXPECT_STREQ(s->medusa_types[1], "LONGN");
    EXPECT_STREQ(s->medusa_types[2], "xy%");

    ASSERT_EQ(s->char_map_count, 2);
    // The byte must come back as 233; a sign-extended char would give -23.
    EXPECT_EQ(s->char_map[0].from, 0xe9);
    EXPECT_EQ(s->char_map[0].to, 'e');
    EXPECT_EQ(s->char_map[1].from, 'a');
    EXPECT_EQ(s->char_map[1].to, 'b');

    EXPECT_EQ(s->MAX_COULEUR, 2);
    ASSERT_EQ(s->dxf_colour_count, 2);
    // Here the sign is kept, -5, unlike in the hatch and graphism lines.
    EXPECT_EQ((std::vector<int>{s->dxf_colour_a[1], s->dxf_colour_b[1], s->dxf_colour_c[1], s->dxf_colour_d[1]}),
              (std::vector<int>{-5, 6, 7, 8}));
    EXPECT_EQ(s->COULEUR, 1);  // the key after the colour lines is read as a key
}

TEST_F(SettingsTest, MedusaFileNamesAreOwnedCopies) {
    read("[LECTURE MEDUSA]\nFICHIER_CODE_DAT=first.dat\nFICHIER_CODE_DAT=/data/codes.dat\nFICHIER_CODEBIN=\n");
    ASSERT_NE(s->FICHIER_CODE_DAT, nullptr);
    EXPECT_STREQ(s->FICHIER_CODE_DAT, "/data/codes.dat");
    EXPECT_EQ(s->FICHIER_CODEBIN, nullptr);  // an empty value is an absent name
    settings_defaults(s);
    EXPECT_EQ(s->FICHIER_CODE_DAT, nullptr);
}

TEST_F(SettingsTest, DefaultTables) {
    // Angles are in radians: pi / 4 is 45 degrees and 11 * pi / 6 is 330.
    const double pi = std::acos(-1.0);
    EXPECT_EQ(s->hatch_table[0].pattern, 1);
    EXPECT_DOUBLE_EQ(s->hatch_table[0].angle, pi / 4);
    EXPECT_EQ(s->hatch_table[1].line_code, 17);
    EXPECT_DOUBLE_EQ(s->hatch_table[9].angle, 11 * pi / 6);
    EXPECT_DOUBLE_EQ(s->hatch_table[19].spacing, 6.0);
    EXPECT_EQ(s->graphism_table[8].code, 48);
    EXPECT_FLOAT_EQ(s->graphism_table[8].r2, 2.14285f);
    EXPECT_EQ(s->graphism_table[12].code, 0);
    EXPECT_FLOAT_EQ(s->graphism_table[12].r3, 0.6999914f);
    // Colour bands: 7-20 -> 8, 21-35 -> 2, ..., 96-110 -> 7, 111-125 -> 4.
    const struct { int n, v; } colours[] = {{0, 1}, {5, 4}, {6, 7}, {7, 8}, {20, 8}, {21, 2}, {35, 2},
                                            {36, 3}, {95, 6}, {96, 7}, {110, 7}, {111, 4}, {125, 4}};
    // The pairs sit on band edges, where an error of one shows: 20 still gives 8, and 21 already
    // gives 2.
    for (const auto &c : colours) EXPECT_EQ(s->colour_map[c.n], c.v) << "colour " << c.n;
}

// settings_configure_run works in layers: the defaults, then both parametric conversions set to 1,
// then the file. A file can therefore turn a conversion off, and one that does not mention it
// leaves it on, although its plain default is 0.
TEST_F(SettingsTest, RunConfigurationSetsTheParametricConversionsFirst) {
    test_env::TempDir dir;
    test_env::write_file("plain.vnt", "[TOLERANCE]\nNB_DECIMALE=4\n[HACHURE CATIA]\n0,7,1,1,1\n");
    test_env::write_file("off.vnt", "[TRANSFORMATION ENTITES]\nPARAMS_TO_BSPLINE=0\n");
    EXPECT_EQ(defaults->PARAMC_TO_BSPLINE, 0);

    s->NB_DECIMALE = 2;
    ASSERT_EQ(settings_configure_run(s, "plain.vnt"), 0);
    EXPECT_EQ(s->NB_DECIMALE, 4);
    EXPECT_EQ(s->PARAMC_TO_BSPLINE, 1);
    EXPECT_EQ(s->PARAMS_TO_BSPLINE, 1);
    EXPECT_EQ(s->hatch_table[0].pattern, 7);  // run tables read too

    ASSERT_EQ(settings_configure_run(s, "off.vnt"), 0);
    // off.vnt has no NB_DECIMALE, so the 4 of the run before has gone back to the default 10.
    EXPECT_EQ(s->NB_DECIMALE, 10);
    EXPECT_EQ(s->PARAMC_TO_BSPLINE, 1);
    EXPECT_EQ(s->PARAMS_TO_BSPLINE, 0);

    // The dialogs read the common sections only, on the defaults.
    settings_defaults(s);
    ASSERT_EQ(settings_load_file(s, "plain.vnt", 0), 0);
    // With 0 as the last argument the hatch line of this same file is passed over and the pattern
    // stays 1, not 7. Loading alone does not turn on the parametric conversions either.
    EXPECT_EQ(s->hatch_table[0].pattern, 1);
    EXPECT_EQ(s->PARAMC_TO_BSPLINE, 0);

    EXPECT_EQ(settings_configure_run(s, "missing.vnt"), -13);
    EXPECT_EQ(settings_load_file(s, nullptr, 1), -13);
}

TEST_F(SettingsTest, CurrentRecord) {
    // The last record created is current; freeing it clears the pointer, freeing another does not.
    EXPECT_EQ(settings_current(), s);
    // The record freed first is not the current one. Each pointer is set to null after its free so
    // that nothing later uses or frees the record again.
    settings_free(defaults);
    defaults = nullptr;
    EXPECT_EQ(settings_current(), s);
    settings_free(s);
    s = nullptr;
    EXPECT_EQ(settings_current(), nullptr);
}

}  // namespace

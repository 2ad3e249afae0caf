// The settings writer: the file written from the defaults, real and list formats, the round
// trip of every written key, and the shipped default settings file.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "fixtures/test_env.h"
#include "settings/settings_fixture.h"

namespace {

TEST_F(SettingsTest, FileWrittenFromTheDefaults) {
    const std::string out = written(s);
    const std::string start =
        "\n[TOLERANCE]\nNB_DECIMALE=10\n"
        "\n[ECRITURE DXF]\nMAINTIEN=0\nCOULEUR=0\nMAX_COULEUR=0\n"
        "\n[CATIA CONF]\nCHOIX_MODEL=0\nCHOIX_AXIS=0\nFILTRE_LAYER=0\nLAYER_COURANT=0\nCONVERT_PLAN_TO_BSPLINE=1\n"
        "READ_ANALYTIQUE_SURF=0\n"
        "\n[SAT CONF]\nVERSION=3\n"
        "\n[ECRITURE PRO]\nBLANC <-> NOIR=0\nRAPPORT DETAILLE=0\nAFFICHAGE=0\nBATCH_PRO=0\n"
        "\n[LECTURE MEDUSA]\nFICHIER_CODE_DAT=\nFICHIER_CODEBIN=\nFLATTEN=0\nTOLERANCE_ARCS=0.000100\n"
        "\n[FILTRAGE CLASSES MEDUSA]\nDECORATIVE_TEXT=0\nPRIM=0\nSUPER_PRIM=0\nCLUMP=0\nSUPER_CLUMP=0\n"
        "\n[FILTRAGE DE DOMAINE]\nDRAW=0\n";
    // Comparing a whole prefix pins the order of sections and keys, not just their presence. The
    // fragments below fix the order only within themselves.
    EXPECT_EQ(out.substr(0, start.size()), start);

    const char *present[] = {
        "\nFILS_DE_102=0\nFILS_DE_402=0\nSUBORDINATION=0\nWEIGHT=1.000000\n",
        "\nSEUIL_COLINEARITE=0.000010\n",
        "\nTOLERANCE_3D=0.0000001\n",  // six decimals would save it as 0
        "\nPARAMC_TO_BSPLINE=0\nBSPLINEC_TO_BEZIER=0\nPARAMS_TO_BSPLINE=0\nQUASIS_TO_BEZIER=0\nMAX_RESTRICTION=10000\n",
        "\nAJOUT_NORMALE=0\n\n[SUPPRESSION ENTITES]\n",  // TAILLE_SYMBOL=1.0 is not written
        "\nNB_FICHIERS_RES=1\nTAILLE_MAX=200000000\n",
        "\n[FILTRAGE ENTITE]\n\n[FILTRAGE LAYER]\n\n[FILTRAGE NUMERO ENTITE]\n\n[GENERATION FICHIER RAPPORT]\nHTML=0\n"
        "\n[IGES CONF]\nUNIT=0\nUNITS=\n\n[CORRES COULEUR CATIA]\n1,2,3,4,5,4,7\n"
        "\n[LAYER PER SOLID]\nACTIVATE=0\nFIRST_LAYER_SOLID=0\nLAYER_OTHER_ENTITIES=0\n",
    };
    for (const char *p : present) EXPECT_NE(out.find(p), std::string::npos) << p;
    const char *absent[] = {"[STILO CONF]", "[CADDS CONF]", "[FILTRAGE TYPES MEDUSA]", "[SW CONF]", "ORDINATE=",
                            "TALMO", "PLANCATIA", "RGB_COLOR", "[HACHURE", "[GRAPHISM", "[TRANSFORMATION CARACTERE]",
                            "QUASIC_TO_BSPLINE", "QUASIS_TO_BSPLINE", "CORRESP"};
    // These are searched without a leading line end, so they may not appear even inside a longer
    // name: CORRESP covers the earlier colour section, which is read but no longer written.
    for (const char *a : absent) EXPECT_EQ(out.find(a), std::string::npos) << a;
    const std::string end = "\n[LAYER PER SOLID]\nACTIVATE=0\nFIRST_LAYER_SOLID=0\nLAYER_OTHER_ENTITIES=0\n";
    // Without this check a shorter output would make the unsigned subtraction wrap, and substr
    // would throw instead of reporting a mismatch.
    ASSERT_GE(out.size(), end.size());
    EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

// Six decimals are written when they hold the value, as 2.500000, and more digits when they do
// not, as for 1e-7 or 1/3. Very large or small values go to exponent form: 1e300 in fixed notation
// would take 301 digits. The value read back must be equal, not just close.
TEST_F(SettingsTest, RealsReadBackAsWritten) {
    const struct {
        double value;
        const char *line;
    } cases[] = {
        {2.5, "TAILLE_SYMBOL=2.500000\n"},
        {1e-7, "TAILLE_SYMBOL=0.0000001\n"},
        {1.0 / 3.0, "TAILLE_SYMBOL=0.3333333333333333\n"},
        {-0.125, "TAILLE_SYMBOL=-0.125000\n"},
        {123456.0000005, "TAILLE_SYMBOL=123456.0000005\n"},
        // Too long in fixed notation for a line of the reader.
        {1e300, "TAILLE_SYMBOL=1e+300\n"},
        {-1.25e-300, "TAILLE_SYMBOL=-1.25e-300\n"},
    };
    for (const auto &c : cases) {
        s->TAILLE_SYMBOL = c.value;
        const std::string out = written(s);
        EXPECT_NE(out.find(std::string("\n") + c.line), std::string::npos) << c.line;
        // The record is reset for each value, so a line the reader failed to take leaves the
        // default and not the number from the case before.
        settings_defaults(defaults);
        read(out, defaults);
        EXPECT_EQ(defaults->TAILLE_SYMBOL, c.value) << c.line;
    }
}

TEST_F(SettingsTest, SizesAboveTheIntRangeReadBackAsWritten) {
    // This is above 2147483647, so both the writer and the reader must go through long, and long
    // must have 64 bits here.
    s->TAILLE_MAX = 5000000000L;
    const std::string out = written(s);
    EXPECT_NE(out.find("\nTAILLE_MAX=5000000000\n"), std::string::npos);
    read(out, defaults);
    EXPECT_EQ(defaults->TAILLE_MAX, 5000000000L);
}

TEST_F(SettingsTest, LongListsAreWrittenOnSeveralLines) {
    const int n = 3000;
    int *items = pool_new_array<int>(n);
    // Short and long items alternate, such as 2 and -1000001, so lines cannot break at a fixed
    // item count. The longest have 8 characters, within the 11 the reader keeps of an item.
    for (int i = 0; i < n; ++i) items[i] = i % 2 ? -1000000 - i : i;
    s->layer_filter = items;
    s->layer_filter_count = n;
    const std::string out = written(s);
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) ASSERT_LE(line.size(), 78u);  // never reported as too long
    read(out, defaults);
    EXPECT_EQ(list_of(defaults->layer_filter_count, defaults->layer_filter), list_of(n, items));
}

// Every key line of `text` with a value different from the one written: integers raised by
// their line number, reals by a quarter of it, texts replaced. HTML is written but never read.
std::string changed_values(const std::string &text) {
    std::istringstream in(text);
    std::ostringstream out;
    // Counts each line, headings and blank ones too, so neighbouring keys with equal defaults get
    // different values and a swap between them shows. The text starts with a blank line and a
    // heading, so the first key has n = 2 and NB_DECIMALE=10 becomes 12; no key gets an increase
    // of 0.
    int n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        const std::size_t eq = line.find('=');
        // List lines, headings and blank lines have no equal sign and pass through unchanged. HTML
        // must too: the reader ignores it, so a changed value would not come back in the second
        // writing.
        if (eq == std::string::npos || line.compare(0, eq, "HTML") == 0) {
            out << line << '\n';
            continue;
        }
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        char buf[64];
        // The replacements must come out of the writer exactly as they went in. INCH fits the 11
        // characters of UNITS, and quarter steps fit six decimals. AJOUT_NORMALE is written as 0
        // without a point, so it takes the integer branch, which suits a key the reader takes as
        // an integer.
        if (key == "UNITS") std::snprintf(buf, sizeof buf, "INCH");
        else if (key.compare(0, 7, "FICHIER") == 0 || key == "POLICE_TRAITS") std::snprintf(buf, sizeof buf, "file%d.dat", n);
        else if (value.find('.') != std::string::npos) std::snprintf(buf, sizeof buf, "%lf", std::stod(value) + 0.25 * n);
        else std::snprintf(buf, sizeof buf, "%ld", std::stol(value) + n);
        out << key << '=' << buf << '\n';
    }
    return out.str();
}

// The value of the line KEY=value of `text`.
std::string value_in(const std::string &text, const std::string &key) {
    // The leading line end keeps COULEUR from matching inside MAX_COULEUR. A key on the very first
    // line would not be found, but written files start with a blank line.
    const std::size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 2;
    // If no line end follows, find gives npos, the length is huge, and substr stops at the end of
    // the text.
    return text.substr(from, text.find('\n', from) - from);
}

TEST_F(SettingsTest, EveryWrittenKeyReadsBack) {
    // Keys written only when set, and the lists.
    s->TOPCAD_CAMAND = 1;
    // The default 1.0 is left out of the file, so another value is needed to bring this key into
    // the round trip.
    s->TAILLE_SYMBOL = 2.5;
    s->entity_filter = pool_new_array<int>(2);
    s->entity_filter[0] = 102;
    s->entity_filter[1] = -7;
    s->entity_filter_count = 2;
    s->layer_filter = pool_new_array<int>(1);
    s->layer_filter[0] = 12;
    s->layer_filter_count = 1;
    s->entity_number_filter = pool_new_array<int>(1);
    s->entity_number_filter[0] = 5;
    s->entity_number_filter_count = 1;
    s->medusa_types = pool_new_array<char[SETTINGS_MEDUSA_NAME_SIZE]>(2);
    std::strcpy(s->medusa_types[0], "AB$1");
    std::strcpy(s->medusa_types[1], "X%");
    s->medusa_type_count = 2;
    for (int i = 0; i < 7; ++i) s->colour_map[i] = 8 - i;
    std::string text = changed_values(written(s));
    ASSERT_NE(text.find("\nTOPCAD_CAMAND="), std::string::npos);
    // Both asserts make sure that the optional key and the colour line really are in the text;
    // otherwise the round trip would pass without testing them.
    ASSERT_NE(text.find("\n8,7,6,5,4,3,2\n"), std::string::npos);

    read(text, defaults);
    // Equal texts show that no written key was lost, but a reader and writer that both swapped two
    // fields would also pass. The checks below therefore look at the fields themselves.
    EXPECT_EQ(written(defaults), text);

    // Spot checks that the values land in their own fields.
    EXPECT_EQ(defaults->BSPLINEC_TO_BEZIER, std::stoi(value_in(text, "BSPLINEC_TO_BEZIER")));
    EXPECT_EQ(defaults->QUASIS_TO_BEZIER, std::stoi(value_in(text, "QUASIS_TO_BEZIER")));
    EXPECT_EQ(defaults->CONVERT_PLAN_TO_BSPLINE, std::stoi(value_in(text, "CONVERT_PLAN_TO_BSPLINE")));
    EXPECT_EQ(defaults->BLANC_NOIR, std::stoi(value_in(text, "BLANC <-> NOIR")));
    EXPECT_EQ(defaults->TAILLE_MAX, std::stol(value_in(text, "TAILLE_MAX")));
    EXPECT_EQ(defaults->TOLERANCE_3D, std::stod(value_in(text, "TOLERANCE_3D")));
    EXPECT_EQ(defaults->AJOUT_NORMALE, std::stod(value_in(text, "AJOUT_NORMALE")));
    EXPECT_STREQ(defaults->FICHIER_CODEBIN, value_in(text, "FICHIER_CODEBIN").c_str());
    EXPECT_STREQ(defaults->UNITS, "INCH");
    EXPECT_EQ(defaults->colour_map[6], 2);
    EXPECT_EQ(list_of(defaults->entity_filter_count, defaults->entity_filter), (std::vector<int>{102, -7}));
    EXPECT_STREQ(defaults->medusa_types[1], "X%");
}

TEST_F(SettingsTest, DefaultSettingsFileReadsBackToTheDefaults) {
    const std::string text = test_env::read_file(test_env::source_path("config/Config.vnt"));
    ASSERT_FALSE(text.empty());

    // From an empty record, the file alone must give every default (the colour shades above 6
    // are not in the file).
    std::memset(static_cast<void *>(s), 0, sizeof *s);
    for (int n = SETTINGS_FILE_COLOURS; n < SETTINGS_COLOUR_ENTRIES; ++n) s->colour_map[n] = defaults->colour_map[n];
    read(text);
    EXPECT_TRUE(same_scalars(*s, *defaults));
    EXPECT_EQ(s->entity_filter_count + s->layer_filter_count + s->entity_number_filter_count, 0);
    EXPECT_EQ(s->medusa_type_count + s->char_map_count + s->dxf_colour_count, 0);
    EXPECT_EQ(s->FICHIER_CODE_DAT, nullptr);

    // Every key the writer knows is in the file, as are the keys it leaves out.
    std::istringstream keys(written(defaults) + "ORDINATE=\nOLDENTITY2D=\nTALMO=\nRAPPORT_HL_TEXT=\nLINE_PROPERTY=\n"
                                                 "DIM_TO_GSET=\nTEXT_EXPLODE=\nZOBRA_2D=\nOFFSET_TO_SURFACE=\nTEXTE_MOLDEN=\n"
                                                 "PLANCATIA_TO_UNIFORM=\nRGB_COLOR=\nEUCLID_108=\nBATCH=\nHATCHFIRST=\n"
                                                 "TAILLE_SYMBOL=\nTOPCAD_CAMAND=\n");
    for (std::string line; std::getline(keys, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || line.compare(0, eq, "HTML") == 0) continue;
        // The equal sign stays in the search text, so UNIT= is not satisfied by UNITS=.
        EXPECT_NE(text.find("\n" + line.substr(0, eq + 1)), std::string::npos) << line;
    }
}

}  // namespace

// Settings files are written by people: damaged or absurd files give the defaults or the
// values that can be read, never a crash, a hang, a write past a buffer or a huge allocation.
#include <cstdint>
#include <string>

#include "settings/settings_fixture.h"

namespace {

// Feeds damaged settings text to both readers through the fixture's read() and checks the values
// kept, the list counts and the state of the pool. Hand-written cases come first, then lines that
// are too long, then 300 generated texts. The pool's unit count is sampled around each
// hand-written case to limit what a short file can make the readers allocate. One record serves a
// whole test, so settings_defaults puts it back between inputs.
std::size_t pool_units() { return pool_stats().system_units; }

TEST_F(SettingsTest, HostileFiles) {
    const std::string long_line(100000, 'x');
    std::string items = "[FILTRAGE ENTITE]\n";
    // Twenty numbers go on a line and each line ends in a comma, so the list must carry on across
    // line ends until the final 7.
    for (int i = 0; i < 10000; ++i) items += std::to_string(i) + (i % 20 == 19 ? ",\n" : ",");
    items += "7\n";

    struct Case {
        const char *name;
        std::string text;
        // The expected value is 4 where the text sets the key and the default 10 where it does
        // not, so a 4 after a damaged section shows that reading went on past it.
        int nb_decimale;
    } cases[] = {
        {"NUL bytes", std::string("[TOLERANCE]\nNB_\0DECIMALE=3\nNB_DECIMALE=4\0 5\n", 40), 4},
        {"a 100 KB line", "[TOLERANCE]\n" + long_line + "\nNB_DECIMALE=4\n" + long_line, 4},
        {"a long line holding the key", "[TOLERANCE]\nNB_DECIMALE=4" + long_line + "\n", 4},
        {"a header at the end", "[TOLERANCE]\nNB_DECIMALE=4\n[FILTRAGE LAYER]", 4},
        {"MAX_COULEUR negative", "[ECRITURE DXF]\nMAX_COULEUR=-5\n1,2,3=4\n[TOLERANCE]\nNB_DECIMALE=4\n", 4},
        {"MAX_COULEUR larger than the lines", "[ECRITURE DXF]\nMAX_COULEUR=1000000000\n1,2,3=4\nfoo\n[TOLERANCE]\nNB_DECIMALE=4\n", 4},
        {"colour lines at the end of the file", "[TOLERANCE]\nNB_DECIMALE=4\n[ECRITURE DXF]\nMAX_COULEUR=3\n1,2", 4},
        {"only a bracket", "[", 10},
        {"empty", "", 10},
        {"10000 list items", items + "[TOLERANCE]\nNB_DECIMALE=4\n", 4},
        {"character map without values", "[TRANSFORMATION CARACTERE]\n@\n@x\n@y=\n[TOLERANCE]\nNB_DECIMALE=4\n", 4},
        {"a table line of commas", "[HACHURE CATIA]\n,,,,,,,,,,,,,,\n[GRAPHISM TEXT CATIA]\n99999999999999999,1\n", 10},
    };
    for (const Case &c : cases) {
        settings_defaults(s);
        // Growth may be at most one unit per byte of text plus 65536. The 76-byte case announcing
        // 1000000000 colours may thus add 65612 units, far below what the announced number would
        // need.
        const std::size_t before = pool_units();
        testing::internal::CaptureStderr();
        read(c.text);
        std::fflush(stderr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s->NB_DECIMALE, c.nb_decimale) << c.name;
        // Nothing the file cannot justify is allocated.
        EXPECT_LE((pool_units() - before) * 8, 8 * c.text.size() + 65536 * 8) << c.name;
        EXPECT_TRUE(pool_stats().consistent) << c.name;
        // Applies to the two cases that contain the 100000-character line. In one of them the key
        // stands at the start of that line and its 4 must survive the cut.
        if (c.text.find(long_line) != std::string::npos) {
            EXPECT_NE(log.find("> ligne du config trop grande : \n>"), std::string::npos) << c.name;
        }
    }

    read(items);
    ASSERT_EQ(s->entity_filter_count, 10001);
    EXPECT_EQ(s->entity_filter[9999], 9999);
    // The closing 7 is kept although the value 7 is already in the list: duplicates are not
    // merged.
    EXPECT_EQ(s->entity_filter[10000], 7);

    read("[ECRITURE DXF]\nMAX_COULEUR=1000000000\n1,2,3=4\n; skipped\nfoo\n[TOLERANCE]\n");
    EXPECT_EQ(s->MAX_COULEUR, 1000000000);
    // The comment line is skipped and the section header ends the list, which leaves "1,2,3=4" and
    // "foo". The latter still takes an entry, with 0 as its first colour value.
    ASSERT_EQ(s->dxf_colour_count, 2);  // what is there
    EXPECT_EQ(s->dxf_colour_d[0], 4);
    EXPECT_EQ(s->dxf_colour_a[1], 0);

    read("[ECRITURE DXF]\nMAX_COULEUR=-5\n1,2,3=4\n");
    EXPECT_EQ(s->dxf_colour_count, 0);
    // The two entries of the previous read must be gone, not merely hidden by the count.
    EXPECT_EQ(s->dxf_colour_a, nullptr);
}

TEST_F(SettingsTest, LongLinesAreCutAndReported) {
    testing::internal::CaptureStderr();
    read("[IGES CONF]\nUNITS=" + std::string(200, 'M') + "\n[LECTURE MEDUSA]\nFICHIER_CODE_DAT=" + std::string(300, 'p') + "\n");
    std::fflush(stderr);
    const std::string log = testing::internal::GetCapturedStderr();
    // Two limits apply in turn: the line cut leaves 78 - 6 = 72 letters after "UNITS=", and the
    // field keeps 11 of them.
    EXPECT_EQ(std::string(s->UNITS), std::string(11, 'M'));
    ASSERT_NE(s->FICHIER_CODE_DAT, nullptr);
    EXPECT_EQ(std::string(s->FICHIER_CODE_DAT), std::string(78 - 17, 'p'));  // a line holds 78 characters
    // A cut line is reported when the section that holds it is read.
    EXPECT_NE(log.find("> ligne du config trop grande : \n>UNITS=MMMM"), std::string::npos);
}

// Deterministic random files made of the characters that matter to the reader.
TEST_F(SettingsTest, RandomFilesReadSafely) {
    // The last character lies outside ASCII and is negative where char is signed.
    const char alphabet[] = "[]=,#;@\n\r -.0123456789AEIMNORST_\xe9";
    std::uint32_t seed = 12345;
    // The comma operator updates the seed first and then yields 15 of its upper bits, 0 to 32767.
    // The fixed seed makes each run produce the same texts.
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char *headers[] = {"[ECRITURE DXF]\nMAX_COULEUR=", "[FILTRAGE LAYER]\n", "[FILTRAGE TYPES MEDUSA]\n",
                             "[TRANSFORMATION CARACTERE]\n", "[HACHURE CATIA]\n", "[GRAPHISM TEXT CATIA]\n",
                             "[CORRES COULEUR CATIA]\n", "[LECTURE MEDUSA]\nFICHIER_CODE_DAT="};
    for (int round = 0; round < 300; ++round) {
        std::string text = headers[round % 8];
        const int n = static_cast<int>(next() % 400);
        for (int i = 0; i < n; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
        // Every third round ends in a bare section header or key, so the text stops just where
        // data is expected.
        if (round % 3 == 0) text += headers[next() % 8];
        read(text);
        ASSERT_GE(s->layer_filter_count, 0);
        // An entry needs at least one byte of text, so a larger count could not have come from the
        // file.
        ASSERT_LE(static_cast<std::size_t>(s->layer_filter_count), text.size());
        ASSERT_LE(static_cast<std::size_t>(s->dxf_colour_count), text.size());
        ASSERT_LE(static_cast<std::size_t>(s->char_map_count), text.size());
        ASSERT_TRUE(pool_stats().consistent);
        // Without this, a count left by one round could be measured against the shorter text of
        // the next.
        settings_defaults(s);
    }
}

}  // namespace

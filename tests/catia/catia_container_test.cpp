// The card-image container: members, models, sections, encodings.
#include <cstring>

#include "catia/container.h"
#include "catia_fixture.h"
#include "support/files.h"

namespace {

// An IBM word holds a sign, a power of 16 offset by 64 and a 24-bit fraction. 0x41100000 is 16 to
// the power 1 times 1/16, so 1.0; 0xC2640000 is minus 256 times 100/256, so -100. The kind
// matters: 0x40800000 is 0.5 here but would be 4.0 as IEEE.
TEST(CatiaEncoding, RealsOfBothKinds) {
    struct Case {
        std::uint32_t word;
        int kind;
        double value;
    } cases[] = {
        {0x41100000u, CATIA_KIND_IBM, 1.0},
        {0x3F800000u, CATIA_KIND_IEEE, 1.0},
        {0xC2640000u, CATIA_KIND_IBM, -100.0},
        {0x00000000u, CATIA_KIND_IBM, 0.0},
        {0x40800000u, CATIA_KIND_IBM, 0.5},
    };
    for (const Case &c : cases) {
        cb::Bytes b;
        cb::put32(b, c.word);
        EXPECT_EQ(decode_real32(b.data(), c.kind), c.value) << std::hex << c.word;
    }
    // the builder's encoders and the readers agree in both widths
    for (double v : {25.4, -0.001, 1e-30, 123456.789}) {
        // The wide form has 56 fraction bits, at least 53 of them significant, enough for a
        // double. The short one can lose three of its 24 bits to leading zeros, an error of up to
        // 2^-20 or about 9.5e-7, hence the looser bound of 1e-6.
        cb::Bytes b;
        cb::put_real64(b, v, cb::Reals::ibm);
        EXPECT_DOUBLE_EQ(decode_real64(b.data(), CATIA_KIND_IBM), v);
        b.clear();
        cb::put_real32(b, v, cb::Reals::ibm);
        EXPECT_NEAR(decode_real32(b.data(), CATIA_KIND_IBM), v, std::abs(v) * 1e-6);
    }
}

// Words are read with the high byte first: 0xFF12 is 65298, and minus 65536 that gives -238.
TEST(CatiaEncoding, IntegersAndEbcdic) {
    const unsigned char w[4] = {0xFF, 0x12, 0x34, 0x56};
    EXPECT_EQ(read_word24(w), 0x123456);  // first byte ignored
    EXPECT_EQ(read_int16(w), -238);
    EXPECT_EQ(read_int32(w), static_cast<int>(0xFF123456u));

    // The "x" is there to be lost: it takes the place of the terminator, so the 0x81 before it can
    // be checked.
    std::string e = cb::to_ebcdic("PART-1 (A/B) 09") + "\x81" + "x";
    ebcdic_to_ascii(&e[0], static_cast<int>(e.size()));
    // lower-case EBCDIC is outside the table and kept; the last byte becomes NUL
    EXPECT_STREQ(e.c_str(), "PART-1 (A/B) 09\x81");
}

class CatiaContainer : public CatiaTest {};

// The library member lies between the two models but takes no number, so the third member is model
// 2. Its sections of 100, 7 and 0 bytes also make the scan step over partial and empty ones.
TEST_F(CatiaContainer, ModelsNumberedInFileOrderPastNonModelMembers) {
    cb::Options a;
    a.name = "FIRST";
    cb::Options b;
    b.name = "SECOND MODEL";
    cb::File f;
    f.add(cb::Model(a), 2);  // cards between the third section and the end card
    f.add_member("LIBRARY", "NOT A MODEL", {cb::Bytes(100, 0x5C), cb::Bytes(7, 1), cb::Bytes()});
    f.add(cb::Model(b));
    ASSERT_EQ(scan(f), 2);
    char name[80];
    int err;
    for (int n : {1, 2}) {
        _gimnam(&n, 0, name, &err);
        EXPECT_EQ(err, 0);
        EXPECT_STREQ(name, n == 1 ? "FIRST" : "SECOND MODEL");
    }
    // A number past the last model must also clear the name, which still holds "SECOND MODEL" from
    // the loop.
    int three = 3;
    _gimnam(&three, 0, name, &err);
    EXPECT_EQ(err, -2);
    EXPECT_STREQ(name, "");
    // the second model reads from its own sections
    int two = 2;
    _gimrea(&two, "m.catia", nullptr, nullptr, nullptr, &err);
    EXPECT_EQ(err, 0);
}

// Both outputs start with values the test would reject, so it passes only if the call writes them
// itself.
TEST_F(CatiaContainer, NameBeforeAnyScan) {
    char name[80] = "junk";
    int n = 1, err = 0;
    _gimnam(&n, 0, name, &err);
    EXPECT_EQ(err, -1);
    EXPECT_STREQ(name, "");
}

// Two different failures: a file that cannot be opened gives -1, and a readable one without any
// model gives -2.
TEST_F(CatiaContainer, ScanErrors) {
    int count = -9, err = 0;
    _gimnum("missing.catia", &count, &err);
    EXPECT_EQ(err, -1);
    cb::File f;
    f.add_member("ONLY", "SOMETHING ELSE", {cb::Bytes(10, 0)});
    EXPECT_EQ(scan(f), -2);
}

// Section lengths on and just past a card boundary: the model after stays in step.
TEST_F(CatiaContainer, SectionLengthsOnAndPastCardBoundaries) {
    for (int length : {1280, 1281, 1299}) {
        cb::Model first;
        first.header().length = length;
        // The two models carry different units, so landing in the wrong header shows up as 2.0
        // instead of 25.4.
        first.header().unit = 2.0;
        cb::Model second;
        second.header().unit = 25.4;
        cb::File f;
        f.add(first).add(second);
        ASSERT_EQ(scan(f), 2) << length;
        // Lengths round up to whole cards of 80 bytes, and one more card lies before the next
        // section: 1280 fills 16 cards and gives 1360, while 1281 and 1299 need 17 and both give
        // 1440.
        EXPECT_EQ(place().section_at[1] - place().section_at[0], (length + 79) / 80 * 80 + 80u);
        int n = 2, err;
        _gimrea(&n, "m.catia", nullptr, nullptr, nullptr, &err);
        ASSERT_EQ(err, 0) << length;
        double unit;
        EXPECT_EQ(model_unit(&unit), 0);
        EXPECT_EQ(unit, 25.4) << length;
    }
}

// The same unit must come back from either real format, which shows that the reader takes the kind
// from the model. A kind text it does not know is refused.
TEST_F(CatiaContainer, KindsAndTheirReals) {
    for (cb::Reals reals : {cb::Reals::ieee, cb::Reals::ibm}) {
        cb::Options o;
        o.reals = reals;
        cb::Model m(o);
        m.header().unit = 25.4;
        ASSERT_EQ(read(m), 0);
        double unit;
        ASSERT_EQ(model_unit(&unit), 0);
        EXPECT_DOUBLE_EQ(unit, 25.4);
    }
    cb::Options o;
    o.kind_text = "TEXT";
    EXPECT_EQ(read(cb::Model(o)), CATIA_BAD_KIND);
}

// Trailing blanks are dropped, but never the first character. That keeps a blank name apart from
// the empty string that comes with an error.
TEST_F(CatiaContainer, NamePaddedWithBlanks) {
    cb::File f;
    f.add(cb::Model());  // "PART-1" and 74 EBCDIC blanks
    cb::Options blank;
    blank.name = "";
    f.add(cb::Model(blank));
    ASSERT_EQ(scan(f), 2);
    char name[80];
    int n = 1, err;
    _gimnam(&n, 0, name, &err);
    EXPECT_STREQ(name, "PART-1");
    n = 2;
    _gimnam(&n, 0, name, &err);
    EXPECT_STREQ(name, " ");  // an all-blank name keeps one blank
}

// The reading phase and its lines in the error log, byte for byte.
TEST_F(CatiaContainer, ReadingPhase) {
    cb::File f;
    f.add(cb::Model());
    cb::Options odd;
    odd.kind_text = "TEXT";
    f.add(cb::Model(odd));
    cb::write_bytes("in.catia", f.bytes());
    const std::string size = std::to_string(f.bytes().size());
    ASSERT_NE(open_error_log("log.txt"), nullptr);
    char name[80];
    // Model 3 does not exist and model 2 has an unknown kind. Both return -5, so only the log
    // tells them apart.
    EXPECT_EQ(init_reading("in.catia", 3, name), -5);
    EXPECT_EQ(init_reading("in.catia", 2, name), -5);
    EXPECT_EQ(init_reading("in.catia", 1, name), 0);
    // Closed before the file is read back, so that buffered lines have reached it.
    close_error_log();
    EXPECT_STREQ(name, "PART-1");
    EXPECT_EQ(catia_model_number(), 1);
    const std::string input = "\n> Input file : in.catia (" + size + ")";
    // One part per call, in call order: number 3 leaves just the input line, number 2 adds the
    // gimrea error, and number 1 adds the model's name and number.
    EXPECT_EQ(test_env::read_file("log.txt"),
              input + input + "\n> ERROR #8004 in gimrea \n" + input + "\n> Model : PART-1 (1)\n");
}

}  // namespace

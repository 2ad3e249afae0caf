// The structure checker itself: one damaged copy of a good file per kind of fault, each
// with the complaint it must raise.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "iges_fixture.h"
#include "support/index_stack.h"

namespace {

// The damage cases address records by number, which fits exactly these two entities: each takes
// two Directory records and one Parameter record. Another entity here would shift the records that
// the later offsets point at.
std::string good_file() {
    IgesRun run;
    run.start();
    run.entity(110, "LINE");
    run.entity(116, "POINT");
    return run.finish();
}

// Record n (0-based) of the file.
std::string &record(std::string &bytes, std::size_t n, std::string &storage) {
    // A record takes 81 bytes of the text, 80 columns and a line end, so record 3 starts at byte
    // 243. The copy goes into the caller's storage; editing it leaves the file alone until
    // put_record writes it back.
    storage = bytes.substr(n * 81, 80);
    return storage;
}
// The text must be exactly 80 characters long, otherwise the records behind it move and n * 81 no
// longer finds them.
void put_record(std::string &bytes, std::size_t n, const std::string &text) { bytes.replace(n * 81, 80, text); }

TEST(IgesChecker, FindsEveryKindOfDamage) {
    const std::string good = good_file();
    // The undamaged file has to pass first, or a complaint found below could come from the file
    // itself and not from the damage.
    ASSERT_TRUE(iges_checker::check_text(good).ok()) << iges_checker::check_text(good).report();
    // Records: 0 Start, 1-2 Global, 3-6 Directory, 7-8 Parameter, 9 Terminate.
    struct Case {
        const char *what;
        // Edits the file in place. Offsets read as record * 81 + column, both from 0: 2 * 81 + 79
        // is the last column of the second Global record, where its sequence number 2 ends, and
        // byte 100 falls in record 1, which covers bytes 81 to 160.
        std::function<void(std::string &)> damage;
        const char *complaint;
    } cases[] = {
        {"a record of 79 characters", [](std::string &b) { b.erase(100, 1); }, "instead of 80"},
        {"a wrong sequence number", [](std::string &b) { b[2 * 81 + 79] = '3'; }, "sequence number 3 instead of 2"},
        {"sections out of order",
         [](std::string &b) {
             std::string s, t;
             std::string g = record(b, 1, s), d = record(b, 3, t);
             put_record(b, 1, d);
             put_record(b, 3, g);
         },
         "out of order"},
        {"a parameter record pointing back to another entity", [](std::string &b) { b[7 * 81 + 71] = '3'; },
         "points back"},
        {"a directory line count too small", [](std::string &b) { b[4 * 81 + 31] = '0'; }, "outside the Parameter"},
        {"a Terminate count that is wrong", [](std::string &b) { b[9 * 81 + 15] = '3'; }, "Terminate: G count"},
        {"a Hollerith count that does not match its text",
         [](std::string &b) { b[1 * 81 + 15] = '9'; }, "is not followed by a delimiter"},
        {"a Hollerith count running past the data",
         [](std::string &b) { b.replace(8 * 81, 8, "99H,,,,,"); }, "runs past the end"},
        {"a number cut across two Global records",
         [](std::string &b) {
             // "...,16,..." moved so that "16" straddles columns 72/1.
             std::string s, t;
             std::string g1 = record(b, 1, s), g2 = record(b, 2, t);
             std::string data = g1.substr(0, 72) + g2.substr(0, 72);
             // The 26 blanks move the character at offset 45 to offset 71, the last data column of
             // the first record, and the one at 46 to the first column of the second. The data
             // grows from 144 to 170 characters; the last 26 are dropped, and columns 73 to 80
             // keep their section letter and sequence number.
             data = data.substr(0, 45) + std::string(26, ' ') + data.substr(45);
             put_record(b, 1, data.substr(0, 72) + g1.substr(72));
             put_record(b, 2, data.substr(72, 72) + g2.substr(72));
         },
         "is cut across two records"},
        {"a transformation pointer to a line", [](std::string &b) { b[5 * 81 + 55] = '1'; },
         "is not a Transformation Matrix"},
        {"a missing Terminate record", [](std::string &b) { b.erase(9 * 81); }, "no Terminate record"},
        {"a structure of 1", [](std::string &b) { b[3 * 81 + 23] = '1'; }, "structure 1 is not 0"},
        {"a line with the annotation use flag", [](std::string &b) { b[3 * 81 + 69] = '1'; },
         "entity use flag 1 of type 110 form 0 instead of 0"},
    };
    for (const Case &c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        iges_checker::Result r = iges_checker::check_text(bytes);
        // One kind of damage may raise several complaints, so the report is searched for the
        // expected words and not compared as a whole.
        EXPECT_NE(r.report().find(c.complaint), std::string::npos) << c.what << ":\n" << r.report();
    }
}

// A straight 126 from (0,0,0) to (1,1,z): planar, so PROP1 must be 1 and a unit normal
// of a plane that holds both points must follow the parameter range.
TEST(IgesChecker, HoldsPlanarRationalCurvesToTheirNormal) {
    struct Case {
        const char *what;
        int prop1;
        const char *z1;      // z of the second point
        // Brings its own leading comma, so an empty string ends the parameter list right after the
        // range.
        const char *normal;  // after the range
        const char *complaint;  // null when the entity is sound
    } cases[] = {
        {"planar, PROP1 0", 0, "0.", "", "lies in a plane but PROP1 is 0"},
        {"planar, no normal", 1, "0.", "", "planar 126 without its normal"},
        {"normal of length 2", 1, "0.", ",0.,0.,2.", "is not a unit vector"},
        {"normal along the line", 1, "0.", ",0.70710678118,0.70710678118,0.", "lies off the plane"},
        {"planar with its normal", 1, "0.", ",0.,0.,1.", nullptr},
    };
    // The two wrong normals fail on different grounds: (0, 0, 2) is square to the line but too
    // long, while (0.707, 0.707, 0) has length 1 but gives 1.414 and not 0 when multiplied with
    // the direction (1, 1, 0).
    for (const Case &c : cases) {
        IgesRun run;
        run.start();
        begin_entity(126, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "", -1);
        start_parameters();
        char text[256];
        // In order: K 1 and M 1, PROP1 to PROP4, the knots 0 0 1 1, the weights 1 1, the points
        // (0, 0, 0) and (1, 1, z1), the range 0 to 1, and the normal if there is one.
        std::snprintf(text, sizeof text, "1,1,%d,0,1,0,0.,0.,1.,1.,1.,1.,0.,0.,0.,1.,1.,%s,0.,1.%s", c.prop1, c.z1,
                      c.normal);
        add_parameter(text);
        end_entity();
        (void)stack_pop();
        iges_checker::Result r = iges_checker::check_text(run.finish());
        if (c.complaint) EXPECT_NE(r.report().find(c.complaint), std::string::npos) << c.what << ":\n" << r.report();
        else EXPECT_TRUE(r.ok()) << c.what << ":\n" << r.report();
    }
}

}  // namespace

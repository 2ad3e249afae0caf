// The IGES file layout: Start, Global and Terminate records, the Parameter Data packing,
// output parts and their names, the output inventory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "iges_fixture.h"
#include "support/files.h"
#include "support/index_stack.h"

namespace {

// Writes small files through IgesRun and compares them as raw 80-column lines, split by lines_of,
// or as sections parsed by iges_checker. A run takes its settings and global values first, then
// start, the entities and finish, which returns the text. The later tests carry one run over
// several files: next_output_part and iges_split_when_too_large close a part and go on in the
// next, returning 0 or a negative failure that the writer keeps. The last test fills the writer's
// type counts by hand to check the inventory report.
std::vector<std::string> lines_of(const std::string &bytes) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (p < bytes.size()) {
        std::size_t e = bytes.find('\n', p);
        if (e == std::string::npos) e = bytes.size();
        out.push_back(bytes.substr(p, e - p));
        p = e + 1;
    }
    return out;
}

// The text must not be longer than n: the subtraction is unsigned and would wrap to a huge count,
// making std::string throw.
std::string pad(const std::string &s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// One null entity (type 0, which receivers skip) with the given parameters after its type.
int write_params(IgesRun &run, const std::vector<std::string> &params) {
    // The depth is raised around the entity and lowered afterwards, so callers find it unchanged.
    run.writer().depth++;
    begin_entity(406, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, "", -1);
    start_parameters();
    for (const std::string &p : params) add_parameter(p.c_str());
    int pointer = end_entity();
    run.writer().depth--;
    stack_pop();
    return pointer;
}

TEST(IgesFile, FileWithoutEntities) {
    IgesRun run;
    run.start();
    std::string bytes = run.finish();
    std::vector<std::string> lines = lines_of(bytes);
    // One Start, two Global and one Terminate record; the empty Directory and Parameter sections
    // add no lines. The fatal check guards the indexing below.
    ASSERT_EQ(lines.size(), 4u) << bytes;
    EXPECT_EQ(lines[0], pad("Conversion VANT CATIA lecture ---", 72) + "S      1");
    // The values up to "2," fill exactly 72 columns, so no blanks stand before the G and "2HMM,"
    // opens the next record.
    EXPECT_EQ(lines[1], "1H,,1H;,4HNone,7HUnknown,7HUnknown,7HUnknown,16,38,7,308,16,4Hnone,1.,2,G      1");
    EXPECT_EQ(lines[2], pad("2HMM,1000,1.0,13H950613.180003,.0001,1000.,7HUnknown,7HUnknown,3,5;", 72) + "G      2");
    // Four section counts of eight columns each take 32 columns, and 40 blanks lead up to the T in
    // column 73.
    EXPECT_EQ(lines[3], "S      1G      2D      0P      0" + std::string(40, ' ') + "T      1");
    EXPECT_EQ(bytes.back(), '\n');
    iges_checker::Result r = iges_checker::check_file(run.output_name());
    EXPECT_TRUE(r.ok()) << r.report();
    // The receiver reads it (and, having nothing to check, says so).
    EXPECT_EQ(iges_checker::occt_entity_count(run.output_name()), 0);
}

TEST(IgesFile, GlobalValuesFromTheModelAndSettings) {
    {
        IgesRun run;
        IgesGlobalParameters &g = run.globals();
        g.start_texts = iges_new_text_list(1);
        g.start_text_count = 1;
        iges_set_text(&g.start_texts[0], std::string(90, 's').c_str());  // cut to 72
        iges_set_text(&g.file_name, "PART\nONE");  // a line end of the model must not break a record
        iges_set_field(g.units_flag, "1");
        iges_set_field(g.units_name, "INCH");
        // The model says inches, flag 1. With this setting the Global section must say millimetres
        // instead: flag 2 and "2HMM".
        run.settings().INCH_TO_MM = 1;
        iges_init_writing(&g);
        std::string bytes = run.finish();
        std::vector<std::string> lines = lines_of(bytes);
        EXPECT_EQ(lines[0], std::string(72, 's') + "S      1");
        iges_checker::Result r = iges_checker::check_text(bytes);
        ASSERT_TRUE(r.ok()) << r.report();
        const std::vector<std::string> &gp = r.file.global_parameters;
        ASSERT_EQ(gp.size(), 24u);
        // Indices count from 0, so this is the fourth Global value. The line end became a blank,
        // which leaves the length at 8.
        EXPECT_EQ(gp[3], "8HPART ONE");
        EXPECT_EQ(gp[13], "2");
        EXPECT_EQ(gp[14], "2HMM");
    }
    // UNIT of the settings wins over the model's units.
    IgesRun run;
    // UNIT and the UNITS text act together here: the flag becomes 1 and the name "4HINCH".
    run.settings().UNIT = 1;
    std::snprintf(run.settings().UNITS, sizeof run.settings().UNITS, "INCH");
    run.start();
    iges_checker::Result r = iges_checker::check_text(run.finish());
    ASSERT_EQ(r.file.global_parameters.size(), 24u);
    EXPECT_EQ(r.file.global_parameters[13], "1");
    EXPECT_EQ(r.file.global_parameters[14], "4HINCH");
}

TEST(IgesFile, GlobalStringsCrossRecordsInsideTheirText) {
    IgesRun run;
    IgesGlobalParameters &g = run.globals();
    // 60 characters: the unit "60H...," starts at column 16 and crosses column 72.
    std::string name(60, 'n');
    iges_set_text(&g.file_name, name.c_str());
    // A long author fills many records: the tenth Global record is reached.
    g.authors = iges_new_text_list(1);
    g.author_count = 1;
    std::string author;
    // Cycling letters reveal a character that is lost, doubled or moved at a record change, which
    // a repeated single letter could hide.
    for (int i = 0; i < 700; ++i) author += static_cast<char>('a' + i % 26);
    iges_set_text(&g.authors[0], author.c_str());
    run.start();
    run.entity(116);
    std::string bytes = run.finish();
    std::vector<std::string> lines = lines_of(bytes);
    // The first three values take 15 columns and "60H" three more, which leaves 54 for the text.
    // The other six characters and the comma open the next record.
    EXPECT_EQ(lines[1].substr(0, 72), "1H,,1H;,4HNone,60H" + std::string(54, 'n'));
    EXPECT_EQ(lines[2].substr(0, 7), "nnnnnn,");
    ASSERT_GE(lines.size(), 12u);
    // Index 0 is the Start record, so index 10 is the tenth Global record. Its two-digit number
    // must stay right-aligned in the seven columns.
    EXPECT_EQ(lines[10].substr(72), "G     10");
    iges_checker::Result r = iges_checker::check_text(bytes);
    ASSERT_TRUE(r.ok()) << r.report();
    EXPECT_EQ(r.file.global_parameters[3], "60H" + name);
    EXPECT_EQ(r.file.global_parameters[20], "700H" + author);
    expect_valid_iges(run.output_name());
}

TEST(IgesFile, GlobalStringCountIsNeverCut) {
    // Lengthening the file name one character at a time puts the "30H" of the next two
    // strings at every position of a record end once: a count is never cut, and every
    // string reads back whole.
    for (int extra = 0; extra < 40; ++extra) {
        IgesRun run;
        // A name of 20 puts the next "30H" at column 40. With extra at 31 it would start at column
        // 71 and its H would fall into the following record.
        std::string name(static_cast<std::size_t>(20 + extra), 'f');
        iges_set_text(&run.globals().file_name, name.c_str());
        iges_set_text(&run.globals().native_system, std::string(30, 'n').c_str());
        iges_set_text(&run.globals().preprocessor_version, std::string(30, 'p').c_str());
        run.start();
        iges_checker::Result r = iges_checker::check_text(run.finish());
        ASSERT_TRUE(r.ok()) << "file name of " << name.size() << ":\n" << r.report();
        EXPECT_EQ(r.file.global_parameters[3], std::to_string(name.size()) + "H" + name);
        EXPECT_EQ(r.file.global_parameters[4], "30H" + std::string(30, 'n'));
        EXPECT_EQ(r.file.global_parameters[5], "30H" + std::string(30, 'p'));
    }
}

struct PackingCase {
    const char *what;
    std::vector<std::string> params;  // after the type "110"
    std::vector<std::string> records; // expected data columns 1-64, trimmed of trailing blanks
};

TEST(IgesFile, ParameterPacking) {
    // Written as a Property (406): the Null entity takes no parameters after its type, and
    // "406," is two columns wider than "0,", hence the counts below.
    std::string s59(59, '9');
    std::string s70(70, '7');
    std::string h(100, 'x');
    // 63 characters and a terminator fill a record exactly, so this string can still move whole to
    // the next one.
    std::string h60 = "60H" + std::string(60, 'y');
    // In the row with 2.25, "406,", 55 digits and a comma use 60 columns; "2.25;" needs five and
    // only four are left. With 57 digits two columns remain, too few for "100H", so the string
    // moves on. With 53 digits six remain, enough for "100H" and two characters of text.
    const PackingCase cases[] = {
        {"last parameter ends at column 64: ';' takes its comma's place",
         {s59}, {"406," + s59 + ";"}},
        {"70 characters after 10: 54 complete the record, 17 begin the next",
         {"12345", s70}, {"406,12345," + s70.substr(0, 54), s70.substr(54) + ";"}},
        {"a short value that does not fit goes whole to the next record",
         {std::string(55, '1'), "2.25"}, {"406," + std::string(55, '1') + ",", "2.25;"}},
        {"a short string that does not fit goes whole to the next record",
         {std::string(55, '5'), h60}, {"406," + std::string(55, '5') + ",", h60 + ";"}},
        {"a long string is cut at column 64, inside its text",
         {"1", "100H" + h}, {"406,1,100H" + h.substr(0, 54), h.substr(54) + ";"}},
        {"a long string whose count would be cut starts on the next record",
         {std::string(57, '5'), "100H" + h}, {"406," + std::string(57, '5') + ",", "100H" + h.substr(0, 60),
                                             h.substr(60) + ";"}},
        {"a long string whose count and H fit is cut in its text",
         {std::string(53, '5'), "100H" + h}, {"406," + std::string(53, '5') + ",100H" + h.substr(0, 2),
                                             h.substr(2, 64), h.substr(66) + ";"}},
    };
    for (const PackingCase &c : cases) {
        // A new run for each row restarts the numbering, so each entity has directory pointer 1
        // and its records can be compared as they are.
        IgesRun run;
        run.start();
        int pointer = write_params(run, c.params);
        std::string bytes = run.finish();
        iges_checker::Result r = iges_checker::check_text(bytes);
        EXPECT_TRUE(r.ok()) << c.what << "\n" << r.report();
        ASSERT_EQ(r.file.entities.size(), 1u) << c.what;
        const iges_checker::Entity &e = r.file.entities[0];
        ASSERT_EQ(e.parameter_records.size(), c.records.size()) << c.what;
        EXPECT_EQ(e.line_count, static_cast<int>(c.records.size())) << c.what;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            const std::string &rec = e.parameter_records[i];
            std::string data = rec.substr(0, 64);
            // For data that is all blank find_last_not_of gives npos, and npos + 1 is 0, so the
            // whole string is erased.
            data.erase(data.find_last_not_of(' ') + 1);
            EXPECT_EQ(data, c.records[i]) << c.what << " record " << i + 1;
            // Columns 65 to 72 of a parameter record point back to the entity's first directory
            // record.
            EXPECT_EQ(rec.substr(64, 8), "       1") << c.what;
            EXPECT_EQ(rec[72], 'P');
        }
        EXPECT_EQ(pointer, 1);
        expect_valid_iges(run.output_name());
    }
}

TEST(IgesFile, DirectoryEntryFields) {
    IgesRun run;
    run.start();
    run.writer().depth++;
    // Subordinate 0 and use 2 are passed, and the status below reads 01 00 00 01: blank,
    // subordinate, use and hierarchy. The 2 is replaced by the flag of the line type.
    begin_entity(110, 0, 0, 3, 2, 5, 17, 1, 1, 0, 2, 1, "ABC", -1);
    start_parameters();
    for (const char *p : {"0.0", "0.0", "0.0", "1.0", "0.0", "0.0"}) add_parameter(p);
    EXPECT_EQ(end_entity(), 1);
    begin_entity(116, 0, 0, 0, -4, 12, 0, 0, 0, 0, 0, 0, "ABCDEFGH", -1);
    start_parameters();
    for (const char *p : {"0.0", "0.0", "0.0", "0"}) add_parameter(p);
    // Each entity takes two directory records, so pointers go 1, 3, 5 and so on.
    EXPECT_EQ(end_entity(), 3);
    run.writer().depth--;
    stack_pop();
    stack_pop();
    std::string bytes = run.finish();
    std::vector<std::string> lines = lines_of(bytes);
    // Start, 2 Global, then the directory entries.
    auto f = [](long v) { std::string t = std::to_string(v); return std::string(8 - t.size(), ' ') + t; };
    const std::string blank(8, ' ');
    // Structure 0; the use flag follows the type (a line is geometry whatever its record says).
    EXPECT_EQ(lines[3], f(110) + f(1) + f(0) + f(2) + f(17) + f(0) + f(0) + f(0) + "01000001" + "D      1");
    // The second record holds type, line weight 1, colour 5, one parameter record, form 3, two
    // reserved fields, the right-aligned label and the subscript.
    EXPECT_EQ(lines[4], f(110) + f(1) + f(5) + f(1) + f(3) + blank + blank + "     ABC" + f(0) + "D      2");
    // A negative line font is written as 1, a colour above 8 as 0, an 8-character label whole.
    EXPECT_EQ(lines[5], f(116) + f(2) + f(0) + f(1) + f(0) + f(0) + f(0) + f(0) + "00000000" + "D      3");
    EXPECT_EQ(lines[6], f(116) + f(0) + f(0) + f(1) + f(0) + blank + blank + "ABCDEFGH" + f(0) + "D      4");
    // The links run both ways: the directory entries name parameter records 1 and 2 in their
    // second field, and those records name directory entries 1 and 3.
    EXPECT_EQ(lines[7].substr(64), "       1P      1");
    EXPECT_EQ(lines[8].substr(64), "       3P      2");
    EXPECT_EQ(lines[9], "S      1G      2D      4P      2" + std::string(40, ' ') + "T      1");
    expect_valid_iges(run.output_name());
    EXPECT_EQ(iges_section_counters().directory, 1);  // back to 1 after the Terminate record
}

TEST(IgesFile, HollerithHelper) {
    char buffer[32];
    hollerith(buffer, "SPACE TXT");
    EXPECT_STREQ(buffer, "9HSPACE TXT");
    hollerith(buffer, "");
    EXPECT_STREQ(buffer, "0H");
    // Six bytes hold five characters and the terminator, so three letters follow "8H". The count
    // still gives the full length of the text.
    char small[6];
    hollerith(small, "abcdefgh");
    EXPECT_STREQ(small, "8Habc");  // cut to the buffer, never past it
}

// Size-triggered parts: the name loses 6 characters (7 from the eleventh part on).
TEST(IgesFile, OutputPartNames) {
    // "piece.igs" loses six characters and gains "n2.igs", which gives "pien2.igs". From part 11
    // on the previous name ends in a two-digit number, so seven go: "an11.igs" becomes "an12.igs".
    // "x.igs" has fewer than six and loses all of them.
    struct Case {
        const char *first;
        int parts;
        const char *last;
    } cases[] = {{"piece.igs", 2, "pien2.igs"}, {"a-1.igs", 12, "an12.igs"}, {"plan-1.igs", 10, "plann10.igs"},
                 {"x.igs", 2, "n2.igs"}};
    for (const Case &c : cases) {
        IgesRun run(c.first);
        // With the limit at 0 each call below finds the part too large and opens a new one.
        run.settings().TAILLE_MAX = 0;
        run.start();
        std::vector<std::string> names = {c.first};
        for (int part = 2; part <= c.parts; ++part) {
            run.entity(116);
            ASSERT_EQ(iges_split_when_too_large(), 0) << c.first;
            names.push_back(run.output_name());
            // The entity count starts again with each part, while the part number goes up.
            EXPECT_EQ(run.writer().entity_count, 0);
            EXPECT_EQ(run.writer().part, part);
        }
        run.entity(116);
        run.finish();
        EXPECT_EQ(names.back(), c.last) << c.first;
        // The files are read after finish, since the last part is incomplete until then. Each part
        // must stand as a valid file with its own Start record and one entity.
        for (const std::string &n : names) {
            iges_checker::Result r = expect_valid_iges(n);
            EXPECT_EQ(r.file.entities.size(), 1u) << n;
            EXPECT_EQ(r.file.start.size(), 1u) << n;
        }
    }
}

// A file name shorter than what a new part's name cuts loses its own characters only: the
// part stays in the output's folder.
TEST(IgesFile, AShortNameSplitStaysInItsFolder) {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char folder[] = "/tmp/iges-parts-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string first = std::string(folder) + "/x.igs";
    {
        IgesRun run(first.c_str());
        run.settings().TAILLE_MAX = 0;
        run.start();
        run.entity(116);
        ASSERT_EQ(iges_split_when_too_large(), 0);
        EXPECT_EQ(std::string(run.output_name()), std::string(folder) + "/n2.igs");
        run.entity(116);
        run.finish();
    }
    EXPECT_EQ(std::remove((std::string(folder) + "/n2.igs").c_str()), 0);
    EXPECT_EQ(std::remove(first.c_str()), 0);
    // rmdir succeeds only on an empty folder, so it also shows that the run left nothing there
    // besides the two parts.
    EXPECT_EQ(rmdir(folder), 0);
}

TEST(IgesFile, NoSplitUnderTheSizeLimit) {
    IgesRun run;
    run.start();
    run.entity(116);
    // 0 means that nothing failed, not that a split took place, so the part number and the name
    // are checked as well.
    EXPECT_EQ(iges_split_when_too_large(), 0);
    EXPECT_EQ(run.writer().part, 1);
    EXPECT_STREQ(run.output_name(), "out.igs");
}

TEST(IgesFile, NewPartThatCannotBeOpenedStopsWriting) {
    IgesRun run("zz/../missing/part-1.igs");
    run.start();
    run.entity(116);
    EXPECT_EQ(next_output_part(1), -2);
    // The failure stays in the writer, which is why the later call returns -2 again.
    EXPECT_EQ(run.writer().failed, -2);
    // Entities after the failure go nowhere, and nothing crashes.
    run.entity(116);
    EXPECT_EQ(next_output_part(0), -2);
}

TEST(IgesFile, SectionsThatCannotBeReadBackFailThePart) {
    IgesRun run;
    run.start();
    run.entity(116);
    // Closing a part needs this working file under its name; with it gone the call reports -2 and
    // the writer keeps that code.
    std::remove("fpar");
    EXPECT_EQ(next_output_part(0), -2);
    EXPECT_EQ(run.writer().failed, -2);
}

TEST(IgesFile, OutputInventory) {
    IgesRun run;
    std::FILE *report = std::fopen("ecrit.rap", "w");
    set_writing_report(report);
    // The counts are set directly and out of order, yet the report lists types in ascending order.
    // Type 7 has no name, so its name column stays blank.
    run.writer().type_counts[110] = 3;
    run.writer().type_counts[404] = 1;
    run.writer().type_counts[7] = 2;
    write_output_inventory();
    // The report is detached before fclose so that the writer does not hold on to a closed stream.
    // Closing it also flushes the buffered text that is read back next.
    set_writing_report(nullptr);
    std::fclose(report);
    EXPECT_EQ(test_env::read_file("ecrit.rap"),
              "\n\nINVENTAIRE DE SORTIE Version :1.000000\n"
              "     2 entitie(s)                                ( Type IGES =  7 ) \n"
              "     3 entitie(s)                           LINE ( Type IGES = 110 ) \n"
              "     1 entitie(s)                        DRAWING ( Type IGES = 404 ) \n");
}

}  // namespace

// The model read into memory: rings, walks, element operations, model-wide values.
#include <vector>

#include "catia_fixture.h"

namespace {

// The two reals make a body of two words, the size that the positional test expects.
cb::Element element(int type, int view = 0) {
    cb::Element e;
    e.type = type;
    e.view = view;
    e.blocks.push_back(cb::Block{5, cb::Data().r64(1.0).r64(2.0)});
    return e;
}

// Collects the element numbers of one whole walk. Starting from 0 begins at the walk start, and
// each later call resumes from the element found before. The limit of about 100 elements stops a
// ring that does not close.
std::vector<int> walk_active() {
    std::vector<int> seen;
    for (int from = 0;;) {
        int found, end;
        EXPECT_EQ(next_active(0, from, &found, &end), 0);
        if (end || seen.size() > 100) break;
        seen.push_back(found);
        from = found;
    }
    return seen;
}

class CatiaModelTest : public CatiaTest {};

// One walk from the walk start visits every set: the default set, the holder's ring
// spliced before it, then the other sets in marker-ring order; auxiliary and
// undisplayed elements are passed over.
TEST_F(CatiaModelTest, ReadJoinsTheSetRings) {
    cb::Model m;
    cb::Handle a = m.add(element(81));
    cb::Element aux = element(150);
    m.add(aux);
    cb::Handle b = m.add(element(82));
    cb::Element hidden = element(83);
    // A show byte of 0 makes this element invisible to the walk, and to next_of_type() below as
    // well.
    hidden.show = 0;
    m.add(hidden);
    cb::Handle h1 = m.add_to_holder(element(1));
    cb::Handle set2 = m.add_set(0);
    cb::Handle c = m.add_to_set(set2, element(2));
    cb::Handle set3 = m.add_set(128);
    cb::Handle d = m.add_to_set(set3, element(4));
    // The settings element is part of the model but does not appear in the expected walk.
    m.add_settings(cb::SettingsElement{});
    ASSERT_EQ(read(m), 0);
    // the last subtype-128 marker on the marker ring is the walk start
    EXPECT_EQ(catia_walk_start(), number(set3));
    EXPECT_EQ(catia_root(), number(m.root()));
    // from set3: its ring, the holder's elements, then the sets after it on the marker
    // ring (the default set, set2), back to set3
    std::vector<int> expect = {number(d), number(h1), number(a), number(b), number(c)};
    EXPECT_EQ(walk_active(), expect);

    int found, end;
    // The search starts at the walk start in set3 and has to cross the other sets, because the
    // only element of type 2 is the last of the walk.
    EXPECT_EQ(next_of_type(2, 0, &found, &end), 0);
    EXPECT_EQ(found, number(c));
    EXPECT_EQ(next_of_type(83, 0, &found, &end), 0);  // only with a zero show byte
    EXPECT_EQ(found, 0);
    EXPECT_EQ(end, 1);
}

TEST_F(CatiaModelTest, DraftingRings) {
    // With both rings present the views of ring 33 come first and those of ring 161 follow in the
    // same walk, so the handles are collected in that order.
    struct Case {
        cb::Drafting drafting;
        int views33, views161;
    } cases[] = {
        {cb::Drafting::ring33, 2, 0},
        {cb::Drafting::ring161, 0, 2},
        {cb::Drafting::both, 2, 1},
    };
    for (const Case &k : cases) {
        cb::Options o;
        o.drafting = k.drafting;
        cb::Model m(o);
        std::vector<int> handles;
        for (int i = 0; i < k.views33; ++i) handles.push_back(m.add_view(i + 1));
        for (int i = 0; i < k.views161; ++i) handles.push_back(m.add_view_161(10 + i));
        int start = 0;
        ASSERT_EQ(read(m, &start), 0);
        std::vector<int> expect, seen;
        for (int h : handles) expect.push_back(number(h));
        // The read gives the first view of the walk, so a caller can begin there without
        // searching.
        EXPECT_EQ(start, expect[0]);
        for (int from = 0;;) {
            int found, end;
            ASSERT_EQ(next_view(from, &found, &end), 0);
            // The limit ends the loop if the ring does not close; the comparison below then fails.
            if (end || seen.size() > 10) break;
            seen.push_back(found);
            from = found;
        }
        EXPECT_EQ(seen, expect) << static_cast<int>(k.drafting);
    }
}

TEST_F(CatiaModelTest, ModelWithoutDraftingRing) {
    cb::Options o;
    o.drafting = cb::Drafting::none;
    int start = 0;
    ASSERT_EQ(read(cb::Model(o), &start), 0);
    // A model without drafting is read without error. -1 says that there is no first view, and a
    // view walk is then refused instead of ending at once.
    EXPECT_EQ(start, -1);
    int found, end;
    EXPECT_EQ(next_view(0, &found, &end), CATIA_NO_DRAFTING);
}

// A record with number 0 takes its word position as number, and every body length of
// the model then comes from the body itself.
TEST_F(CatiaModelTest, PositionalRecords) {
    cb::Model m;
    cb::Element p = element(81);
    p.positional = true;
    cb::Handle hp = m.add(p);
    cb::Element q = element(82);
    q.directory_body_words = 1;  // wrong on purpose: must not be used
    // The link checks that a reference to a positional record carries the number derived from its
    // position.
    q.links = {hp};
    cb::Handle hq = m.add(q);
    ASSERT_EQ(read(m), 0);
    // record_at is a byte offset and words count from 1, so a record at byte 160 gets the number
    // 160 / 8 + 1 = 21.
    int expect_number = static_cast<int>(place().built.record_at[static_cast<std::size_t>(hp)] / 8 + 1);
    EXPECT_EQ(number(hp), expect_number);
    int type, second;
    ASSERT_EQ(elem_type(expect_number, &type, &second), 0);
    EXPECT_EQ(type, 81);
    int words;
    ASSERT_EQ(elem_geometry_size(number(hq), &words), 0);
    // The element has two words of geometry. The 1 in the directory is ignored because another
    // record of the model is positional.
    EXPECT_EQ(words, 2);
    int links[4], count;
    ASSERT_EQ(elem_links(number(hq), links, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(links[0], expect_number);
}

TEST_F(CatiaModelTest, Attributes) {
    // In these rows an element is visible when both 0x40 and 0x04 are set in show: 0x62 lacks
    // 0x04, and 0x04 lacks 0x40. Pen 0 gives weight 1 and line type 1, whereas pen 1 with font 0
    // gives line type 17.
    struct Case {
        int show, pen, font;
        int visible, weight, line_type;
    } cases[] = {
        {0x44, 0, 0, 1, 1, 1},    {0x40, 0, 0, 0, 1, 1},     {0xC4, 3, 0x20, 1, 2, 19},
        {0x66, 10, 0xF0, 1, 6, 16}, {0x62, 1, 0, 0, 1, 17}, {0x04, 0, 0, 0, 1, 1},
        {0x7F, 0, 0, 1, 1, 1},
    };
    cb::Model m;
    std::vector<cb::Handle> hs;
    for (const Case &c : cases) {
        cb::Element e = element(81);
        e.show = c.show;
        e.pen = c.pen;
        e.font = c.font;
        e.colour = 9;
        // 200 is above 127, so a layer read as a signed byte would come out as -56.
        e.layer = 200;
        e.view = 3;
        hs.push_back(m.add(e));
    }
    ASSERT_EQ(read(m), 0);
    for (std::size_t i = 0; i < hs.size(); ++i) {
        int visible, colour, weight, line;
        ASSERT_EQ(elem_attributes(number(hs[i]), &visible, &colour, &weight, &line), 0);
        EXPECT_EQ(visible, cases[i].visible) << std::hex << cases[i].show;
        EXPECT_EQ(colour, 9);
        EXPECT_EQ(weight, cases[i].weight);
        EXPECT_EQ(line, cases[i].line_type);
    }
    int layer, view;
    EXPECT_EQ(elem_layer(number(hs[0]), &layer), 0);
    EXPECT_EQ(elem_view(number(hs[0]), &view), 0);
    EXPECT_EQ(layer, 200);
    EXPECT_EQ(view, 3);
    // The same unknown number gives a different error from each operation, so the error tells
    // which kind of lookup failed.
    EXPECT_EQ(elem_layer(99999, &layer), CATIA_ATTR_BAD);
    int index;
    EXPECT_EQ(elem_index(99999, &index), CATIA_BEYOND_MAP);
}

TEST_F(CatiaModelTest, NameBlocksAndGeometry) {
    cb::Model m;
    cb::Element e;
    e.type = 89;
    // Five blocks, of which 7 and 9 are geometry. The two int16 values take 4 bytes and are padded
    // to a full word. The second block with code 1 checks that the name is taken from the first.
    e.blocks = {cb::name_block("CURVE.1"), cb::Block{7, cb::Data().i16(1).i16(2)},
                cb::Block{111, cb::Data().zeros(16)}, cb::Block{1, cb::Data().text("NOTNAME")},
                cb::Block{9, cb::Data().r64(3.5)}};
    cb::Handle h = m.add(e);
    cb::Element shared;
    shared.type = 3;
    // An element without a body uses that of an element it links to, so its geometry below is the
    // same as that of h.
    shared.has_body = false;
    shared.links = {h, h};
    cb::Handle s = m.add(shared);
    cb::Element orphan;
    orphan.type = 2;
    orphan.has_body = false;
    cb::Handle o = m.add(orphan);
    ASSERT_EQ(read(m), 0);

    char name[CATIA_ELEMENT_NAME + 1];
    int length;
    ASSERT_EQ(elem_name(number(h), name, sizeof name, &length), 0);
    EXPECT_STREQ(name, "CURVE.1");
    EXPECT_EQ(length, 7);  // the NUL padding ends the name
    // The size includes the closing NUL, so 4 bytes hold three characters and the longer name is
    // cut without an error.
    char small[4];
    ASSERT_EQ(elem_name(number(h), small, sizeof small, &length), 0);
    EXPECT_STREQ(small, "CUR");

    // geometry: every block but the name (code 1) and auxiliary (111) ones, in order
    int words;
    ASSERT_EQ(elem_geometry_size(number(h), &words), 0);
    EXPECT_EQ(words, 2);
    for (int n : {number(h), number(s)}) {
        ASSERT_EQ(cur_load_geometry(n, &words), 0);
        EXPECT_EQ(words, 2);
        EXPECT_EQ(cur_int16(), 1);
        EXPECT_EQ(cur_int16(), 2);
        // The two values end at byte 4. Closing the field moves the cursor over the padding to
        // byte 8, where the next real begins; without it the real would be read from the wrong
        // place.
        EXPECT_EQ(cur_close_field(4, 1), 0);
        EXPECT_EQ(cur_real64(), 3.5);
        EXPECT_EQ(cur_overrun(), 0);
        EXPECT_EQ(cur_byte(), 0);  // past the end: 0, flagged, never beyond the buffer
        EXPECT_EQ(cur_overrun(), 1);
        EXPECT_EQ(cur_position(), 16);
        cur_release();
    }
    int type, second;
    elem_type(number(s), &type, &second);
    EXPECT_EQ(type, 3);
    // The second type is that of the element whose body is used, 89 here, while the first stays
    // the element's own.
    EXPECT_EQ(second, 89);

    unsigned char buffer[16];
    EXPECT_EQ(elem_block_size(number(h), 9, &words), 0);
    EXPECT_EQ(words, 1);
    // The caller states how many words it expects. Block 9 has one, so asking for two is refused.
    EXPECT_EQ(elem_block(number(h), 9, 2, buffer), CATIA_BODY_SIZE);
    EXPECT_EQ(elem_block(number(h), 9, 1, buffer), 0);
    EXPECT_EQ(elem_block_size(number(h), 42, &words), CATIA_BODY_NO_BLOCK);
    int last;
    EXPECT_EQ(elem_last_block(number(h), &last), 0);
    // This is the position of the last block counted from 1, not its code, which is 9. Name and
    // auxiliary blocks are counted too.
    EXPECT_EQ(last, 5);
    // Neither a body of its own nor a link that could lend one.
    EXPECT_EQ(elem_geometry_size(number(o), &words), CATIA_NO_MARKERS);
}

TEST(CatiaCursor, CloseFieldOverrunLeavesCursor) {
    // The bytes 0 and 7 read as a big-endian 16-bit value give 7.
    const unsigned char data[16] = {0, 7};
    cur_set(data, 16);
    EXPECT_EQ(cur_int16(), 7);
    // A close that does not fit returns 1 and leaves the cursor at 2, so the valid close after it
    // still moves from 2 to the word boundary at 8.
    EXPECT_EQ(cur_close_field(9, 1), 1);
    EXPECT_EQ(cur_position(), 2);
    EXPECT_EQ(cur_close_field(2, 1), 0);
    EXPECT_EQ(cur_position(), 8);
    // Five words from byte 8 would end at 48, beyond the 16 bytes of data.
    cur_skip_words(5);  // clamped at the end
    EXPECT_EQ(cur_position(), 16);
    EXPECT_EQ(cur_overrun(), 1);
    // The cursor points into the local array, so it is cleared before the array goes out of scope.
    cur_set(nullptr, 0);
}

TEST_F(CatiaModelTest, Links) {
    cb::Model m;
    cb::Handle a = m.add(element(81)), b = m.add(element(82));
    cb::Element e = element(84);
    // The empty link sits in the middle. elem_link_count() counts all four words, while
    // elem_links() stops at the empty one, so the last a is not returned.
    e.links = {a, b, cb::NO_LINK, a};
    cb::Handle h = m.add(e);
    cb::Handle none = m.add(element(81));
    ASSERT_EQ(read(m), 0);
    EXPECT_EQ(elem_link_count(number(h)), 4);
    int words[4], count;
    ASSERT_EQ(elem_links(number(h), words, &count), 0);
    ASSERT_EQ(count, 2);  // up to the 0 word
    EXPECT_EQ(words[1], number(b));
    EXPECT_EQ(elem_links(number(h), nullptr, &count), CATIA_NO_BUFFER);
    int word, last;
    ASSERT_EQ(elem_link_next(number(h), 0, &word, &last), 0);
    EXPECT_EQ(word, number(a));
    EXPECT_EQ(last, 0);
    ASSERT_EQ(elem_link_next(number(h), 1, &word, &last), 0);
    EXPECT_EQ(word, number(b));
    // Index 1 is already the last link, because the word after it is empty, although the element
    // has four link words.
    EXPECT_EQ(last, 1);
    EXPECT_EQ(elem_link_count(number(none)), 0);
    ASSERT_EQ(elem_links(number(none), words, &count), 0);
    EXPECT_EQ(count, 0);
    // Without links elem_links() succeeds with count 0, whereas asking for a single link is an
    // error.
    EXPECT_EQ(elem_link_next(number(none), 0, &word, &last), CATIA_LINK_NONE);
}

TEST_F(CatiaModelTest, FaceSupport) {
    cb::Model m;
    cb::Handle surface = m.add(element(5));
    cb::Element edge = element(12);
    // The surface is the second link, so the search must look past the first element, which is no
    // surface.
    edge.links = {m.add(element(1)), surface};
    cb::Handle e = m.add(edge);
    cb::Element face = element(6);
    face.links = {e};
    cb::Handle f = m.add(face);
    cb::Element bare = element(6);
    cb::Handle g = m.add(bare);
    ASSERT_EQ(read(m), 0);
    int support;
    // The support is found in two steps, from the face to its edge and from the edge to its
    // surface.
    ASSERT_EQ(face_support(number(f), &support), 0);
    EXPECT_EQ(support, number(surface));
    // An element that is no face gives -1002, and a face without links -1003.
    EXPECT_EQ(face_support(number(e), &support), -1002);
    EXPECT_EQ(face_support(number(g), &support), -1003);
}

TEST_F(CatiaModelTest, ModelInformationDates) {
    // The year has two digits: 80 becomes 2080 and 81 becomes 1981. The day counts from the start
    // of the year, so day 060 is 29 February in the leap year 2000 (31 + 29 = 60) and 1 March in
    // 1999.
    struct Case {
        const char *year, *day, *date;
    } cases[] = {
        {"00", "060", "29/ 2/2000"},
        {"99", "060", " 1/ 3/1999"},
        {"80", "031", "31/ 1/2080"},
        {"81", "365", "31/12/1981"},
    };
    for (const Case &c : cases) {
        cb::Options o;
        o.information = cb::Information{"AUTHOR", c.year, c.day, "10:20:30", "SECOND TEXT", "THIRD"};
        ASSERT_EQ(read(cb::Model(o)), 0);
        ModelInformation info;
        ASSERT_EQ(model_information(&info), 0);
        EXPECT_STREQ(info.date, c.date);
        EXPECT_STREQ(info.first, "AUTHOR");
        EXPECT_STREQ(info.time, "10:20:30");
        EXPECT_STREQ(info.second, "SECOND TEXT");
        EXPECT_STREQ(info.third, "THIRD");
    }
    cb::Options none;
    none.information.reset();
    ASSERT_EQ(read(cb::Model(none)), 0);
    ModelInformation info;
    EXPECT_EQ(model_information(&info), CATIA_NO_SECTION3);
    // The texts are emptied when there is no information, so a caller that prints them gets no
    // leftovers.
    EXPECT_STREQ(info.first, "");

    cb::Model shortened;
    // The information is kept in the first block of the root element; cut to 64 bytes it is too
    // short and gets an error of its own.
    shortened.element(shortened.root()).blocks[0].data.resize(64);
    ASSERT_EQ(read(shortened), 0);
    EXPECT_EQ(model_information(&info), CATIA_INFO_SHORT);
}

TEST_F(CatiaModelTest, HeaderValues) {
    cb::Model m;
    m.header().current_layer = 17;
    // One filter entry that is not zero is enough to make the layer filter count as active.
    m.header().filter[5] = 3;
    m.header().unit = 25.4;
    ASSERT_EQ(read(m), 0);
    int layer, active;
    ASSERT_EQ(model_layers(&layer, &active), 0);
    EXPECT_EQ(layer, 17);
    EXPECT_EQ(active, 1);

    cb::Model empty;
    // A header of length 0 does not stop the read; the values taken from it fail later, each time
    // they are asked for.
    empty.header().length = 0;
    ASSERT_EQ(read(empty), 0);
    double unit;
    EXPECT_EQ(model_unit(&unit), CATIA_NO_SECTION2);
    EXPECT_EQ(model_layers(&layer, &active), CATIA_NO_SECTION2);
}

TEST_F(CatiaModelTest, SettingsElement) {
    // Both real formats must give the same values. 2.5 and -4.0 are exact in either and compared
    // for equality, while the pens, 0.2 for example, are not exact and need a tolerance.
    for (cb::Reals reals : {cb::Reals::ieee, cb::Reals::ibm}) {
        cb::Options o;
        o.reals = reals;
        cb::Model m(o);
        // The lookups must not stop at this element but go on to the next one, which has the
        // blocks.
        m.add_settings(cb::SettingsElement{});  // a first one without the blocks
        cb::SettingsElement s;
        s.pens = std::array<double, 6>{0.1, 0.2, 0.3, 0.4, 0.5, 0.75};
        std::array<int, 128> colours{};
        colours[7] = 0x0F00;
        // Each part runs from 0 to 15 and is returned as a percentage: 15 gives 100 and 3 gives 3
        // x 100 / 15 = 20.
        colours[3] = cb::colour_word(15, 3, 0);
        s.colours = colours;
        s.block2 = std::array<double, 2>{2.5, -4.0};
        m.add_settings(s);
        ASSERT_EQ(read(m), 0);

        int present;
        ASSERT_EQ(colour_table_present(&present), 0);
        EXPECT_EQ(present, 1);
        int r, g, b;
        ASSERT_EQ(colour_entry(7, &r, &g, &b), 0);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 0);
        EXPECT_EQ(b, 100);
        // Entry 136 gives the same colour as entry 3.
        ASSERT_EQ(colour_entry(3 + 133, &r, &g, &b), 0);
        EXPECT_EQ(r, 100);
        EXPECT_EQ(g, 20);

        double t;
        int before = catia_body_reads();
        // Weights count from 1 to 6, so weight 6 is the last pen, 0.75, and weight 7 is refused.
        ASSERT_EQ(pen_thickness(6, &t), 0);
        EXPECT_NEAR(t, 0.75, 1e-6);
        int after_first = catia_body_reads();
        EXPECT_GT(after_first, before);
        ASSERT_EQ(pen_thickness(2, &t), 0);
        EXPECT_NEAR(t, 0.2, 1e-6);
        EXPECT_EQ(catia_body_reads(), after_first);  // the table is read once
        EXPECT_EQ(pen_thickness(7, &t), CATIA_BAD_PEN);

        double x, y;
        ASSERT_EQ(settings_block2_values(&x, &y), 0);
        EXPECT_EQ(x, 2.5);
        EXPECT_EQ(y, -4.0);
    }

    cb::Model absent;
    cb::SettingsElement s;
    s.colour_table_absent = true;
    absent.add_settings(s);
    ASSERT_EQ(read(absent), 0);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    int present = 1;
    ASSERT_EQ(colour_table_present(&present), 0);
    EXPECT_EQ(present, 0);
    double t;
    EXPECT_EQ(pen_thickness(1, &t), CATIA_NO_BLOCK_ELEMENT);
    // The failed lookup is remembered: asking again reads no settings body.
    const int reads = catia_body_reads();
    for (int weight = 1; weight <= 6; ++weight) EXPECT_EQ(pen_thickness(weight, &t), CATIA_NO_BLOCK_ELEMENT);
    EXPECT_EQ(catia_body_reads(), reads);
    // ... until the next model read.
    ASSERT_EQ(read(absent), 0);
    EXPECT_EQ(pen_thickness(1, &t), CATIA_NO_BLOCK_ELEMENT);
    EXPECT_GT(catia_body_reads(), 0);
}

TEST_F(CatiaModelTest, LayerFilters) {
    cb::Model m;
    std::array<std::uint8_t, 32> mask{};
    // 32 bytes give one bit for each of 256 layers, with the highest bit first: 0x81 in byte 0
    // sets layers 0 and 7, and 0x01 in byte 31 sets 31 x 8 + 7 = 255.
    mask[0] = 0x81;
    mask[31] = 0x01;
    cb::Handle f1 = m.add_layer_filter("FILTER A", mask);
    cb::Handle f2 = m.add_layer_filter("B", std::array<std::uint8_t, 32>{});
    cb::Element thin;
    thin.type = 251;
    // 24 bytes are less than the 32 of a full mask. The filter is still found by the walk and is
    // refused when its flags are read.
    thin.blocks = {cb::Block{3, cb::Bytes(24, 0xFF)}};
    cb::Handle f3 = m.add_auxiliary(thin);
    ASSERT_EQ(read(m), 0);

    std::vector<int> seen;
    int from = 0, found, end = 0, err;
    // The walk starts from 0 and goes on from the filter found before; at its end found is set to
    // 0.
    while (seen.size() < 10) {
        _gisfil(nullptr, &from, &found, &end, &err);
        ASSERT_EQ(err, 0);
        if (end) break;
        seen.push_back(found);
        from = found;
    }
    EXPECT_EQ(found, 0);
    EXPECT_EQ(seen, (std::vector<int>{number(f1), number(f2), number(f3)}));

    int flags[256], length;
    char name[CATIA_ELEMENT_NAME + 1];
    int n = number(f1);
    _girfil(nullptr, &n, flags, &length, name, &err);
    ASSERT_EQ(err, 0);
    std::vector<int> set;
    for (int i = 0; i < 256; ++i)
        if (flags[i]) set.push_back(i);
    EXPECT_EQ(set, (std::vector<int>{0, 7, 255}));
    EXPECT_STREQ(name, "FILTER A");
    EXPECT_EQ(length, 8);
    n = number(f3);
    _girfil(nullptr, &n, flags, &length, name, &err);
    EXPECT_EQ(err, CATIA_GEOMETRY_SHORT);
}

}  // namespace

// The read driver, the inventory with its links and reports, and the axis systems.
#include <cstdio>
#include <vector>

#include "catia/axis.h"
#include "catia/inventory.h"
#include "catia_fixture.h"
#include "iges/iges_global.h"
#include "progress_double.h"
#include "run/read_driver.h"
#include "settings/settings.h"
#include "support/files.h"
#include "support/pool.h"
#include "support/progress_hook.h"

namespace {

// The single block holds one real, which gives the element a body of one word of geometry.
cb::Element element(int type, int view = 0, int layer = 0) {
    cb::Element e;
    e.type = type;
    e.view = view;
    e.layer = layer;
    e.blocks.push_back(cb::Block{5, cb::Data().r64(1.0)});
    return e;
}

class CatiaInventory : public CatiaTest {
protected:
    void SetUp() override { progress_double::install(); }
    // Undoes the global state a test may leave: hook, report, colour table, header parameters and
    // current settings. The base class comes last because it releases the model. Some tests call
    // this themselves between rounds, so it has to work more than once.
    void TearDown() override {
        remove_progress_hook();
        // Tests that finish close their report and set it to null, so this branch closes the file
        // just for a test that stopped early and no file is closed twice.
        if (reading_report()) {
            std::fclose(reading_report());
            set_reading_report(nullptr);
        }
        iges_set_colour_table(nullptr);
        iges_release_global_parameters(iges_global_parameters());
        settings_set_current(nullptr);
        CatiaTest::TearDown();
    }
    // Reads the model, then makes the settings and an empty inventory as a run does.
    void start(const cb::Model &m, std::vector<int> layers = {}) {
        // The model is read before the settings and the inventory are made. A failed ASSERT leaves
        // start() but not the test that called it.
        ASSERT_EQ(read(m), 0);
        settings_ = settings_create();
        ASSERT_NE(settings_, nullptr);
        settings_defaults(settings_);
        settings_set_current(settings_);
        set_layers(layers);
        ASSERT_EQ(inventory_create(), 0);
    }
    // Replaces the whole filter. An empty list becomes a null pointer with count 0, and the array
    // comes from the pool, so it lasts until the pool is released.
    void set_layers(const std::vector<int> &layers) {
        settings_->layer_filter_count = static_cast<int>(layers.size());
        settings_->layer_filter = layers.empty() ? nullptr : static_cast<int *>(pool_alloc(sizeof(int) * layers.size()));
        for (std::size_t i = 0; i < layers.size(); ++i) settings_->layer_filter[i] = layers[i];
    }
    // The element numbers of an item's children.
    std::vector<int> children(int item) const {
        // The inventory stores children as item indexes; they are turned into element numbers here
        // so that a test can compare them with number().
        std::vector<int> out;
        const InventoryItem &it = inventory()->items[item];
        for (int k = 0; k < it.child_count; ++k) out.push_back(inventory()->items[it.children[k]].element);
        return out;
    }
    // Gives -1 for an element that is not in the inventory, which the layer tests use as the sign
    // that it was filtered out.
    int item_of(int element) const {
        for (int i = 0; i < inventory()->count; ++i)
            if (inventory()->items[i].element == element) return i;
        return -1;
    }
    Settings *settings_ = nullptr;
};

TEST_F(CatiaInventory, LayerFilter) {
    // The first entry that names the layer decides: {3, -3} accepts layer 3 and {-3, 3} refuses
    // it. When no entry names it, a list of exclusions accepts the layer, a list of inclusions
    // refuses it, and an empty list accepts it.
    struct Case {
        std::vector<int> list;
        int layer, accepted;
    } cases[] = {
        {{-3}, 3, 0}, {{-3}, 4, 1}, {{3}, 3, 1}, {{3}, 4, 0}, {{3, -3}, 3, 1},
        {{-3, 3}, 3, 0}, {{}, 200, 1}, {{0}, 0, 1}, {{-1, -2}, 0, 1},
    };
    start(cb::Model());
    for (const Case &c : cases) {
        set_layers(c.list);
        EXPECT_EQ(layer_accepted(c.layer), c.accepted) << c.layer << " in list of " << c.list.size();
    }
}

TEST_F(CatiaInventory, DrawingChildrenAreItsViewsThenItsElements) {
    cb::Model m;
    // The first view becomes the drawing, so elements with view 1 count as the drawing's own,
    // while in_v2 belongs to the second view.
    cb::Handle drawing = m.add_view(1);
    cb::Handle v2 = m.add_view(2), v3 = m.add_view(3);
    std::vector<cb::Handle> own;
    cb::Handle in_v2 = m.add(element(81, 2));
    for (int i = 0; i < 5; ++i) own.push_back(m.add(element(81 + i % 2, 1)));
    cb::Element blanked = element(82, 3);
    blanked.show = cb::SHOW_BLANKED;
    cb::Handle hb = m.add(blanked);
    start(m);
    ASSERT_EQ(build_inventory(), 0);
    link_children();
    const Inventory *inv = inventory();
    // Three views, the element in view 2, five in view 1 and the blanked one: 3 + 1 + 5 + 1 = 10.
    // A blanked element is kept and flagged, not left out.
    ASSERT_EQ(inv->count, 10);
    EXPECT_EQ(inv->items[0].type, INVENTORY_DRAWING);
    EXPECT_EQ(inv->items[0].element, number(drawing));
    // The views come first although in_v2 was added between them and the drawing's elements; the
    // elements then follow in the order of adding.
    std::vector<int> expect = {number(v2), number(v3)};
    for (cb::Handle h : own) expect.push_back(number(h));
    EXPECT_EQ(children(0), expect);
    EXPECT_EQ(children(item_of(number(v2))), std::vector<int>{number(in_v2)});
    EXPECT_EQ(inv->items[item_of(number(v3))].view, 3);
    EXPECT_EQ(inv->items[item_of(number(hb))].blanked, 1);
    EXPECT_EQ(inv->items[item_of(number(v2))].parent_count, 1);
    EXPECT_EQ(progress_double::stages, 1);
}

TEST_F(CatiaInventory, LayersAndTheModelsCurrentLayer) {
    cb::Model m;
    m.add_view(1);
    cb::Handle a = m.add(element(81, 1, 3)), b = m.add(element(81, 1, 4));
    m.header().current_layer = 4;
    m.header().filter[0] = 1;  // the model has an active layer filter
    start(m, {-3});
    ASSERT_EQ(build_inventory(), 0);
    EXPECT_EQ(item_of(number(a)), -1);
    EXPECT_GE(item_of(number(b)), 0);

    // The inventory is released and made again before the second build, while the model stays in
    // memory and is not read again.
    release_inventory();
    ASSERT_EQ(inventory_create(), 0);
    settings_->LAYER_COURANT = 1;
    // By this list alone layer 3 would pass and layer 4 would not. The opposite result below shows
    // that the model's current layer takes the place of the list.
    set_layers({3});
    ASSERT_EQ(build_inventory(), 0);  // only the model's current layer, 4
    EXPECT_EQ(item_of(number(a)), -1);
    EXPECT_GE(item_of(number(b)), 0);
}

TEST_F(CatiaInventory, FacesAndVolumes) {
    for (int catia_volume : {0, 1}) {
        cb::Options o;
        // Without drafting there is no drawing item, so the first item can be the surface.
        o.drafting = cb::Drafting::none;
        cb::Model m(o);
        cb::Handle surface = m.add(element(5));
        cb::Element edge = element(12);
        edge.links = {surface};
        cb::Handle e = m.add(edge);
        std::vector<cb::Handle> faces;
        for (int i = 0; i < 3; ++i) {
            cb::Element face = element(6);
            face.links = {e};
            faces.push_back(m.add(face));
        }
        cb::Element volume = element(7);
        volume.links = {faces[2], faces[0], e};  // not in item order; the edge is no face
        cb::Handle v = m.add(volume);
        start(m);
        settings_->CATIA_VOLUME = catia_volume;
        // link_children() is not called here: the links between volumes, faces and surfaces are
        // already set by build_inventory().
        ASSERT_EQ(build_inventory(), 0);
        const Inventory *inv = inventory();
        EXPECT_EQ(inv->items[0].element, number(surface));  // surfaces first
        // Three faces reach the surface through the same edge, yet one parent is counted.
        EXPECT_EQ(inv->items[0].parent_count, 1);
        int vi = item_of(number(v));
        if (catia_volume == 1) {
            EXPECT_EQ(inv->items[vi].child_count, 0);
        } else {
            // The children come in item order, 0 then 2, although the volume links them as 2 then
            // 0; the edge in its links is dropped.
            EXPECT_EQ(children(vi), (std::vector<int>{number(faces[0]), number(faces[2])}));
            EXPECT_EQ(inv->items[item_of(number(faces[0]))].parent_count, 1);
            EXPECT_EQ(inv->items[item_of(number(faces[1]))].parent_count, 0);
        }
        // Each round reads a new model with new settings, so the state is taken down by hand. The
        // SetUp() after it leaves the state that the framework's own TearDown() expects.
        TearDown();
        SetUp();
    }
}

TEST_F(CatiaInventory, CancelDuringTheInventory) {
    cb::Model m;
    m.add_view(1);
    for (int i = 0; i < 20; ++i) m.add(element(81, 1));
    start(m);
    progress_double::cancel_at = 5;
    EXPECT_EQ(build_inventory(), 1);
    // The fifth report asks for the cancel and no sixth follows, so the build stops at once, with
    // 1 as its result.
    EXPECT_EQ(progress_double::reports, 5);
}

// The listing and the dependency report of a small model, byte for byte.
TEST_F(CatiaInventory, Reports) {
    cb::Model m;
    cb::Handle drawing = m.add_view(1);
    cb::Handle view = m.add_view(2);
    cb::Handle line = m.add(element(81, 1));
    cb::Handle edge = m.add(element(12, 2));
    // These two are reached through links alone: they are no items and appear in neither report.
    cb::Element ref247 = element(247), ref248 = element(248);
    cb::Handle h247 = m.add_loose(ref247), h248 = m.add_loose(ref248);
    // Three elements of type 3, two of which have a 247 or a 248 behind an empty first link. The
    // listing counts one each under 3, 20 and 24, while the dependency report keeps type 3 for all
    // three.
    cb::Element c1 = element(3, 1), c2 = element(3, 1), c3 = element(3, 1);
    c1.links = {cb::NO_LINK, h247};
    c2.links = {cb::NO_LINK, h248};
    cb::Handle k1 = m.add(c1), k2 = m.add(c2), k3 = m.add(c3);
    cb::Handle odd = m.add(element(9, 2));
    cb::Handle high = m.add(element(105, 2));
    start(m);
    std::FILE *report = std::fopen("lect.rap", "w");
    set_reading_report(report);
    ASSERT_EQ(build_inventory(), 0);
    link_children();
    list_inventory();
    write_dependencies();
    // Closing writes out the buffered text before the file is read back; the null that follows
    // keeps TearDown() from closing it again.
    std::fclose(report);
    set_reading_report(nullptr);

    // The nine lines stand for the nine items. The edge of type 12 is the one counted as type 0,
    // and a type without a name shows either its number, as 9 does, or blanks, as 105 does.
    EXPECT_EQ(test_env::read_file("lect.rap"),
              "\nLIST OF ENTITIES IN CATIA FILE Version 2.6\n"
              "     1 entitie(s)                        UNKNOWN ( Type CATIA =  0 ) \n"
              "     1 entitie(s)                          CURVE ( Type CATIA =  3 ) \n"
              "     1 entitie(s)                              9 ( Type CATIA =  9 ) \n"
              "     1 entitie(s)                         CIRCLE ( Type CATIA = 20 ) \n"
              "     1 entitie(s)                COMPOSITE CURVE ( Type CATIA = 24 ) \n"
              "     1 entitie(s)                      DRAW VIEW ( Type CATIA = 30 ) \n"
              "     1 entitie(s)                      DRAW LINE ( Type CATIA = 81 ) \n"
              "     1 entitie(s)                                ( Type CATIA = 105 ) \n"
              "     1 entitie(s)                                ( Type CATIA = 1002 ) \n");
    // The element numbers are known only after building, so this text is put together at run time.
    // A row takes 20 characters with numbers of up to five digits, so nine rows fit easily in
    // 1024.
    char expect[1024];
    int n = std::snprintf(expect, sizeof expect, "\nINDEX  TYPE  NB_P  NB_F  PERES\t\tFILS");
    struct Row {
        cb::Handle h;
        int type, parents;
    } rows[] = {{drawing, 1002, 0}, {view, 30, 1}, {line, 81, 1}, {edge, 12, 1}, {k1, 3, 1},
                {k2, 3, 1},         {k3, 3, 1},    {odd, 9, 1},   {high, 105, 1}};
    for (const Row &r : rows)
        n += std::snprintf(expect + n, sizeof expect - n, "\n%5d  %4d  %4d  ", number(r.h), r.type, r.parents);
    EXPECT_EQ(test_env::read_file("dependance.rap"), expect);
}

TEST_F(CatiaInventory, ReadDriver) {
    struct Case {
        double unit;
        // Inch is recognised with a small tolerance, since 25.400001 still counts and 25.5 does
        // not. The other units tried here give MM.
        const char *flag, *name;
    } cases[] = {{25.4, "1", "INCH"}, {25.400001, "1", "INCH"}, {1.0, "2", "MM"}, {25.5, "2", "MM"}};
    for (const Case &c : cases) {
        cb::Options o;
        o.name = "GEAR BOX";
        o.information = cb::Information{"ME", "99", "060", "10:00:00", "TWO", "THREE"};
        cb::Model m(o);
        m.header().unit = c.unit;
        cb::SettingsElement s;
        std::array<int, 128> colours{};
        // The highest value of four bits, 15, stands for 100 percent, here of blue.
        colours[7] = 0x0F00;
        s.colours = colours;
        m.add_settings(s);
        start(m);
        catia_set_model_number(1);
        std::FILE *report = std::fopen("lect.rap", "w");
        set_reading_report(report);
        IgesGlobalParameters *g = iges_global_parameters();
        ASSERT_EQ(read_model_header(g), 0);
        EXPECT_STREQ(g->units_flag, c.flag) << c.unit;
        EXPECT_STREQ(g->units_name, c.name);
        EXPECT_STREQ(g->file_name, "GEAR BOX");
        EXPECT_STREQ(g->native_system, "");
        EXPECT_EQ(g->start_text_count, 0);
        ASSERT_EQ(g->author_count, 1);
        EXPECT_STREQ(g->authors[0], "ME");
        ASSERT_NE(iges_colour_table(), nullptr);
        EXPECT_EQ(iges_colour_table()->entries[7].blue, 100);
        EXPECT_EQ(iges_colour_table()->entries[7].red, 0);
        std::fclose(report);
        set_reading_report(nullptr);
        // Day 060 of 1999 is 1 March, because January and February have 31 + 28 = 59 days. The
        // report gets the information texts in this order.
        EXPECT_EQ(test_env::read_file("lect.rap"), "ME\n 1/ 3/1999\n10:00:00\nTWO\nTHREE\n");
        TearDown();
        SetUp();
    }
}

TEST_F(CatiaInventory, AxisSystems) {
    cb::Model m;
    m.add_axis_system("*AXS1   ");
    // Layer 7 is excluded by the filter set below, so this system is neither counted nor numbered.
    m.add_axis_system("HIDDEN", 7);
    m.add_axis_system("A VERY LONG AXIS SYSTEM NAME OF MORE THAN 27");
    // Names whose block holds no terminator: every character of the block is kept, and a NUL
    // inside the block ends the text.
    for (const std::string &name : {std::string("*AXS1   "), std::string("AB\0CDEFG", 8)}) {
        cb::Element e;
        e.type = 8;
        e.blocks.push_back(cb::name_block(cb::to_ebcdic(name)));
        e.blocks.push_back(cb::Block{4, cb::Data().zeros(96)});
        m.add(e);
    }
    cb::File f;
    // start() is not used: the axis calls open the file by name themselves, so they need the
    // settings but no model in memory.
    f.add(m);
    cb::write_bytes("axes.catia", f.bytes());
    settings_ = settings_create();
    settings_defaults(settings_);
    settings_set_current(settings_);
    // The filter has to be in place before _gim3asnum(), which leaves out systems on refused
    // layers: five are in the file and four are counted.
    set_layers({-7});

    unsigned count = 99;
    int err = -99;
    _gim3asnum("axes.catia", &count, 1, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(count, 4u);
    char name[32];
    // Names stand in file order. The long one is cut to its first 27 characters, and trailing
    // blanks are kept.
    const char *expected[] = {"*AXS1   ", "A VERY LONG AXIS SYSTEM NAM", "*AXS1   ", "AB"};
    for (int i = 0; i < 4; ++i) {
        _gim3asnam(&i, 0, name, &err);
        EXPECT_EQ(err, 0);
        EXPECT_STREQ(name, expected[i]) << i;
    }
    // Valid indexes are 0 to 3. An index outside also empties the name, which still held "AB" from
    // the loop.
    int i = 4;
    _gim3asnam(&i, 0, name, &err);
    EXPECT_EQ(err, AXIS_INDEX_OUTSIDE);
    EXPECT_STREQ(name, "");

    // The absolute system, named "*AXS1   ", is reported as -1. So index 0 becomes -1, a negative
    // index does too, and index 1, a system with another name, stays 1.
    int normalised;
    EXPECT_EQ(axis_index_for_run(0, &normalised), 0);
    EXPECT_EQ(normalised, -1);
    EXPECT_EQ(axis_index_for_run(1, &normalised), 0);
    EXPECT_EQ(normalised, 1);
    EXPECT_EQ(axis_index_for_run(-4, &normalised), 0);
    EXPECT_EQ(normalised, -1);
    EXPECT_EQ(axis_index_for_run(2, &normalised), 0);
    EXPECT_EQ(normalised, -1);  // "*AXS1   " without a terminator is the absolute system too
    EXPECT_EQ(axis_index_for_run(4, &normalised), AXIS_INDEX_OUTSIDE);

    // The current settings hold a layer filter from the pool, so they are withdrawn before the
    // pool is released.
    settings_set_current(nullptr);
    _gim3asfre();
    i = 0;
    _gim3asnam(&i, 0, name, &err);  // the table went with the pool
    EXPECT_EQ(err, AXIS_INDEX_OUTSIDE);
    _gim3asnum("missing.catia", &count, 1, &err);
    EXPECT_EQ(err, -1);
    // count still held 4 from the first call, so this shows that a failed call resets it.
    EXPECT_EQ(count, 0u);
}

}  // namespace

/*
 * Pins down what a default-constructed CadDocument holds (tables, header handles, objects,
 * classes) and then the rules by which handles, entities and read counts change it. The tests
 * build their own documents and share no state, so their order does not matter. Their literal
 * handles hang together all the same: a new drawing's own handles end at 48, which is why 49, or
 * 0x31, turns up as the first one given out. The allocator tests set the counter and the header's
 * seed separately, because both take part in choosing the next handle.
 */
#include <gtest/gtest.h>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/read_outcome.hpp"
#include "support/text.hpp"

namespace plotwerk {
namespace {

// Flattens a table to pairs of name and handle in iteration order, so that one comparison with a
// literal list checks the names, the handles, their order and the number of records together.
template <typename T>
std::vector<std::pair<std::string, std::uint64_t>> names_and_handles(const Table<T>& t) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& r : t) out.emplace_back(r.name, r.handle.value);
    return out;
}

using NH = std::vector<std::pair<std::string, std::uint64_t>>;

TEST(NewDocument, TablesAndHandles) {
    CadDocument doc;
    // The handles checked below go up to 48, so the counter and the header's seed both start at
    // 49. A further default record with its own handle would move both numbers.
    EXPECT_EQ(doc.next_handle(), 49u);
    EXPECT_EQ(doc.header.handle_seed.value, 49u);
    EXPECT_EQ(doc.version, DxfVersion::AC1032);
    EXPECT_EQ(doc.source_version, 255);
    EXPECT_EQ(doc.maintenance_version, 0);
    EXPECT_EQ(doc.flag_byte, 2);
    EXPECT_FALSE(doc.preview.has_value());

    EXPECT_EQ(names_and_handles(doc.layers), (NH{{"0", 16}}));
    EXPECT_EQ(names_and_handles(doc.line_types), (NH{{"Continuous", 17}, {"ByLayer", 18}, {"ByBlock", 19}}));
    EXPECT_EQ(names_and_handles(doc.text_styles), (NH{{"Standard", 20}}));
    // The numbers between the two records belong to the first block's entity and end handles, 22
    // and 23, checked further down. 25 and 26 do the same for the second block, and the dimension
    // style follows at 27.
    EXPECT_EQ(names_and_handles(doc.block_records), (NH{{"*Model_Space", 21}, {"*Paper_Space", 24}}));
    EXPECT_EQ(names_and_handles(doc.dim_styles), (NH{{"Standard", 27}}));
    EXPECT_EQ(names_and_handles(doc.app_ids),
              (NH{{"ACAD", 28}, {"AcadAnnotative", 29}, {"AcCmTransparency", 30}, {"AcAecLayerStandard", 31}}));
    EXPECT_EQ(names_and_handles(doc.vports), (NH{{"*Active", 32}}));
    EXPECT_TRUE(doc.views.empty());
    EXPECT_TRUE(doc.ucss.empty());
    EXPECT_TRUE(doc.vx_table.empty());

    // One row holds the same handle from two places, the table itself and the header slot that
    // points at it.
    struct TableHandle {
        Handle table, header;
        std::uint64_t want;
    };
    const auto& h = doc.header;
    // The wanted numbers run from 1 to 11 without a 4, so they are written out and cannot be
    // derived from the position in the list.
    const TableHandle controls[] = {
        {doc.block_records.handle(), h.block_records_control, 1}, {doc.layers.handle(), h.layers_control, 2},
        {doc.text_styles.handle(), h.text_styles_control, 3},     {doc.line_types.handle(), h.line_types_control, 5},
        {doc.views.handle(), h.views_control, 6},                 {doc.ucss.handle(), h.ucss_control, 7},
        {doc.vports.handle(), h.vports_control, 8},               {doc.app_ids.handle(), h.app_ids_control, 9},
        {doc.dim_styles.handle(), h.dim_styles_control, 10},      {doc.vx_table.handle(), h.vx_table_control, 11},
    };
    // Both handles are compared with the written number and not with each other, since two null
    // handles would agree and pass.
    for (const auto& c : controls) {
        EXPECT_EQ(c.table.value, c.want);
        EXPECT_EQ(c.header.value, c.want);
    }
    struct HeaderHandle {
        Handle got;
        std::uint64_t want;
    };
    // Several slots share one record: 18 is both the ByLayer and the current line type, 19 is
    // ByBlock and the three dimension line types, and 20 is both the current and the dimension
    // text style.
    const HeaderHandle header_handles[] = {
        {h.named_objects_dictionary, 12}, {h.current_layer_handle, 16},     {h.continuous_line_type, 17},
        {h.bylayer_line_type, 18},        {h.current_line_type_handle, 18}, {h.byblock_line_type, 19},
        {h.dim_line_type_handle, 19},     {h.dim_ext_line1_type_handle, 19}, {h.dim_ext_line2_type_handle, 19},
        {h.current_text_style_handle, 20}, {h.dim_text_style_handle, 20},   {h.model_space_block_record, 21},
        {h.paper_space_block_record, 24}, {h.current_dim_style_handle, 27}, {h.acad_group_dictionary, 33},
        {h.acad_mlinestyle_dictionary, 34}, {h.acad_layout_dictionary, 35}, {h.acad_plotsettings_dictionary, 36},
        {h.acad_plotstylename_dictionary, 37}, {h.acad_material_dictionary, 38}, {h.acad_color_dictionary, 39},
        {h.acad_visualstyle_dictionary, 40}, {h.current_mline_style_handle, 43},
    };
    for (const auto& c : header_handles) EXPECT_EQ(c.got.value, c.want);

    // The table lists this record as *Model_Space, so a hit here shows that lookup ignores case.
    // The pointer is asserted before the lines that read through it.
    const BlockRecord* model = doc.block_records.get("*MODEL_SPACE");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->block_entity_handle.value, 22u);
    EXPECT_EQ(model->block_end_handle.value, 23u);
    EXPECT_EQ(model->layout_handle.value, 46u);
    const BlockRecord* paper = doc.block_records.get("*paper_space");
    EXPECT_EQ(paper->block_entity_handle.value, 25u);
    EXPECT_EQ(paper->block_end_handle.value, 26u);
    EXPECT_EQ(paper->layout_handle.value, 47u);

    const Layer& l0 = *doc.layers.get("0");
    EXPECT_EQ(l0.color, Color::index(7));
    EXPECT_EQ(l0.line_type, "Continuous");
    EXPECT_EQ(doc.line_types.get("continuous")->description, "Solid line");
    EXPECT_EQ(doc.line_types.get("ByBlock")->description, "");
    EXPECT_EQ(doc.line_types.get("ByLayer")->alignment, 'A');
    const TextStyle& ts = *doc.text_styles.get("STANDARD");
    EXPECT_EQ(ts.font_file, "txt");
    EXPECT_EQ(ts.width_factor, 1.0);
    EXPECT_EQ(ts.last_height, 2.5);
    const VPort& vp = *doc.vports.get("*ACTIVE");
    EXPECT_EQ(vp.upper_right, (Vector2{1, 1}));
    EXPECT_EQ(vp.snap_spacing, (Vector2{0.5, 0.5}));
    EXPECT_EQ(vp.grid_spacing, (Vector2{10, 10}));
    EXPECT_EQ(vp.view_height, 10);
    EXPECT_EQ(vp.lens_length, 50);
    EXPECT_EQ(vp.circle_zoom_percent, 100);
    EXPECT_EQ(vp.ucs_x_axis, (Vector3{1, 0, 0}));
}

// Every header slot of a record that a new drawing names (a standard
// record, or a current record's initial one) names the record of that name
// when the drawing holds one; only the current material has none.
TEST(NewDocument, HeaderNamesTheInitialRecordOfEachCurrentRecord) {
    const CadDocument doc;
    std::vector<std::string_view> without;
    for (const CurrentRecord& r : current_records::all()) {
        // A Fixed record is compared with its prescribed name, any other with the name it starts
        // with. Where the chosen name is empty there is nothing to compare, and the record is
        // passed over.
        const std::string_view name = r.naming == Naming::Fixed ? r.fixed : r.initial;
        if (name.empty()) continue;
        SCOPED_TRACE(r.variable);
        // The record carries a pointer to a header member, which lets this loop reach the right
        // slot for each variable without a switch over them.
        const Handle slot = doc.header.*r.handle;
        const std::optional<std::string> named = current_records::name_of(doc, doc.header, r.kind, slot);
        if (!named) {
            // A slot that leads to no name is collected and does not fail on the spot, so that the
            // whole list can be judged after the loop.
            without.push_back(r.variable);
            continue;
        }
        EXPECT_EQ(support::text::to_ascii_lower(*named), support::text::to_ascii_lower(name));
    }
    // Comparing the full list works both ways: it fails when another slot loses its record, and
    // also when $CMATERIAL gains one.
    EXPECT_EQ(without, std::vector<std::string_view>{"$CMATERIAL"});
}

// A multiline style or a material of a name, found for one name and
// through the index of them all, by one rule: the first entry of the name
// in the header's dictionary of them (ASCII case aside) when it names one,
// else the one of the name with the smallest handle.
TEST(CurrentRecords, ObjectsOfANameFoundAloneAndThroughTheirIndex) {
    CadDocument doc;
    const Handle folder = doc.header.acad_mlinestyle_dictionary;
    // Puts a style among the drawing's objects with the folder as its owner, but adds no
    // dictionary entry for it. Handles are given out upwards, so the five calls below yield 49 to
    // 53, and the call order decides which style of a name has the smaller handle.
    const auto style = [&](const char* name) {
        MLineStyle s = MLineStyle::make(name);
        s.handle = doc.allocate_handle().value();
        s.owner_handle = folder;
        doc.objects.insert_or_assign(s.handle, ObjectType(s));
        return s.handle;
    };
    const Handle twin = style("Twin");
    style("TWIN");
    const Handle loose = style("Loose");
    style("Late");
    const Handle late = style("LATE");
    Dictionary& d = *doc.objects.find_mut(folder)->get_if_mut<Dictionary>();
    const Handle standard = d.get("Standard").value();
    d.add_entry("late", late);     // over the smaller handle
    d.add_entry("LOOSE", folder);  // names no style: the smallest handle, not the next entry
    // This entry does lead to a style, yet it must not be used: the first entry that matches
    // without regard to case settles what the dictionary has to say.
    d.add_entry("Loose", twin);
    d.add_entry("Ghost", folder);  // and no style has the name
    // Traced through the rule: "twin" has no entry, so 49 beats 50; "Late" has an entry for 53,
    // which wins over 52; "loose" first meets the entry for the folder, which is no style, and
    // falls back to 51; "STANDARD" is the new drawing's own entry, 43.
    const struct {
        const char* name;
        std::optional<Handle> found;
    } cases[] = {{"twin", twin},  {"Late", late},          {"loose", loose},       {"STANDARD", standard},
                 {"Ghost", {}},   {"Missing", {}},         {"", {}}};
    // The index has to agree with the single lookup for each name, misses included, so a change to
    // the rule in one must be made in the other too.
    const current_records::ObjectsByName styles(doc, doc.header, RecordKind::MLineStyle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(current_records::record_named(doc, doc.header, RecordKind::MLineStyle, c.name), c.found);
        EXPECT_EQ(styles.find(c.name), c.found);
    }
    // Materials alike, without a dictionary of them; a style is none.
    Material steel;
    steel.name = "Steel";
    steel.handle = doc.allocate_handle().value();
    doc.objects.insert_or_assign(steel.handle, ObjectType(steel));
    const current_records::ObjectsByName materials(doc, doc.header, RecordKind::Material);
    // The type is spelled out on the first pair alone; the braced second pair takes no part in the
    // deduction and is converted to it. "Twin" exists as a multiline style, so its miss shows that
    // the kind is matched along with the name.
    for (const auto& [name, found] : {std::pair<const char*, std::optional<Handle>>{"STEEL", steel.handle},
                                      {"Twin", std::nullopt}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(current_records::record_named(doc, doc.header, RecordKind::Material, name), found);
        EXPECT_EQ(materials.find(name), found);
    }
}

TEST(NewDocument, ObjectsInOrder) {
    CadDocument doc;
    struct Expected {
        std::uint64_t handle;
        std::size_t tag;  // object kind
        std::uint64_t owner;
    };
    // The order is not that of the handle numbers: 43 follows 34 and 44 follows 41, since each
    // owner comes before what it owns. Tags are plain numbers here, so renumbering the object
    // kinds fails this test even when the objects are unchanged.
    const Expected expected[] = {
        {12, 0, 0},  {33, 0, 12}, {34, 0, 12}, {43, 4, 34}, {41, 0, 12}, {44, 8, 41},
        {42, 0, 12}, {45, 9, 42}, {35, 0, 12}, {46, 1, 35}, {47, 1, 35}, {36, 0, 12},
        {38, 0, 12}, {39, 0, 12}, {40, 0, 12}, {37, 23, 12}, {48, 22, 37},
    };
    // Asserted first because the loop indexes the expected array by position and would run past
    // its end if the drawing held more objects.
    ASSERT_EQ(doc.objects.size(), std::size(expected));
    std::size_t i = 0;
    for (const auto& [key, obj] : doc.objects) {
        // The map key and the handle inside the object are separate values and must be equal, or a
        // lookup by handle would return an object that calls itself something else.
        EXPECT_EQ(key.value, expected[i].handle) << i;
        EXPECT_EQ(obj.handle().value, expected[i].handle) << i;
        EXPECT_EQ(obj.tag(), expected[i].tag) << i;
        EXPECT_EQ(obj.owner_handle().value, expected[i].owner) << i;
        ++i;
    }
    const Dictionary* root = doc.get_object(Handle(12))->get_if<Dictionary>();
    ASSERT_NE(root, nullptr);
    // Entry order and object order are independent. ACAD_PLOTSTYLENAME is the fifth entry here,
    // while its object, 37, is the last but one in the list above.
    const std::vector<std::pair<std::string, std::uint64_t>> root_entries = {
        {"ACAD_GROUP", 33},       {"ACAD_MLINESTYLE", 34}, {"ACAD_LAYOUT", 35},     {"ACAD_PLOTSETTINGS", 36},
        {"ACAD_PLOTSTYLENAME", 37}, {"ACAD_MATERIAL", 38}, {"ACAD_COLOR", 39},      {"ACAD_VISUALSTYLE", 40},
        {"ACAD_MLEADERSTYLE", 41}, {"ACAD_TABLESTYLE", 42},
    };
    ASSERT_EQ(root->entries.size(), root_entries.size());
    for (std::size_t k = 0; k < root_entries.size(); ++k) {
        EXPECT_EQ(root->entries[k].name, root_entries[k].first);
        EXPECT_EQ(root->entries[k].handle.value, root_entries[k].second);
    }
    const Dictionary* layouts = doc.get_object(Handle(35))->get_if<Dictionary>();
    EXPECT_EQ(layouts->get("model")->value, 46u);
    EXPECT_EQ(layouts->get("Layout1")->value, 47u);
    const Layout* model = doc.get_object(Handle(46))->get_if<Layout>();
    EXPECT_EQ(model->name, "Model");
    // Closes the loop with the block records: record 21 names layout 46 and layout 46 names record
    // 21, and the same holds for 24 and 47. Code that moves one end has to move the other.
    EXPECT_EQ(model->block_record_handle.value, 21u);
    EXPECT_EQ(model->layout_flags, 1);
    EXPECT_EQ(model->tab_order, 0);
    EXPECT_EQ(model->extents_max, (Vector3{12, 9, 0}));
    const Layout* paper = doc.get_object(Handle(47))->get_if<Layout>();
    EXPECT_EQ(paper->block_record_handle.value, 24u);
    EXPECT_EQ(paper->tab_order, 1);
    EXPECT_EQ(paper->layout_flags, 0);
    const auto* plot_styles = doc.get_object(Handle(37))->get_if<DictionaryWithDefault>();
    // The default and the "Normal" entry lead to the same object, so a name that is missing and
    // the name "Normal" have one target. It holds 48, the last handle of a new drawing.
    EXPECT_EQ(plot_styles->default_entry.value, 48u);
    EXPECT_EQ(plot_styles->get("Normal")->value, 48u);
    const MLineStyle* mls = doc.get_object(Handle(43))->get_if<MLineStyle>();
    ASSERT_EQ(mls->elements.size(), 2u);
    EXPECT_EQ(mls->elements[0].offset, 0.5);
    EXPECT_EQ(mls->elements[1].offset, -0.5);
    const MultiLeaderStyle* ml = doc.get_object(Handle(44))->get_if<MultiLeaderStyle>();
    EXPECT_EQ(ml->name, "Standard");
    EXPECT_EQ(ml->text_style_handle, Handle(20));
    EXPECT_EQ(ml->content_type, 2);
    // These doubles are compared exactly. That works for a default written as the same decimal
    // literal; a value reached by arithmetic could differ in its last bit and fail.
    EXPECT_EQ(ml->landing_gap, 0.09);
    EXPECT_EQ(ml->dogleg_length, 0.36);
    EXPECT_EQ(ml->arrow_head_size, 0.18);
    EXPECT_EQ(ml->text_top_attachment, 4);
    EXPECT_EQ(ml->break_size, 0.125);
    EXPECT_EQ(ml->leader_line_weight, LineWeight::by_block());
    EXPECT_FALSE(ml->arrow_head_block.has_value());
    const TableStyle* tst = doc.get_object(Handle(45))->get_if<TableStyle>();
    EXPECT_EQ(tst->horizontal_margin, 0.06);
    EXPECT_EQ(tst->data_row.text_height, 0.18);
    EXPECT_EQ(tst->data_row.alignment, 5);
    EXPECT_EQ(tst->header_row.text_height, 0.25);
    EXPECT_EQ(tst->title_row.alignment, 2);
    // A row carries its text style as a handle and as a name. 20 is the handle of the text style
    // "Standard", so the two ways must be kept in step.
    EXPECT_EQ(tst->title_row.text_style_handle, Handle(20));
    EXPECT_EQ(tst->header_row.text_style_name, "Standard");
}

TEST(NewDocument, Classes) {
    CadDocument doc;
    ASSERT_EQ(doc.classes.size(), 260u);
    const char* first[] = {"ACDBDICTIONARYWDFLT", "DICTIONARYVAR", "LAYOUT", "ACDBPLACEHOLDER", "PLOTSETTINGS",
                           "SCALE"};
    // Class numbers start at 500 and follow the position in the list, so inserting a class
    // anywhere but at the end shifts the numbers after it.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(doc.classes.classes()[static_cast<std::size_t>(i)].dxf_name, first[i]);
        EXPECT_EQ(doc.classes.classes()[static_cast<std::size_t>(i)].class_number, 500 + i);
    }
    // SCALE was added first, with the defaults of the first six classes.
    EXPECT_EQ(doc.classes.get_by_name("SCALE")->proxy_flags, 0);
    EXPECT_EQ(doc.classes.classes()[6].dxf_name, "MESH");
    EXPECT_EQ(doc.classes.classes()[6].class_number, 506);
    // 500 + 260 - 1 = 759, which fits numbering without a gap up to the last class.
    EXPECT_EQ(doc.classes.classes().back().class_number, 759);
}

TEST(HandleAllocator, SeededAllocationAndSync) {
    CadDocument doc;
    // The counter still stands at 49. The seed is larger, so allocation starts from it and leaves
    // the counter one past the handle given.
    doc.header.handle_seed = Handle(100);
    EXPECT_EQ(doc.allocate_handle()->value, 100u);
    EXPECT_EQ(doc.next_handle(), 101u);

    struct Case {
        std::uint64_t next, seed;
        std::uint64_t want_next, want_seed, want_allocated;
    };
    // Largest handle in use: 0x1F3 (set on a layer).
    const Case cases[] = {
        {0x20, 0x100, 0x1F4, 0x1F4, 0x1F4},
        {0x20, 0x500, 0x1F4, 0x500, 0x500},
        {0x300, 0x10, 0x300, 0x300, 0x300},
    };
    // Synchronizing lifts the counter to one past the largest handle in use, 0x1F3 + 1 = 0x1F4,
    // and never lowers it, so 0x300 stays. The seed is raised to the counter if it lags behind but
    // keeps a larger value. In the second case the counter is 0x1F4 and the seed 0x500, and
    // allocation takes the larger.
    for (const auto& c : cases) {
        CadDocument d;
        // The handle is set behind the allocator's back on a table record, so synchronizing finds
        // it only if it looks through the tables as well as the objects.
        d.layers.get_mut("0")->handle = Handle(0x1F3);
        d.handle_allocator().restart_at(c.next);
        d.header.handle_seed = Handle(c.seed);
        d.synchronize_handle_allocator();
        EXPECT_EQ(d.next_handle(), c.want_next);
        EXPECT_EQ(d.header.handle_seed.value, c.want_seed);
        EXPECT_EQ(d.allocate_handle()->value, c.want_allocated);
    }
}

TEST(HandleAllocator, AtTheTopGivesFreeHandlesInsteadOfWrapping) {
    CadDocument doc;
    // One past this handle would wrap round to 0, the null handle, so the usual step above the
    // largest one is impossible here.
    doc.objects.insert_or_assign(Handle(UINT64_MAX), PlaceHolder{Handle(UINT64_MAX), Handle(12)});
    doc.synchronize_handle_allocator();
    EXPECT_EQ(doc.next_handle(), UINT64_MAX);
    // Nothing is free above the drawing's handles: the handles come from
    // the gap just above the new drawing's own (30 is its largest), and
    // the counter stays.
    auto h = doc.allocate_handle();
    ASSERT_TRUE(h.has_value()) << h.error().to_string();
    EXPECT_EQ(h->value, 0x31u);
    // Falling back to a gap is ordinary work and reports no error.
    EXPECT_EQ(doc.notifications.error_count(), 0u);
    EXPECT_EQ(doc.next_handle(), UINT64_MAX);
    // An entity without a handle takes the next free one, not a used one.
    auto line = doc.add_entity(Line::make());
    ASSERT_TRUE(line.has_value());
    // Nothing in the drawing holds 0x31, which was only handed out above. The next search still
    // passes over it, so a handle once given is not given again.
    EXPECT_EQ(line->value, 0x32u);

    CadDocument zero;
    // Counter and seed are both zero and nothing synchronizes them, so the 1 comes from the lower
    // limit alone and not from a look at the handles in use.
    zero.handle_allocator().restart_at(0);
    zero.header.handle_seed = Handle(0);
    EXPECT_EQ(zero.allocate_handle()->value, 1u);  // never the null handle
}

TEST(HandleAllocator, TableEntryHandles) {
    CadDocument doc;
    // Adding a record to a table leaves its null handle as it is; numbers are given out later, in
    // one pass.
    for (const char* n : {"A", "B", "C"}) ASSERT_TRUE(doc.layers.add(Layer::make(n)).has_value());
    ASSERT_TRUE(doc.line_types.add(LineType::make("Dash")).has_value());
    EXPECT_TRUE(doc.has_null_table_entries());
    // The counter is ahead of the seed here, so it decides where numbering starts.
    doc.handle_allocator().restart_at(0x30);
    doc.header.handle_seed = Handle(0x2C);
    // Layers are numbered before line types, each table in its own order: A, B and C take 0x30 to
    // 0x32 and Dash takes 0x33. Layer 0 keeps 16, because a handle that is already set is left
    // alone.
    doc.assign_table_entry_handles();
    EXPECT_EQ(doc.layers.get("A")->handle.value, 0x30u);
    EXPECT_EQ(doc.layers.get("B")->handle.value, 0x31u);
    EXPECT_EQ(doc.layers.get("C")->handle.value, 0x32u);
    EXPECT_EQ(doc.line_types.get("Dash")->handle.value, 0x33u);
    EXPECT_EQ(doc.next_handle(), 0x34u);
    EXPECT_EQ(doc.header.handle_seed.value, 0x34u);
    EXPECT_EQ(doc.layers.get("0")->handle.value, 16u);
    EXPECT_FALSE(doc.has_null_table_entries());

    // Two records sharing a name both get their own handle.
    CadDocument dup;
    // The names differ in case only, so a lookup by name could not tell the records apart. The
    // pass has to reach them by position, which is 1 and 2 here, after layer 0.
    dup.layers.add_allow_duplicate(Layer::make("X"));
    dup.layers.add_allow_duplicate(Layer::make("x"));
    dup.assign_table_entry_handles();
    EXPECT_NE(dup.layers.at(1).handle, dup.layers.at(2).handle);
    EXPECT_FALSE(dup.layers.at(2).handle.is_null());

    // Entities and objects with null handles do not count.
    CadDocument only;
    only.add_loaded_entity(Line::make());
    EXPECT_FALSE(only.has_null_table_entries());
}

TEST(Document, AddEntityAndCopyOnWrite) {
    CadDocument doc;
    auto h = doc.add_entity(Line::between({0, 0, 0}, {1, 1, 0}));
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->value, 49u);
    const EntityType* e = doc.get_entity(*h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->common().owner_handle.value, 21u);
    EXPECT_EQ(doc.block_records.get("*Model_Space")->entity_handles, std::vector<Handle>{Handle(49)});

    Line stray = Line::make();
    // No block record has this handle, so the entity is given to model space, record 21, instead
    // of keeping an owner that does not exist.
    stray.common.owner_handle = Handle(0x999);
    auto h2 = doc.add_entity(stray);
    EXPECT_EQ(doc.get_entity(*h2)->common().owner_handle.value, 21u);

    AttributeEntity att = AttributeEntity::make("T", "V");
    auto h3 = doc.add_entity(att);
    // The two are the line and the stray. The attribute is stored in the document and can be found
    // by its handle, but it is not listed among the block's entities.
    EXPECT_EQ(doc.block_records.get("*Model_Space")->entity_handles.size(), 2u);
    EXPECT_NE(doc.get_entity(*h3), nullptr);

    CadDocument copy = doc;
    // Write access through the copy must detach the entity first. If it handed out storage still
    // shared with the first document, the end point there would change as well.
    copy.get_entity_mut(*h)->get_if_mut<Line>()->end = {5, 5, 0};
    EXPECT_EQ(doc.get_entity(*h)->get_if<Line>()->end, (Vector3{1, 1, 0}));
    EXPECT_EQ(copy.get_entity(*h)->get_if<Line>()->end, (Vector3{5, 5, 0}));
}

TEST(ReadStats, CountsFromDocument) {
    CadDocument doc;
    Block b = Block::make("B");
    doc.add_loaded_entity(b);
    doc.add_loaded_entity(Line::make());
    doc.add_loaded_entity(Line::make());
    doc.add_loaded_entity(BlockEnd::make());
    doc.add_entity(Line::make());
    // The error arrives behind a thousand other messages and must still be counted, so the error
    // count cannot rest on which messages are kept.
    for (int i = 0; i < 1000; ++i) doc.notifications.notify(2, "info");
    doc.notifications.notify(3, "dropped error");
    auto stats = ReadStats::from_document(doc, {}, {1, 2, 3, 4}, {0, 0, 0, 1});
    EXPECT_EQ(stats.version, "AC1032");
    // Five entities were added, but the Block and the BlockEnd are not counted here, which leaves
    // the three lines. The document's own entity_count below gives all five.
    EXPECT_EQ(stats.entity_count, 3u);
    EXPECT_EQ(stats.object_count, 17u);
    // In order: layers, line types, text styles, block records, dimension styles, application ids
    // and viewports. The loaded Block "B" adds no block record, so that share stays 2.
    EXPECT_EQ(stats.table_entry_count, 13u);  // 1 + 3 + 1 + 2 + 1 + 4 + 1
    EXPECT_EQ(stats.error_count, 1u);
    EXPECT_EQ(stats.reader_counts[2], 3u);
    // The counts are taken before this line because the document is moved into the outcome and
    // must not be read through doc afterwards.
    auto outcome = ReadOutcome::make(std::move(doc), std::move(stats));
    EXPECT_EQ(outcome.document.entity_count(), 5u);
}

}  // namespace
}  // namespace plotwerk

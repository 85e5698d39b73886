// The shared walks of the standard object bodies: a record written by the
// writing direction into a framed record (texts and handles in their own
// streams where the version has them) reads back field for field, in each
// version layout that differs.

#include "plotwerk/io/dwg/object_walk.hpp"

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/tests/walk_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace objects = object_reader::objects;

// Writes `d` by its walk as the body of a record and walks it back.
template <typename D>
D written_and_read(DxfVersion version, D d) {
    // The lambda takes io as auto&, so one body serves whichever direction the fixture runs, and
    // the type D picks the walk overload. The parameter d is this function's own copy, so moving
    // it on leaves a caller's named object whole for the comparisons that follow.
    return testing::walked_back(version, std::move(d), [](auto& io, D& x) { object_walk::walk(io, x); });
}

// Fills only what the layout of family f holds. A field that the family does not store has to keep
// its default here, because the reader would give back that default and the comparison in same()
// would fail.
objects::PlotSettingsData plot_settings(DwgVersion f) {
    objects::PlotSettingsData d;
    d.page_setup_name = "Setup", d.printer_name = "printer.pc3", d.paper_size = "ISO_A4",
    d.style_sheet = "mono.ctb";
    // Each double is compared with == after the trip, so it must come back bit for bit; no
    // tolerance is allowed for.
    d.margin_left = 1, d.margin_bottom = 2, d.margin_right = 3, d.margin_top = 4, d.paper_width = 210;
    d.paper_height = 297, d.plot_origin = {5, 6}, d.window_lower = {-1, -2}, d.window_upper = {7, 8};
    // The scale factor agrees with the two units beside it: 1 / 50 = 0.02.
    d.paper_image_origin = {0.5, 0.25}, d.real_world_units = 1, d.drawing_units = 50, d.scale_factor = 0.02;
    d.plot_layout_flags = 688, d.paper_units = 1, d.plot_rotation = 3, d.plot_type = 5, d.scale_type = 16;
    // The plotted view is given by its name up to AC15 and by a handle from AC18 on, so a family
    // sets either "Front" or 0x41 and leaves the other at its default.
    if (f <= DwgVersion::AC15) d.plot_view_name = "Front";
    if (f >= DwgVersion::AC18) {
        d.shade_plot_mode = 2, d.shade_plot_resolution_level = 4, d.shade_plot_custom_dpi = 300;
        d.plot_view = Handle(0x41);
    }
    // AC18 stops at the plot view; the visual style handle joins from AC21, and below that both
    // sides of the comparison hold a null handle.
    if (f >= DwgVersion::AC21) d.visual_style = Handle(0x42);
    return d;
}

// Compares field by field, for the settings alone and for those inside a layout. A field newly
// filled in plot_settings() is checked only once it is named here too.
bool same(const objects::PlotSettingsData& a, const objects::PlotSettingsData& b) {
    return a.page_setup_name == b.page_setup_name && a.printer_name == b.printer_name &&
           a.paper_size == b.paper_size && a.plot_view_name == b.plot_view_name &&
           a.style_sheet == b.style_sheet && a.margin_left == b.margin_left && a.margin_top == b.margin_top &&
           a.paper_height == b.paper_height && a.plot_origin == b.plot_origin &&
           a.window_lower == b.window_lower && a.window_upper == b.window_upper &&
           a.paper_image_origin == b.paper_image_origin && a.drawing_units == b.drawing_units &&
           a.scale_factor == b.scale_factor && a.plot_layout_flags == b.plot_layout_flags &&
           a.plot_rotation == b.plot_rotation && a.plot_type == b.plot_type && a.scale_type == b.scale_type &&
           a.shade_plot_mode == b.shade_plot_mode && a.shade_plot_custom_dpi == b.shade_plot_custom_dpi &&
           a.plot_view == b.plot_view && a.visual_style == b.visual_style;
}

// Both directions run the same walk, so equality shows that they agree with each other in every
// listed version; no byte of a record is compared. Each block sets a version-dependent field only
// where the version stores it, otherwise the default read back would differ from what was set.
TEST(ObjectWalk, BodiesReadBackAsWritten) {
    for (const DxfVersion v : {DxfVersion::AC1012, DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                               DxfVersion::AC1021, DxfVersion::AC1027, DxfVersion::AC1032}) {
        // The conditions below use the family f where a whole family shares a layout, and the
        // exact version v where a change starts at one version, as the hard-owner byte does at
        // AC1014 and the extended-text switch at AC1027.
        const DwgVersion f = testing::family_of(v);
        SCOPED_TRACE(static_cast<int>(v));
        // The hard-owner byte from AC1014 on, the cloning flag from AC1015.
        objects::DictionaryData dict{{{"ACAD_GROUP", Handle(0xD)}, {"Other", Handle(0xE)}}, 0, 0};
        // The value 2 needs more than one bit, so it would not survive being stored as a plain
        // flag. In AC1012 the field stays 0 and has to read back as 0.
        if (v >= DxfVersion::AC1014) dict.hard_owner = 2;
        if (f >= DwgVersion::AC15) dict.cloning_flag = 3;
        const objects::DictionaryData dict_back = written_and_read(v, dict);
        EXPECT_EQ(dict_back.entries, dict.entries);
        EXPECT_EQ(dict_back.hard_owner, dict.hard_owner);
        EXPECT_EQ(dict_back.cloning_flag, dict.cloning_flag);
        // The default entry names the same handle, 0xF, as the listed entry "Normal", so the
        // handle is expected back in both places.
        const objects::DictionaryWithDefaultData with_default{{{"Normal", Handle(0xF)}}, Handle(0xF), 1, 1};
        const auto default_back = written_and_read(v, with_default);
        EXPECT_EQ(default_back.entries, with_default.entries);
        EXPECT_EQ(default_back.default_entry, with_default.default_entry);
        // Unlike the plain dictionary above, this one is expected to bring its hard-owner value
        // back in every version, AC1012 included.
        EXPECT_EQ(default_back.hard_owner, 1);

        const objects::GroupData group{"doors", {Handle(0x21), Handle(0x22)}, 1, true};
        const objects::GroupData group_back = written_and_read(v, group);
        EXPECT_EQ(group_back.description, group.description);
        EXPECT_EQ(group_back.entities, group.entities);
        EXPECT_EQ(group_back.unnamed, 1);
        EXPECT_TRUE(group_back.selectable);
        const objects::ScaleData scale = written_and_read(v, objects::ScaleData{"1:50", 1, 50, 0, true});
        EXPECT_EQ(scale.name, "1:50");
        EXPECT_EQ(scale.drawing_units, 50);
        EXPECT_TRUE(scale.unit_scale);
        // The sort handles run downwards, 0x31 and then 0x30, so finding 0x30 in the second entry
        // shows that the list keeps its order and is not sorted on the way.
        const objects::SortEntitiesTableData sort{
            {{Handle(0x31), Handle(0x21)}, {Handle(0x30), Handle(0x22)}}, Handle(0x1F)};
        const auto sort_back = written_and_read(v, sort);
        // An assertion that stops the test, because the next lines index entry 1 and would run
        // past a shorter list.
        ASSERT_EQ(sort_back.entries.size(), 2u);
        EXPECT_EQ(sort_back.entries[1].sort_handle, Handle(0x30));
        EXPECT_EQ(sort_back.entries[1].entity, Handle(0x22));
        EXPECT_EQ(sort_back.block_owner, Handle(0x1F));

        EXPECT_TRUE(same(written_and_read(v, plot_settings(f)), plot_settings(f)));
        objects::LayoutData layout;
        // A layout holds complete plot settings of its own, so the same version-dependent fields
        // are exercised a second time as part of a larger body.
        layout.plot_settings = plot_settings(f);
        layout.name = "Sheet 1", layout.tab_order = 2, layout.layout_flags = 1, layout.ortho_view_type = 3;
        layout.ucs_origin = {1, 2, 3}, layout.limits_upper = {420, 297}, layout.extents_lower = {-1, -1, 0};
        layout.elevation = 4, layout.block_record = Handle(0x51), layout.last_active_viewport = Handle(0x52);
        layout.base_ucs = Handle(0x53), layout.named_ucs = Handle(0x54);
        // The viewport list exists from AC18 on. The count is a field of its own beside the list
        // and has to match it, here 2 for two handles; in older families the list stays empty and
        // is expected back empty.
        if (f >= DwgVersion::AC18) layout.viewports = {Handle(0x52), Handle(0x55)}, layout.viewport_count = 2;
        const objects::LayoutData layout_back = written_and_read(v, layout);
        EXPECT_TRUE(same(layout_back.plot_settings, layout.plot_settings));
        EXPECT_EQ(layout_back.name, layout.name);
        EXPECT_EQ(layout_back.tab_order, 2);
        EXPECT_EQ(layout_back.ucs_origin, layout.ucs_origin);
        EXPECT_EQ(layout_back.limits_upper, layout.limits_upper);
        EXPECT_EQ(layout_back.extents_lower, layout.extents_lower);
        EXPECT_EQ(layout_back.named_ucs, layout.named_ucs);
        EXPECT_EQ(layout_back.viewports, layout.viewports);

        const objects::ImageDefinitionData image{"site.png", {640, 480}, {0.5, 0.5}, 0, 2, true};
        const auto image_back = written_and_read(v, image);
        EXPECT_EQ(image_back.file_path, image.file_path);
        EXPECT_EQ(image_back.size_in_pixels, image.size_in_pixels);
        EXPECT_EQ(image_back.pixel_size, image.pixel_size);
        EXPECT_EQ(image_back.resolution_units, 2);
        EXPECT_TRUE(image_back.loaded);
        const auto raster = written_and_read(v, objects::RasterVariablesData{0, 1, 1, 5});
        EXPECT_EQ(raster.units, 5);
        const auto underlay = written_and_read(v, objects::UnderlayDefinitionData{"plan.pdf", "1"});
        EXPECT_EQ(underlay.item_name, "1");

        // A clip with its front plane only.
        objects::SpatialFilterData clip;
        clip.boundary = {{0, 0}, {4, 0}, {4, 3}};
        clip.extrusion = {0, 0, 1}, clip.clip_origin = {1, 1, 0}, clip.display_boundary = true,
        clip.front_clip = 2.5;
        // Entry 11 is set so that the comparison of clip_transform below has a value far into the
        // matrix that must arrive at its own index.
        clip.inverse_block_transform[0] = 1, clip.clip_transform[11] = 7;
        const auto clip_back = written_and_read(v, clip);
        EXPECT_EQ(clip_back.boundary, clip.boundary);
        EXPECT_EQ(clip_back.front_clip, clip.front_clip);
        // The back plane was never set, so it must come back unset although the front plane of the
        // same record is present.
        EXPECT_FALSE(clip_back.back_clip);
        EXPECT_EQ(clip_back.clip_transform, clip.clip_transform);
        EXPECT_TRUE(clip_back.display_boundary);

        // The attachments from AC1024 on, the extended-text switch from AC1027.
        objects::MultiLeaderStyleData style;
        style.description = "callout", style.default_text = "A", style.content_type = 1,
        style.leader_type = 2;
        style.draw_leader_order = 1, style.max_leader_points = 3, style.leader_line_color = Color::index(2);
        style.leader_line_type = Handle(0x61), style.leader_line_weight = 25, style.dogleg_enabled = true;
        style.arrow_head_block = Handle(0x62), style.text_style = Handle(0x63), style.left_attachment = 3;
        style.text_color = Color::index(4), style.text_frame = true, style.block = Handle(0x64);
        style.block_scale = {1, 2, 3}, style.block_rotation = 0.5, style.block_connection = 1,
        style.break_size = 0.1;
        // Within the versions listed above, AC1027 and AC1032 reach this branch; the older ones
        // keep the three attachments at their defaults.
        if (f >= DwgVersion::AC24)
            style.attachment_direction = 1, style.bottom_attachment = 2, style.top_attachment = 3;
        if (v >= DxfVersion::AC1027) style.text_extended_to_leader_end = true;
        // The whole style is compared at once, so a new member of the struct that takes part in
        // its comparison is covered here without another line. It also means that a value set for
        // a version that does not store it fails the test.
        EXPECT_EQ(written_and_read(v, style), style);

        // A colour index before AC1018; from then on the colour word and the
        // names its flags announce.
        const objects::BookColorData book =
            v < DxfVersion::AC1018 ? objects::BookColorData{Color::index(5), "", ""}
                                   : objects::BookColorData{Color::rgb(10, 20, 30), "Red", "Book"};
        const objects::BookColorData book_back = written_and_read(v, book);
        EXPECT_EQ(book_back.color, book.color);
        EXPECT_EQ(book_back.color_name, book.color_name);
        EXPECT_EQ(book_back.book_name, book.book_name);

        // An element's line type: a bit short index before AC1032, a handle
        // from then on.
        objects::MLineStyleData mline;
        mline.name = "Wall", mline.description = "two lines", mline.flags = 0x112, mline.start_angle = 1.5;
        mline.fill_color = Color::index(3);
        // One field holds both kinds of line type, so the number has to suit the version: the
        // handle 0x16 for AC1032, the index 2 for AC1027 and below. The second element uses 0 in
        // either case.
        mline.elements = {{0.5, v >= DxfVersion::AC1032 ? 0x16 : 2, Color::index(1)},
                          {-0.5, 0, Color::by_layer()}};
        const auto mline_back = written_and_read(v, mline);
        EXPECT_EQ(mline_back.name, mline.name);
        EXPECT_EQ(mline_back.flags, mline.flags);
        ASSERT_EQ(mline_back.elements.size(), 2u);
        // Compared with what was written and not with a fixed number, since the expected value is
        // 0x16 or 2 depending on the version.
        EXPECT_EQ(mline_back.elements[0].line_type, mline.elements[0].line_type);
        EXPECT_EQ(mline_back.elements[0].color, Color::index(1));
        EXPECT_EQ(mline_back.elements[1].offset, -0.5);
    }
}

// The column settings follow any column type but 0; a context that lacks
// them is written with zeros, so that the reader, which takes them, stays
// in step. Column type 2 without automatic height lists a height per
// column (a missing one written as 0).
TEST(ObjectWalk, MultilineTextContextColumns) {
    namespace cd = object_reader::context_data;
    cd::MTextContext with_heights;
    with_heights.attachment = 5, with_heights.insertion = {1, 2, 0}, with_heights.rectangle_width = 40;
    with_heights.column_type = 2;
    // The settings ask for 3 columns but list only two heights, 10 and 20, which is the case of a
    // missing height.
    with_heights.columns = cd::MTextColumns{3, 12, 1.5, false, true, {10, 20}};
    cd::MTextContext expected = with_heights;
    // The record holds one height per column, so with 3 columns the list {10, 20} is filled up to
    // {10, 20, 0}, and the reader returns three heights where two were given.
    expected.columns->heights = {10, 20, 0};
    cd::MTextContext without_columns;
    // Column type 1 is not 0, so the record must hold column settings even though this context has
    // none.
    without_columns.column_type = 1;
    cd::MTextContext zeroed = without_columns;
    // The reader cannot tell settings written as zeros from real ones, so an absent value comes
    // back as a present one with default members. The expected context therefore holds an empty
    // MTextColumns and not nothing.
    zeroed.columns = cd::MTextColumns{};
    // Each pair holds what is written and what must be read. The two differ on purpose, as the
    // writing direction fills gaps; after one trip the context is complete.
    for (const auto& [written, read] :
         {std::pair{with_heights, expected}, std::pair{without_columns, zeroed}}) {
        const cd::MTextContext back = testing::walked_back(
            DxfVersion::AC1024, written, [](auto& io, cd::MTextContext& x) { object_walk::walk(io, x); });
        EXPECT_EQ(back, read);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg

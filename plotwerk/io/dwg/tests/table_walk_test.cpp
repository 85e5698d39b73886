// The shared walks of the symbol-table record bodies: a record written by
// the writing direction into a framed record (texts and handles in their
// own streams where the version has them) reads back field for field, in
// each version layout that differs.

#include "plotwerk/io/dwg/table_walk.hpp"

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/tests/walk_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace tables = object_reader::tables;

// Each test loops over these versions and derives a DwgVersion from each with testing::family_of.
// The builders below use it to decide which fields to fill, so that no field is expected back from
// a layout that does not hold it.
constexpr DxfVersion kVersions[] = {DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                    DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1027};

// Writes `d` by its walk as the body of a record and walks it back.
template <typename D, typename... Extra>
D written_and_read(DxfVersion version, D d, Extra&... extra) {
    // The lambda takes `io` as auto, so one body is instantiated for the writing and for the
    // reading direction, and takes D by non-const reference because reading fills it. `extra` is
    // captured by reference, so the caller's own objects go through both walks.
    return testing::walked_back(version, std::move(d),
                                [&](auto& io, D& x) { table_walk::walk(io, x, extra...); });
}

// Needs both versions: most fields follow the family, but `extra` starts at AC1027, which is
// tested on the DxfVersion.
tables::LayerData layer(DwgVersion f, DxfVersion v) {
    tables::LayerData d;
    d.frozen = true, d.on = false, d.locked = true, d.color = Color::index(5), d.line_type = Handle(0x15);
    // The commas keep all three assignments under the one `if`. With a semicolon in place of a
    // comma, the rest would be set for the oldest layout too.
    if (f >= DwgVersion::AC15) d.plot = false, d.line_weight = 35, d.plot_style = Handle(0x61);
    // Replaces the index colour 5 set above, so this line must come after it. Families before AC18
    // expect index 5 back, later ones the RGB colour with both names.
    if (f >= DwgVersion::AC18) d.color = Color::rgb(1, 2, 3), d.color_name = "Red", d.book_name = "Book";
    if (f >= DwgVersion::AC21) d.material = Handle(0x62);
    if (v >= DxfVersion::AC1027) d.extra = Handle(0x63);
    return d;
}

// A plain dash and a shape dash, and a text dash when asked.
tables::LinetypeData linetype(bool text) {
    tables::LinetypeData d;
    d.description = "dash dot", d.pattern_length = 1.5, d.alignment = 65, d.xref_block = Handle(0x3);
    // `shape_styles` runs parallel to `segments`: the plain dash has a null handle in the first
    // place, the shape dash has 0x11 in the second.
    d.segments = {{"", 0.5, 0, 0, 1, 0, 0, 0}, {"", -0.25, 0.1, 0.2, 2, 0.3, 7, 4}};
    d.shape_styles = {Handle{}, Handle(0x11)};
    // Both lists grow together, giving three dashes and three handles. A dash pushed without its
    // handle would break the pairing.
    if (text) d.segments.push_back({"", -0.25, 0, 0, 1, 0, 2, 2}), d.shape_styles.push_back(Handle(0x12));
    return d;
}

// The conditions add up: a family from AC21 on gets the common fields, those from AC15 and those
// from AC21, while AC1014 gets the common ones alone.
tables::VPortData vport(DwgVersion f) {
    tables::VPortData d;
    d.view_height = 12, d.aspect_ratio = 20, d.view_center = {1, 2}, d.view_target = {3, 4, 5};
    d.view_direction = {0, 0.6, 0.8}, d.view_twist = 0.25, d.lens_length = 35, d.front_clip = 1,
    d.back_clip = -1;
    d.view_mode = {true, false, true, true}, d.lower_left = {-1, -2}, d.upper_right = {3, 4};
    d.ucs_follow = true, d.circle_zoom = 1000, d.fast_zoom = true, d.ucs_icon = {true, false},
    d.grid_on = true;
    d.grid_spacing = {0.5, 0.5}, d.snap_on = true, d.snap_style = true, d.snap_isopair = 2,
    d.snap_rotation = 0.1;
    d.snap_base = {1, 1}, d.snap_spacing = {0.25, 0.25}, d.xref_block = Handle(0x5);
    if (f >= DwgVersion::AC15) {
        d.render_mode = 3, d.extra_ucs_flag = true, d.ucs_per_viewport = false, d.ucs_origin = {1, 2, 3};
        d.ucs_x_axis = {0, 1, 0}, d.ucs_y_axis = {-1, 0, 0}, d.ucs_elevation = 4, d.ucs_ortho_type = 2;
        d.named_ucs = Handle(0x21), d.base_ucs = Handle(0x22);
    }
    if (f >= DwgVersion::AC21) {
        d.use_default_lights = false, d.default_lighting_type = 0, d.brightness = 0.5, d.contrast = 0.25;
        d.ambient_color = Color::index(3), d.grid_flags = 13, d.grid_major = 10;
        d.background = Handle(0x23), d.visual_style = Handle(0x24), d.sun = Handle(0x25);
    }
    return d;
}

// `ucs` has an effect from AC15 on only. For AC1014 both values of it build the same view, without
// a coordinate system.
tables::ViewData view(DwgVersion f, bool ucs) {
    tables::ViewData d;
    d.view_height = 12, d.view_width = 20, d.view_center = {1, 2}, d.target = {3, 4, 5};
    d.view_direction = {0, 0.6, 0.8}, d.twist = 0.25, d.lens_length = 35,
    d.view_mode = {false, true, false, true};
    d.paper_space = true;
    if (f >= DwgVersion::AC15) d.render_mode = 1;
    if (f >= DwgVersion::AC15 && ucs) {
        // `has_ucs` is set together with the fields that depend on it. Without it, the test would
        // expect coordinate system values from a view that says it has none.
        d.has_ucs = true, d.ucs_origin = {1, 2, 3}, d.ucs_ortho_view_type = 4, d.ucs_elevation = 2;
        d.base_ucs = Handle(0x31), d.named_ucs = Handle(0x32);
    }
    if (f >= DwgVersion::AC21) {
        d.camera_plottable = true, d.brightness = 0.5, d.ambient_color = Color::index(1);
        d.background = Handle(0x33), d.visual_style = Handle(0x34), d.sun = Handle(0x35),
        d.live_section = Handle(0x36);
    }
    return d;
}

tables::UcsData ucs(DwgVersion f) {
    tables::UcsData d;
    d.origin = {1, 2, 3}, d.x_axis = {0, 1, 0}, d.y_axis = {-1, 0, 0};
    // Before AC15 only the origin and the two axes are filled, and the other members keep their
    // defaults.
    if (f >= DwgVersion::AC15) {
        d.elevation = 2.5, d.ortho_view_type = 3, d.ortho_type = 4;
        d.base_ucs = Handle(0x41), d.named_ucs = Handle(0x42);
    }
    return d;
}

// A block with entities and inserts, or an external reference (no
// entity list).
tables::BlockHeaderData block(DwgVersion f, bool xref) {
    tables::BlockHeaderData d;
    d.anonymous = true, d.has_attributes = true, d.is_xref = xref, d.base_point = {1, 2, 3};
    d.xref_path = xref ? "other.dwg" : "";
    d.block_entity = Handle(0x51), d.end_block_entity = Handle(0x52);
    // Up to AC15 a block names its first and last entity; from AC18 on the same two handles, 0x53
    // and 0x54, go into `owned_entities` instead. An external reference gets neither form.
    if (f <= DwgVersion::AC15 && !xref) d.first_entity = Handle(0x53), d.last_entity = Handle(0x54);
    if (f >= DwgVersion::AC15) {
        // Counts and lists are separate fields that are filled by hand, so they have to agree: two
        // count bytes for two inserts here, and `preview_size` 3 for three preview bytes below.
        d.loaded = true, d.insert_count_bytes = {1, 1}, d.inserts = {Handle(0x55), Handle(0x56)};
        d.description = "a block", d.preview_size = 3, d.preview = {1, 2, 3}, d.layout = Handle(0x57);
    }
    if (f >= DwgVersion::AC18 && !xref)
        d.owned_object_count = 2, d.owned_entities = {Handle(0x53), Handle(0x54)};
    if (f >= DwgVersion::AC21) d.insert_units = 4, d.explodable = false, d.block_scaling = 1;
    return d;
}

tables::DimStyleData dimstyle(DwgVersion f) {
    tables::DimStyleData d;
    d.dimpost = "<> mm", d.dimapost = "[]", d.dimscale = 2, d.dimtm = 0.5, d.dimgap = 0.25, d.dimtol = true;
    d.dimtih = false, d.dimsoxd = true, d.dimaltd = 3, d.dimzin = 8, d.dimtolj = 0, d.dimjust = 2,
    d.dimupt = true;
    d.dimtzin = 4, d.dimtad = 1, d.dimdec = 2, d.dimalttd = 5, d.dimclrd = Color::index(1),
    d.dimclrt = Color::index(3);
    d.dimtxsty = Handle(0x61);
    // Up to AC12 the arrow blocks are given by name, afterwards by handle. The null `dimblk1`
    // stands between set handles on purpose: it has to keep its place, or `dimblk2` would not come
    // back as 0x64.
    if (f <= DwgVersion::AC12) {
        d.dimfit = 3, d.dimunit = 6, d.dimblk_name = "_DOT", d.dimblk2_name = "_OPEN";
    } else {
        d.dimazin = 2, d.dimaltrnd = 0.5, d.dimadec = 1, d.dimfrac = 2, d.dimlunit = 4, d.dimdsep = 44;
        d.dimtmove = 1, d.dimatfit = 1, d.dimlwd = -2, d.dimlwe = 25;
        d.dimldrblk = Handle(0x62), d.dimblk = Handle(0x63), d.dimblk1 = Handle{}, d.dimblk2 = Handle(0x64);
    }
    if (f >= DwgVersion::AC21) {
        d.dimfxl = 1.5, d.dimjogang = 0.5, d.dimtfill = 2, d.dimtfillclr = Color::index(4), d.dimarcsym = 1;
        d.dimfxlon = true, d.dimltype = Handle(0x65), d.dimltex1 = Handle(0x66);
    }
    if (f >= DwgVersion::AC24) d.dimtxtdirection = true, d.dimaltmzf = 100, d.dimaltmzs = "cm", d.dimmzf = 10;
    return d;
}

// Whole structs are compared with ==, and the expected value is built afresh by the same builder.
// A field left at its default in the builder proves little, since a walk that skips it could still
// pass, so a new field needs a distinct value there.
TEST(TableWalk, RecordBodiesReadBackAsWritten) {
    for (const DxfVersion v : kVersions) {
        const DwgVersion f = testing::family_of(v);
        SCOPED_TRACE(static_cast<int>(v));
        EXPECT_EQ(written_and_read(v, layer(f, v)), layer(f, v));
        tables::TextStyleData style;
        style.vertical = true, style.fixed_height = 2.5, style.width_factor = 0.8, style.oblique_angle = 0.2;
        style.generation_flags = 6, style.last_height = 3, style.font_name = "txt.shx";
        style.big_font_name = "big.shx", style.xref_block = Handle(0x9);
        EXPECT_EQ(written_and_read(v, style), style);
        EXPECT_EQ(written_and_read(v, vport(f)), vport(f));
        // Both forms of the view go through, because the fields after `has_ucs` are filled in one
        // of them only.
        for (bool with_ucs : {false, true})
            EXPECT_EQ(written_and_read(v, view(f, with_ucs)), view(f, with_ucs));
        EXPECT_EQ(written_and_read(v, ucs(f)), ucs(f));
        for (bool xref : {false, true}) EXPECT_EQ(written_and_read(v, block(f, xref)), block(f, xref));
        EXPECT_EQ(written_and_read(v, dimstyle(f)), dimstyle(f));
        const tables::AppIdData app{"", Handle(0x7), 3};
        EXPECT_EQ(written_and_read(v, app), app);
        // This record is walked only for the families up to AC15.
        if (f <= DwgVersion::AC15) {
            const tables::VxTableRecordData vx{"",   Handle{}, Handle(0x71), Handle(0x72),
                                               true, true,     false,        true};
            EXPECT_EQ(written_and_read(v, vx), vx);
        }
    }
}

// The line type's dashes, and its strings area as the writer filled it:
// 256 bytes before AC1021 whatever the dashes, from then on 512 bytes with
// a text dash and none without.
TEST(TableWalk, LinetypeDashesAndStringsArea) {
    for (const DxfVersion v : kVersions) {
        const DwgVersion f = testing::family_of(v);
        for (const bool text : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(v) << " text " << text);
            tables::LinetypeData d = linetype(text);
            // The size depends on version and dashes: AC1015 gives 256 either way, AC1024 gives
            // 512 with a text dash and 0 without.
            std::vector<std::byte> area(f < DwgVersion::AC21 ? 256 : text ? 512 : 0);
            // Guarded by `text` because from AC1021 on the area is empty without a text dash, and
            // index 2 would lie outside it.
            if (text) area[2] = std::byte{'B'};
            // The walks get `area` itself by reference, so the copy has to be taken before the
            // trip to have something to compare with afterwards.
            const std::vector<std::byte> written = area;
            EXPECT_EQ(written_and_read(v, d, area), d);
            EXPECT_EQ(area, written);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg

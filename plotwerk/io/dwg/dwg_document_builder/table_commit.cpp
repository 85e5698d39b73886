// Pass 1, last step: the parsed table entries, with their repaired block
// names, become the records of the document's tables, each table in the
// order its control lists them, and the block headers' owned-object lists
// become the owner links of the ownership pass.

#include <algorithm>
#include <cstring>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/dimstyle_fields.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

// The parsed entries are walked once, and each goes by the type it holds to a maker whose record
// enters the matching table. The tables are then reordered by their controls' handle lists and
// copied to their final size. Names that records need for line types and text styles come from the
// maps in the build state, not from the tables being filled, so the order of the entries does not
// affect them. Making a block record also notes the space handles in the header and the owned
// handles in the state, which is why the spaces can be moved to the front only after the walk.
Vector3 vec(DwgPoint3 p) { return {p.x, p.y, p.z}; }
Vector2 vec2(std::array<double, 2> p) { return {p[0], p[1]}; }

// The first block of an application in a record's raw extended data.
const std::vector<std::uint8_t>* xdata_block(const CadDocument& doc, Handle own, std::optional<Handle> app) {
    // An unregistered application, a record without extended data and an application without a
    // block in it all give null, which the two layer functions below take as "nothing stored". The
    // result points into the document's own map and holds only as long as that map is not changed.
    if (!app) return nullptr;
    auto it = doc.object_raw_xdata.find(own);
    if (it == doc.object_raw_xdata.end()) return nullptr;
    for (const auto& [application, bytes] : it->second)
        if (application == *app) return &bytes;
    return nullptr;
}

// "AcCmTransparency": a 32-bit integer item (code 71) whose top byte says
// by block (1) or a level (2, 3: 255 minus the low byte).
Transparency layer_transparency(const std::vector<std::uint8_t>* block) {
    // One code byte and four value bytes are needed, so a shorter block or another code gives the
    // default, a transparency of 0.
    if (!block || block->size() < 5 || (*block)[0] != 71) return Transparency::value(0);
    std::uint32_t v = 0;
    // The value is stored with its lowest byte first. The bytes 7F 00 00 02 after the code give
    // 0x0200007F.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{(*block)[1 + i]} << (8 * i);
    const std::uint32_t top = v >> 24;
    if (v == 0) return Transparency::value(0);
    if (top == 1) return Transparency::by_block();
    // For 0x0200007F the top byte is 2 and the low byte 127, so the level is 255 - 127 = 128. A
    // low byte of 255 gives 0, which is the same as no transparency.
    if (top == 2 || top == 3) return Transparency::value(static_cast<std::uint8_t>(255 - (v & 0xFF)));
    return Transparency::value(0);
}

// "AcAecLayerStandard": the second string value is the description.
std::optional<std::string> layer_description(const std::vector<std::uint8_t>* block, bool r2007) {
    // Only string values are counted, so items of other kinds before or between them do not shift
    // the result. A missing block, one that cannot be decoded and one with fewer than two strings
    // all leave the layer without a description.
    if (!block) return std::nullopt;
    auto values = eed_codec::decode_values(std::span<const std::uint8_t>(*block), r2007);
    if (!values) return std::nullopt;
    int strings = 0;
    for (const XDataValue& v : *values)
        if (v.kind() == XDataValue::Kind::String && ++strings == 2) return std::string(*v.as_text());
    return std::nullopt;
}

// Application names are compared without regard to ASCII case, and the first match in parse order
// wins. Entries of other tables give a null pointer in the test and are passed over.
std::optional<Handle> first_app(const std::vector<ParsedEntry>& parsed, std::string_view name) {
    for (const ParsedEntry& e : parsed)
        if (auto* a = std::get_if<AppIdData>(&e.data); a && support::text::equals_ignore_ascii_case(a->name, name))
            return e.handle;
    return std::nullopt;
}

// A table record replaces the one with the same key.
template <typename T>
void replace_record(Table<T>& table, T record) {
    // The old record is removed before the add, so that its key is free. Of two entries with the
    // same name the later one therefore stays. The name has to be used here, before the record is
    // moved away.
    table.remove(record.name);
    (void)table.add(std::move(record));
}

// The records a table's control lists take the places such records hold,
// in the control's order (the file reads them in handle order). The others
// keep their places: those the new drawing made, the ByBlock and ByLayer
// line types (which the control names apart) and any record the control
// does not list. The space blocks, which the block control names apart
// too, then go first (spaces_first).
template <typename T>
void order_as_listed(Table<T>& table, const std::vector<Handle>& listed) {
    // Without a list there is no order to apply, and fewer than two records cannot be out of
    // order.
    if (listed.empty() || table.size() < 2) return;
    // A handle that the control lists twice keeps its first position, as try_emplace does not
    // overwrite.
    HandleHashMap<std::size_t> rank;
    for (std::size_t i = 0; i < listed.size(); ++i) rank.try_emplace(listed[i], i);
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (rank.contains(table.at(i).handle)) places.push_back(i);
    // Both lists hold the same table positions: places in ascending order, moved in the control's
    // order. The stable sort keeps records that share a handle in their present order.
    std::vector<std::size_t> moved = places;
    std::stable_sort(moved.begin(), moved.end(), [&](std::size_t a, std::size_t b) {
        return rank.at(table.at(a).handle) < rank.at(table.at(b).handle);
    });
    if (moved == places) return;
    // The order starts as "everything stays" and only the listed places are changed. For a table
    // A, X, B, C with the control listing C, A, B, places is 0, 2, 3 and moved is 3, 0, 2. The
    // order becomes 3, 1, 0, 2, which gives C, X, A, B with the unlisted X where it was.
    std::vector<std::size_t> order(table.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Since places and moved are the same set, each index still occurs exactly once in the order,
    // and no record is lost or doubled.
    for (std::size_t k = 0; k < places.size(); ++k) order[places[k]] = moved[k];
    table.reorder(order);
}

// A DWG holds no place for the two space records (the block control names
// them apart from its list): *Model_Space and then the active *Paper_Space
// come first, as the authoring application lists them in the DXF of every
// drawing; the other records keep their order. A space the control does
// list keeps the place it gives.
void spaces_first(Table<BlockRecord>& blocks, const std::vector<Handle>& listed, Handle model, Handle paper) {
    // The order is built from old positions, the spaces first and then all that is not yet placed.
    // With A, *Paper_Space, *Model_Space and neither space listed it becomes 2, 1, 0.
    std::vector<std::size_t> order;
    std::vector<bool> placed(blocks.size(), false);
    for (const Handle space : {model, paper}) {
        // A null handle means that no such space was found, and a listed space has its place
        // already.
        if (space.is_null() || std::find(listed.begin(), listed.end(), space) != listed.end()) continue;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (blocks.at(i).handle == space) {
                // If both handles name the same block it is entered once. A second entry would
                // make the order longer than the table.
                if (!placed[i]) order.push_back(i);
                placed[i] = true;
                break;
            }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (!placed[i]) order.push_back(i);
    blocks.reorder(order);
}

// A table filled record by record has grown by doubling, up to half of it
// unused for the rest of the run; a copy holds just its records.
template <typename... T>
void fit_to_records(Table<T>&... tables) {
    ((tables = Table<T>(tables)), ...);
}

// A record of the entry's name and handle.
template <typename T, typename D>
T named_record(const ParsedEntry& e, const D& d) {
    T t = T::make(d.name);
    t.handle = e.handle;
    return t;
}

// The two external-reference flags a record's head holds. The record's
// first flag bit is not the DXF "referenced" bit and stays in the file.
template <typename T, typename D>
void keep_xref_state(T& t, const D& d) {
    t.xref_dependent = d.xref_dependent, t.xref_resolved = d.xref_resolved;
}

// A named record with its external-reference flags.
template <typename T, typename D>
T flagged_record(const ParsedEntry& e, const D& d) {
    T t = named_record<T>(e, d);
    keep_xref_state(t, d);
    return t;
}

// Only a true colour is changed, into the index that approximates it. Index colours and the
// special kinds pass through as they are.
Color as_index_color(Color c) {
    return c.kind() == Color::Kind::Rgb ? Color::index(static_cast<std::uint8_t>(c.approximate_index())) : c;
}

Layer make_layer(BuildState& s, const ParsedEntry& e, const tables::LayerData& d, std::optional<Handle> transparency_app,
                 std::optional<Handle> standard_app) {
    Layer l = flagged_record<Layer>(e, d);
    const std::string* line_type = HandleMaps::find(s.names.line_types, d.line_type);
    // A layer whose line type handle is not in the map still gets a usable name.
    l.line_type = line_type ? *line_type : "Continuous";
    l.color = d.color;
    l.color_name = d.color_name;
    l.color_book_name = d.book_name;
    l.plot_style_handle = d.plot_style;
    l.material_handle = d.material;
    l.line_weight = LineWeight::from_dxf(d.line_weight);
    l.frozen = d.frozen;
    // The record says whether the layer is on and the table whether it is off, so the value is
    // turned round.
    l.off = !d.on;
    l.frozen_in_new_viewports = d.frozen_in_new_viewports;
    l.locked = d.locked;
    l.plotting = d.plot;
    // Transparency and description are not fields of the layer record but extended data stored
    // under its handle. Without the application, null comes back and the defaults apply.
    l.transparency = layer_transparency(xdata_block(s.doc, e.handle, transparency_app));
    l.description = layer_description(xdata_block(s.doc, e.handle, standard_app), s.r2007_strings());
    return l;
}

// Besides returning the record, this changes the build state and the document's header, so it has
// to be called once for each block entry and not merely to look at one.
BlockRecord make_block_record(BuildState& s, const ParsedEntry& e, const tables::BlockHeaderData& d) {
    BlockRecord b = flagged_record<BlockRecord>(e, d);
    b.anonymous = d.anonymous;
    b.has_attribute_definitions = d.has_attributes;
    b.is_xref = d.is_xref;
    b.is_overlay = d.is_xref_overlay;
    // Values that the record does not have get the model's defaults here: not loaded, explodable,
    // insertion units 0 and free scaling.
    b.is_loaded = d.loaded.value_or(false);
    b.explodable = d.explodable.value_or(true);
    b.insertion_units = d.insert_units.value_or(0);
    b.scale_uniformly = d.block_scaling.value_or(0) != 0;
    b.base_point = vec(d.base_point);
    b.xref_path = d.xref_path;
    b.description = d.description.value_or(std::string());
    b.preview = d.preview;
    b.block_references = d.inserts;
    b.block_entity_handle = d.block_entity;
    b.block_end_handle = d.end_block_entity;
    b.layout_handle = d.layout.value_or(Handle{});
    // The whole name must match, so *Paper_Space0 and its like, the inactive layouts' blocks, do
    // not change the header. If a name occurs twice, the later entry's handle stays.
    if (support::text::equals_ignore_ascii_case(d.name, "*Model_Space")) s.doc.header.model_space_block_record = e.handle;
    if (support::text::equals_ignore_ascii_case(d.name, "*Paper_Space")) s.doc.header.paper_space_block_record = e.handle;
    // The list is kept under the block's handle for the ownership pass. It is a copy, because the
    // parsed entry is const here.
    s.block_owned_handles.insert_or_assign(e.handle, d.owned_entities);
    s.owned_entities = saturating_add(s.owned_entities, d.owned_entities.size());
    return b;
}

TextStyle make_text_style(const ParsedEntry& e, const tables::TextStyleData& d) {
    TextStyle t = flagged_record<TextStyle>(e, d);
    t.is_shape_file = d.shape_file;
    t.is_vertical = d.vertical;
    t.fixed_height = d.fixed_height;
    t.width_factor = d.width_factor;
    t.oblique_angle = d.oblique_angle;
    // Bit 2 means backwards and bit 4 upside down, so a value of 6 sets both.
    t.backwards = d.generation_flags & 2;
    t.upside_down = d.generation_flags & 4;
    t.last_height = d.last_height;
    t.font_file = d.font_name;
    t.big_font_file = d.big_font_name;
    // The family is not taken from the entry, so whatever the made record starts with is cleared.
    t.font_family.clear();
    t.font_flags = 34;
    return t;
}

LineType make_line_type(const ParsedEntry& e, const tables::LinetypeData& d) {
    LineType t = LineType::make(d.name, d.description);
    t.handle = e.handle;
    keep_xref_state(t, d);
    t.pattern_length = d.pattern_length;
    // DXF defines no alignment other than 'A', so it is set here rather than taken from the entry.
    t.alignment = 'A';
    for (std::size_t i = 0; i < d.segments.size(); ++i) {
        const tables::LinetypeSegment& seg = d.segments[i];
        LineTypeElement el;
        el.length = seg.length;
        // The list of shape styles may be shorter than the list of segments. A segment beyond its
        // end gets a null handle instead of a read past the end.
        const Handle style = i < d.shape_styles.size() ? d.shape_styles[i] : Handle{};
        // Any one sign of an embedded text or shape is enough: a style handle, one of the bits 2
        // and 4, or a shape number. A plain dash, dot or gap has none of them and takes over just
        // its length.
        if (!style.is_null() || (seg.flags & 6) || seg.shape_number != 0) {
            const auto flags = static_cast<std::uint8_t>(seg.flags);
            el.shape_number = seg.shape_number;
            el.style_handle = style;
            el.scale = seg.scale;
            el.rotation = seg.rotation;
            el.offset_x = seg.x_offset;
            el.offset_y = seg.y_offset;
            if (flags & 2) el.text = seg.text;
            // If both bits are set, text wins over shape, in keeping with the line above, which
            // takes the text over whenever bit 2 is set.
            el.embedded = (flags & 2)   ? LineTypeElement::Embedded::Text
                          : (flags & 4) ? LineTypeElement::Embedded::Shape
                                        : LineTypeElement::Embedded::None;
            // Flags of 27 (16 + 8 + 2 + 1) mean a text with absolute rotation that is kept
            // upright, and leave 1 in further_type_bits once the four known bits are shifted out.
            el.rotation_absolute = flags & 1;
            el.upright = flags & 8;
            el.further_type_bits = static_cast<std::uint8_t>(flags >> 4);
        }
        t.elements.push_back(std::move(el));
    }
    return t;
}

DimStyle make_dim_style(BuildState& s, const ParsedEntry& e, const tables::DimStyleData& d) {
    DimStyle t = flagged_record<DimStyle>(e, d);
    // The name falls back to "Standard" both for a null handle and for one that is not in the map.
    // In the second case the handle itself is still kept below.
    const std::string* style = d.dimtxsty.is_null() ? nullptr : HandleMaps::find(s.names.text_styles, d.dimtxsty);
    t.text_style_name = style ? *style : "Standard";
    if (!d.dimtxsty.is_null()) t.dimtxsty_handle = d.dimtxsty;
    // The fields that both types share are copied in one go, with their colours as stored. This
    // has to come before the next lines, which replace four of those colours.
    tables::same_dimstyle_fields([](const auto& from, auto& to) { to = from; }, d, t);
    t.dimtfillclr = as_index_color(d.dimtfillclr), t.dimclrd = as_index_color(d.dimclrd);
    t.dimclre = as_index_color(d.dimclre), t.dimclrt = as_index_color(d.dimclrt);
    // A null handle is not copied, so the field stays as the made record left it and does not hold
    // a handle that points nowhere.
    if (!d.dimltype.is_null()) t.dimltype_handle = d.dimltype;
    if (!d.dimltex1.is_null()) t.dimltex1_handle = d.dimltex1;
    if (!d.dimltex2.is_null()) t.dimltex2_handle = d.dimltex2;
    return t;
}

// The lighting and its objects, which views and viewports share.
template <typename D, typename V>
void copy_lighting(const D& d, V& v) {
    v.background_handle = d.background, v.visual_style_handle = d.visual_style, v.sun_handle = d.sun;
    v.default_lighting_on = d.use_default_lights, v.default_lighting_type = d.default_lighting_type;
    v.brightness = d.brightness, v.contrast = d.contrast, v.ambient_color = d.ambient_color;
}

View make_view(const ParsedEntry& e, const tables::ViewData& d) {
    View v = flagged_record<View>(e, d);
    v.in_paper_space = d.paper_space;
    v.height = d.view_height, v.width = d.view_width, v.center = vec2(d.view_center);
    v.direction = vec(d.view_direction), v.target = vec(d.target);
    v.lens_length = d.lens_length, v.front_clip = d.front_clip, v.back_clip = d.back_clip, v.twist_angle = d.twist;
    v.view_mode[0] = d.view_mode[0], v.view_mode[1] = d.view_mode[1], v.view_mode[2] = d.view_mode[2];
    // The fourth stored bit goes through the same helper as in make_vport. There the result goes
    // into slot 4, because slot 3 is taken by UCS follow.
    v.view_mode[3] = tables::front_clip_not_at_eye(d.view_mode[3]);
    v.ucs_associated = d.has_ucs;
    v.render_mode = d.render_mode.value_or(0);
    v.ucs_origin = vec(d.ucs_origin), v.ucs_x_axis = vec(d.ucs_x_axis), v.ucs_y_axis = vec(d.ucs_y_axis);
    v.elevation = d.ucs_elevation, v.ucs_ortho_type = d.ucs_ortho_view_type;
    v.named_ucs_handle = d.named_ucs, v.base_ucs_handle = d.base_ucs;
    v.camera_plottable = d.camera_plottable;
    v.live_section_handle = d.live_section;
    copy_lighting(d, v);
    return v;
}

Ucs make_ucs(const ParsedEntry& e, const tables::UcsData& d) {
    Ucs u = flagged_record<Ucs>(e, d);
    u.origin = vec(d.origin), u.x_axis = vec(d.x_axis), u.y_axis = vec(d.y_axis);
    // Values that the record leaves out become 0 in the table, so a reader of the table cannot
    // tell them from a stored 0.
    u.ortho_type = d.ortho_type.value_or(0);
    u.value79 = d.ortho_view_type.value_or(0);
    u.elevation = d.elevation.value_or(0.0);
    u.base_ucs_handle = d.base_ucs, u.named_ucs_handle = d.named_ucs;
    return u;
}

VPort make_vport(const ParsedEntry& e, const tables::VPortData& d) {
    VPort v = flagged_record<VPort>(e, d);
    v.lower_left = vec2(d.lower_left), v.upper_right = vec2(d.upper_right), v.view_center = vec2(d.view_center);
    v.snap_base_point = vec2(d.snap_base), v.snap_spacing = vec2(d.snap_spacing), v.grid_spacing = vec2(d.grid_spacing);
    v.view_direction = vec(d.view_direction), v.view_target = vec(d.view_target);
    // The height is also the divisor for the ratio below: a stored width of 20 with a height of 10
    // gives 2.0. A height within 1e-10 of zero gives 1.0 and is not divided by.
    v.view_height = d.view_height;
    // The record keeps the view's width; the table keeps its ratio.
    v.aspect_ratio = std::fabs(d.view_height) > 1e-10 ? d.aspect_ratio / d.view_height : 1.0;
    v.lens_length = d.lens_length, v.front_clip = d.front_clip, v.back_clip = d.back_clip;
    v.snap_angle = d.snap_rotation, v.twist_angle = d.view_twist;
    // The record's four view mode bits stand for DXF 1, 2, 4 and 16; UCS
    // follow (8) is a field of its own.
    v.view_mode[0] = d.view_mode[0], v.view_mode[1] = d.view_mode[1], v.view_mode[2] = d.view_mode[2];
    v.view_mode[3] = d.ucs_follow, v.view_mode[4] = tables::front_clip_not_at_eye(d.view_mode[3]);
    v.circle_zoom_percent = d.circle_zoom, v.fast_zoom = d.fast_zoom, v.snap_on = d.snap_on, v.grid_on = d.grid_on;
    v.snap_style = d.snap_style, v.ucs_icon[0] = d.ucs_icon[0], v.ucs_icon[1] = d.ucs_icon[1];
    v.snap_isopair = d.snap_isopair, v.render_mode = d.render_mode.value_or(0);
    v.ucs_per_viewport = d.ucs_per_viewport;
    v.ucs_origin = vec(d.ucs_origin), v.ucs_x_axis = vec(d.ucs_x_axis), v.ucs_y_axis = vec(d.ucs_y_axis);
    // The types 0 to 6 are kept and any other value becomes 0.
    v.ucs_ortho_type = d.ucs_ortho_type >= 0 && d.ucs_ortho_type < 7 ? d.ucs_ortho_type : 0;
    v.elevation = d.ucs_elevation;
    v.named_ucs_handle = d.named_ucs, v.base_ucs_handle = d.base_ucs;
    // The lowest bit goes into slot 0, so grid flags of 5 set slots 0 and 2. Bits above the fourth
    // are not taken over.
    for (int i = 0; i < 4; ++i) v.grid_flags[i] = (d.grid_flags >> i) & 1;
    v.grid_major = d.grid_major;
    copy_lighting(d, v);
    return v;
}

}  // namespace

void commit_table_records(BuildState& s) {
    CadDocument& doc = s.doc;
    // Both applications are looked up before the walk, because a layer may be parsed ahead of the
    // application entries that its extended data refers to.
    const std::optional<Handle> transparency_app = first_app(s.parsed, "AcCmTransparency");
    const std::optional<Handle> standard_app = first_app(s.parsed, "AcAecLayerStandard");
    for (const ParsedEntry& e : s.parsed)
        if (std::holds_alternative<tables::LayerData>(e.data)) {
            // Layers are added with duplicates allowed, so a layer "0" already in the document
            // would stay beside the file's own. It is removed only if the file has at least one
            // layer, and otherwise remains as the document's layer.
            doc.layers.remove("0");
            break;
        }

    bool viewports_cleared = false;
    for (const ParsedEntry& e : s.parsed) {
        // An entry holding a type that has no branch below adds nothing and raises no error.
        std::visit(
            [&](const auto& d) {
                using T = std::decay_t<decltype(d)>;
                if constexpr (std::is_same_v<T, tables::LayerData>) {
                    // Two layers of the same name are both kept, unlike the records that go
                    // through replace_record.
                    doc.layers.add_allow_duplicate(make_layer(s, e, d, transparency_app, standard_app));
                } else if constexpr (std::is_same_v<T, tables::BlockHeaderData>) {
                    replace_record(doc.block_records, make_block_record(s, e, d));
                } else if constexpr (std::is_same_v<T, tables::TextStyleData>) {
                    // An empty name cannot tell styles apart, so nameless styles are all kept.
                    // Replacing by name would leave just the last of them.
                    if (d.name.empty())
                        doc.text_styles.add_allow_duplicate(make_text_style(e, d));
                    else
                        doc.text_styles.add_or_replace(make_text_style(e, d));
                } else if constexpr (std::is_same_v<T, tables::LinetypeData>) {
                    replace_record(doc.line_types, make_line_type(e, d));
                } else if constexpr (std::is_same_v<T, tables::DimStyleData>) {
                    replace_record(doc.dim_styles, make_dim_style(s, e, d));
                } else if constexpr (std::is_same_v<T, tables::ViewData>) {
                    replace_record(doc.views, make_view(e, d));
                } else if constexpr (std::is_same_v<T, tables::UcsData>) {
                    replace_record(doc.ucss, make_ucs(e, d));
                } else if constexpr (std::is_same_v<T, tables::VPortData>) {
                    // The viewports present beforehand are dropped at the first one from the file,
                    // so a file without any keeps them. Later entries must not clear again, as
                    // several may share one name. The table's handle is carried over to the fresh
                    // table, which would otherwise lose it.
                    if (!viewports_cleared) {
                        const Handle h = doc.vports.handle();
                        doc.vports = Table<VPort>();
                        doc.vports.set_handle(h);
                        viewports_cleared = true;
                    }
                    doc.vports.add_allow_duplicate(make_vport(e, d));
                } else if constexpr (std::is_same_v<T, AppIdData>) {
                    replace_record(doc.app_ids, flagged_record<AppId>(e, d));
                } else if constexpr (std::is_same_v<T, tables::VxTableRecordData>) {
                    // The external-reference state goes into the flag word here and not into
                    // separate fields, hence named_record and not flagged_record.
                    auto v = named_record<VxTableRecord>(e, d);
                    v.on = d.on;
                    v.viewport_entity_handle = d.viewport_entity;
                    v.prev_entry_handle = d.previous_record;
                    // A record that is both dependent and resolved gets 16 + 32 = 48, and a set
                    // record flag adds 64.
                    v.flags = static_cast<std::int16_t>((d.xref_dependent ? 16 : 0) | (d.xref_resolved ? 32 : 0) |
                                                        (d.record_flag ? 64 : 0));
                    doc.vx_table.add_allow_duplicate(std::move(v));
                }
            },
            e.data);
    }
    namespace tc = type_code;
    // The reordering works on positions in the finished tables, so it has to wait until the last
    // entry is in. A control without a list leaves its table as it was filled.
    order_as_listed(doc.layers, s.listed_by(tc::kLayerControl));
    order_as_listed(doc.block_records, s.listed_by(tc::kBlockControl));
    // The two handles are those in the header after the walk, where make_block_record has put
    // those of the blocks with the space names.
    spaces_first(doc.block_records, s.listed_by(tc::kBlockControl), doc.header.model_space_block_record,
                 doc.header.paper_space_block_record);
    order_as_listed(doc.text_styles, s.listed_by(tc::kStyleControl));
    order_as_listed(doc.line_types, s.listed_by(tc::kLTypeControl));
    order_as_listed(doc.dim_styles, s.listed_by(tc::kDimStyleControl));
    order_as_listed(doc.views, s.listed_by(tc::kViewControl));
    order_as_listed(doc.ucss, s.listed_by(tc::kUcsControl));
    order_as_listed(doc.vports, s.listed_by(tc::kVPortControl));
    order_as_listed(doc.app_ids, s.listed_by(tc::kAppIdControl));
    order_as_listed(doc.vx_table, s.listed_by(tc::kVxControl));
    fit_to_records(doc.layers, doc.block_records, doc.text_styles, doc.line_types, doc.dim_styles, doc.views,
                   doc.ucss, doc.vports, doc.app_ids, doc.vx_table);
    // Every object the document holds up to now is dropped here. Objects read from the file may
    // therefore be stored only after this call.
    doc.objects.clear();
}

}  // namespace plotwerk::io::dwg::builder

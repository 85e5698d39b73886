// Pass 2, the standard object kinds: each decoded record becomes its
// object with the conversions and replacement values of its kind.

#include <cmath>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace obj = object_reader::objects;
namespace tc = type_code;
using support::saturating_cast;

// Each record's type code picks a reader for its payload and a maker that turns the decoded values
// into a document object, filed in the chunk under the record's handle. process_standard_object
// offers the record to make_small_object first, and a kind that comes back empty there goes on to
// the second switch with the reader still unread. Names that a record gives only as handles are
// resolved through the context's name maps, so these must be filled before this code runs. The
// makers also bring codes into the range the model accepts, with a fixed replacement for the
// others. The returned bool says whether the type belongs here, not whether an object was filed.
Vector3 vec(DwgPoint3 p) { return {p.x, p.y, p.z}; }
Vector2 vec2(std::array<double, 2> p) { return {p[0], p[1]}; }

// The paper values that layouts and page setups share.
void copy_paper(const obj::PlotSettingsData& d, PaperFields& p) {
    // The window corners are copied as stored. Layouts keep them so, while make_plot_settings
    // writes the same four fields again with the corners sorted.
    p.paper_width = d.paper_width, p.paper_height = d.paper_height;
    p.margin_left = d.margin_left, p.margin_bottom = d.margin_bottom;
    p.margin_right = d.margin_right, p.margin_top = d.margin_top;
    p.plot_origin_x = d.plot_origin[0], p.plot_origin_y = d.plot_origin[1];
    p.window_lower_left_x = d.window_lower[0], p.window_lower_left_y = d.window_lower[1];
    p.window_upper_right_x = d.window_upper[0], p.window_upper_right_y = d.window_upper[1];
    p.real_world_units = d.real_world_units, p.drawing_units = d.drawing_units;
    p.custom_scale_factor = d.scale_factor;
    p.paper_image_origin_x = d.paper_image_origin[0], p.paper_image_origin_y = d.paper_image_origin[1];
    p.plot_view_handle = d.plot_view;
    p.shade_plot_handle = d.visual_style;
    // The cast keeps the low 16 bits, so higher bits of the decoded value do not reach the flags.
    p.plot_flags = PlotFlags::from_bits(static_cast<std::uint16_t>(d.plot_layout_flags));
}

// An empty plot view name takes the name of the view the record points at.
std::string plot_view_name(const obj::PlotSettingsData& d, const HandleMaps& names) {
    // A stored name wins even when the record also has a view handle. Without a handle there is
    // nothing to look up, and the empty name is returned.
    if (!d.plot_view_name.empty() || d.plot_view.is_null()) return d.plot_view_name;
    const std::string* view = HandleMaps::find(names.views, d.plot_view);
    // A handle that is not among the known views leaves the name empty, which is what d holds at
    // this point.
    return view ? *view : d.plot_view_name;
}

// The data is taken by value so that its viewport list can be moved out at the end instead of
// copied. Rotation, units, plot type and shade values go over as decoded, whereas
// make_plot_settings replaces those outside their range.
Layout make_layout(obj::LayoutData d, Handle h, const NonEntityCommonData& c, const HandleMaps& names) {
    Layout l = Layout::make(d.name);
    set_object_common(l, h, c);
    const obj::PlotSettingsData& p = d.plot_settings;
    l.page_setup_name = p.page_setup_name;
    l.printer_name = p.printer_name;
    l.paper_size_name = p.paper_size;
    l.plot_view_name = plot_view_name(p, names);
    l.current_style_sheet = p.style_sheet;
    copy_paper(p, l.paper);
    l.plot_rotation = p.plot_rotation, l.paper_units = p.paper_units, l.plot_type = p.plot_type;
    l.standard_scale_type = p.scale_type;
    l.shade_plot_mode = p.shade_plot_mode, l.shade_plot_resolution_level = p.shade_plot_resolution_level;
    l.shade_plot_custom_dpi = p.shade_plot_custom_dpi;
    l.tab_order = d.tab_order, l.layout_flags = d.layout_flags, l.ucs_ortho_type = d.ortho_view_type;
    l.ucs_origin = vec(d.ucs_origin), l.insertion_base = vec(d.insertion_base);
    l.limits_min = vec2(d.limits_lower), l.limits_max = vec2(d.limits_upper);
    l.ucs_x_axis = vec(d.ucs_x_axis), l.ucs_y_axis = vec(d.ucs_y_axis), l.elevation = d.elevation;
    l.extents_min = vec(d.extents_lower), l.extents_max = vec(d.extents_upper);
    l.block_record_handle = d.block_record, l.last_active_viewport = d.last_active_viewport;
    l.base_ucs_handle = d.base_ucs, l.named_ucs_handle = d.named_ucs;
    // The move empties only this function's own copy. The reference p points at another member of
    // d and stays valid.
    l.viewport_handles = std::move(d.viewports);
    return l;
}

// The common values are set field by field, then copy_paper fills the shared paper part, then the
// window corners are written over it. That order matters, since a later copy_paper would bring the
// unsorted corners back.
PlotSettings make_plot_settings(const obj::PlotSettingsData& d, Handle h, const NonEntityCommonData& c,
                                const HandleMaps& names) {
    PlotSettings p = PlotSettings::make(d.page_setup_name);
    p.handle = h, p.owner_handle = c.owner, p.xdictionary_handle = c.xdictionary, p.reactors = c.reactors;
    p.printer_name = d.printer_name, p.paper_size_name = d.paper_size;
    p.plot_view_name = plot_view_name(d, names);
    p.current_style_sheet = d.style_sheet;
    copy_paper(d, p.paper);
    // The window's corners, the lower one first; a NaN component takes the
    // other corner's.
    auto lo = [](double a, double b) { return std::fmin(a, b); };
    auto hi = [](double a, double b) { return std::fmax(a, b); };
    // Each axis is sorted by itself. Stored corners (10, 5) and (2, 8) give the lower left (2, 5)
    // and the upper right (10, 8), a pair that neither stored corner need match.
    p.paper.window_lower_left_x = lo(d.window_lower[0], d.window_upper[0]);
    p.paper.window_lower_left_y = lo(d.window_lower[1], d.window_upper[1]);
    p.paper.window_upper_right_x = hi(d.window_lower[0], d.window_upper[0]);
    p.paper.window_upper_right_y = hi(d.window_lower[1], d.window_upper[1]);
    // Units 1 and 2 are kept and everything else becomes 0.
    p.paper_units = d.paper_units == 1 || d.paper_units == 2 ? static_cast<std::uint8_t>(d.paper_units) : 0;
    // The range is tested before the value is narrowed, because the cast alone would turn -1 into
    // 255. Rotations 0 to 3 stay, others become 0.
    p.plot_rotation = d.plot_rotation >= 0 && d.plot_rotation < 4 ? static_cast<std::uint8_t>(d.plot_rotation) : 0;
    // Types 0 to 5 stay. A 6 or a -1 becomes 4, not 0 as with the rotation and the units.
    p.plot_type = d.plot_type >= 0 && d.plot_type < 6 ? static_cast<std::uint8_t>(d.plot_type) : 4;
    // The raw scale code is classified first and only the resulting kind is stored. The scale
    // factor itself has already come over with copy_paper.
    p.standard_scale_type =
        static_cast<std::uint8_t>(ScaledType::from_code(static_cast<std::uint16_t>(d.scale_type)).kind);
    p.shade_plot_mode = d.shade_plot_mode >= 0 && d.shade_plot_mode < 4 ? static_cast<std::uint8_t>(d.shade_plot_mode) : 0;
    // Levels 0 to 5 stay and any other value becomes 2, while an unusable shade plot mode above
    // becomes 0.
    p.shade_plot_resolution_level = d.shade_plot_resolution_level >= 0 && d.shade_plot_resolution_level < 6
                                        ? static_cast<std::uint8_t>(d.shade_plot_resolution_level)
                                        : 2;
    p.shade_plot_custom_dpi = d.shade_plot_custom_dpi;
    return p;
}

// The style's flag word is split into named switches, and each element's line type is turned into
// a name. How an element refers to its line type depends on the version, so the version must be
// the one the record was read with.
MLineStyle make_mline_style(const obj::MLineStyleData& d, Handle h, const NonEntityCommonData& c,
                            const HandleMaps& names, DxfVersion version) {
    MLineStyle s = MLineStyle::make(d.name);
    s.handle = h, s.owner_handle = c.owner;
    s.description = d.description, s.fill_color = d.fill_color;
    s.start_angle = d.start_angle, s.end_angle = d.end_angle;
    const auto f = static_cast<std::uint16_t>(d.flags);
    // The end cap bits are the start cap bits moved up by four: 16, 32 and 64 become 256, 512 and
    // 1024. A flag word of 274 (256 + 16 + 2) therefore shows miters and a square cap at both
    // ends. Bits 4, 8 and 128 are not taken over.
    s.flags.fill_on = f & 1, s.flags.display_miters = f & 2;
    s.flags.start_square_cap = f & 16, s.flags.start_inner_arcs = f & 32, s.flags.start_round_cap = f & 64;
    s.flags.end_square_cap = f & 256, s.flags.end_inner_arcs = f & 512, s.flags.end_round_cap = f & 1024;
    for (const obj::MLineStyleElementData& e : d.elements) {
        MLineStyleElement el;
        el.offset = e.offset;
        el.color = e.color;
        // From AC1032 on the element's value is the handle of a line type. In earlier versions it
        // is a position in the list of line type names, so the same number means different things
        // on either side of this test.
        if (version >= DxfVersion::AC1032) {
            const std::string* name = HandleMaps::find(names.line_types, Handle(static_cast<std::uint64_t>(e.line_type)));
            // A handle that names no known line type, a null one included, falls back to the
            // layer's line type.
            el.line_type = name ? *name : "BYLAYER";
        } else if (e.line_type == 32767) {
            // 32767 is a reserved number for ByLayer. It is tested before the range so that it is
            // not taken as a position, however long the list is.
            el.line_type = "ByLayer";
        } else if (e.line_type >= 0 && static_cast<std::uint64_t>(e.line_type) < names.line_type_name_list.size()) {
            // With three names in the list, 2 takes the third name, while 3 or -1 goes to the last
            // branch and becomes by layer.
            el.line_type = names.line_type_name_list[static_cast<std::size_t>(e.line_type)];
        } else {
            el.line_type = "BYLAYER";
        }
        s.elements.push_back(std::move(el));
    }
    return s;
}

SpatialFilter make_spatial_filter(const obj::SpatialFilterData& d, Handle h, const NonEntityCommonData& c) {
    SpatialFilter f;
    f.handle = h, f.owner_handle = c.owner;
    for (const auto& p : d.boundary) f.boundary.push_back(vec2(p));
    f.normal = vec(d.extrusion), f.origin = vec(d.clip_origin), f.display_boundary = d.display_boundary;
    // An absent clip plane is stored as a false flag with distance 0.0. A plane that really lies
    // at 0.0 differs from it only by the flag, so the flag must be read first.
    f.front_clip = d.front_clip.has_value(), f.front_distance = d.front_clip.value_or(0.0);
    f.back_clip = d.back_clip.has_value(), f.back_distance = d.back_clip.value_or(0.0);
    // Twelve numbers are three rows of a 4 x 4 matrix whose last row is 0, 0, 0, 1.
    auto matrix = [](const std::array<double, 12>& m) {
        std::vector<double> out(m.begin(), m.end());
        out.insert(out.end(), {0.0, 0.0, 0.0, 1.0});
        return out;
    };
    f.inverse_block_transform = matrix(d.inverse_block_transform);
    f.clip_transform = matrix(d.clip_transform);
    return f;
}

// The record marks a missing reference with a null handle and the model with an empty optional.
// This turns the one into the other for the references of a multileader style.
std::optional<Handle> present(Handle h) { return h.is_null() ? std::nullopt : std::optional(h); }

// The two small helpers replace codes that the model has no meaning for. Measurements, colours and
// plain switches are copied as decoded.
MultiLeaderStyle make_multileader_style(const obj::MultiLeaderStyleData& d, Handle h, const NonEntityCommonData& c) {
    MultiLeaderStyle s;
    set_object_common(s, h, c);
    // The limit itself is outside the range: below(3, 4, 2) gives 3, while below(4, 4, 2) and
    // below(-1, 4, 2) give 2.
    auto below = [](std::int16_t v, std::int16_t limit, std::int16_t otherwise) {
        return v >= 0 && v < limit ? v : otherwise;
    };
    // This serves codes with three legal values, of which the replacement is the third. one_of(v,
    // 0, 2, 1) keeps 0 and 2, and turns 1 and every illegal value into 1.
    auto one_of = [](std::int16_t v, std::int16_t a, std::int16_t b, std::int16_t otherwise) {
        return v == a || v == b ? v : otherwise;
    };
    s.description = d.description;
    s.default_text = d.default_text;
    s.content_type = below(d.content_type, 4, 2);
    // Only the value 1 selects the other order. Any other number, not just 0, counts as false.
    s.draw_multileader_order = d.draw_multileader_order == 1;
    s.draw_leader_order = d.draw_leader_order == 1;
    s.leader_line_type = one_of(d.leader_type, 0, 2, 1);
    s.max_leader_points = d.max_leader_points;
    s.first_segment_angle = d.first_segment_angle;
    s.second_segment_angle = d.second_segment_angle;
    s.leader_line_color = d.leader_line_color;
    // The weight is narrowed to 16 bits with its sign, so the negative codes that stand for by
    // layer, by block and default survive the cast.
    s.leader_line_weight = LineWeight::from_dxf(static_cast<std::int16_t>(d.leader_line_weight));
    s.leader_line_type_handle = present(d.leader_line_type);
    s.landing_enabled = d.landing_enabled, s.landing_gap = d.landing_gap;
    s.dogleg_enabled = d.dogleg_enabled, s.dogleg_length = d.dogleg_length;
    s.arrow_head_block = present(d.arrow_head_block);
    s.arrow_head_size = d.arrow_head_size;
    s.text_style_handle = present(d.text_style);
    s.text_left_attachment = below(d.left_attachment, 11, 1);
    s.text_right_attachment = below(d.right_attachment, 11, 1);
    s.text_angle_type = one_of(d.text_angle_type, 0, 2, 1);
    s.text_alignment = one_of(d.text_alignment, 1, 2, 0);
    s.text_color = d.text_color, s.text_height = d.text_height;
    s.text_frame = d.text_frame, s.text_always_left = d.text_always_left, s.align_space = d.align_space;
    s.block_content = present(d.block);
    s.block_content_color = d.block_color;
    s.block_content_scale = {d.block_scale[0], d.block_scale[1], d.block_scale[2]};
    s.block_content_scale_enabled = d.block_scale_enabled;
    s.block_content_rotation = d.block_rotation;
    s.block_content_rotation_enabled = d.block_rotation_enabled;
    s.block_content_connection = d.block_connection == 1 ? 1 : 0;
    s.text_attachment_direction = d.attachment_direction == 1 ? 1 : 0;
    s.text_bottom_attachment = below(d.bottom_attachment, 11, 1);
    s.text_top_attachment = below(d.top_attachment, 11, 1);
    s.text_extended_to_leader_end = d.text_extended_to_leader_end;
    s.scale_factor = d.scale_factor;
    s.property_changed = d.property_changed, s.annotative = d.annotative, s.break_size = d.break_size;
    return s;
}

// The result takes one of two forms, chosen by ctx.entity_records. Without it the object carries
// its decoded entries, and the packed data where those do not suffice. With it the object also
// carries the whole raw record and finds its packed data inside that by bit position and size.
XRecord make_xrecord(const DecodeContext& ctx, DwgMergedReader& r, Handle h, const NonEntityCommonData& c) {
    obj::XRecordData d = obj::read_xrecord(r);
    XRecord o;
    set_object_common(o, h, c);
    o.entries = std::move(d.entries);
    o.references = std::move(d.references);
    // Cloning flags 0 to 5 are kept and others become 0, with the test done before the value is
    // narrowed to a byte.
    o.cloning_flag = d.cloning_flag >= 0 && d.cloning_flag <= 5 ? static_cast<std::uint8_t>(d.cloning_flag) : 0;
    o.references_flag = true;
    // Entries count as the full content only when the reader got through all the data. Otherwise
    // they are a partial view and the raw bytes have to be consulted.
    o.entries_authoritative = d.complete;
    o.source_version = static_cast<std::uint8_t>(ctx.version);
    if (!ctx.entity_records) {
        // Nothing writes this record back, and entries that decoded whole
        // say all its data does. Before AC1018 the gradient round trip
        // still reads the packed data itself.
        if (!d.complete || ctx.version < DxfVersion::AC1018) o.raw_data.assign(d.data.begin(), d.data.end());
        return o;
    }
    const auto raw = r.main().bytes();
    const auto* raw_bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
    o.raw_record.emplace(raw_bytes, raw_bytes + raw.size());
    // The packed data was read from this record at data_bit: kept once,
    // there, unless its size does not fit the field.
    o.raw_data_bit = static_cast<std::uint64_t>(std::max<std::int64_t>(d.data_bit, 0));
    // A size above the field's range is cut to UINT32_MAX, and the comparison that follows notices
    // the cut. Data of 4294967296 bytes would be stored as 4294967295 and so takes the fallback.
    o.raw_data_size = static_cast<std::uint32_t>(std::min<std::size_t>(d.data.size(), UINT32_MAX));
    if (o.raw_data_size != d.data.size()) {
        o.raw_data.assign(d.data.begin(), d.data.end());
        // Position and size are cleared together, so that they do not describe a cut-off part of
        // the record while raw_data holds the whole.
        o.raw_data_bit = 0, o.raw_data_size = 0;
    }
    // A negative size would become a huge number in the unsigned field, so it is raised to 0
    // first.
    o.raw_record_size = static_cast<std::uint64_t>(std::max<std::int64_t>(r.handle_stream_size, 0));
    return o;
}

ImageDefinition make_image_definition(DwgMergedReader& r, Handle h, const NonEntityCommonData& c) {
    obj::ImageDefinitionData d = obj::read_image_definition(r);
    ImageDefinition o;
    o.handle = h, o.owner_handle = c.owner;
    o.class_version = d.class_version;
    o.file_name = std::move(d.file_path);
    // Pixel counts are whole numbers; the model keeps them as reals.
    o.size_in_pixels = {static_cast<double>(saturating_cast<std::uint32_t>(d.size_in_pixels[0])),
                        static_cast<double>(saturating_cast<std::uint32_t>(d.size_in_pixels[1]))};
    o.default_pixel_size = vec2(d.pixel_size);
    o.loaded = d.loaded;
    o.resolution_units = ImageDefinition::resolution_units_of(d.resolution_units);
    return o;
}

// A block representation: its version and block, kept as the
// class-numbered form of the record decodes them.
DynamicBlockObject make_block_representation(DwgMergedReader& r, Handle h, const NonEntityCommonData& c,
                                             Pass2Chunk& chunk) {
    // The walk fills d through the reading adapter, which carries the type family and version of
    // the main stream. Version and block can therefore be taken only after it has run.
    BlockRepresentationData d;
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    dynamic_block_walk::walk(io, d);
    const std::int16_t version = d.first_short;
    const Handle block = d.handle;
    // The link from representation to block is also filed on its own, so it can be looked up by
    // handle without unpacking the object.
    chunk.out.block_representations.insert_or_assign(h, block);
    DynamicBlockObject o;
    set_object_common(o, h, c);
    o.data.class_name = "ACDB_BLOCKREPRESENTATION_DATA";
    // The generic form holds the version as text under group code 70, so version 1 becomes the
    // pair (70, "1"). The typed value set below carries the same data as decoded, and a change to
    // one form has to be made in the other too.
    o.data.pairs = {{70, std::to_string(version)}};
    o.data.handles = {block};
    o.value.mut() = DynamicBlockData{DynamicBlockKind::Representation, d};
    return o;
}

TableStyle make_table_style(const DecodeContext& ctx, DwgMergedReader& r, DwgVersion dwg, Handle h,
                            const NonEntityCommonData& c) {
    // The reader already returns the document's own type. What is left to add needs more than the
    // payload: the handles, and the text style names from the context's maps.
    TableStyle s = obj::read_table_style(r, dwg);
    s.handle = h, s.owner_handle = c.owner;
    // The rows name the text styles their handles point at.
    for (RowCellStyle* row : {&s.data_row, &s.header_row, &s.title_row})
        if (row->text_style_handle) row->text_style_name = ctx.names->style_name(*row->text_style_handle);
    for (NamedTableCellStyle& n : s.named_cell_styles)
        if (n.style.text_style_handle) n.style.text_style_name = ctx.names->style_name(*n.style.text_style_handle);
    return s;
}

// The entries and flags that a dictionary with a default holds as a plain
// one does.
template <typename O, typename D>
void take_dictionary(O& o, D& d) {
    // The entries are moved out, so d must not be asked for them afterwards. The caller can still
    // read its other members, such as the default entry.
    o.entries = std::move(d.entries);
    o.cloning_flag = static_cast<std::uint16_t>(d.cloning_flag);
    // Any non-zero value counts as hard ownership and is stored as 1.
    o.hard_owner_flag = d.hard_owner != 0 ? 1 : 0;
}

// The dictionary kinds and the small records of a few values.
std::optional<ObjectType> make_small_object(const RecordInput& rec, DwgMergedReader& r, DwgVersion dwg, Handle h,
                                            const NonEntityCommonData& c) {
    // A type without a case here must leave r untouched, because process_standard_object goes on
    // to read the same record from the same position.
    switch (rec.type) {
    case tc::kDictionary: {
        obj::DictionaryData d = obj::read_dictionary(r, dwg);
        Dictionary o = Dictionary::make(h, c.owner);
        take_dictionary(o, d);
        return o;
    }
    case tc::kDictionaryWithDefault: {
        obj::DictionaryWithDefaultData d = obj::read_dictionary_with_default(r);
        DictionaryWithDefault o;
        o.handle = h, o.owner_handle = c.owner;
        take_dictionary(o, d);
        o.default_entry = d.default_entry;
        return o;
    }
    case tc::kDictionaryVar: {
        obj::DictionaryVariableData d = obj::read_dictionary_variable(r);
        DictionaryVariable o = DictionaryVariable::make({}, std::move(d.value));
        o.handle = h, o.owner_handle = c.owner, o.schema = d.schema;
        return o;
    }
    case tc::kGroup: {
        obj::GroupData d = obj::read_group(r);
        Group o;
        o.handle = h, o.owner_handle = c.owner;
        o.description = std::move(d.description);
        o.entities = std::move(d.entities);
        o.unnamed = d.unnamed != 0;
        o.selectable = d.selectable;
        return o;
    }
    // The one value read from the payload is dropped and merely moves the reader on. The class
    // version is set to 0 whatever the record holds.
    case tc::kImageDefReactor: {
        (void)r.main().read_bit_long();
        ImageDefinitionReactor o;
        o.handle = h, o.owner_handle = c.owner, o.class_version = 0;
        return o;
    }
    case tc::kPdfDefinition:
    case tc::kDwfDefinition:
    case tc::kDgnDefinition: {
        obj::UnderlayDefinitionData d = obj::read_underlay_definition(r);
        UnderlayDefinition o;
        o.handle = h;
        // The kind is the distance from the PDF code, so a PDF definition gives 0. This needs
        // kPdfDefinition to be the lowest of the three codes, since a lower one would wrap round
        // in the byte.
        o.kind = static_cast<std::uint8_t>(rec.type - tc::kPdfDefinition);
        o.file_path = std::move(d.file_name);
        o.item_name = std::move(d.item_name);
        return o;
    }
    case tc::kRasterVariables: {
        const obj::RasterVariablesData d = obj::read_raster_variables(r);
        RasterVariables o;
        o.handle = h, o.owner_handle = c.owner;
        o.class_version = d.class_version, o.image_frame = d.image_outline_display;
        o.image_quality = d.display_quality, o.units = d.units;
        return o;
    }
    case tc::kWipeoutVariables: {
        WipeoutVariables o;
        o.handle = h, o.owner_handle = c.owner;
        o.display_frame = obj::read_wipeout_variables(r);
        return o;
    }
    case tc::kScale: {
        obj::ScaleData d = obj::read_scale(r);
        Scale o = Scale::make(std::move(d.name), d.paper_units, d.drawing_units);
        o.is_unit_scale = d.unit_scale;
        o.handle = h, o.owner_handle = c.owner;
        return o;
    }
    case tc::kSortEntsTable: {
        const obj::SortEntitiesTableData d = obj::read_sort_entities_table(r);
        SortEntitiesTable o = SortEntitiesTable::make();
        o.handle = h, o.owner_handle = c.owner, o.block_handle = d.block_owner;
        // Space for all entries is reserved first, they are added in the record's order, and the
        // index is released only when no entry is left to add.
        o.reserve(d.entries.size());
        for (const obj::SortEntitiesEntryData& e : d.entries) o.add_entry(e.entity, e.sort_handle);
        o.release_index();
        return o;
    }
    case tc::kDbColor: {
        obj::BookColorData d = obj::read_book_color(r);
        BookColor o;
        o.handle = h, o.owner_handle = c.owner;
        o.color = d.color, o.book_name = std::move(d.book_name), o.color_name = std::move(d.color_name);
        return o;
    }
    // Nothing is read from the payload, as handle and owner are all this object has.
    case tc::kPlaceholder: return PlaceHolder{h, c.owner};
    default: return std::nullopt;
    }
}

}  // namespace

bool process_standard_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                             DwgMergedReader& r, Pass2Chunk& chunk) {
    const Handle h = rec.handle;
    const DwgVersion dwg = ctx.reader->dwg_version();
    // A later record with the same handle replaces the object filed before it.
    auto file = [&](ObjectType o) { chunk.out.objects.insert_or_assign(h, std::move(o)); };
    if (std::optional<ObjectType> o = make_small_object(rec, r, dwg, h, c)) {
        file(std::move(*o));
        return true;
    }
    switch (rec.type) {
    case tc::kXRecord:
        // Made into the object in the chunk's place for it, rather than into
        // an object moved there: a drawing may hold thousands.
        chunk.out.objects.insert_or_assign(h, make_xrecord(ctx, r, h, c));
        return true;
    case tc::kLayout: file(make_layout(obj::read_layout(r, dwg), h, c, *ctx.names)); return true;
    case tc::kPlotSettings: file(make_plot_settings(obj::read_plot_settings_data(r, dwg), h, c, *ctx.names)); return true;
    case tc::kMLineStyle:
        file(make_mline_style(obj::read_mlinestyle(r, ctx.version), h, c, *ctx.names, ctx.version));
        return true;
    case tc::kImageDef: file(make_image_definition(r, h, c)); return true;
    case tc::kBlockRepresentation: file(make_block_representation(r, h, c, chunk)); return true;
    case tc::kSpatialFilter: file(make_spatial_filter(obj::read_spatial_filter(r), h, c)); return true;
    // For this kind and the next two the payload is not read. The object is made from an empty
    // body and the common data alone.
    case tc::kDummy: file(make_data_object(object_reader::data_objects::Dummy{}, h, c)); return true;
    case tc::kLongTransaction: file(make_data_object(object_reader::data_objects::LongTransaction{}, h, c)); return true;
    case tc::kObjectPtr: file(make_data_object(object_reader::data_objects::ObjectPtr{}, h, c)); return true;
    case tc::kMLeaderStyle:
        file(make_multileader_style(obj::read_multileader_style(r, dwg, ctx.version), h, c));
        return true;
    case tc::kTableStyle: file(make_table_style(ctx, r, dwg, h, c)); return true;
    // Here, as with visual styles below, the reader returns the finished document type, and only
    // the handle and the other common data have to be added before it is filed.
    case tc::kMaterial: {
        Material s = obj::read_material(r, dwg);
        set_object_common(s, h, c);
        file(std::move(s));
        return true;
    }
    case tc::kVisualStyle: {
        VisualStyle s = obj::read_visual_style(r, dwg, ctx.version);
        set_object_common(s, h, c);
        file(std::move(s));
        return true;
    }
    case tc::kBlockVisibilityParameter: file(make_block_visibility_parameter(rec, c, r)); return true;
    // This function and the next three receive the chunk and do their own filing, so the answer is
    // true whatever they make of the record.
    case tc::kGeoData: process_geodata(c, h, r, chunk); return true;
    case tc::kField: process_field(ctx, c, h, r, chunk); return true;
    case tc::kFieldList: process_field_list(c, h, r, chunk); return true;
    case tc::kTableContent: process_table_content(ctx, c, h, r, chunk); return true;
    case tc::kVbaProject:
        // Before R2000 a VBA project has no object of its own.
        if (auto body = object_reader::class_object::read_class_object_data(r, "VBA_PROJECT", dwg, ctx.version))
            file_class_object(ctx, std::move(*body), "VBA_PROJECT", h, c, chunk);
        // The answer is true even when no body came back. The type is known here, and a false
        // would pass the record on as one of another kind.
        return true;
    default: return false;
    }
}

}  // namespace plotwerk::io::dwg::builder

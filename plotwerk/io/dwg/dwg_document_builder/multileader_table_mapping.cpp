// Pass 2, the multileader, the table entity and the table content object:
// each decoded record becomes its entity or object, with the numbers the
// files keep as read and the handles the decoders give (a null handle is
// an absent one).

#include <algorithm>
#include <initializer_list>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/tables.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace ent = object_reader::entities;
using support::saturating_cast;

using entity_kinds::vec;

MultiLeader map_multileader(ent::MultiLeaderData d, EntityCommon common) {
    MultiLeader m = MultiLeader::make();
    m.common = std::move(common);
    entity_kinds::multileader_pairs(m, d, entity_kinds::ToModel{});
    // The enumerations keep only the values they have; any other becomes
    // the one the kind takes by default.
    const auto keep = [](std::uint16_t& v, std::initializer_list<std::uint16_t> kept, std::uint16_t other) {
        if (std::find(kept.begin(), kept.end(), v) == kept.end()) v = other;
    };
    const auto within = [](std::uint16_t& v, std::uint16_t last, std::uint16_t other) {
        if (v > last) v = other;
    };
    keep(m.leader_line_type, {0, 1, 2}, 1);
    within(m.content_type, 3, 0);
    for (std::uint16_t* a : {&m.text_left_attachment, &m.text_right_attachment, &m.text_top_attachment,
                             &m.text_bottom_attachment})
        within(*a, 10, 2);
    keep(m.text_angle_type, {0, 1, 2}, 1);
    keep(m.text_alignment_type, {0, 1, 2}, 0);
    keep(m.block_content_connection, {0, 1}, 0);
    keep(m.text_attachment_direction, {0, 1}, 0);
    keep(m.text_attachment_point, {1, 2, 3}, 2);
    m.context = std::move(d.context);
    m.leader_line_type_handle = d.leader_line_type;
    m.leader_line_weight = ent::detail::line_weight_from_word(d.leader_line_weight);
    // The file keeps the overrides in leader order; a default one names no
    // arrowhead of its own.
    for (std::size_t i = 0; i < d.arrowhead_overrides.size(); ++i) {
        const ent::MultiLeaderArrowheadOverrideData& o = d.arrowhead_overrides[i];
        m.arrowhead_overrides.push_back(
            {saturating_cast<std::int32_t>(i), o.is_default ? std::nullopt : o.arrowhead});
    }
    return m;
}

std::optional<Handle> present(Handle h) {
    if (h.is_null()) return std::nullopt;
    return h;
}

// The model keeps the border override values as numbers: a colour as its
// palette index, a line weight as its DXF value, a visibility as 0 or 1.
template <typename T, typename Number>
std::optional<LegacyBorderOverrides> border_numbers(const std::optional<ent::TableOverrideGroup<T>>& g, Number number) {
    if (!g) return std::nullopt;
    LegacyBorderOverrides out;
    out.flags = g->flags;
    for (const T& v : g->values) out.values.push_back(number(v));
    return out;
}

std::vector<CellRange> cell_ranges(const std::vector<ent::MergedRangeData>& ranges) {
    std::vector<CellRange> out;
    for (const ent::MergedRangeData& g : ranges)
        out.push_back({saturating_cast<std::size_t>(g.first_row), saturating_cast<std::size_t>(g.first_column),
                       saturating_cast<std::size_t>(g.last_row), saturating_cast<std::size_t>(g.last_column)});
    return out;
}

TableEntity map_table(ent::TableEntityData d, EntityCommon common, const HandleMaps& names) {
    TableEntity t = TableEntity::make();
    t.common = std::move(common);
    t.block_name = names.block_name(d.insert.block_header);
    t.block_record_handle = present(d.insert.block_header);
    t.insertion_point = vec(d.insert.insertion_point);
    t.normal = vec(d.insert.extrusion);
    t.direction = vec(d.horizontal_direction);
    t.rows = std::move(d.rows);
    t.columns = std::move(d.columns);
    t.merged_ranges = cell_ranges(d.merged_ranges);
    for (const ent::TableBreakHeightData& b : d.break_heights)
        t.break_data.push_back({vec(b.position), b.height, static_cast<std::int32_t>(b.flags)});
    for (const ent::TableBreakRowRangeData& b : d.break_row_ranges)
        t.break_ranges.push_back(
            {vec(b.position), static_cast<std::int32_t>(b.first_row), static_cast<std::int32_t>(b.last_row)});
    t.style_handle = present(d.table_style);
    t.value_flags = d.table_value_flags;
    t.further_handle = present(d.further_handle);
    t.legacy_override = std::move(d.legacy_overrides);
    t.border_color_overrides =
        border_numbers(d.border_color_overrides, [](const Color& c) { return std::int32_t{c.approximate_index()}; });
    t.border_line_weight_overrides =
        border_numbers(d.border_line_weight_overrides, [](LineWeight lw) { return std::int32_t{lw.to_dxf()}; });
    t.border_visibility_overrides = border_numbers(d.border_visibility_overrides, [](bool b) { return b ? 1 : 0; });
    t.table_style = std::move(d.cell_style);
    t.further_handles = std::move(d.field_refs);
    t.break_option_flags = d.break_option_flags;
    const std::uint8_t flow = static_cast<std::uint8_t>(d.break_flow_direction & 0xFF);
    t.break_flow_direction = flow == 2 || flow == 4 ? flow : 1;
    t.break_spacing = d.break_spacing;
    t.words = d.words;
    // The cells take their merged flags and spans from the ranges (and the
    // ranges those of the older layout's cells), as a DXF read has them.
    t.sync_cells_from_merged_ranges();
    return t;
}

// The values the DXF reader gives for the same content: the table at the
// origin, its cells brought in step with the merged ranges.
dxf::reader::TableContentValues map_table_content(ent::TableContentData d) {
    dxf::reader::TableContentValues v;
    v.name = std::move(d.name);
    v.description = std::move(d.description);
    TableEntity& t = v.table;
    t.columns = std::move(d.columns);
    t.rows = std::move(d.rows);
    t.further_handles = std::move(d.field_refs);
    t.table_style = std::move(d.cell_style);
    t.merged_ranges = cell_ranges(d.merged_ranges);
    t.style_handle = present(d.table_style);
    t.sync_cells_from_merged_ranges();
    return v;
}

}  // namespace

void process_table_content(const DecodeContext& ctx, const NonEntityCommonData& c, Handle h, DwgMergedReader& r,
                           Pass2Chunk& chunk) {
    const dxf::reader::TableContentValues values = map_table_content(ent::read_table_content(r, ctx.reader->dwg_version()));
    TableContent o;
    set_object_common(o, h, c);
    o.data.class_name = "TABLECONTENT";
    object_reader::Groups g = object_reader::head_groups(c.reactors, c.xdictionary);
    o.data.pairs = std::move(g.out);
    for (auto& pair : dxf::writer::table_content_groups(values, ctx.version)) o.data.pairs.push_back(std::move(pair));
    chunk.out.objects.insert_or_assign(h, std::move(o));
}

bool process_grid_and_leader_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r,
                                    EntityCommon& common, Pass2Chunk& chunk) {
    const DwgVersion dwg = ctx.reader->dwg_version();
    const DxfVersion dxf = ctx.reader->dxf_version();
    switch (rec.type) {
    case -3:  // MULTILEADER
        chunk.out.add_entity(map_multileader(ent::read_multileader(r, dwg, dxf), std::move(common)));
        return true;
    case -16:  // ACAD_TABLE
        chunk.out.add_entity(map_table(ent::read_table(r, dwg, dxf), std::move(common), *ctx.names));
        return true;
    default: return false;
    }
}

}  // namespace plotwerk::io::dwg::builder

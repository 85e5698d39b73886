/*
 * Builds the DXF groups of data objects, DGN line styles and fields from their decoded bodies.
 * Data objects and fields start from the reactor and dictionary groups of head_groups and append
 * their markers and values in file order. Cell-style maps, line styles and cell values are left to
 * the DXF writer's own functions, so both paths give one layout.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dxf/writer/dgn_line_style_groups.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <span>

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace c = class_object;
namespace d = data_objects;
namespace ls = dgn_linestyle;

}  // namespace

namespace data_objects {

PreservedPairs data_object_groups(const DataObjectData& body, const std::vector<Handle>& reactors,
                                  const std::optional<Handle>& xdictionary) {
    Groups g = head_groups(reactors, xdictionary);
    if (const auto* map = std::get_if<d::CellStyleMap>(&body)) {
        // Returns before the marker table is used, so all that follows the head comes from the
        // writer's function.
        for (auto& pair : dxf::writer::cell_style_map_groups(map->styles)) g.out.push_back(std::move(pair));
        return std::move(g.out);
    }
    // The time stamp as one value: days and the fraction of the day.
    auto stamp = [&](std::int32_t day, std::int32_t ms) { g.real(40, day + ms / 86400000.0); };
    // Indexed by the variant's index, so the order must be that of DataObjectData. A null entry
    // means no marker, and a layer index starts with the plain index's marker, then adds its own
    // below.
    static constexpr const char* kMarkers[] = {
        "AcDbBreakPointRef", "AcDbBreakData", "AcDbCellStyleMap",    "AcDsRecord", "AcDsSchema",
        nullptr,             "AcDbIdBuffer",  "AcDbIndex",           "AcDbIndex",  "AcDbLongTransaction",
        "CAseDLPNTableRecord", "AcDbFilter",  "AcDbTableGeometry",
    };
    // Catches a missing or surplus entry, but not two in the wrong order.
    static_assert(std::size(kMarkers) == std::variant_size_v<DataObjectData>);
    if (const char* marker = kMarkers[body.index()]) g.marker(marker);
    if (const auto* b = std::get_if<d::BreakData>(&body)) {
        g.integer(70, b->flag_value), g.handle(330, b->first_reference);
        g.integer(90, static_cast<std::int64_t>(b->points.size()));
        for (const BreakPointReference& p : b->points) {
            g.marker("AcDbBreakPointRef");
            g.integer(71, p.first_number), g.integer(72, p.first_short), g.integer(91, p.second_number);
            g.point(10, p.first_point), g.point(11, p.second_point);
        }
    } else if (const auto* i = std::get_if<d::IdBuffer>(&body)) {
        for (Handle h : i->handles) g.handle(330, h);
    } else if (const auto* x = std::get_if<d::Index>(&body)) {
        // Day 100 with 43200000 ms gives 100.5.
        stamp(x->timestamp_day, x->timestamp_ms);
    } else if (const auto* l = std::get_if<d::LayerIndex>(&body)) {
        stamp(l->timestamp_day, l->timestamp_ms);
        g.marker("AcDbLayerIndex");
        // A fixed 0 ahead of the entries, not their number; each entry ends with a 90 of its own.
        g.integer(90, 0);
        for (const LayerIndexEntry& e : l->entries)
            g.text(8, e.layer_name), g.handle(360, e.handle), g.integer(90, e.count);
    }
    return std::move(g.out);
}

}  // namespace data_objects

namespace dgn_linestyle {

PreservedPairs dgn_line_style_groups(const DgnLineStyleData& body, const std::vector<Handle>& reactors,
                                     const std::optional<Handle>& xdictionary) {
    return dxf::writer::dgn_line_style_groups(body, reactors, xdictionary);
}

}  // namespace dgn_linestyle

namespace field {

PreservedPairs field_groups(const FieldData& f, const std::vector<Handle>& reactors,
                            const std::optional<Handle>& xdictionary, DxfVersion version) {
    Groups g = head_groups(reactors, xdictionary);
    // Used for the children's values and the field's own, so that both take the form of the same
    // version.
    auto value = [&](const CellValue& v) {
        for (auto& pair : dxf::writer::field_value_groups(v, version)) g.out.push_back(std::move(pair));
    };
    g.marker("AcDbField");
    g.text(1, f.evaluator_id), g.text(2, f.field_code);
    g.integer(90, static_cast<std::int64_t>(f.child_fields.size()));
    for (Handle h : f.child_fields) g.handle(360, h);
    g.integer(97, static_cast<std::int64_t>(f.objects.size()));
    for (Handle h : f.objects) g.handle(331, h);
    // A field without a format of its own falls back to that of its value, so an older DXF version
    // still gets one if the value has it.
    if (version <= DxfVersion::AC1018) g.text(4, f.format.empty() ? f.value.format : f.format);
    g.integer(91, f.evaluation_option_flags), g.integer(92, f.filing_option_flags);
    g.integer(94, f.field_state_flags), g.integer(95, f.evaluation_status_flags);
    g.integer(96, f.evaluation_error_code), g.text(300, f.evaluation_error_message);
    g.integer(93, static_cast<std::int64_t>(f.child_values.size()));
    for (const FieldChildValue& c : f.child_values) {
        g.text(6, c.key);
        value(c.value);
    }
    // The field's own value follows the children's under this fixed key, in 7 where theirs are in
    // 6.
    g.text(7, "ACFD_FIELD_VALUE");
    value(f.value);
    // The length is the stored number, not counted from the string, so code that changes
    // value_string must update it too.
    g.text(301, f.value_string), g.integer(98, f.value_string_length);
    return std::move(g.out);
}

}  // namespace field
}  // namespace plotwerk::io::dwg::object_reader

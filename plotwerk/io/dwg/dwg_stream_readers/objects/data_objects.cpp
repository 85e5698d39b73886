#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::data_objects {
namespace {

namespace d = data_objects;
using objects::read_3bd;
using objects::read_h;
using objects::read_list;

d::BreakData read_break_data(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    d::BreakData b;
    b.flag_value = m.read_bit_short();
    read_list(r, [&] {
        BreakPointReference p;
        p.first_short = m.read_bit_short();
        p.flag = m.read_bit();
        p.first_number = m.read_bit_long();
        p.second_short = m.read_bit_short();
        p.second_number = m.read_bit_long();
        p.first_point = read_3bd(m);
        p.second_point = read_3bd(m);
        p.third_short = m.read_bit_short();
        b.points.push_back(p);
    });
    b.first_reference = read_h(r);
    b.second_reference = read_h(r);
    return b;
}

d::TableGeometry read_table_geometry(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    d::TableGeometry g;
    g.rows = m.read_bit_long();
    g.columns = m.read_bit_long();
    read_list(r, [&] {
        TableGeometryCell c;
        c.flags = m.read_bit_long();
        c.width = m.read_bit_double();
        c.height = m.read_bit_double();
        c.handle = read_h(r);
        read_list(r, [&] {
            TableGeometryContent t;
            t.first_point = read_3bd(m);
            t.second_point = read_3bd(m);
            t.first_extent = m.read_bit_double();
            t.second_extent = m.read_bit_double();
            t.third_extent = m.read_bit_double();
            t.fourth_extent = m.read_bit_double();
            t.flags = m.read_bit_long();
            c.contents.push_back(t);
        });
        g.cells.push_back(std::move(c));
    });
    return g;
}

}  // namespace

namespace {

constexpr std::string_view kNames[] = {
    "BREAKPOINTREF", "BREAKDATA",  "CELLSTYLEMAP",     "ACDSRECORD", "ACDSSCHEMA",
    "DUMMY",         "IDBUFFER",   "INDEX",            "LAYER_INDEX", "LONG_TRANSACTION",
    "OBJECT_PTR",    "PARTIAL_VIEWING_FILTER", "TABLEGEOMETRY",
};
static_assert(std::size(kNames) == std::variant_size_v<DataObjectData>);

}  // namespace

std::string_view data_object_dxf_name(const DataObjectData& d) noexcept { return kNames[d.index()]; }

bool is_data_object_name(std::string_view class_name) {
    const std::string name = support::text::to_upper(class_name);
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

std::optional<DataObjectData> read_data_object_data(DwgMergedReader& r, std::string_view class_name) {
    const std::string name = support::text::to_upper(class_name);
    DwgBitReader& m = r.main();
    if (name == "INDEX") {
        d::Index i;
        i.timestamp_day = m.read_bit_long();
        i.timestamp_ms = m.read_bit_long();
        return i;
    }
    if (name == "IDBUFFER") {
        d::IdBuffer b;
        b.class_version = m.read_byte();
        read_list(r, [&] { b.handles.push_back(read_h(r)); });
        return b;
    }
    if (name == "BREAKDATA") return read_break_data(r);
    if (name == "ACDSRECORD") return d::AcdsRecord{};
    if (name == "ACDSSCHEMA") return d::AcdsSchema{};
    if (name == "BREAKPOINTREF") return d::BreakPointRef{};
    if (name == "LONG_TRANSACTION") return d::LongTransaction{};
    if (name == "PARTIAL_VIEWING_FILTER") return d::PartialViewingFilter{};
    if (name == "LAYER_INDEX") {
        d::LayerIndex l;
        l.timestamp_day = m.read_bit_long();
        l.timestamp_ms = m.read_bit_long();
        read_list(r, [&] {
            LayerIndexEntry e;
            e.count = m.read_bit_long();
            e.layer_name = read_record_text(r);
            e.handle = read_h(r);
            l.entries.push_back(std::move(e));
        });
        return l;
    }
    if (name == "CELLSTYLEMAP") {
        d::CellStyleMap c;
        read_list(r, [&] { c.styles.push_back(objects::read_named_table_cell_style(r)); });
        return c;
    }
    if (name == "TABLEGEOMETRY") return read_table_geometry(r);
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader::data_objects

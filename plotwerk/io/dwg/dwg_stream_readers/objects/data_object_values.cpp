// The values of a data object kept as its DXF groups, read as the DXF
// reader reads them, so a data object read from DXF is written to DWG.

#include <cmath>
#include <string>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/reader/table_geometry_groups.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::data_objects {
namespace {

// Each value is read as its group's type, as the DXF reader reads it.
std::int32_t int32_of(std::int32_t code, const std::string& v) { return DxfGroupView{code, v}.as_i32().value_or(0); }
// Like its neighbours, this reads a value that does not parse as 0, so one malformed group leaves
// a default instead of ending the read of the object.
std::int16_t int16_of(std::int32_t code, const std::string& v) { return DxfGroupView{code, v}.as_i16().value_or(0); }
double real_of(std::int32_t code, const std::string& v) { return DxfGroupView{code, v}.as_double().value_or(0.0); }

// A Julian date: the day and the milliseconds of its fraction.
void set_stamp(std::int32_t& day, std::int32_t& ms, std::int32_t code, const std::string& v) {
    // A value that does not parse leaves both the day and the milliseconds as they were.
    const auto d = DxfGroupView{code, v}.as_double();
    if (!d) return;
    // Rounding down, not towards zero, keeps the fraction from going negative, so the milliseconds
    // are not negative even for a date before day 0.
    const double whole = std::floor(*d);
    day = support::saturating_cast<std::int32_t>(whole);
    // 8.64e7 is the number of milliseconds in a day: 2451545.25 gives day 2451545 and 0.25 *
    // 86400000 = 21600000 ms.
    ms = support::saturating_cast<std::int32_t>(std::round((*d - whole) * 8.64e7));
}

// The tens digit of the code picks the axis, so one function serves the first and the second
// point: 10 and 11 give 1 (x), 20 and 21 give 2 (y), 30 and 31 fall to the default (z). Callers
// filter the codes first, since any other code would land in one of the three as well.
void set_coordinate(Vector3& p, std::int32_t code, const std::string& v) {
    const double x = real_of(code, v);
    switch (code % 100 / 10) {
    case 1: p.x = x; break;
    case 2: p.y = x; break;
    default: p.z = x; break;
    }
}

}  // namespace

// The upper-cased class name picks a kind, and each kind with values of its own walks the pairs
// once with a callback that fills it. The marker, group and pending variables are shared by the
// walk and the callbacks, and are good for one walk per call.
std::optional<DataObjectData> data_object_from_groups(const DataObject& object) {
    const std::string name = support::text::to_upper(object.data.class_name);
    const PreservedPairs& pairs = object.data.pairs;
    if (name == "CELLSTYLEMAP") return CellStyleMap{::plotwerk::io::dxf::reader::cell_styles_of(pairs)};
    std::string marker, group;
    bool first_90 = true;
    std::optional<std::string> pending_name;
    std::int32_t pending_count = 0;
    // Each group of the object outside its reactor and dictionary groups,
    // with the subclass marker it stands under.
    auto each = [&](auto&& take) {
        // A 102 replaces the group name and is not handed on. The closing 102 therefore ends the
        // filter by itself: after "{ACAD_REACTORS" a 330 is dropped, after "}" the next 330 is
        // taken again.
        for (const auto& [code, v] : pairs) {
            if (code == 100) {
                // Set before the callback runs, so the callback already sees the new marker when
                // it is handed the 100 that brings it.
                marker = v;
                take(code, v);
                continue;
            }
            if (code == 102) {
                group = v;
                continue;
            }
            if ((code == 330 && group == "{ACAD_REACTORS") || (code == 360 && group == "{ACAD_XDICTIONARY")) continue;
            take(code, v);
        }
    };
    if (name == "BREAKDATA") {
        BreakData b;
        each([&](std::int32_t code, const std::string& v) {
            // Each marker opens a new point, and the groups up to the next marker fill the last
            // one. A point without groups still counts and keeps its defaults.
            if (code == 100 && v == "AcDbBreakPointRef") b.points.emplace_back();
            if (code == 70 && marker == "AcDbBreakData") b.flag_value = int16_of(code, v);
            if (code == 330 || code == 331) b.first_reference = parse_dxf_handle(v);
            if (marker != "AcDbBreakPointRef" || b.points.empty()) return;
            BreakPointReference& p = b.points.back();
            if (code == 10 || code == 20 || code == 30) set_coordinate(p.first_point, code, v);
            if (code == 11 || code == 21 || code == 31) set_coordinate(p.second_point, code, v);
            if (code == 71) p.first_number = int32_of(code, v);
            if (code == 91) p.second_number = int32_of(code, v);
            if (code == 72) p.first_short = int16_of(code, v);
        });
        return b;
    }
    if (name == "IDBUFFER") {
        IdBuffer b;
        each([&](std::int32_t code, const std::string& v) {
            // Handles keep their order and their repeats.
            if (code == 330) b.handles.push_back(parse_dxf_handle(v));
        });
        return b;
    }
    if (name == "INDEX") {
        Index x;
        each([&](std::int32_t code, const std::string& v) {
            if (code == 40) set_stamp(x.timestamp_day, x.timestamp_ms, code, v);
        });
        return x;
    }
    if (name == "LAYER_INDEX") {
        LayerIndex l;
        each([&](std::int32_t code, const std::string& v) {
            if (code == 40) set_stamp(l.timestamp_day, l.timestamp_ms, code, v);
            if (code == 8) pending_name = v;
            if (code == 360 && marker == "AcDbLayerIndex") {
                // The entry is made when its handle arrives. A missing name becomes empty text,
                // and clearing the pending pair keeps it from leaking into the next entry.
                l.entries.push_back({pending_name.value_or(""), parse_dxf_handle(v), pending_count});
                pending_name.reset();
                pending_count = 0;
            }
            // The first 90 of the object belongs to no entry and is skipped. Later ones fit either
            // order: 8, 90 (5), 360 holds 5 as pending until the handle makes the entry, while 8,
            // 360, 90 (5) finds no pending name and sets the count of the entry just made.
            if (code == 90) {
                if (first_90) first_90 = false;
                else if (pending_name) pending_count = int32_of(code, v);
                else if (!l.entries.empty()) l.entries.back().count = int32_of(code, v);
            }
        });
        return l;
    }
    if (name == "TABLEGEOMETRY") {
        // One read from DXF holds its values; one kept as groups gives them.
        if (object.table_geometry) return *object.table_geometry;
        TableGeometry t;
        each([&](std::int32_t code, const std::string& v) {
            if (code != 100) ::plotwerk::io::dxf::reader::take_table_geometry_group(t, DxfCodePair(code, v));
        });
        return t;
    }
    // The kinds from here on hold no values, so their groups are not looked at. DUMMY and
    // OBJECT_PTR get a value here, though read_data_object_data gives none for them.
    if (name == "BREAKPOINTREF") return BreakPointRef{};
    if (name == "ACDSRECORD") return AcdsRecord{};
    if (name == "ACDSSCHEMA") return AcdsSchema{};
    if (name == "DUMMY") return Dummy{};
    if (name == "LONG_TRANSACTION") return LongTransaction{};
    if (name == "OBJECT_PTR") return ObjectPtr{};
    if (name == "PARTIAL_VIEWING_FILTER") return PartialViewingFilter{};
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader::data_objects

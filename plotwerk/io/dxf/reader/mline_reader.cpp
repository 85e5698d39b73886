// MLINE: the nested vertex, segment and parameter lists come from the order
// of the repeated groups alone; the stated counts (72, 74, 75) are not used.

#include <utility>
#include <vector>

#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/polyline_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The vertex being read.
struct OpenVertex {
    PointBuilder position{11}, direction{12}, miter{13};
    std::vector<std::vector<double>> parameters, fill_parameters;  // one entry per segment
    std::vector<double> segment_parameters, segment_fill;          // the open segment's lists
    bool segment_open = false;
};

// Closes the open vertex: the open segment, if any, joins its segments, and
// the vertex joins the multiline's list. Points not given take their
// defaults. The caller resets the point assemblies.
void finalize_mline_vertex(std::vector<MLineVertex>& vertices, OpenVertex& v) {
    if (v.segment_open) {
        v.parameters.push_back(std::exchange(v.segment_parameters, {}));
        v.fill_parameters.push_back(std::exchange(v.segment_fill, {}));
    }
    MLineVertex out;
    out.position = v.position.get().value_or(Vector3{0, 0, 0});
    out.direction = v.direction.get().value_or(Vector3{1, 0, 0});
    out.miter = v.miter.get().value_or(Vector3{0, 1, 0});
    out.segment_parameters = std::exchange(v.parameters, {});
    out.fill_parameters = std::exchange(v.fill_parameters, {});
    vertices.push_back(std::move(out));
    v.segment_open = false;
}

std::uint16_t justification_from(std::int16_t v) noexcept { return v == 0 || v == 2 ? static_cast<std::uint16_t>(v) : 1; }

}  // namespace

DxfResult<MLine> read_mline(SectionReader& section) {
    PointBuilder start{10}, normal{210};
    OpenVertex v;
    bool vertex_open = false;
    bool parameters_accepted = false;
    bool fill_mode = false;

    MLine initial = MLine::make();
    initial.element_count = 0;  // unless the record states it
    auto mline = read_record(section, std::move(initial), [&](MLine& m, const DxfCodePair& p) {
        if (start.take(p) || normal.take(p)) return true;
        if (p.code == 11) {
            if (vertex_open) finalize_mline_vertex(m.vertices, v);
            v = OpenVertex{};
            v.position.take(p);
            vertex_open = true;
            parameters_accepted = false;
            fill_mode = false;
            return true;
        }
        if (v.position.take(p) || v.direction.take(p) || v.miter.take(p)) return true;
        switch (p.code) {
            case 2: m.style_name = p.value; return true;
            case 340:
                if (auto h = handle_value(p)) m.style_handle = *h;
                return true;
            case 40: return set_real(p, m.scale_factor);
            case 70:
                if (auto i = p.as_i16()) m.justification = justification_from(*i);
                return true;
            case 71:
                if (auto i = p.as_i16()) m.flags = static_cast<std::uint16_t>(*i) & 0xF;
                return true;
            case 73:
                if (auto i = p.as_i16()) m.element_count = static_cast<std::uint16_t>(*i);
                return true;
            case 74:
                // A new segment; one started before it in this vertex is
                // complete, and anything gathered before the first is dropped.
                if (v.segment_open) {
                    v.parameters.push_back(std::move(v.segment_parameters));
                    v.fill_parameters.push_back(std::move(v.segment_fill));
                }
                v.segment_parameters.clear();
                v.segment_fill.clear();
                v.segment_open = true;
                parameters_accepted = true;
                fill_mode = false;
                return true;
            case 75: fill_mode = true; return true;
            case 41:
                if (auto d = p.as_double()) {
                    if (fill_mode) v.segment_fill.push_back(*d);
                    else if (parameters_accepted) v.segment_parameters.push_back(*d);
                }
                return true;
            case 42:
                if (auto d = p.as_double()) v.segment_fill.push_back(*d);
                return true;
            default: return false;
        }
    });
    if (!mline) return mline;
    if (vertex_open) finalize_mline_vertex(mline->vertices, v);
    start.apply(mline->start_point);
    normal.apply(mline->normal);
    return mline;
}

}  // namespace plotwerk::io::dxf::reader

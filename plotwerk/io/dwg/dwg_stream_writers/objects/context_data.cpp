// Object context data and geographic data records.

#include "plotwerk/io/dwg/dwg_stream_writers/objects/context_data.hpp"

#include <cmath>
#include <numbers>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace {

namespace cd = object_reader::context_data;

constexpr std::string_view kMultiLeaderContext = "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS";

// A context part written by its walk.
template <typename T>
void write_part(RecordFields& o, const T& part) {
    T copy = part;
    object_walk::write_body(o.w.merged, o.w.version, o.w.dxf_version, copy);
}

}  // namespace

std::int16_t context_data_type_code(const DwgObjectWriter& w, const ObjectContextData& c) {
    if (!cd::body_of_class(c.class_name) && c.class_name != kMultiLeaderContext) return 0;
    return w.class_number_or(c.class_name, 0);
}

void write_hatch_scale_context_data(DwgObjectWriter& w, const HatchScaleContext& c) {
    RecordFields o{w};
    const std::size_t lines = bs_list_size(c.pattern_lines.size());
    w.note_list_cut("pattern lines", c.pattern_lines.size(), lines);
    o.bs(static_cast<std::int16_t>(lines));
    for (std::size_t i = 0; i < lines; ++i) {
        const HatchPatternLine& l = c.pattern_lines[i];
        o.bd(l.angle), o.bd(l.base_point.x), o.bd(l.base_point.y), o.bd(l.offset.x), o.bd(l.offset.y);
        const std::size_t dashes = bs_list_size(l.dash_lengths.size());
        w.note_list_cut("dashes of a pattern line", l.dash_lengths.size(), dashes);
        o.bs(static_cast<std::int16_t>(dashes));
        for (std::size_t d = 0; d < dashes; ++d) o.bd(l.dash_lengths[d]);
    }
    o.bd(c.first_real);
    o.p3(c.first_point);
    o.count(c.loops.size());
    for (const HatchLoopContext& loop : c.loops) {
        o.bl(loop.flags);
        o.b(loop.no_path);
        if (loop.no_path) continue;
        const auto flags = static_cast<std::uint32_t>(loop.flags);
        if (loop.path) {
            write_hatch_boundary_path_contents(w, *loop.path, flags, false);
        } else if (flags & 2) {
            o.b(false), o.b(false), o.bl(0);
        } else {
            o.bl(0);
        }
    }
}

void write_context_values(DwgObjectWriter& w, const cd::Values& v, std::string_view name) {
    cd::Values copy = v;
    object_walk::Writing io{w.merged, w.version, w.dxf_version};
    object_walk::walk(io, copy, cd::dimension_has_second_point(name));
    if (const auto* hatch = std::get_if<cd::Hatch>(&v.body)) {
        write_hatch_scale_context_data(w, hatch->context);
        if (hatch->view) {
            RecordFields o{w};
            o.p3(hatch->view->point), o.bd(hatch->view->angle), o.b(hatch->view->flag);
            o.h(2, hatch->view->viewport);
        }
    }
}

namespace {

// A multileader context on its own: the common part, then the laid-out
// leaders and content its groups hold, in the form context data records
// use. A DXF file holds no file-dictionary flag; it is written set, as the
// DXF reader takes it, but for a context read from a record without one.
void write_multileader_context_record(DwgObjectWriter& w, const ObjectContextData& c, std::int16_t type) {
    const MultiLeaderAnnotContext context = dxf::reader::multileader_context_of(c).value_or(MultiLeaderAnnotContext{});
    w.write_common_non_entity_data(type, c.handle, c.owner_handle, c.reactors, c.xdictionary_handle);
    RecordFields o{w};
    o.bs(cd::context_class_version(c));
    if (w.version >= DwgVersion::AC24 && !c.without_dictionary_flag) o.b(true);
    o.b(c.is_default);
    o.h(5, c.scale_handle);
    w.write_multileader_annotation_context(context, false);
    (void)w.register_object(c.handle);
}

}  // namespace

void write_object_context_data(DwgObjectWriter& w, const ObjectContextData& c) {
    const std::int16_t type = context_data_type_code(w, c);
    if (type != 0 && c.class_name == kMultiLeaderContext) return write_multileader_context_record(w, c, type);
    auto values = cd::context_values_from_groups(c);
    if (type == 0 || !values) return;
    values->holds_dictionary_flag = !c.without_dictionary_flag;
    w.write_common_non_entity_data(type, c.handle, c.owner_handle, c.reactors, c.xdictionary_handle);
    write_context_values(w, *values, c.class_name);
    (void)w.register_object(c.handle);
}

void write_geodata_record(DwgObjectWriter& w, const ObjectCommonFields& c, const object_reader::GeoDataData& g) {
    w.write_common_non_entity_data(w.class_number_or("GEODATA", tc::kGeoData), c.handle, c.owner_handle, c.reactors,
                                   c.xdictionary_handle);
    object_reader::GeoDataData d = g;
    object_walk::write_body(w.merged, w.version, w.dxf_version, d);
    (void)w.register_object(c.handle);
}

void write_geodata(DwgObjectWriter& w, const GeoData& g) {
    write_geodata_record(w, g, object_reader::objects::geodata_from_groups(g));
}

}  // namespace plotwerk::io::dwg

// REGION, BODY and 3DSOLID.

#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/surface_readers.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The version (70) may come before or after the SAT lines, so the text is only gathered here and
// finished with the version after the last pair. Without a 70 the version is 1.
DxfResult<ModelerGeometry> read_modeler_geometry(SectionReader& section) {
    std::int16_t version = 1;
    ModelerSatText sat(section.stream);
    auto g = read_record(section, ModelerGeometry{}, [&](ModelerGeometry& e, const DxfCodePair& p) {
        switch (p.code) {
            case 1:
            case 3: sat.add(p); return true;
            case 2: e.identifier = p.value; return true;
            case 70:
                if (auto v = p.as_i16()) version = *v;
                return true;
            case 350:
                // A null handle clears the link, even one an earlier 350 set; an unreadable 350
                // leaves it alone.
                if (auto h = p.as_handle()) e.history_handle = h->is_null() ? std::nullopt : std::optional<Handle>(*h);
                return true;
            default: return false;
        }
    });
    if (!g) return g;
    g->acis_data.sat = sat.finish(version);
    return g;
}

// The kinds share one set of groups, so each is read as a ModelerGeometry and moved over field by
// field. A field added to the reader above needs a line here too, or it is lost.
template <typename R>
DxfResult<R> read_modeler_kind(SectionReader& section) {
    auto g = read_modeler_geometry(section);
    if (!g) return std::unexpected(std::move(g.error()));
    R r;
    r.common = std::move(g->common);
    r.history_handle = g->history_handle;
    r.acis_data.sat = std::move(g->acis_data.sat);
    r.identifier = std::move(g->identifier);
    return r;
}

}  // namespace

DxfResult<Region> read_region(SectionReader& section) { return read_modeler_kind<Region>(section); }
DxfResult<Solid3D> read_solid3d(SectionReader& section) { return read_modeler_kind<Solid3D>(section); }

}  // namespace plotwerk::io::dxf::reader

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/surfaces.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_surfaces.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::more;
using detail::read_3bd;

namespace {

constexpr std::string_view kUnrecognizedSurface = "Unrecognized DWG surface modeler payload";

// The fewest main bits of an embedded entity: its code and bit length.
constexpr std::int64_t kMinEmbeddedBits = 4;

void append_embedded(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, const EmbeddedEntityDecoder* decoder,
                     std::int64_t count, std::vector<SurfaceEmbeddedEntity>& out) {
    detail::reserve_bounded(out, count, r, kMinEmbeddedBits);
    for (std::int64_t i = 0; i < count && more(r); ++i)
        if (auto e = read_surface_embedded_entity(r, dwg, dxf, decoder)) out.push_back(std::move(*e));
}

}  // namespace

Matrix16 read_surface_matrix(DwgMergedReader& r) {
    Matrix16 out{};
    record_walk::Reading io{r};
    entity_walk::surface_matrix(io, out);
    return out;
}

SweepOptions read_surface_sweep_options(DwgMergedReader& r) {
    SweepOptions o;
    record_walk::Reading io{r};
    entity_walk::walk(io, o);
    return o;
}

std::optional<SurfaceEmbeddedEntity> read_embedded_entity_bits(DwgMergedReader& r, std::uint32_t type_code,
                                                               std::int64_t bit_length, DwgVersion dwg,
                                                               DxfVersion dxf, const EmbeddedEntityDecoder* decoder) {
    if (bit_length < 0 || r.checked_main_count(bit_length, 1) != bit_length) return std::nullopt;
    SurfaceEmbeddedEntity e;
    e.entity_code = type_code;
    e.bit_length = bit_length;
    e.bits = detail::read_bit_run(r.main(), bit_length);
    if (decoder && *decoder) {
        auto entity = (*decoder)(type_code, e.bits, bit_length, dwg, dxf);
        if (!entity) return std::nullopt;
        e.entity = std::move(*entity);
    }
    return e;
}

std::optional<SurfaceEmbeddedEntity> read_surface_embedded_entity(DwgMergedReader& r, DwgVersion dwg,
                                                                  DxfVersion dxf,
                                                                  const EmbeddedEntityDecoder* decoder) {
    DwgBitReader& m = r.main();
    const auto code = static_cast<std::uint32_t>(m.read_bit_long());
    if (code == 15 || code == 16) {
        SurfaceEmbeddedEntity e;
        e.entity_code = code;
        AcisData empty;
        empty.modeler_version = 1;
        if (m.read_bit()) {
            e.acis = empty;
        } else {
            auto extra = read_extra_acis_data(r, false, 0);
            e.acis = extra ? std::move(*extra) : empty;
        }
        return e;
    }
    const std::int64_t bits = r.read_count();
    return read_embedded_entity_bits(r, code, bits, dwg, dxf, decoder);
}

SurfaceResult read_surface(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool has_ds_binary_data,
                           SurfaceKind kind, const EmbeddedEntityDecoder* decoder) {
    DwgBitReader& m = r.main();
    SurfaceResult out;
    auto acis = read_acis_entity_impl(r, dwg, dxf, has_ds_binary_data, false, false, false, 0);
    if (!acis) {
        if (!r.has_error()) r.invalidate(std::string(kUnrecognizedSurface));
        out.acis = AcisEntityData::fallback();
        return out;
    }
    out.acis = std::move(*acis);
    out.kind = kind;

    // A second payload is kept only when the two isoline counts after it
    // look sound.
    if (!r.has_error()) {
        const std::int64_t back = m.position_in_bits();
        if (auto extra = read_extra_acis_data(r, false, 0)) {
            DwgMergedReader peek = r;
            const auto u = static_cast<std::uint16_t>(peek.main().read_bit_short());
            const auto v = static_cast<std::uint16_t>(peek.main().read_bit_short());
            if (u <= 512 && v <= 512 && !peek.has_error()) {
                out.acis.extra_data = std::move(*extra);
            } else {
                m.set_position_in_bits(back);
            }
        }
    }
    out.u_isolines = static_cast<std::uint16_t>(m.read_bit_short());
    out.v_isolines = static_cast<std::uint16_t>(m.read_bit_short());

    switch (kind) {
    case SurfaceKind::Generic:
    case SurfaceKind::Plane: break;
    case SurfaceKind::Extruded: {
        ExtrudedSurfaceBody b;
        b.sweep = read_surface_sweep_options(r);
        b.sweep_vector = read_3bd(r);
        b.transform = read_surface_matrix(r);
        b.profile = read_surface_embedded_entity(r, dwg, dxf, decoder);
        out.body = std::move(b);
        break;
    }
    case SurfaceKind::Lofted: {
        LoftedSurfaceBody b;
        b.transform = read_surface_matrix(r);
        const std::int64_t sections = r.checked_count(m.read_bit_short());
        const std::int64_t guides = r.checked_count(m.read_bit_short());
        b.has_path = m.read_bit();
        record_walk::Reading io{r};
        entity_walk::walk(io, b.options, b.plane_normal_lofting_type);
        append_embedded(r, dwg, dxf, decoder, sections, b.cross_sections);
        append_embedded(r, dwg, dxf, decoder, guides, b.guides);
        if (b.has_path) b.path = read_surface_embedded_entity(r, dwg, dxf, decoder);
        out.body = std::move(b);
        break;
    }
    case SurfaceKind::Revolved: {
        RevolvedSurfaceBody b;
        b.draft_angle = m.read_bit_double();
        b.draft_start_distance = m.read_bit_double();
        b.draft_end_distance = m.read_bit_double();
        b.twist_angle = m.read_bit_double();
        b.solid = m.read_bit();
        b.close_to_axis = m.read_bit();
        b.axis_point = read_3bd(r);
        b.axis_vector = read_3bd(r);
        b.revolve_angle = m.read_bit_double();
        b.start_angle = m.read_bit_double();
        b.transform = read_surface_matrix(r);
        b.profile = read_surface_embedded_entity(r, dwg, dxf, decoder);
        out.body = std::move(b);
        break;
    }
    case SurfaceKind::Swept: {
        SweptSurfaceBody b;
        b.sweep = read_surface_sweep_options(r);
        b.sweep_entity_transform = read_surface_matrix(r);
        b.path_entity_transform = read_surface_matrix(r);
        b.profile = read_surface_embedded_entity(r, dwg, dxf, decoder);
        b.path = read_surface_embedded_entity(r, dwg, dxf, decoder);
        out.body = std::move(b);
        break;
    }
    default: {
        NurbsSurfaceData b;
        if (dxf >= DxfVersion::AC1027) {
            b.value170 = m.read_bit_short();
            b.flag290 = m.read_bit();
            b.v10 = read_3bd(r);
            b.v11 = read_3bd(r);
            b.v12 = read_3bd(r);
            b.v13 = read_3bd(r);
        }
        out.body = b;
        break;
    }
    }
    out.modeler_format_version = 1;
    return out;
}

}  // namespace plotwerk::io::dwg::object_reader::entities

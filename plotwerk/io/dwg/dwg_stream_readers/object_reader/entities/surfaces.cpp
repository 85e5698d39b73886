/*
 * Decodes a surface record in stream order: modeler data, a possible second payload, two isoline
 * counts, then the fields of its kind. read_surface hands those fields to entity_walk::walk, which
 * calls back for the curves stored among them. Each curve goes through
 * read_surface_embedded_entity, which reads modeler data for codes 15 and 16 and a counted run of
 * bits for other codes.
 */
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
    // The reservation is capped by the data: a count of 1000 with 200 bits left in the record
    // reserves 50 slots. An entity that yields nothing is skipped, so the list can end up shorter
    // than count.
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
    // Checked at one bit per item before any bit is read, so a length the main data cannot cover
    // is refused whole instead of giving a cut-off entity.
    if (bit_length < 0 || r.checked_main_count(bit_length, 1) != bit_length) return std::nullopt;
    SurfaceEmbeddedEntity e;
    e.entity_code = type_code;
    e.bit_length = bit_length;
    e.bits = detail::read_bit_run(r.main(), bit_length);
    if (decoder && *decoder) {
        auto entity = (*decoder)(type_code, e.bits, bit_length, dwg, dxf);
        // The bits are consumed by now, so a code the decoder does not know drops the entity but
        // leaves the reader at the next field.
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
    // These two codes carry no bit length. A set bit stands for empty modeler data; a clear one is
    // followed by the data, with the same empty value used when it does not decode.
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
        // An error the reader already holds is kept, as it tells more about the cause than this
        // general one.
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
            // The counts are tried on a copy, so an accepted payload leaves r in front of them for
            // the real read below. Counts of 6 and 6 pass; a short of -1 becomes 65535 and fails.
            DwgMergedReader peek = r;
            const auto u = static_cast<std::uint16_t>(peek.main().read_bit_short());
            const auto v = static_cast<std::uint16_t>(peek.main().read_bit_short());
            if (u <= 512 && v <= 512 && !peek.has_error()) {
                out.acis.extra_data = std::move(*extra);
            } else {
                // Going back lets the same bits be read again as the isoline counts.
                m.set_position_in_bits(back);
            }
        }
    }
    out.u_isolines = static_cast<std::uint16_t>(m.read_bit_short());
    out.v_isolines = static_cast<std::uint16_t>(m.read_bit_short());

    record_walk::Reading io{r, dwg, dxf};
    const auto embedded = [&](std::optional<SurfaceEmbeddedEntity>& e) {
        e = read_surface_embedded_entity(r, dwg, dxf, decoder);
    };
    const auto embedded_list = [&](std::int64_t n, std::vector<SurfaceEmbeddedEntity>& list) {
        append_embedded(r, dwg, dxf, decoder, n, list);
    };
    // The body is filled as a local value and then moved into the variant; parts are the callbacks
    // the walk of that kind takes.
    const auto walked = [&](auto body, auto&&... parts) {
        entity_walk::walk(io, body, parts...);
        out.body = std::move(body);
    };
    switch (kind) {
    // These kinds have no fields of their own, so the body stays monostate.
    case SurfaceKind::Generic:
    case SurfaceKind::Plane: break;
    case SurfaceKind::Extruded: walked(ExtrudedSurfaceBody{}, embedded); break;
    case SurfaceKind::Lofted: walked(LoftedSurfaceBody{}, embedded, embedded_list); break;
    case SurfaceKind::Revolved: walked(RevolvedSurfaceBody{}, embedded); break;
    case SurfaceKind::Swept: walked(SweptSurfaceBody{}, embedded); break;
    // Any kind not named above is read as NURBS.
    default: walked(NurbsSurfaceData{}); break;
    }
    out.modeler_format_version = 1;
    return out;
}

}  // namespace plotwerk::io::dwg::object_reader::entities

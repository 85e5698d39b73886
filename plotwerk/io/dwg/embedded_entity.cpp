/*
 * Converts embedded entity bodies between DWG bit coding and model entities. On reading, the bits
 * are packed into bytes, checked for length and handed to decode_body; an unknown type code or a
 * reader error falls back to a raw body that keeps the input bits. A region is also encoded again
 * and compared with its input before the decoded form is accepted. On writing, raw bodies pass
 * through unchanged and entities go to encode_entity, whose field order must mirror decode_body
 * because the fields carry no tags. Bits are numbered from the top of each byte throughout.
 */
#include "plotwerk/io/dwg/embedded_entity.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/types/transform.hpp"

namespace plotwerk::io::dwg {

namespace {

namespace ent = object_reader::entities;
using namespace embedded_code;

constexpr std::size_t kWriterCapacity = 4096;

// Rounds up without adding to bits first, so a huge length cannot wrap: 16 bits need 2 bytes, 17
// need 3.
std::uint64_t bytes_for(std::uint64_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

Vector3 vec(DwgPoint3 p) { return {p.x, p.y, p.z}; }

Vector3 read3(DwgBitReader& m) { return vec(m.read_3bit_double()); }

// ARC and CIRCLE bodies hold the centre in the object coordinate system of
// their normal.
Vector3 centre_from_body(Vector3 c, Vector3 normal) {
    // The columns are the object axes in world coordinates, so the weighted sum gives the world
    // centre. With normal (0, 0, -1) the x axis is (-1, 0, 0), and a stored centre (5, 2, 0)
    // becomes (-5, 2, 0).
    const Matrix3 ocs = Matrix3::arbitrary_axis(normal);
    return ocs.column(0) * c.x + ocs.column(1) * c.y + ocs.column(2) * c.z;
}
Vector3 centre_to_body(Vector3 c, Vector3 normal) {
    // The inverse of centre_from_body: the axes are orthonormal, so a dot product with each one
    // recovers the stored coordinate.
    const Matrix3 ocs = Matrix3::arbitrary_axis(normal);
    return {ocs.column(0).dot(c), ocs.column(1).dot(c), ocs.column(2).dot(c)};
}

// The part an ARC body shares with a CIRCLE body: the centre, the radius
// and the normal.
template <typename C>
C read_circle_part(DwgBitReader& m) {
    C c = C::make();
    // The centre comes before the normal in the body but cannot be converted without it, so it
    // waits in a local until both are read.
    const Vector3 centre = read3(m);
    c.radius = m.read_bit_double();
    c.normal = read3(m);
    c.center = centre_from_body(centre, c.normal);
    return c;
}

template <typename C>
void write_circle_part(DwgBitWriter& m, const C& c) {
    m.write_3bit_double(p3(centre_to_body(c.center, c.normal)));
    m.write_bit_double(c.radius);
    m.write_3bit_double(p3(c.normal));
}

// A zero vector has no direction to normalize and is returned as it is, which avoids a division by
// zero.
Vector3 unit_or_zero(Vector3 d) { return d.length() != 0.0 ? d.normalized() : d; }

EmbeddedEntity share(EntityType e) { return std::make_shared<const EntityType>(std::move(e)); }

// Reads the fields in body order and returns nothing for a code it does not handle or modeler data
// it cannot read. Running out of bits is not checked here: the entity may then hold meaningless
// values, so the caller must look at the reader's error state before using it.
std::optional<EmbeddedEntity> decode_body(std::uint32_t code, DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                          std::uint64_t bits) {
    DwgBitReader& m = r.main();
    switch (code) {
    case kPoint: {
        Point p = Point::make();
        p.location = read3(m);
        p.thickness = m.read_bit_double();
        p.normal = read3(m);
        p.x_axis_angle = m.read_bit_double();
        return share(std::move(p));
    }
    case kLine: {
        Line l = Line::make();
        l.start = read3(m);
        l.end = read3(m);
        l.normal = read3(m);
        return share(std::move(l));
    }
    case kArc: {
        Arc a = read_circle_part<Arc>(m);
        a.start_angle = m.read_bit_double();
        a.end_angle = m.read_bit_double();
        return share(std::move(a));
    }
    case kCircle: return share(read_circle_part<Circle>(m));
    case kEllipse: {
        Ellipse e = Ellipse::make();
        e.center = read3(m);
        e.normal = read3(m);
        e.major_axis = read3(m);
        e.minor_axis_ratio = m.read_bit_double();
        e.start_parameter = m.read_bit_double();
        e.end_parameter = m.read_bit_double();
        return share(std::move(e));
    }
    case kRay:
    case kXLine: {
        const Vector3 base = read3(m);
        const Vector3 direction = unit_or_zero(read3(m));
        if (code == kRay) {
            // The direction is assigned after make, so the result of unit_or_zero is stored as it
            // stands, a zero vector included.
            Ray ray = Ray::make(base, {});
            ray.direction = direction;
            return share(std::move(ray));
        }
        XLine x = XLine::make(base, {});
        x.direction = direction;
        return share(std::move(x));
    }
    case kLwPolyline: {
        ent::LwPolylineData d;
        ent::read_lwpolyline_impl(r, dwg, true, d);
        return share(builder::lwpolyline_from_data(d));
    }
    case kSpline: return share(builder::spline_from_data(ent::read_spline(r, dxf)));
    case kRegion: {
        auto d = ent::read_inline_acis_entity(r, dwg, dxf, static_cast<std::int64_t>(bits));
        if (!d) return std::nullopt;
        // A region comes back as a Solid3D that carries its modeler data; encode_entity maps that
        // type to kRegion again, so the type code survives the round trip.
        Solid3D s = Solid3D::make();
        s.acis_data = ent::acis_data_from(*d);
        s.wires = std::move(d->wires);
        s.silhouettes = std::move(d->silhouettes);
        s.reference_point = d->wireframe_point;
        return share(std::move(s));
    }
    default: return std::nullopt;
    }
}

EncodedEmbeddedEntity finish(DwgBitWriter& m, std::uint32_t code) {
    EncodedEmbeddedEntity out;
    out.type_code = code;
    // The length is taken before the flush, which completes the last byte; afterwards the exact
    // bit count could no longer be told from the padding.
    out.bit_length = static_cast<std::uint64_t>(m.position_in_bits());
    m.flush();
    const std::vector<std::byte>& buffer = m.buffer();
    const std::size_t n = std::min<std::size_t>(buffer.size(), bytes_for(out.bit_length));
    out.bytes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.bytes.push_back(static_cast<std::uint8_t>(buffer[i]));
    return out;
}

// The modeler-data block a REGION or 3DSOLID record body holds, written by
// the object writer over a blank drawing of that version.
EncodedEmbeddedEntity encode_region(const ModelerGeometry& g, DxfVersion dxf) {
    CadDocument doc;
    doc.version = dxf;
    auto writer = DwgObjectWriter::create(doc);
    // A length of 0 marks the failure. preserves_embedded_body never matches it with a non-empty
    // input, so a region being decoded then stays raw.
    if (!writer) return {{}, 0, kRegion};
    write_acis_data_impl(*writer, g.reference_point, g.acis_data, g.wires, g.silhouettes, true);
    return finish(writer->merged.main(), kRegion);
}

EncodedEmbeddedEntity encode_entity(const EntityType& e, DwgVersion dwg, DxfVersion dxf) {
    // Modeler geometry and, further down, polylines and splines use writers of their own; the
    // remaining kinds share the plain bit writer m.
    if (const auto* g = e.get_if<Solid3D>()) return encode_region(*g, dxf);
    if (const auto* g = e.get_if<Region>()) return encode_region(*g, dxf);
    DwgBitWriter m(dwg, dxf, std::nullopt, kWriterCapacity);
    // The code stays 0 for an entity type that no branch handles. Nothing is written in that case,
    // and callers can recognise the result by its type code.
    std::uint32_t code = 0;
    if (const auto* p = e.get_if<Point>()) {
        code = kPoint;
        m.write_3bit_double(p3(p->location));
        m.write_bit_double(p->thickness);
        m.write_3bit_double(p3(p->normal));
        m.write_bit_double(p->x_axis_angle);
    } else if (const auto* l = e.get_if<Line>()) {
        code = kLine;
        m.write_3bit_double(p3(l->start));
        m.write_3bit_double(p3(l->end));
        m.write_3bit_double(p3(l->normal));
    } else if (const auto* a = e.get_if<Arc>()) {
        code = kArc;
        // Writes centre, radius and normal just as read_circle_part expects them; the two angles
        // exist in the arc body alone.
        write_circle_part(m, *a);
        m.write_bit_double(a->start_angle);
        m.write_bit_double(a->end_angle);
    } else if (const auto* c = e.get_if<Circle>()) {
        code = kCircle;
        write_circle_part(m, *c);
    } else if (const auto* el = e.get_if<Ellipse>()) {
        code = kEllipse;
        // The normal goes before the major axis here. Swapping the two would still decode without
        // an error, but into a wrong ellipse.
        m.write_3bit_double(p3(el->center));
        m.write_3bit_double(p3(el->normal));
        m.write_3bit_double(p3(el->major_axis));
        m.write_bit_double(el->minor_axis_ratio);
        m.write_bit_double(el->start_parameter);
        m.write_bit_double(el->end_parameter);
    } else if (const auto* ray = e.get_if<Ray>()) {
        code = kRay;
        m.write_3bit_double(p3(ray->base_point));
        m.write_3bit_double(p3(ray->direction));
    } else if (const auto* x = e.get_if<XLine>()) {
        code = kXLine;
        m.write_3bit_double(p3(x->base_point));
        m.write_3bit_double(p3(x->direction));
    } else if (const auto* p = e.get_if<LwPolyline>()) {
        auto body = DwgMergedWriter::with_encoding(dwg, dxf, std::nullopt);
        write_lwpolyline_body(body, *p, dwg, dxf, true);
        return finish(body.main(), kLwPolyline);
    } else if (const auto* s = e.get_if<Spline>()) {
        // The object writer's spline body, over a blank drawing of that
        // version.
        CadDocument doc;
        doc.version = dxf;
        auto writer = DwgObjectWriter::create(doc);
        if (!writer) return {{}, 0, kSpline};
        write_spline_data(*writer, *s);
        return finish(writer->merged.main(), kSpline);
    }
    return finish(m, code);
}

// Bit 0 is the highest bit of byte 0; bit 10 is in byte 1, shifted down by 7 - 2 = 5. The caller
// keeps i within the span.
bool bit_at(std::span<const std::uint8_t> bytes, std::uint64_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

}  // namespace

std::optional<EmbeddedBody> decode_embedded_entity(std::uint32_t type_code, std::uint64_t bit_length,
                                                   std::vector<std::uint8_t> bytes, DwgVersion dwg, DxfVersion dxf) {
    if (type_code == 0 || bit_length == 0) return std::nullopt;
    const std::uint64_t needed = bytes_for(bit_length);
    if (bytes.size() < needed) return std::nullopt;
    // Surplus bytes are dropped, so a raw body holds exactly the bytes its bit length calls for.
    bytes.resize(needed);
    // Captures bytes by reference, so bytes must not be moved from while a raw result is still
    // possible; the reader therefore gets a copy.
    const auto raw = [&] { return EmbeddedBody(RawEmbeddedEntity{type_code, bit_length, bytes}); };
    // The region check below encodes over a drawing of the DXF version, while decoding uses the
    // DWG version. Unless both name the same known layout, the comparison would mean nothing, so
    // the body stays raw.
    if (type_code == kRegion && (dwg != dwg_version_from_dxf(dxf) || dwg == DwgVersion::Unknown)) return raw();

    auto data = std::make_shared<std::vector<std::byte>>(needed);
    std::memcpy(data->data(), bytes.data(), needed);
    DwgBitReader main(data, dxf, dwg);
    // The limit is set in bits, since the last byte may hold padding that is not part of the body.
    main.set_end_bit_limit(static_cast<std::int64_t>(bit_length));
    DwgMergedReader r(std::move(main));
    std::optional<EmbeddedEntity> decoded = decode_body(type_code, r, dwg, dxf, bit_length);
    if (!decoded || r.has_error()) return raw();
    // Modeler data can be decoded without error and still be written differently. The region is
    // kept as an entity only when its new encoding reproduces the input bits.
    if (type_code == kRegion &&
        !preserves_embedded_body(encode_embedded_entity(*decoded, dwg, dxf), type_code, bit_length, bytes))
        return raw();
    return EmbeddedBody(std::move(*decoded));
}

EncodedEmbeddedEntity encode_embedded_entity(const EmbeddedBody& body, DwgVersion dwg, DxfVersion dxf) {
    // A raw body ignores the requested version: its bits are returned in the layout they were read
    // in.
    if (const auto* raw = std::get_if<RawEmbeddedEntity>(&body)) return {raw->bytes, raw->bit_length, raw->type_code};
    // The type code goes out with a length of 0, as there are no body bits to write.
    if (const auto* modeler = std::get_if<ModelerOnlyEmbeddedEntity>(&body)) return {{}, 0, modeler->type_code};
    const EmbeddedEntity& entity = std::get<EmbeddedEntity>(body);
    // A null entity gives type code 0 and length 0.
    if (!entity) return {};
    return encode_entity(*entity, dwg, dxf);
}

bool preserves_embedded_body(const EncodedEmbeddedEntity& e, std::uint32_t type_code, std::uint64_t b,
                             std::span<const std::uint8_t> input) {
    const std::uint64_t c = e.bit_length;
    // Testing c > b first keeps the unsigned b - c from wrapping. An encoding of 13 bits may match
    // an input of 16, which ends on a byte boundary with 3 bits to spare, but not one of 15 or 24.
    if (e.type_code != type_code || c > b || b - c > 7 || (b != c && b % 8 != 0)) return false;
    if (input.size() < bytes_for(b) || e.bytes.size() < bytes_for(c)) return false;
    for (std::uint64_t i = 0; i < c / 8; ++i)
        if (input[i] != e.bytes[i]) return false;
    // Compares the leading bits of a partly used byte: with c = 13 the tail is 5 and the mask
    // 0xF8. Without a tail the byte at c / 8 may not exist, so it is not touched.
    if (const unsigned tail = c % 8) {
        const auto mask = static_cast<std::uint8_t>(0xFF << (8 - tail));
        if ((input[c / 8] & mask) != (e.bytes[c / 8] & mask)) return false;
    }
    // The input's extra bits must be zero, because they would be lost when the shorter encoding is
    // written.
    for (std::uint64_t i = c; i < b; ++i)
        if (bit_at(input, i)) return false;
    return true;
}

std::optional<EmbeddedBody> read_embedded_entity_bits(DwgMergedReader& r, std::uint32_t type_code,
                                                      std::uint64_t bit_length, DwgVersion dwg, DxfVersion dxf) {
    // Checked before anything is read or allocated, so a length beyond the record neither moves
    // the reader nor reserves memory for it.
    if (bit_length > static_cast<std::uint64_t>(r.main_remaining_bits())) return std::nullopt;
    std::vector<std::uint8_t> bytes(bytes_for(bit_length), 0);
    DwgBitReader& m = r.main();
    // The body may start in the middle of a byte of the record, so it is repacked bit by bit from
    // the top of byte 0: bit 10 sets 0x20 in bytes[1]. Unused bits of the last byte stay zero. The
    // reader ends up past the body even if decoding then gives nothing.
    for (std::uint64_t i = 0; i < bit_length; ++i)
        if (m.read_bit()) bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
    return decode_embedded_entity(type_code, bit_length, std::move(bytes), dwg, dxf);
}

object_reader::entities::EmbeddedEntityDecoder embedded_entity_decoder() {
    return [](std::uint32_t type_code, std::span<const std::uint8_t> bits, std::int64_t bit_length, DwgVersion dwg,
              DxfVersion dxf) -> std::optional<EmbeddedEntity> {
        // A negative length would turn into a huge unsigned one in the cast below.
        if (bit_length < 0) return std::nullopt;
        auto body = decode_embedded_entity(type_code, static_cast<std::uint64_t>(bit_length),
                                           std::vector<std::uint8_t>(bits.begin(), bits.end()), dwg, dxf);
        if (!body) return std::nullopt;
        // A body decoded from bits is either an entity or raw. The raw one becomes a null pointer
        // inside a filled optional, which callers must tell apart from the empty optional.
        if (auto* entity = std::get_if<EmbeddedEntity>(&*body)) return std::move(*entity);
        return EmbeddedEntity{};  // kept as its bits
    };
}

}  // namespace plotwerk::io::dwg

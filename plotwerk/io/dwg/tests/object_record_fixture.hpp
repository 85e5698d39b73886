#pragma once
// Builds object records with the bit writers, framed as the objects
// section holds them, for the record reader's tests.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/record_framing.hpp"
#include "plotwerk/types/color.hpp"

namespace plotwerk::io::dwg::testing {

using Bytes = std::vector<std::byte>;

inline DwgVersion family_of(DxfVersion v) { return dwg_version_from_dxf_version(v).value(); }

// The record bytes framed with their size (and the R2010+ handle-stream
// size, taken from the writer).
inline Bytes frame_record(const Bytes& record, DwgVersion family, std::int64_t handle_start) {
    Bytes out;
    append_modular_short(out, record.size());
    if (family >= DwgVersion::AC24)
        append_unsigned_modular_char(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(record.size()) * 8 - handle_start));
    out.insert(out.end(), record.begin(), record.end());
    // The record's CRC, as a file holds it: the reader checks it.
    const std::uint16_t crc = dwg_crc16(kDwgCrc16Seed, std::span<const std::byte>(out));
    out.push_back(static_cast<std::byte>(crc & 0xFF));
    out.push_back(static_cast<std::byte>(crc >> 8));
    return out;
}

struct EntityFixture {
    std::uint64_t handle = 0x2A;
    std::uint64_t owner = 0x1F;
    std::uint64_t layer = 0x10;
    Color color = Color::index(3);
    std::uint8_t entity_mode = 0;
    // Previous and next entity (R13 to R2000); none writes the no-links bit.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> links;
    // The entity's proxy graphics; none writes the no-graphics bit.
    std::optional<std::vector<std::uint8_t>> graphics;
};

// An entity record before framing, with the bit position where its handle
// stream starts.
struct RecordParts {
    Bytes record;
    std::int64_t handle_start = 0;
};

// The writer of a record after its type, its size where R2000 to R2007
// keep it, and its handle.
inline DwgMergedWriter record_start(DxfVersion version, std::uint16_t type, std::uint64_t handle) {
    const DwgVersion f = family_of(version);
    auto w = DwgMergedWriter::with_encoding(f, version, std::nullopt);
    w.main().write_object_type(type);
    if (f == DwgVersion::AC15 || f == DwgVersion::AC18 || f == DwgVersion::AC21) w.reserve_size_field();
    w.main().write_handle(0, handle);
    return w;
}

inline RecordParts entity_record_parts(DxfVersion version, std::uint16_t type, const EntityFixture& e,
                                       const std::function<void(DwgMergedWriter&)>& body) {
    const DwgVersion f = family_of(version);
    auto w = record_start(version, type, e.handle);
    DwgBitWriter& m = w.main();
    DwgBitWriter& h = w.handles();
    m.write_bit_short(0);  // no extended data
    m.write_bit(e.graphics.has_value());
    if (e.graphics) {
        if (f >= DwgVersion::AC24) m.write_bit_long_long(e.graphics->size());
        else m.write_raw_long(static_cast<std::int32_t>(e.graphics->size()));
        m.write_bytes(std::as_bytes(std::span(*e.graphics)));
    }
    if (f <= DwgVersion::AC12) w.reserve_size_field();
    m.write_2bits(e.entity_mode);
    if (e.entity_mode == 0) h.write_handle(4, e.owner);
    m.write_bit_long(0);  // reactors
    if (f < DwgVersion::AC18) {
        h.write_handle(3, 0);
    } else {
        m.write_bit(true);
    }
    if (version >= DxfVersion::AC1027) m.write_bit(false);
    if (f <= DwgVersion::AC12) {
        h.write_handle(5, e.layer);
        m.write_bit(true);
    }
    if (f <= DwgVersion::AC15) {
        m.write_bit(!e.links);
        if (e.links) {
            h.write_handle(4, e.links->first);
            h.write_handle(4, e.links->second);
        }
    }
    if (f <= DwgVersion::AC12) {
        m.write_bit_short(static_cast<std::int16_t>(e.color.approximate_index()));
    } else {
        m.write_en_color_with_book(e.color, Transparency::by_layer(), false);
    }
    m.write_bit_double(1.0);
    if (f <= DwgVersion::AC12) {
        m.write_bit_short(0);
    } else {
        h.write_handle(5, e.layer);
        m.write_2bits(0);
        if (f >= DwgVersion::AC21) {
            m.write_2bits(0);
            m.write_byte(0);
        }
        m.write_2bits(0);
        if (f >= DwgVersion::AC24) {
            for (int i = 0; i < 3; ++i) m.write_bit(false);
        }
        m.write_bit_short(0);
        m.write_byte(29);
    }
    body(w);
    Bytes record = w.merge();
    return {std::move(record), *w.handle_stream_start()};
}

// A framed entity record: type, common data, then the body the callback
// writes into the merged writer.
inline Bytes entity_record(DxfVersion version, std::uint16_t type, const EntityFixture& e,
                           const std::function<void(DwgMergedWriter&)>& body) {
    const RecordParts parts = entity_record_parts(version, type, e, body);
    return frame_record(parts.record, family_of(version), parts.handle_start);
}

// A record body in a merged writer, split back through the record reader
// so that texts (R2007+) and handles come from their own streams; the
// reader stands where the common data would have ended.
struct BodyRecord {
    DxfVersion version;
    DwgVersion family;
    DwgMergedWriter w;
    explicit BodyRecord(DxfVersion v)
        : version(v), family(family_of(v)), w(DwgMergedWriter::with_encoding(family, v, std::nullopt)) {
        w.main().write_object_type(1);
        if (family != DwgVersion::AC24) w.reserve_size_field();
    }
    DwgBitWriter& m() { return w.main(); }
    DwgBitWriter& t() { return w.has_text_stream() ? w.text() : w.main(); }
    DwgBitWriter& h() { return w.handles(); }
    DwgMergedReader reader() {
        const auto bytes = w.merge();
        const auto reader = DwgObjectReader::create({}, version, {}).value();
        auto framed = reader.read_raw_record(bytes, bytes.size() * 8 - *w.handle_stream_start());
        DwgMergedReader r = std::move(framed.value().reader);
        if (family == DwgVersion::AC15 || family == DwgVersion::AC18) (void)r.main().read_raw_long();
        if (family <= DwgVersion::AC12) r.reposition_handle_reader(r.main().read_raw_long());
        return r;
    }
};

}  // namespace plotwerk::io::dwg::testing

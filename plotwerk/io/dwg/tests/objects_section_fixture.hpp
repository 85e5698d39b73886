#pragma once
// Builds whole objects sections for the document builder's tests: framed
// non-graphical records (common object data with extended data, owner,
// reactors and extension dictionary, then the body the callback writes)
// and entity records, put one after the other with their handle map.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::testing {

struct ObjectFixture {
    std::uint64_t handle = 0;
    std::uint64_t owner = 0;
    std::vector<std::pair<std::uint64_t, Bytes>> extended_data;  // application handle, bytes
    std::vector<std::uint64_t> reactors;
    std::optional<std::uint64_t> xdictionary;
};

// One record body written into a single stream and read back from the
// main data alone (texts and handles included), as the decoders see a
// record without separate streams.
struct StreamBody {
    DxfVersion version;
    DwgVersion family;
    DwgBitWriter w;
    explicit StreamBody(DxfVersion v) : version(v), family(family_of(v)), w(family, v) {}
    DwgMergedReader reader(std::uint64_t own_handle = 0) {
        auto bytes = std::make_shared<const std::vector<std::byte>>(w.take());
        DwgMergedReader r(DwgBitReader(bytes, version, family));
        r.own_handle = own_handle;
        return r;
    }
};

// The writer of a record's texts: its text stream from R2007 on.
inline DwgBitWriter& text_writer(DwgMergedWriter& w) { return w.has_text_stream() ? w.text() : w.main(); }

// A framed non-graphical record.
inline Bytes object_record(DxfVersion version, std::uint16_t type, const ObjectFixture& o,
                           const std::function<void(DwgMergedWriter&)>& body) {
    const DwgVersion f = family_of(version);
    auto w = record_start(version, type, o.handle);
    DwgBitWriter& m = w.main();
    DwgBitWriter& h = w.handles();
    for (const auto& [app, bytes] : o.extended_data) {
        m.write_bit_short(static_cast<std::int16_t>(bytes.size()));
        m.write_handle(5, app);
        m.write_bytes(bytes);
    }
    m.write_bit_short(0);
    if (f <= DwgVersion::AC12) w.reserve_size_field();
    h.write_handle(4, o.owner);
    m.write_bit_long(static_cast<std::int32_t>(o.reactors.size()));
    for (std::uint64_t r : o.reactors) h.write_handle(4, r);
    if (f < DwgVersion::AC18) {
        h.write_handle(3, o.xdictionary.value_or(0));
    } else {
        m.write_bit(!o.xdictionary);
        if (o.xdictionary) h.write_handle(3, *o.xdictionary);
    }
    if (version >= DxfVersion::AC1027) m.write_bit(false);
    body(w);
    const Bytes record = w.merge();
    return frame_record(record, f, *w.handle_stream_start());
}

// The records of an objects section and its handle-to-offset map.
class ObjectsSection {
public:
    explicit ObjectsSection(DxfVersion version) : version_(version) {}

    DxfVersion version() const { return version_; }
    ObjectsSection& add(std::uint64_t handle, const Bytes& framed) {
        offsets_[Handle(handle)] = data_.size();
        data_.insert(data_.end(), framed.begin(), framed.end());
        return *this;
    }
    ObjectsSection& object(std::uint16_t type, const ObjectFixture& o,
                           const std::function<void(DwgMergedWriter&)>& body = [](DwgMergedWriter&) {}) {
        return add(o.handle, object_record(version_, type, o, body));
    }
    ObjectsSection& entity(std::uint16_t type, const EntityFixture& e,
                           const std::function<void(DwgMergedWriter&)>& body = [](DwgMergedWriter&) {}) {
        return add(e.handle, entity_record(version_, type, e, body));
    }
    // A handle whose offset points past the data.
    ObjectsSection& dangling(std::uint64_t handle, std::uint64_t offset) {
        offsets_[Handle(handle)] = offset;
        return *this;
    }
    DwgObjectReader reader() const { return DwgObjectReader::create(data_, version_, offsets_).value(); }

private:
    DxfVersion version_;
    Bytes data_;
    DwgObjectReader::HandleOffsets offsets_;
};

}  // namespace plotwerk::io::dwg::testing

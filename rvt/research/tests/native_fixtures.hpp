/*
 * Builds byte buffers in memory so that the native readers can be tested without a real file.
 * Everything rests on one little-endian appender; the schema and partition writers add record
 * shapes on top of it and share its growing buffer. A schema is written as begin, fields, end for
 * each class and closed by finish(), while a partition starts with eight bytes from its
 * constructor and closes with terminal(). Both closing calls append their ending and return a copy
 * of the whole buffer, so each is called once and last.
 */
#pragma once
// Byte builders for the native-record tests: schema streams, partition
// segments and channel groups written the way the file lays them out.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace native_fixtures {

using Bytes = std::vector<std::byte>;

class ByteWriter {
public:
    void raw(std::string_view s) {
        for (char c : s) out_.push_back(static_cast<std::byte>(c));
    }
    void raw_bytes(const Bytes& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Writes the low `width` bytes, lowest first: le(0x1A2B, 2) gives 2B 1A. Width must stay
    // within 8, since a shift by 64 bits is undefined.
    void le(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::byte>(v >> (8 * i)));
    }
    void raw16(std::uint16_t v) { le(v, 2); }
    void raw32(std::uint32_t v) { le(v, 4); }
    void raw64(std::uint64_t v) { le(v, 8); }
    // Overwrites four bytes that are already in the buffer and never grows it, so at + 4 must not
    // pass size().
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<std::byte>(v >> (8 * i));
    }
    std::size_t size() const { return out_.size(); }
    Bytes& bytes() { return out_; }

protected:
    Bytes out_;
};

// Class tags are not written anywhere; a class gets its tag from its place in the stream, and the
// tests count from 12. Reordering begin_class calls therefore changes the parent and reference
// words that other classes must use.
class SchemaWriter : public ByteWriter {
public:
    // Header, name and parent reference word; the field count is patched
    // when the class ends.
    void begin_class(std::string_view name, std::uint16_t parent) {
        raw16(0);
        raw16(static_cast<std::uint16_t>(name.size()));
        raw(name);
        raw16(parent);
        raw32(0);
        // Remembers where the zero placeholder for the field count goes. In a first class named
        // "Leaf" that is 2 + 2 + 4 + 2 + 4 = offset 14.
        counts_.push_back({size(), 0});
        raw32(0);
    }
    void begin_class_body(std::string_view name, std::uint16_t parent) { begin_class(name, parent); }
    void end_class(std::uint32_t trailer = 0) {
        patch32(counts_.back().first, counts_.back().second);
        counts_.pop_back();
        raw32(trailer);
        // The trailer word counts 16-byte entries, so a trailer of 2 is followed by 32 filler
        // bytes.
        for (std::uint32_t i = 0; i < trailer * 16; ++i) out_.push_back(std::byte{0xAB});
    }
    // A declared field of the open class.
    void field(std::string_view name, std::uint8_t kind, std::uint8_t modifier = 0, std::int64_t count = -1,
               std::uint16_t flags = 0) {
        if (!counts_.empty()) ++counts_.back().second;
        element(name, kind, modifier, count, flags);
    }
    // A field record that does not count as declared (the element of a composite).
    void element(std::string_view name, std::uint8_t kind, std::uint8_t modifier = 0, std::int64_t count = -1,
                 std::uint16_t flags = 0) {
        raw32(static_cast<std::uint32_t>(name.size()));
        raw(name);
        // Kind fills bits 0 to 7, modifier bits 8 to 15 and flags the upper half: kind 4 with
        // flags 2 gives 0x00020004.
        raw32(std::uint32_t{kind} | (std::uint32_t{modifier} << 8) | (std::uint32_t{flags} << 16));
        // A negative count means no count word at all, whereas 0 is still written.
        if (count >= 0) raw32(static_cast<std::uint32_t>(count));
    }
    void ref(std::uint16_t word) { raw16(word); }
    Bytes finish() {
        raw64(0);
        return out_;
    }

private:
    std::vector<std::pair<std::size_t, std::uint32_t>> counts_;
};

// Marker tags of the registry made by marker_schema().
constexpr std::uint16_t kContentMarker = 12, kContentKey = 13, kSegmentMarker = 14, kSegmentCheckback = 15;

inline Bytes marker_schema() {
    SchemaWriter w;
    for (const char* name : {"ContentMarker", "ContentKey", "SegmentMarker", "SegmentCheckback"}) {
        w.begin_class(name, 0);
        w.end_class();
    }
    return w.finish();
}

class PartitionWriter : public ByteWriter {
public:
    PartitionWriter() { raw64(0x1122334455667788ull); }
    void segment(std::uint32_t flags, std::uint32_t objects, std::uint32_t body_bytes, std::uint64_t channel,
                 const Bytes& payload) {
        raw16(kSegmentMarker);
        raw32(flags);
        raw32(objects);
        // The stored size includes the eight channel bytes that follow the header, so a payload of
        // 20 bytes is stored as 28.
        raw32(static_cast<std::uint32_t>(payload.size() + 8));
        raw32(body_bytes);
        raw64(channel);
        raw_bytes(payload);
    }
    void empty_segment() {
        raw16(kSegmentMarker);
        // The four zeros stand for flags, objects, size and body bytes; unlike segment(), no
        // channel follows.
        for (int i = 0; i < 4; ++i) raw32(0);
    }
    void keyed(std::uint32_t count, std::uint8_t key_byte) {
        raw16(kContentMarker);
        raw32(0xFFFFFFFFu);
        raw16(kContentKey);
        raw32(count);
        for (int i = 0; i < 16; ++i) out_.push_back(static_cast<std::byte>(key_byte));
    }
    void plain() {
        raw16(kContentMarker);
        raw32(0);
        raw32(1);
    }
    void checkback(std::uint32_t size) {
        raw16(kSegmentCheckback);
        raw32(size);
    }
    Bytes terminal(std::size_t length = 0) {
        raw16(kContentMarker);
        raw32(0);
        raw32(0xFFFFFFFFu);
        for (std::size_t i = 0; i < length; ++i) out_.push_back(std::byte{0});
        return out_;
    }
};

// One native record: id, channel header (4 or 8 bytes, ending in the body
// length), body and trailing length.
inline void append_record(Bytes& out, std::uint64_t id, int id_width, int header_width, const Bytes& body) {
    // With an 8-byte id, an 8-byte header and a body of 10 bytes the record takes 8 + 8 + 10 + 4 =
    // 30 bytes. A header_width other than 8 gives the 4-byte header.
    ByteWriter w;
    w.le(id, id_width);
    if (header_width == 8) w.raw32(0);
    w.raw32(static_cast<std::uint32_t>(body.size()));
    w.raw_bytes(body);
    w.raw32(static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
}

}  // namespace native_fixtures

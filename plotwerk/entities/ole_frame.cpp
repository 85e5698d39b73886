// OLE frames: the frame header in front of the embedded compound file, and
// the user type name read from the compound file's CompObj stream.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "plotwerk/compound/binary_record.hpp"
#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/entities/other_records.hpp"
#include "support/byte_cursor.hpp"
#include "support/compound_file_lenient.hpp"

namespace plotwerk {

namespace {

// A 16-bit value and twelve doubles: 2 + 12 * 8 = 98.
constexpr std::size_t kHeaderBytes = 98;
constexpr std::size_t kRecordSize = 4096;
// Where the header keeps the object type.
constexpr std::size_t kTypeOffset = 110;

// The classes {000003xx-0000-0000-C000-000000000046} as stored: 0x15 is the
// static metafile, 0x16 the static bitmap.
constexpr std::array<std::uint8_t, 16> kStaticClass(std::uint8_t low) {
    // The class identifier's first field is stored low byte first, so 0x00000315 becomes 15 03 00
    // 00 and only the first byte varies.
    return {low, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
}

// Gives zero when the value does not fit in the data, so a caller that must tell a stored zero
// from a short buffer has to check the size first. Testing pos before subtracting keeps the
// unsigned difference from wrapping.
template <typename T>
T read_at(std::span<const std::uint8_t> data, std::size_t pos) {
    T v{};
    if (pos <= data.size() && data.size() - pos >= sizeof(T)) {
        support::ByteCursor c(std::as_bytes(data), pos);
        v = c.read_le<T>().value_or(T{});
    }
    return v;
}

// The tolerance grows with the larger magnitude but never falls below 1e-6, so values near zero
// still compare sensibly. For 1000 and 1000.0005 the limit is about 0.001, and they agree.
bool agree(double a, double b) noexcept {
    const double m = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= (m + 1) * 1e-6;
}

}  // namespace

Ole2Frame::Decoded Ole2Frame::decode_payload(std::span<const std::uint8_t> data) {
    Decoded d;
    d.payload = compound::StructuredStoragePayload::decode(data);
    const std::vector<std::uint8_t> header = compound::BinaryRecord::join(d.payload.leading);
    // Too short for the corners: the bytes stay in payload.leading and the envelope keeps its
    // default.
    if (header.size() < kHeaderBytes) return d;
    std::array<double, 12> f{};
    bool usable = true;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Corner values start after the 16-bit value; the last one, at offset 90, ends exactly at
        // byte 98.
        f[i] = read_at<double>(header, 2 + 8 * i);
        usable = usable && std::isfinite(f[i]) && std::fabs(f[i]) < 1e15;
    }
    // Corners 1 to 4: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    const bool rectangle = usable && agree(f[1], f[4]) && agree(f[7], f[10]) && agree(f[0], f[9]) && agree(f[3], f[6]);
    // The rectangle test compares x and y only. When it holds, corners 1 and 3 are enough to
    // rebuild the x and y of the other two; when it fails, the header is kept as raw records.
    if (rectangle) {
        d.envelope.kind = OleFrameEnvelope::Kind::Structured;
        d.envelope.value = read_at<std::uint16_t>(header, 0);
        d.envelope.records = compound::BinaryRecord::split(std::span(header).subspan(kHeaderBytes), kRecordSize);
        d.upper_left = {f[0], f[1], f[2]};
        d.lower_right = {f[6], f[7], f[8]};
        // The header now lives in the envelope, which encoded_payload writes ahead of the payload;
        // leaving it here would hold it twice.
        d.payload.leading.clear();
    } else {
        d.envelope.kind = OleFrameEnvelope::Kind::Raw;
        d.envelope.records = std::move(d.payload.leading);
        // A moved-from vector has unspecified contents, so it is emptied explicitly.
        d.payload.leading.clear();
    }
    return d;
}

std::vector<std::uint8_t> Ole2Frame::encoded_payload() const {
    std::vector<std::uint8_t> out;
    switch (envelope.kind) {
        case OleFrameEnvelope::Kind::None:
            break;
        case OleFrameEnvelope::Kind::Raw:
            out = compound::BinaryRecord::join(envelope.records);
            break;
        case OleFrameEnvelope::Kind::Structured: {
            compound::byte_writer::append_le(out, envelope.value);
            const Vector3 a = upper_left, b = lower_right;
            // Must follow the corner order that decode_payload reads. With a = (0, 5, 0) and b =
            // (10, 0, 0) this writes (0, 5, 0), (10, 5, 0), (10, 0, 0), (0, 0, 0).
            for (double v : {a.x, a.y, a.z, b.x, a.y, a.z, b.x, b.y, b.z, a.x, b.y, b.z}) compound::byte_writer::append_le(out, v);
            const std::vector<std::uint8_t> rest = compound::BinaryRecord::join(envelope.records);
            out.insert(out.end(), rest.begin(), rest.end());
            break;
        }
    }
    const std::vector<std::uint8_t> body = payload.encode();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::uint16_t Ole2Frame::object_type_from_data() const {
    // The header after the corners: the Structured envelope's records, or
    // the same place in a Raw header.
    if (envelope.kind != OleFrameEnvelope::Kind::None) {
        const std::vector<std::uint8_t> rest = compound::BinaryRecord::join(envelope.records);
        // Raw records still include the first 98 bytes, while Structured ones start after them, so
        // the same field is at 110 or at 110 - 98 = 12.
        const std::size_t at = envelope.kind == OleFrameEnvelope::Kind::Raw ? kTypeOffset : kTypeOffset - kHeaderBytes;
        const auto stored = rest.size() >= at + 4 ? read_at<std::uint32_t>(rest, at) : 0;
        // A header that is too short yields 0, which falls outside 1 to 3 like any other unknown
        // value and leaves the decision to the root class below.
        if (stored >= 1 && stored <= 3) return static_cast<std::uint16_t>(stored);
    }
    if (payload.storage) {
        const std::array<std::uint8_t, 16>& root = payload.storage->root.clsid;
        if (root == kStaticClass(0x15) || root == kStaticClass(0x16)) return 3;
    }
    return 2;
}

std::optional<std::string> ole_user_type(std::span<const std::uint8_t> data) {
    if (data.size() < 8) return std::nullopt;
    std::optional<std::size_t> base;
    // Tries start offsets 0 to 4095 and takes the first match, so a header may precede the
    // compound file. The second condition keeps the eight-byte comparison inside the data.
    for (std::size_t i = 0; i < 4096 && i + 8 <= data.size(); ++i)
        if (std::equal(compound::kCompoundFileSignature.begin(), compound::kCompoundFileSignature.end(), data.begin() + static_cast<std::ptrdiff_t>(i))) {
            base = i;
            break;
        }
    if (!base) return std::nullopt;
    namespace cfb = support::cfb;
    const auto file = cfb::LenientCompoundFile::open(std::as_bytes(data.subspan(*base)));
    if (!file) return std::nullopt;
    const auto& entries = file->entries();
    const auto comp_obj = std::find_if(entries.begin(), entries.end(), [](const cfb::DirEntry& e) {
        return e.type == cfb::EntryType::Stream && e.name_units == u"\u0001CompObj";
    });
    if (comp_obj == entries.end()) return std::nullopt;
    // The entry's position in the directory list serves as its stream number, so the list must not
    // be filtered or reordered before this.
    const std::vector<std::byte> read = file->read_stream(static_cast<std::uint32_t>(comp_obj - entries.begin()));
    const auto stream = std::span(reinterpret_cast<const std::uint8_t*>(read.data()), read.size());
    if (stream.size() < 32) return std::nullopt;
    const auto length = read_at<std::uint32_t>(stream, 28);
    // The sum is made in 64 bits so that a huge length cannot wrap past the check; the loop below
    // relies on it to stay inside the stream.
    if (std::uint64_t{32} + length > stream.size()) return std::nullopt;
    std::string out;
    // Stops at the first zero byte even if the length goes further: length 5 over "Note" and a
    // zero gives four characters.
    for (std::size_t i = 32; i < 32 + std::size_t{length} && stream[i] != 0; ++i) {
        const std::uint8_t c = stream[i];  // Latin-1
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Splits the byte into two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    // A zero length or a leading zero byte counts as no name, so a returned string has at least
    // one character.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace plotwerk

/*
 * Adapts the compound-file codec to the payload types used here, converting between its
 * BinaryRecord and this one in both directions. Splitting, joining and finding the image are left
 * to the codec. Encoding simply puts the leading records, the image and the trailing records one
 * after another.
 */
#include "plotwerk/compound_file.hpp"

#include "plotwerk/io/compound_file.hpp"

namespace plotwerk {

namespace {

// Takes the list by value so that callers can move it in and the byte vectors are moved on instead
// of copied.
std::vector<BinaryRecord> from_codec(std::vector<io::BinaryRecord> records) {
    std::vector<BinaryRecord> out;
    out.reserve(records.size());
    for (io::BinaryRecord& r : records) out.push_back({r.number, std::move(r.bytes)});
    return out;
}

}  // namespace

std::vector<BinaryRecord> BinaryRecord::split(std::span<const std::uint8_t> bytes, std::size_t chunk) {
    return from_codec(io::BinaryRecord::split(bytes, chunk));
}

std::vector<std::uint8_t> BinaryRecord::join(const std::vector<BinaryRecord>& records) {
    std::vector<io::BinaryRecord> codec;
    codec.reserve(records.size());
    for (const BinaryRecord& r : records) codec.push_back({r.number, r.bytes});
    return io::BinaryRecord::join(codec);
}

// The compound-file codec decides where the image starts and ends (and
// whether there is a readable one at all); the frame keeps the image's bytes.
StructuredStoragePayload StructuredStoragePayload::decode(std::span<const std::uint8_t> bytes) {
    io::StructuredStoragePayload decoded = io::StructuredStoragePayload::decode(bytes);
    StructuredStoragePayload p;
    p.leading = from_codec(std::move(decoded.leading));
    // Without an image storage stays unset, and encode then writes only the records around it.
    if (decoded.storage) p.storage = io::BinaryRecord::join(decoded.storage->as_read->image);
    p.trailing = from_codec(std::move(decoded.trailing));
    return p;
}

std::vector<std::uint8_t> StructuredStoragePayload::encode() const {
    std::vector<std::uint8_t> out = BinaryRecord::join(leading);
    if (storage) out.insert(out.end(), storage->begin(), storage->end());
    const std::vector<std::uint8_t> tail = BinaryRecord::join(trailing);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

}  // namespace plotwerk

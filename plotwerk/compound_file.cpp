#include "plotwerk/compound_file.hpp"

#include <algorithm>
#include <array>

namespace plotwerk {

namespace {

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kRecordSize = 4096;

}  // namespace

std::vector<BinaryRecord> BinaryRecord::split(std::span<const std::uint8_t> bytes, std::size_t chunk) {
    chunk = std::max<std::size_t>(chunk, 1);
    std::vector<BinaryRecord> out;
    std::uint32_t number = 0;
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - pos);
        out.push_back({number++, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                                           bytes.begin() + static_cast<std::ptrdiff_t>(pos + n))});
    }
    return out;
}

std::vector<std::uint8_t> BinaryRecord::join(const std::vector<BinaryRecord>& records) {
    std::vector<const BinaryRecord*> order;
    order.reserve(records.size());
    for (const BinaryRecord& r : records) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const BinaryRecord* a, const BinaryRecord* b) { return a->number < b->number; });
    std::vector<std::uint8_t> out;
    for (const BinaryRecord* r : order) out.insert(out.end(), r->bytes.begin(), r->bytes.end());
    return out;
}

StructuredStoragePayload StructuredStoragePayload::decode(std::span<const std::uint8_t> bytes) {
    StructuredStoragePayload p;
    const auto it = std::search(bytes.begin(), bytes.end(), kCompoundFileSignature.begin(), kCompoundFileSignature.end());
    const auto at = static_cast<std::size_t>(it - bytes.begin());
    if (it == bytes.end() || bytes.size() - at < kHeaderSize) {
        p.leading = BinaryRecord::split(bytes, kRecordSize);
        return p;
    }
    p.leading = BinaryRecord::split(bytes.first(at), kRecordSize);
    p.storage.emplace(it, bytes.end());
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

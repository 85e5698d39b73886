/*
 * Splits a partition stream into its checksummed records and finds the record that covers a given
 * byte. The splitter tries every offset, so it relies on a table of prefix sums that yields the
 * Adler-32 of any range without summing all of its bytes. The resulting list is ascending and free
 * of overlaps, which the owner lookup depends on, and it is kept on the file for each stream. The
 * text readers work on raw bytes and do not use the list.
 */
#include "rvt/research/partition_data_objects.hpp"

#include <algorithm>

#include "rvt/le_bytes.hpp"
#include "rvt/reader.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_data_objects {

namespace {

constexpr std::uint64_t kMod = 65521;
// Bounds the cost of a lookup: a prefix sum reads one table entry and adds at most 255 bytes.
constexpr std::uint64_t kBlock = 256;
constexpr std::uint64_t kMaxOwnerDistance = 200000;

// Prefix sums of the stream per 256-byte block: entry j holds, for the bytes
// before block j, A = Σ byte and B = Σ offset × byte, both modulo 65521. All
// arithmetic is in 64 bits so that streams beyond 4 GiB stay exact.
class AdlerTable {
public:
    // Stores one entry per block start and one for the end of the stream: 600 bytes give entries
    // for 0, 256, 512 and 600. The bytes are viewed, not copied, so they must outlive the table.
    explicit AdlerTable(std::span<const std::byte> b) : b_(b) {
        table_.reserve(b.size() / kBlock + 2);
        table_.emplace_back(0, 0);
        for (std::uint64_t start = 0; start < b.size(); start += kBlock)
            table_.push_back(extended(table_.back(), start, std::min<std::uint64_t>(start + kBlock, b.size())));
    }

    // The standard Adler-32 of [from, to).
    std::uint32_t checksum(std::uint64_t from, std::uint64_t to) const {
        const auto [sf, wf] = prefix(from);
        const auto [st, wt] = prefix(to);
        const std::uint64_t n = to - from;
        // The modulus is added before subtracting because reduced sums do not keep their order,
        // and an unsigned difference below zero would wrap.
        const std::uint64_t ds = (st + kMod - sf) % kMod;
        const std::uint64_t dw = (wt + kMod - wf) % kMod;
        const std::uint64_t a = (1 + ds) % kMod;
        // Adler-32 weights the byte at offset k by to - k, so its second half is n + to × ds - dw.
        // For a single byte of value 5 at offset 3, ds is 5 and dw is 15, which gives 1 + 4 × 5 -
        // 15 = 6; the first half is 1 + 5 = 6.
        const std::uint64_t bsum = (n % kMod + (to % kMod) * ds % kMod + kMod - dw) % kMod;
        return static_cast<std::uint32_t>(bsum << 16 | a);
    }

private:
    // (S(x), W(x)) modulo 65521: the sums over the bytes before x.
    std::pair<std::uint64_t, std::uint64_t> prefix(std::uint64_t x) const {
        const std::uint64_t block = x / kBlock;
        return extended(table_[block], block * kBlock, x);
    }

    // The sums before `start` (a block start) extended by the bytes [start, end)
    // of that block.
    std::pair<std::uint64_t, std::uint64_t> extended(std::pair<std::uint64_t, std::uint64_t> before, std::uint64_t start,
                                                     std::uint64_t end) const {
        std::uint64_t sum = 0, weighted = 0;
        for (std::uint64_t k = start; k < end; ++k) {
            const std::uint64_t v = std::to_integer<std::uint64_t>(b_[k]);
            sum += v;
            weighted += (k - start) * v;
        }
        // An offset is the block start plus the distance into the block, so the start is
        // multiplied in once for the whole sum and the loop handles small numbers.
        return {(before.first + sum) % kMod, (before.second + (start % kMod) * (sum % kMod) + weighted) % kMod};
    }

    std::span<const std::byte> b_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> table_;
};

// Each partition's data objects, by stream name.
constexpr MemoKey<ObjectList, std::string> kDataObjects;

std::optional<std::string> units_at(std::span<const std::byte> bytes, std::uint64_t offset, std::uint64_t units);

}  // namespace

ObjectList data_objects(std::span<const std::byte> bytes) {
    ObjectList out;
    const std::uint64_t L = bytes.size();
    if (L < 20) return out;
    const AdlerTable table(bytes);
    auto u32 = [&](std::uint64_t at) { return *support::read_le_at<std::uint32_t>(bytes, at); };
    for (std::uint64_t k = 0; k + 20 <= L;) {
        const std::uint64_t v = u32(k + 12);
        // The order matters. The loop condition keeps L - k - 20 from wrapping, and the length
        // must be within bounds before the repeated length is read, as u32 dereferences its result
        // unchecked. The checksum comes last because it costs the most. With a payload of 8 bytes,
        // a record at 100 has its payload at 116, the repeated length at 124 and its end at 128.
        if (u32(k + 4) != 0 || v < 4 || v > L - k - 20 || u32(k + 16 + v) != v ||
            table.checksum(k + 16, k + 16 + v) != u32(k + 8)) {
            // Records are not assumed to be aligned, so a failed test moves on by one byte.
            ++k;
            continue;
        }
        const std::uint64_t end = k + 20 + v;
        out.emplace_back(k, DataObject{end, u32(k), u32(k + 16)});
        k = end;
    }
    return out;
}

std::expected<std::shared_ptr<const ObjectList>, rvt::error::Error> memoised_partition_data_objects(RevitFile& file,
                                                                                                    std::string_view stream) {
    if (auto kept = file.memos().get(kDataObjects, stream)) return kept;
    auto bytes = file.inflated_partition(stream);
    // A failure is returned without being kept, so a later call tries to inflate the stream again.
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto list = std::make_shared<const ObjectList>(data_objects((*bytes)->data()));
    file.memos().keep(kDataObjects, std::string(stream), list);
    return list;
}

// The binary search finds the first object that starts too late, and the walk goes back from
// there. For an object from 100 to 128, position 121 belongs to it, while 119 lies less than 20
// bytes after the start and does not.
std::optional<std::pair<std::uint64_t, DataObject>> owning_object(const ObjectList& objects, std::uint64_t position) {
    // c = the number of objects with start + 20 <= position.
    const auto it = std::upper_bound(objects.begin(), objects.end(), position, [](std::uint64_t p, const auto& o) {
        return o.first > p || p - o.first < 20;
    });
    for (auto k = it; k != objects.begin();) {
        --k;
        if (position - k->first > kMaxOwnerDistance) return std::nullopt;
        if (k->second.end > position) return *k;
    }
    return std::nullopt;
}

std::optional<std::string> decode_units_without_controls(std::span<const std::byte> units) {
    const auto u = le_bytes::u16_units(units);
    auto text = support::text::utf16_strict(std::span<const char16_t>(reinterpret_cast<const char16_t*>(u.data()), u.size()));
    if (!text) return std::nullopt;
    for (const auto cp : support::text::code_points(*text))
        if (cp.value < 0x20 || (cp.value >= 0x7F && cp.value <= 0x9F)) return std::nullopt;
    return std::move(*text);
}

namespace {
std::optional<std::string> units_at(std::span<const std::byte> bytes, std::uint64_t offset, std::uint64_t units) {
    // Dividing the remaining bytes avoids computing 2 × units before it is known to be small.
    // Seven bytes left allow 3 units.
    if (offset > bytes.size() || (bytes.size() - offset) / 2 < units) return std::nullopt;
    return decode_units_without_controls(bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(2 * units)));
}
}  // namespace

std::optional<std::string> utf16_entry(std::span<const std::byte> bytes, std::uint64_t offset) {
    // The count is in UTF-16 units, not bytes: a count of 3 means the entry takes 4 + 6 = 10
    // bytes.
    const auto n = support::read_le_at<std::uint32_t>(bytes, offset);
    if (!n || *n < 1 || *n > 256) return std::nullopt;
    return units_at(bytes, offset + 4, *n);
}

std::optional<std::string> utf16_at(std::span<const std::byte> bytes, std::uint64_t offset, std::uint64_t units) {
    if (units < 1 || units > 64) return std::nullopt;
    return units_at(bytes, offset, units);
}

}  // namespace rvt::research::partition_data_objects

/*
 * Turns stored streams into plain bytes in two steps: page checksums are cut out of the streams
 * that carry them, then the gzip members inside are inflated. Stripping must come first, because
 * checksum bytes left in the middle of a member would be read as DEFLATE data. Members are found
 * by their three-byte signature, their headers are measured by gzip_header_len, and zlib sees only
 * the raw data behind them, so a trailer is compared only where trailer_matches is called.
 * InflatedStream then holds the joined output of the members and serves slices and CRCs of it.
 */
#include "rvt/compression.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "support/byte_cursor.hpp"
#include "support/hash.hpp"
#include "support/inflate.hpp"

#include <zlib.h>

namespace rvt::compression {

namespace {

// 256 MiB, applied to the first member alone and then again to the sum of all members in the
// integrity walk.
constexpr std::uint64_t kFormatsLimit = 268'435'456;

std::string_view strip_leading_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    return s;
}

}  // namespace

// Leading slashes and any number of "Root Entry/" prefixes are ignored, so "/Root
// Entry/Global/Latest" is tested as "Global/Latest". Below Partitions exactly one more level
// counts: "Partitions/12" is paged, "Partitions/" and "Partitions/1/2" are not. Apart from the
// lowercase "partitions/", the match is case-sensitive.
bool is_checksum_paged_stream(std::string_view path) {
    std::string_view rest = strip_leading_slashes(path);
    constexpr std::string_view kRoot = "Root Entry/";
    while (rest.starts_with(kRoot)) rest.remove_prefix(kRoot.size());
    rest = strip_leading_slashes(rest);
    if (rest.size() > 10 && (rest.starts_with("Partitions/") || rest.starts_with("partitions/"))) {
        const std::string_view tail = rest.substr(11);
        return !tail.empty() && tail.find('/') == std::string_view::npos;
    }
    static constexpr std::string_view kPaged[] = {
        "Formats/Latest",        "Global/Latest",           "Global/History",
        "Global/ElemTable",      "Global/PartitionTable",   "Global/ContentDocuments",
        "Global/DocumentIncrementTable",
    };
    return std::find(std::begin(kPaged), std::end(kPaged), rest) != std::end(kPaged);
}

// Each whole page shrinks to its first kPageData bytes and a shorter last page is kept in full:
// two pages and 5 bytes give 2 * kPageData + 5.
std::uint64_t stripped_length(std::uint64_t n) { return (n / kPageSize) * kPageData + n % kPageSize; }

Bytes strip_revit_page_checksums(std::span<const std::byte> bytes) {
    if (bytes.size() < kPageSize) return Bytes(bytes.begin(), bytes.end());
    Bytes out(static_cast<std::size_t>(stripped_length(bytes.size())));
    std::byte* dst = out.data();
    std::size_t pos = 0;
    for (; pos + kPageSize <= bytes.size(); pos += kPageSize, dst += kPageData) std::memcpy(dst, bytes.data() + pos, kPageData);
    std::memcpy(dst, bytes.data() + pos, bytes.size() - pos);
    return out;
}

// Gives the same bytes as strip_revit_page_checksums for a paged path but works inside the given
// buffer, so no second copy of a large stream is needed. Other paths, and streams shorter than one
// page, come back unchanged.
Bytes prepare_stream_owned(std::string_view path, Bytes bytes) {
    if (!is_checksum_paged_stream(path) || bytes.size() < kPageSize) return bytes;
    std::byte* base = bytes.data();
    std::size_t dst = 0, pos = 0;
    for (; pos + kPageSize <= bytes.size(); pos += kPageSize, dst += kPageData) {
        // Source and target can overlap, hence memmove. Going forward is required: dst never
        // passes pos, so no page is overwritten before it has been moved.
        if (dst != pos) std::memmove(base + dst, base + pos, kPageData);
    }
    const std::size_t tail = bytes.size() - pos;
    std::memmove(base + dst, base + pos, tail);
    bytes.resize(dst + tail);
    return bytes;
}

// Returns the header's length counted from pos, not an absolute offset. The fixed part is 10
// bytes; a header with only a file name "a" adds the letter and its zero byte, so the result is
// 12. A header that runs past the input gives nullopt.
std::optional<std::size_t> gzip_header_len(std::span<const std::byte> b, std::size_t pos) {
    if (pos > b.size() || b.size() - pos < 4) return std::nullopt;
    if (b[pos] != std::byte{0x1F} || b[pos + 1] != std::byte{0x8B} || b[pos + 2] != std::byte{0x08}) return std::nullopt;
    const auto flg = std::to_integer<unsigned>(b[pos + 3]);
    const std::uint64_t n = b.size();
    std::uint64_t e = static_cast<std::uint64_t>(pos) + 10;
    if (flg & 4) {
        if (e > n || n - e < 2) return std::nullopt;
        const std::uint16_t xlen = support::read_le_at<std::uint16_t>(b, pos + 10).value_or(0);
        // The extra field is a two-byte length and that many bytes: a length of 5 puts e at pos +
        // 17. This may lie past the input, which the checks below catch.
        e = static_cast<std::uint64_t>(pos) + 12 + xlen;
    }
    // File name (8) comes before comment (16), the order in which gzip stores them. Each ends with
    // a zero byte. The test of e against n must precede n - e, which would wrap around otherwise.
    for (unsigned bit : {8u, 16u}) {
        if (!(flg & bit)) continue;
        if (e > n) return std::nullopt;
        const void* z = std::memchr(b.data() + e, 0, static_cast<std::size_t>(n - e));
        if (!z) return std::nullopt;
        e = static_cast<std::uint64_t>(static_cast<const std::byte*>(z) - b.data()) + 1;
    }
    // The header's own CRC is stepped over, not compared.
    if (flg & 2) e += 2;
    if (e > n) return std::nullopt;
    return static_cast<std::size_t>(e - pos);
}

// Reports candidates only: compressed data can contain 1F 8B 08 by chance, so a caller learns
// whether a member starts there by inflating it.
std::vector<std::size_t> find_member_starts(std::span<const std::byte> b) {
    std::vector<std::size_t> out;
    if (b.size() <= 2) return out;
    const std::byte* base = b.data();
    std::size_t j = 0;
    while (j + 3 <= b.size()) {
        // Leaving the last two bytes out of the search keeps base[j + 1] and base[j + 2] inside
        // the input for every hit.
        const void* hit = std::memchr(base + j, 0x1F, b.size() - 2 - j);
        if (!hit) break;
        j = static_cast<std::size_t>(static_cast<const std::byte*>(hit) - base);
        if (base[j + 1] == std::byte{0x8B} && base[j + 2] == std::byte{0x08}) {
            out.push_back(j);
            j += 3;
        } else {
            // Advances by one only, since the next byte may itself start a signature: in 1F 1F 8B
            // 08 the member is found at 1.
            j += 1;
        }
    }
    return out;
}

namespace {

std::expected<std::size_t, Error> header_end(std::span<const std::byte> input, std::size_t offset) {
    const auto hl = gzip_header_len(input, offset);
    if (!hl) return std::unexpected(Error::decompress("no gzip header"));
    const auto end = support::checked_add(offset, *hl);
    if (!end) return std::unexpected(Error::decompress("gzip header offset overflow"));
    if (*end > input.size()) return std::unexpected(Error::decompress("gzip header extends past input"));
    return static_cast<std::size_t>(*end);
}

}  // namespace

namespace {

// Ties zlib's state to a scope, so every return of the inflating loop frees it. It can't be
// copied, because zlib's internal state refers back to this very z_stream and would be freed
// twice.
struct RawInflater {
    z_stream z{};
    bool ok = false;
    // Negative window bits select raw DEFLATE: zlib expects neither header nor trailer.
    RawInflater() { ok = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~RawInflater() {
        if (ok) inflateEnd(&z);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
};

// Output is taken straight into the caller's buffer in pieces of at most
// 1 MiB; a piece never reaches more than one byte past the limit, which is
// enough to tell "exactly the limit" from "over it".
constexpr std::size_t kPiece = 1u << 20;
constexpr std::size_t kFirstPiece = 1u << 16;

// The capacity the output grows to when a piece no longer fits: twice the
// current one, or toward the size the rest of the input would
// inflate to at the ratio of the output so far to the input read so far
// (a stream's members are inflated one after another into one output and
// are alike; growing by doubling alone copied and faulted in the whole
// output again), but at most 64 times the current capacity and never past
// what this member may still produce.
std::size_t grown_capacity(std::size_t capacity, std::size_t old, std::size_t piece, std::uint64_t output_so_far,
                           std::uint64_t input_read, std::uint64_t input_left, std::uint64_t room_to_limit) {
    const std::uint64_t doubled = std::max<std::uint64_t>(2 * static_cast<std::uint64_t>(capacity), old + piece);
    if (output_so_far == 0 || input_read == 0) return static_cast<std::size_t>(doubled);
    // Computed in 128 bits because the product can exceed 64. With capacity and output at 1 MiB,
    // 256 KiB read and 768 KiB left, rest is 3 MiB and the estimate 3 MiB + 192 KiB + 1 MiB + 1
    // MiB.
    const unsigned __int128 rest = static_cast<unsigned __int128>(input_left) * output_so_far / input_read;
    const unsigned __int128 estimate = rest + rest / 16 + old + kPiece;
    const unsigned __int128 bound = std::min<unsigned __int128>(static_cast<unsigned __int128>(capacity) * 64,
                                                                static_cast<unsigned __int128>(old) + room_to_limit + 1);
    // Still by half at least, so that estimates that fall short cannot
    // make it grow in small steps.
    const std::uint64_t by_half = std::max<std::uint64_t>(capacity + capacity / 2, old + piece);
    // by_half is applied last, so the result always has room for old + piece, whatever the
    // estimate or the bound says.
    return static_cast<std::size_t>(std::max<unsigned __int128>(std::min(estimate, bound), by_half));
}

}  // namespace

// Appends to out and returns the member's stored length from offset, header included but trailer
// excluded. The limit counts this member's output, not what out already held. After an error out
// may still hold pieces appended before it.
std::expected<std::uint64_t, Error> inflate_member_into(std::span<const std::byte> input, std::size_t offset,
                                                        std::uint64_t limit, Bytes& out) {
    auto end = header_end(input, offset);
    if (!end) return std::unexpected(end.error());
    RawInflater inf;
    auto corrupt = [&] { return std::unexpected(Error::decompress(fmt::format("DEFLATE at offset {}: corrupt deflate stream", offset))); };
    auto incomplete = [&] {
        return std::unexpected(Error::decompress(fmt::format("DEFLATE at offset {}: incomplete deflate stream", offset)));
    };
    if (!inf.ok) return corrupt();
    std::size_t in_pos = *end;
    std::uint64_t produced = 0;
    // The room offered grows from 64 KiB to 1 MiB: resizing zero-fills it,
    // and most members of a Revit stream inflate to a few KiB, so a first
    // piece of 1 MiB spent more on clearing memory than on inflating.
    std::size_t offered = kFirstPiece;
    while (true) {
        const std::size_t in_left = input.size() - in_pos;
        inf.z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(input.data() + in_pos));
        // avail_in is narrower than size_t, so at most 1 GiB is offered at a time; later rounds
        // continue from in_pos.
        inf.z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
        const std::uint64_t room_to_limit = limit - produced;  // produced never passes limit here
        // With a limit of 100 the first piece is 101 bytes: 100 bytes produced are accepted, 101
        // prove the limit was passed. The test for UINT64_MAX keeps the + 1 from wrapping to 0.
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(offered, room_to_limit == UINT64_MAX ? room_to_limit : room_to_limit + 1));
        offered = std::min(offered * 2, kPiece);
        const std::size_t old = out.size();
        // Room already there is offered before the output grows for a
        // whole piece.
        if (const std::size_t free = out.capacity() - old; free < piece && free >= kFirstPiece) piece = free;
        if (out.capacity() - old < piece)
            out.reserve(grown_capacity(out.capacity(), old, piece, old, in_pos, input.size() - in_pos, room_to_limit));
        out.resize(old + piece);
        inf.z.next_out = reinterpret_cast<Bytef*>(out.data() + old);
        inf.z.avail_out = static_cast<uInt>(piece);
        const uInt avail_in_before = inf.z.avail_in;
        const int rc = ::inflate(&inf.z, Z_NO_FLUSH);
        const std::size_t got = piece - inf.z.avail_out;
        in_pos += avail_in_before - inf.z.avail_in;
        // Drops the part zlib didn't fill, so that out.size() is again the true end of the output
        // when the next round starts.
        out.resize(old + got);
        if (got > 0) {
            if (got > room_to_limit) {
                out.resize(old);
                return std::unexpected(
                    Error::decompress_limit_exceeded(fmt::format("DEFLATE at offset {} would exceed {} bytes", offset, limit)));
            }
            produced += got;
        }
        // Comes after the limit check, so a member that ends just past the limit is still refused.
        if (rc == Z_STREAM_END) return static_cast<std::uint64_t>(in_pos - offset);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) return corrupt();
        // Free space left in the piece means zlib had no more output waiting, so the input ended
        // early. A full piece proves nothing and gets another round.
        if (in_pos >= input.size() && got < piece) return incomplete();
        // A round without any progress would repeat forever.
        if (rc == Z_BUF_ERROR && avail_in_before == inf.z.avail_in && got == 0) return incomplete();
    }
}

std::expected<std::pair<Bytes, std::uint64_t>, Error> inflate_member_at_with_limits(std::span<const std::byte> input,
                                                                                    std::size_t offset, std::uint64_t limit) {
    auto end = header_end(input, offset);
    if (!end) return std::unexpected(end.error());
    Bytes out;
    auto len = inflate_member_into(input, offset, limit, out);
    if (!len) return std::unexpected(len.error());
    out.shrink_to_fit();
    return std::pair{std::move(out), *len};
}

// Inflates the member at the first signature only and returns its offset with the data. Without a
// signature the offset stays 8, where the header check then fails with "no gzip header".
std::expected<std::pair<std::uint64_t, Bytes>, Error> inflate_at_auto_with_limits(std::span<const std::byte> input,
                                                                                  std::uint64_t limit) {
    std::size_t offset = 8;
    if (input.size() > 2) {
        for (std::size_t j = 0; j + 3 <= input.size(); ++j) {
            const void* hit = std::memchr(input.data() + j, 0x1F, input.size() - 2 - j);
            if (!hit) break;
            j = static_cast<std::size_t>(static_cast<const std::byte*>(hit) - input.data());
            if (input[j + 1] == std::byte{0x8B} && input[j + 2] == std::byte{0x08}) {
                offset = j;
                break;
            }
        }
    }
    auto r = inflate_member_at_with_limits(input, offset, limit);
    if (!r) return std::unexpected(r.error());
    return std::pair{static_cast<std::uint64_t>(offset), std::move(r->first)};
}

// Status 2 means the first member, which must start at offset 0, didn't inflate; 1 that it did but
// the walk over all members stopped early; 0 that the walk ended exactly at the last byte. Both
// inflated lengths cover the first member only.
FormatsLatestIntegrity diagnose_formats_latest_integrity(std::span<const std::byte> stored) {
    FormatsLatestIntegrity d;
    d.stored_len = stored.size();
    d.multipage = stored.size() > kPageSize - 1;
    const Bytes stripped = is_checksum_paged_stream("Formats/Latest") ? strip_revit_page_checksums(stored)
                                                                      : Bytes(stored.begin(), stored.end());
    auto first = inflate_member_at_with_limits(stripped, 0, kFormatsLimit);
    if (!first) {
        d.status = 2;
        return d;
    }
    d.inflated_len = first->first.size();
    d.inflated_len_again = d.inflated_len;
    // Walk every member with its trailer; any doubt is status 1.
    std::uint64_t counted = 0;
    std::size_t pos = 0;
    bool clean = false;
    while (true) {
        // Only an exact end counts: members of 60 and 40 bytes, trailers included, fill 100 bytes,
        // while a single byte more stops the walk at the header check.
        if (pos == stripped.size()) {
            clean = true;
            break;
        }
        auto end = header_end(stripped, pos);
        if (!end) break;
        // Each member gets what earlier ones left of the shared limit.
        const std::uint64_t room = counted >= kFormatsLimit ? 0 : kFormatsLimit - counted;
        auto r = support::inflate::inflate(std::span<const std::byte>(stripped).subspan(*end), support::inflate::Format::Raw, room);
        if (!r || r->status != support::inflate::Status::Complete) break;
        counted += r->data.size();
        const std::size_t trailer = *end + r->consumed;
        // A trailer cut short or not matching: "corrupt gzip stream does
        // not have a matching checksum".
        if (!trailer_matches(stripped, trailer, r->data)) break;
        // The trailer is 8 bytes: the CRC-32 and the length of the output.
        pos = trailer + 8;
    }
    if (clean) {
        d.status = 0;
    } else {
        d.status = 1;
        d.note = "RVT_FORMATS_MULTIPAGE_UNVERIFIED";
    }
    return d;
}

// The stored length is modulo 2^32, hence the cast: 5 GiB of output is recorded as 1 GiB. If
// either field can't be read, the answer is false.
bool trailer_matches(std::span<const std::byte> input, std::uint64_t at, std::span<const std::byte> output) {
    const auto crc = support::read_le_at<std::uint32_t>(input, at);
    const auto isize = at <= UINT64_MAX - 4 ? support::read_le_at<std::uint32_t>(input, at + 4) : std::nullopt;
    return crc && isize && *crc == support::hash::crc32(output) && *isize == static_cast<std::uint32_t>(output.size());
}

// member_ends[k] is where member k's output ends in data, so both lists need the same length, and
// members must be sorted by start for the binary search in member_index.
InflatedStream::InflatedStream(Bytes data, std::vector<std::uint64_t> member_ends,
                               std::vector<std::pair<std::uint64_t, std::uint64_t>> members,
                               std::span<const std::uint32_t> member_crcs)
    : data_(std::move(data)), ends_(std::move(member_ends)), members_(std::move(members)),
      crcs_(std::make_unique<std::atomic<std::uint64_t>[]>(members_.size())) {
    // CRCs are taken over only when there is one per member. Otherwise each slot starts at 0,
    // meaning not yet computed; bit 32 marks a known value, so that a real CRC of 0 isn't mistaken
    // for an empty slot.
    const bool known = member_crcs.size() == members_.size();
    for (std::size_t k = 0; k < members_.size(); ++k)
        crcs_[k].store(known ? (1ull << 32) | member_crcs[k] : 0, std::memory_order_relaxed);
}

// Requires k below the member count. With ends 100 and 250, member 1 is the 150 bytes from 100.
// The span points into data_ and is valid only as long as that is.
std::span<const std::byte> InflatedStream::member_output(std::size_t k) const {
    const std::uint64_t from = k == 0 ? 0 : ends_[k - 1];
    return std::span<const std::byte>(data_).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(ends_[k] - from));
}

std::optional<std::pair<std::size_t, std::span<const std::byte>>> InflatedStream::member_index(std::uint64_t start) const {
    auto it = std::lower_bound(members_.begin(), members_.end(), start,
                               [](const auto& m, std::uint64_t s) { return m.first < s; });
    // lower_bound gives the first start not below the wanted one; a position inside a member is
    // therefore no match.
    if (it == members_.end() || it->first != start) return std::nullopt;
    const auto k = static_cast<std::size_t>(it - members_.begin());
    return std::pair{k, member_output(k)};
}

// Both indexes are inclusive: with ends 100, 250 and 400, members 1 to 2 are the 300 bytes from
// 100. Indexes out of range give nullopt.
std::optional<std::span<const std::byte>> InflatedStream::members_span(std::size_t first, std::size_t last) const {
    if (first > 0 && first - 1 >= ends_.size()) return std::nullopt;
    if (last >= ends_.size()) return std::nullopt;
    // A reversed range is absent even when the members between are empty.
    if (last < first) return std::nullopt;
    const std::uint64_t from = first == 0 ? 0 : ends_[first - 1];
    if (ends_[last] < from) return std::nullopt;
    return std::span<const std::byte>(data_).subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(ends_[last] - from));
}

// Computes a member's CRC on first request and keeps it, which a const method may do here because
// the slots are atomics behind a pointer.
std::optional<std::uint32_t> InflatedStream::member_crc_at(std::uint64_t start) const {
    auto m = member_index(start);
    if (!m) return std::nullopt;
    constexpr std::uint64_t kDone = 1ull << 32;
    std::uint64_t v = crcs_[m->first].load(std::memory_order_acquire);
    if (v & kDone) return static_cast<std::uint32_t>(v);
    // Concurrent first requests compute the same value; whichever store wins
    // holds it, and every caller returns that stored value.
    const std::uint64_t computed = kDone | support::hash::crc32(m->second);
    std::uint64_t expected = 0;
    // Replaces only an empty slot; a failed exchange needs no handling, as the slot then already
    // holds a value.
    crcs_[m->first].compare_exchange_strong(expected, computed, std::memory_order_acq_rel);
    return static_cast<std::uint32_t>(crcs_[m->first].load(std::memory_order_acquire));
}

}  // namespace rvt::compression

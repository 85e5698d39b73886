/*
 * Takes apart native streams and record groups and tests record bodies for element ids.
 * read_single_envelope turns a whole stream into its inflated gzip member plus the sizes around
 * it. group_records cuts the bytes of one channel group into records, with offsets counted from
 * the start of the span it is given. IdNeedles answers whether a body contains one of a set of
 * 32-bit ids. The three share no state, and both parsers return an error instead of a partial
 * result.
 */
#include "rvt/research/native_document.hpp"

#include <fmt/format.h>

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "support/hash.hpp"
#include "support/byte_cursor.hpp"
#include "support/inflate.hpp"

namespace rvt::research::native_document {

using rvt::error::Error;


std::expected<std::vector<RecordEntry>, Error> group_records(const native_segments::GroupHeader& header,
                                                             std::span<const std::byte> bytes, std::uint32_t release) {
    if (header.channel < 101 || header.channel > 103)
        return std::unexpected(Error::invalid_input(fmt::format("unsupported native record channel {}", header.channel)));
    // Ids are 4 bytes wide before release 2024 and 8 from then on. A wrong release shifts every
    // later offset in the group.
    const std::uint64_t id_width = release < 2024 ? 4 : 8;
    // The head covers the id and the channel header, whose last four bytes are the body length.
    // Release 2023 gives 8 bytes on channel 101 and 12 on 102 or 103; release 2024 gives 12 and
    // 16.
    const std::uint64_t head = id_width + (header.channel == 101 ? 4 : 8);
    const std::uint64_t n = bytes.size();
    std::vector<RecordEntry> out;
    std::uint64_t body_sum = 0;
    std::uint64_t at = 0;
    // Each record takes at least head + 4 bytes, so the loop ends with the group.
    while (at < n) {
        if (n - at < head + 4) return std::unexpected(Error::invalid_input("truncated channel record header"));
        const std::uint64_t length = *support::read_le_at<std::uint32_t>(bytes, at + head - 4);
        const std::uint64_t body = at + head;
        // The comparisons subtract from what is left, and their order keeps the unsigned values
        // from wrapping. With an 8-byte head at offset 0 and length 10, the body is 8 to 18, the
        // repeated length sits at 18 and the next record starts at 22.
        if (length > n - body || n - body - length < 4 || support::read_le_at<std::uint32_t>(bytes, body + length) != length)
            return std::unexpected(Error::invalid_input("native record dual lengths disagree"));
        const std::uint64_t id = id_width == 4 ? std::uint64_t{*support::read_le_at<std::uint32_t>(bytes, at)}
                                               : *support::read_le_at<std::uint64_t>(bytes, at);
        out.push_back({id, at, body, body + length});
        body_sum += length;
        at = body + length + 4;
    }
    const std::uint64_t count = out.size();
    // Up to release 2017 the declared size may also count four bytes per record: three bodies of
    // 10 bytes pass as 30 or as 42. An empty group passes only when the header declares zero
    // objects and zero bytes.
    bool sums = body_sum == header.declared_body_bytes ||
                (release <= 2017 && body_sum + 4 * count == header.declared_body_bytes);
    if (count != header.declared_objects || !sums)
        return std::unexpected(Error::invalid_input("native group record counts/body sizes disagree"));
    return out;
}

IdNeedles::IdNeedles(const std::set<std::uint32_t>& ids) {
    for (auto id : ids) insert(id);
}

// Sets the filter bit and the exact id together; an id without its bit would be missed by
// occur_in. Id 0x00010041 has low half 65, so it sets bit 1 of word 1.
void IdNeedles::insert(std::uint32_t id) {
    const std::uint32_t k = id & 0xFFFF;
    prefilter_[k / 64] |= std::uint64_t{1} << (k % 64);
    ids_.insert(id);
}

// Tries every byte offset, aligned or not, so a hit means the four bytes occur somewhere, not that
// they form an id field.
bool IdNeedles::occur_in(std::span<const std::byte> body) const noexcept {
    if (body.size() < 4) return false;
    for (std::size_t i = 0; i + 4 <= body.size(); ++i) {
        // In little-endian order the first two bytes of a window are the low half of the id, so
        // most lookups in the set can be skipped.
        const std::uint32_t k = *support::read_le_at<std::uint16_t>(body, i);
        if ((prefilter_[k / 64] >> (k % 64) & 1) == 0) continue;
        if (ids_.contains(*support::read_le_at<std::uint32_t>(body, i))) return true;
    }
    return false;
}

std::expected<std::pair<std::vector<std::byte>, StreamEnvelope>, Error> read_single_envelope(RevitFile& file,
                                                                                              std::string_view path) {
    constexpr std::uint64_t kInflateBudget = 268'435'456;
    constexpr std::uint64_t kSuffixLimit = 65249;
    auto read = file.read_stream(path);
    if (!read) return std::unexpected(read.error());
    std::vector<std::byte> bytes = compression::is_checksum_paged_stream(path)
                                       ? compression::strip_revit_page_checksums(*read)
                                       : std::move(*read);
    StreamEnvelope env;
    env.stored_bytes = bytes.size();
    env.prefix_bytes = path == "Formats/Latest" ? 0 : 8;
    if (env.stored_bytes < env.prefix_bytes) return std::unexpected(Error::invalid_input("truncated native stream prefix"));
    const auto member = std::span<const std::byte>(bytes).subspan(env.prefix_bytes);
    // The extra byte of room tells a member of exactly the budget, which is accepted, from a
    // larger one.
    auto out = support::inflate::inflate(member, support::inflate::Format::Gzip, kInflateBudget + 1);
    // A member that does not inflate, or fails its checksum, or ends before
    // its trailer is damage: noted for the run, so that what the readers of
    // the stream leave out is not left out unsaid.
    auto damaged = [&](std::string what) {
        Error e = Error::decompress(std::move(what));
        file.note_damaged(path, e);
        return std::unexpected(std::move(e));
    };
    if (!out) return damaged(out.error().message);
    // Going over the budget is refused without noting the stream as damaged, unlike the failures
    // around it.
    if (out->data.size() > kInflateBudget || out->status == support::inflate::Status::CapReached)
        return std::unexpected(Error::invalid_input("native stream inflate budget exceeded"));
    if (out->status == support::inflate::Status::InputEnded) return damaged("gzip member ends before its trailer");
    const auto suffix = member.subspan(out->consumed);
    if (suffix.size() > kSuffixLimit)
        return std::unexpected(Error::invalid_input("native stream opaque suffix exceeds one storage page"));
    env.suffix_digest = support::hash::to_hex(support::hash::sha256(suffix));
    env.suffix_bytes = suffix.size();
    env.suffix_empty = suffix.empty();
    // What is neither prefix nor suffix is the gzip member: 1000 stored bytes with a prefix of 8
    // and a suffix of 20 leave 972. For paged streams the stored size is taken after the page
    // checksums are stripped.
    env.gzip_bytes = env.stored_bytes - env.prefix_bytes - env.suffix_bytes;
    return std::make_pair(std::move(out->data), std::move(env));
}

}  // namespace rvt::research::native_document

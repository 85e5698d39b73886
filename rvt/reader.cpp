/*
 * Opens a compound file, hands out its streams under size limits and memoises what is derived from
 * them. Every way of opening ends in open_shared_with_limits, and most later reads go through
 * read_stream, which also notes streams that are damaged or too large. inflated_partition builds
 * on it and feeds header_hits. layout_release settles the release on which the phase and unit
 * methods depend. Damage inside a partition is noted while the sound members are still returned,
 * so a caller has to look at the notes to learn that data is missing.
 */
#include "rvt/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "rvt/basic_file_info.hpp"
#include "rvt/element_record_marker.hpp"
#include "rvt/formats.hpp"
#include "rvt/kept_inflation.hpp"
#include "rvt/object_graph.hpp"
#include "rvt/page_checksum.hpp"
#include "rvt/partition_content.hpp"
#include "rvt/partition_number.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_search.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace rvt {

namespace {

constexpr std::uint8_t kCfbMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kReadChunk = 8192;
constexpr std::uint64_t kInflatedMemoCeiling = 17'179'869'184ull;
// At the 8 bytes a hit is charged in header_hits, this allows 8,388,608 offsets.
constexpr std::uint64_t kHeaderHitsCeiling = 67'108'864ull;
constexpr std::uint64_t kRecoverySections = 86;
// The most bytes that stand before a gzip member of a sound paged stream
// (the members of partitions are apart by 32 to 220 bytes, the first comes
// after 44), and the most that a stream holding no member may have.
constexpr std::uint64_t kLongestMemberPrefix = 1024;

std::string_view without_leading_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    return s;
}

std::string lookup_path(std::string_view name) {
    return name.starts_with('/') ? std::string(name) : "/" + std::string(name);
}

// Stops at the maximum instead of wrapping, since a wrapped sum would look small and slip under a
// ceiling.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

error::IoError io_with_path(const std::filesystem::path& path, const error::IoError& e) {
    error::IoError r = e;
    r.message = fmt::format("{}: {}", support::text::utf8_lossy(path.string()), e.message);
    return r;
}

// The paged streams whose pages were checked, by name.
constexpr MemoKey<bool, std::string> kPagesChecked;

// Notes a paged stream as damaged when a whole page does not match its
// checksum block: the bytes between gzip members and the blocks themselves
// are checked by nothing else. Each stream is checked once.
void note_unless_pages_match(RevitFile& file, std::string_view name, std::span<const std::byte> stored) {
    if (stored.size() < compression::kPageSize || !compression::is_checksum_paged_stream(name)) return;
    const std::string_view stream = without_leading_slashes(name);
    if (file.memos().get(kPagesChecked, stream)) return;
    // Recorded before the check and whatever its outcome, so a stream read again costs no second
    // pass. The key has no leading slash, which lets both spellings of a name share it.
    file.memos().keep(kPagesChecked, std::string(stream), std::make_shared<const bool>(true));
    const auto bad = page_checksum::mismatched_pages(stored);
    if (bad.empty()) return;
    UnreadStream note;
    note.stream = std::string(without_leading_slashes(name));
    note.stored_bytes = stored.size();
    note.reason = UnreadReason::Damaged;
    const std::uint64_t pages = stored.size() / compression::kPageSize;
    note.damage = bad.size() == 1 ? fmt::format("the page at offset {} does not match its checksum block", bad.front())
                                  : fmt::format("{} of its {} pages do not match their checksum blocks, the first at offset {}",
                                                bad.size(), pages, bad.front());
    file.note_unread(std::move(note));
}

std::string_view unread_reason_text(UnreadReason r) {
    switch (r) {
        case UnreadReason::LargerThanStreamLimit: return "is larger than the stream limit";
        case UnreadReason::MemberPastInflateLimit: return "has a compressed member that inflates past the inflate limit";
        case UnreadReason::TotalPastInflatedLimit: return "inflates past the limit on one stream's inflated total";
        case UnreadReason::Damaged: return "is damaged";
    }
    return "";
}

}  // namespace

// Damage has no limit to quote, so it has its own sentence; the other reasons are completed by the
// limit that was passed.
std::string UnreadStream::text() const {
    if (damaged())
        return fmt::format("stream {} ({} bytes stored) is damaged ({}), so what it holds is missing", support::text::quoted(stream),
                           stored_bytes, damage);
    return fmt::format("stream {} ({} bytes stored) {} of {} bytes, so what it holds is missing", support::text::quoted(stream), stored_bytes,
                       unread_reason_text(reason), limit);
}

RevitFile::RevitFile(support::cfb::CompoundFile cfb, OpenLimits limits) : cfb_(std::move(cfb)), limits_(limits) {}
RevitFile::RevitFile(RevitFile&&) noexcept = default;
RevitFile& RevitFile::operator=(RevitFile&&) noexcept = default;
RevitFile::~RevitFile() = default;

std::expected<RevitFile, Error> RevitFile::open_bytes_with_limits(Bytes bytes, OpenLimits limits) {
    auto owned = std::make_shared<const Bytes>(std::move(bytes));
    // The view is taken before the owner is moved away. Moving the shared pointer leaves the
    // buffer where it is, so the view holds for as long as the container keeps the owner.
    const std::span<const std::byte> view(*owned);
    return open_shared_with_limits(std::move(owned), view, limits);
}

std::expected<RevitFile, Error> RevitFile::open_shared_with_limits(support::cfb::BytesOwner owner,
                                                                   std::span<const std::byte> bytes, OpenLimits limits) {
    if (bytes.size() > limits.max_file_bytes)
        return std::unexpected(Error::too_large("the in-memory buffer", bytes.size(), limits.max_file_bytes));
    // The length test comes first because memcmp reads eight bytes.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kCfbMagic, 8) != 0) return std::unexpected(Error::not_a_cfb_file());
    auto cfb = support::cfb::CompoundFile::open_shared(std::move(owner), bytes);
    if (!cfb)
        return std::unexpected(Error::cfb("open", std::nullopt, error::IoError{error::IoError::Kind::Io, 0, cfb.error().message}));
    return RevitFile(std::move(*cfb), limits);
}

std::expected<RevitFile, Error> RevitFile::open_with_limits(const std::filesystem::path& path, OpenLimits limits) {
    auto info = support::file::stat_file(path);
    if (!info) return std::unexpected(Error::io(io_with_path(path, info.error())));
    // A directory is not a regular file either, so it is tested first to get the more telling
    // message.
    if (info->is_directory)
        return std::unexpected(Error::io(error::IoError{
            error::IoError::Kind::IsDirectory, 0,
            fmt::format("{}: is a directory, not a .rvt / .rfa / .rte / .rft file", support::text::utf8_lossy(path.string()))}));
    // A FIFO or a device has no size to check and could feed us without end.
    if (!info->is_regular)
        return std::unexpected(Error::io(
            error::IoError{error::IoError::Kind::Io, 0, fmt::format("{}: not a regular file", support::text::utf8_lossy(path.string()))}));
    if (info->size > limits.max_file_bytes) return std::unexpected(Error::too_large("the file", info->size, limits.max_file_bytes));
    // Read whole rather than mapped: a mapped file cut short while it is
    // in use kills the process when a lost page is touched, whereas a read
    // that meets a cut (or a growth) fails here. The read takes the size
    // it finds, so a file that grew past the limit since the check is
    // refused as well.
    auto bytes = support::file::read_file(path, limits.max_file_bytes);
    if (!bytes) {
        // The true size is not known here, so the smallest size over the limit is reported: 101
        // for a limit of 100.
        if (bytes.error().kind == error::IoError::Kind::TooLarge)
            return std::unexpected(Error::too_large("the file", sat_add(limits.max_file_bytes, 1), limits.max_file_bytes));
        return std::unexpected(Error::io(io_with_path(path, bytes.error())));
    }
    auto f = open_bytes_with_limits(std::move(*bytes), limits);
    if (!f) return std::unexpected(error::in_file(std::move(f.error()), path.string()));
    return f;
}

// Gives paths with forward slashes and no leading one, the form in which notes and memo keys are
// written. Storages are skipped, and sorting makes the result independent of the directory's own
// order.
std::vector<std::string> RevitFile::stream_names() const {
    std::vector<std::string> out;
    const auto& entries = cfb_.entries();
    for (auto& item : cfb_.walk()) {
        if (entries[item.index].type != support::cfb::EntryType::Stream) continue;
        std::string p = item.path;
        std::replace(p.begin(), p.end(), '\\', '/');
        out.emplace_back(without_leading_slashes(p));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Checks the limit twice: against the size in the directory before reading, then against the bytes
// that really arrive. It leaves no notes, which is read_stream's part.
std::expected<Bytes, Error> RevitFile::read_stream_with_limit(std::string_view name, std::uint64_t limit) const {
    auto idx = cfb_.find(lookup_path(name));
    // A storage of that name counts as not found, since it has no bytes to read.
    if (!idx || cfb_.entries()[*idx].type != support::cfb::EntryType::Stream)
        return std::unexpected(Error::stream_not_found(std::string(name)));
    const std::uint64_t stored = cfb_.entries()[*idx].size;
    if (stored > limit) return std::unexpected(Error::too_large(fmt::format("stream '{}'", name), stored, limit));
    Bytes out;
    // The directory's size is only a claim, so the reservation is capped by the size of the whole
    // file; a false huge size can't trigger a huge allocation.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(stored, cfb_.bytes().size())));
    std::optional<Error> over;
    auto ok = cfb_.read_stream_pieces(*idx, [&](std::span<const std::byte> piece) {
        // Pieces come in sector sizes; hand them over in chunks of at most 8 KiB.
        while (!piece.empty()) {
            const std::size_t n = std::min(piece.size(), kReadChunk);
            out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
            piece = piece.subspan(n);
            // Tested after each chunk, so the buffer passes the limit by no more than 8192 bytes
            // before the reading stops.
            if (out.size() > limit) {
                over = Error::too_large(fmt::format("stream '{}'", name), out.size(), limit);
                return false;
            }
        }
        return true;
    });
    // Looked at before ok, so that a stop asked for by the callback is reported as too large and
    // not as a failure of the container.
    if (over) return std::unexpected(std::move(*over));
    if (!ok) return std::unexpected(Error::io(error::IoError{error::IoError::Kind::Io, 0, ok.error().message}));
    return out;
}

// Reads under the file's own limit and turns what goes wrong into notes: mismatched pages, a
// stream over the limit, or sectors that can't be followed. Mismatched pages don't fail the read;
// the bytes are returned all the same. A name that isn't found leaves no note.
std::expected<Bytes, Error> RevitFile::read_stream(std::string_view name) {
    auto r = read_stream_with_limit(name, limits_.max_stream_bytes);
    if (r) note_unless_pages_match(*this, name, *r);
    if (!r && r.error().kind() == error::Kind::TooLarge) {
        note_unread(UnreadStream{std::string(without_leading_slashes(name)), stream_size(name).value_or(r.error().size()),
                                 r.error().limit(), UnreadReason::LargerThanStreamLimit, {}});
    }
    // The container failed to give the stream's sectors (a chain that
    // leaves the file or loops): the stream is damaged, not just absent.
    if (!r && r.error().kind() == error::Kind::Io) note_damaged(name, r.error());
    return r;
}

void RevitFile::note_damaged(std::string_view name, const Error& error) {
    UnreadStream note;
    note.stream = std::string(without_leading_slashes(name));
    note.stored_bytes = stream_size(name).value_or(0);
    note.reason = UnreadReason::Damaged;
    note.damage = error.text();
    note_unread(std::move(note));
}

// Follows the sectors of each stream, so a broken chain is noted even in a stream that was never
// read. Page checksums and gzip members are not looked at here.
void RevitFile::note_broken_streams() {
    const auto& entries = cfb_.entries();
    for (const auto& item : cfb_.walk()) {
        if (entries[item.index].type != support::cfb::EntryType::Stream) continue;
        // The pieces are views of the file: nothing is copied.
        auto ok = cfb_.read_stream_pieces(item.index, [](std::span<const std::byte>) { return true; });
        if (ok) continue;
        std::string name = item.path;
        std::replace(name.begin(), name.end(), '\\', '/');
        note_damaged(name, Error::io(error::IoError{error::IoError::Kind::Io, 0, ok.error().message}));
    }
}

// The offset and length span the member up to its trailer, so their sum is where the checksum
// stands. A mismatch is only noted; the caller keeps the inflated bytes.
void RevitFile::note_unless_trailer_matches(std::string_view name, std::span<const std::byte> bytes, std::uint64_t offset,
                                            std::uint64_t length, std::span<const std::byte> inflated) {
    if (compression::trailer_matches(bytes, offset + length, inflated)) return;
    note_damaged(name, Error::decompress(fmt::format("the gzip member at offset {} does not match its checksum", offset)));
}

std::optional<std::uint64_t> RevitFile::stream_size(std::string_view name) const {
    auto idx = cfb_.find(lookup_path(name));
    if (!idx) return std::nullopt;
    return cfb_.entries()[*idx].size;
}

// One note is kept for each pair of stream and reason, and the first one stands. A stream can
// therefore appear twice, for instance as damaged and as past a limit.
void RevitFile::note_unread(UnreadStream note) {
    for (const auto& n : unread_)
        if (n.stream == note.stream && n.reason == note.reason) return;
    unread_.push_back(std::move(note));
}

std::vector<std::string> RevitFile::partition_stream_names() const {
    std::vector<std::string> names;
    for (auto& n : stream_names())
        if (n.size() > 10 && n.starts_with("Partitions/")) names.push_back(std::move(n));
    // Ordered by number because as text "Partitions/10" would come before "Partitions/9". A name
    // that yields no number counts as 0, and equal numbers fall back to the text.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::uint32_t na = partition_number(a).value_or(0);
        const std::uint32_t nb = partition_number(b).value_or(0);
        if (na != nb) return na < nb;
        return a < b;
    });
    return names;
}

std::optional<std::string> RevitFile::partition_stream_name() const {
    auto names = partition_stream_names();
    if (names.empty()) return std::nullopt;
    return std::move(names.front());
}

// The number of partitions is taken once, here, and is the total against which later progress is
// measured.
void RevitFile::report_partition_inflates_to(const WalkerControl& control) {
    control_ = std::pair{control, static_cast<std::uint64_t>(partition_stream_names().size())};
}

// Inflates the members one after another into a single buffer and memoises the result. The lists
// ends, members and crcs grow together, one entry for each accepted member, and ends[k] is the
// offset in data just past member k. Only a stream that can't be read gives an error; a member
// that fails is left out and noted, and the rest are returned.
std::expected<SharedInflated, Error> RevitFile::inflated_partition(std::string_view name) {
    if (auto it = inflated_.find(std::string(name)); it != inflated_.end()) return it->second;
    auto read = read_stream(name);
    if (!read) return std::unexpected(std::move(read.error()));
    const std::uint64_t stored = read->size();
    // The cap on the total is 16 times the stored size, held between 1 GiB and 4 GiB: 10 MiB
    // stored gives 160 MiB, raised to 1 GiB, while 100 MiB gives 1600 MiB. A larger inflate limit
    // replaces it. Where the product would overflow, the upper bound stands in.
    const std::uint64_t sixteen = stored > UINT64_MAX / 16 ? 4'294'967'296ull : stored * 16;
    const std::uint64_t cap =
        std::max(limits_.max_inflate_bytes, std::clamp<std::uint64_t>(sixteen, 1'073'741'824ull, 4'294'967'296ull));
    Bytes raw = compression::prepare_stream_owned(name, std::move(*read));
    // These offsets, and those kept in members, count within the prepared bytes, not within the
    // stream as stored.
    const auto starts = compression::find_member_starts(raw);
    Bytes data;
    std::vector<std::uint64_t> ends;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> members;
    std::vector<std::uint32_t> crcs;  // each member's, as its matching trailer holds it
    bool limit_failures = false, ceiling_hit = false;
    // Damage: a member that does not inflate or does not match its
    // checksum, or bytes that belong to no member where one must be. A
    // start inside an accepted member is only a false start (its data
    // happens to hold 1F 8B 08) and is not tried; the members of a sound
    // stream are apart by a short prefix only.
    std::optional<std::string> damage;
    std::uint64_t covered = 0;  // just past the last accepted member's trailer
    bool extent_known = true;   // false after a member cut by the limit, whose end is unknown
    for (std::size_t start : starts) {
        if (start < covered) continue;
        // A member that fails doesn't move covered, so its bytes count towards the gap before the
        // next start. Only the first damage found is kept for the note.
        if (extent_known && start - covered > kLongestMemberPrefix && !damage)
            damage = fmt::format("{} bytes before offset {} belong to no gzip member", start - covered, start);
        const std::size_t before = data.size();
        auto len = compression::inflate_member_into(raw, start, limits_.max_inflate_bytes, data);
        if (!len) {
            // A member that fails part way may have left output behind. Cutting back to the old
            // size keeps data in step with ends.
            data.resize(before);
            if (len.error().kind() == error::Kind::DecompressLimitExceeded) {
                limit_failures = true;
                // The end of this member is unknown, so the starts that follow may lie inside it.
                // Until another member is accepted, neither a gap nor a failed start is taken as
                // damage.
                extent_known = false;
            } else if (extent_known && !damage) {
                damage = len.error().text();
            }
            continue;
        }
        if (!compression::trailer_matches(raw, start + *len, std::span<const std::byte>(data).subspan(before))) {
            data.resize(before);
            if (!damage) damage = fmt::format("the gzip member at offset {} does not match its checksum", start);
            continue;
        }
        // The member is already in the buffer when the total is tested, so it is taken out again.
        // Later members are not tried, even if a smaller one would fit.
        if (data.size() > cap) {
            data.resize(before);
            ceiling_hit = true;
            break;
        }
        ends.push_back(data.size());
        members.emplace_back(start, *len);
        // The trailer has just matched, so its first four bytes, the CRC, are read without testing
        // the result.
        crcs.push_back(*support::read_le_at<std::uint32_t>(raw, start + *len));
        // The gzip trailer is eight bytes: the CRC and the length, four each.
        covered = start + *len + 8;
        extent_known = true;
    }
    if (members.empty() && !limit_failures && !damage && raw.size() > kLongestMemberPrefix)
        damage = fmt::format("its {} bytes hold no gzip member", raw.size());
    // Nothing below needs the prepared bytes, so they are freed before the results are trimmed,
    // which may copy them.
    raw = Bytes();
    data.shrink_to_fit();
    ends.shrink_to_fit();
    members.shrink_to_fit();
    const std::string key(name);
    if (limit_failures)
        note_unread(UnreadStream{key, stored, limits_.max_inflate_bytes, UnreadReason::MemberPastInflateLimit, {}});
    if (ceiling_hit) note_unread(UnreadStream{key, stored, cap, UnreadReason::TotalPastInflatedLimit, {}});
    if (damage) note_unread(UnreadStream{key, stored, 0, UnreadReason::Damaged, std::move(*damage)});
    const std::uint64_t len = data.size();
    DecodedMembers decoded;
    decoded.reserve(ends.size());
    // Turns running ends into lengths: ends of 100 and 250 give members of 100 and 150 bytes, each
    // paired with its CRC.
    for (std::size_t k = 0; k < ends.size(); ++k) decoded.emplace_back(ends[k] - (k == 0 ? 0 : ends[k - 1]), crcs[k]);
    memos_.keep(kDecodedMembers, key, std::make_shared<const DecodedMembers>(std::move(decoded)));
    auto value = std::make_shared<const compression::InflatedStream>(std::move(data), std::move(ends), std::move(members), crcs);
    // When the new entry would pass the ceiling, the whole memo is emptied, not just its oldest
    // part. Callers that hold a result keep it through their shared pointer. The new entry is
    // stored even if it alone is over the ceiling.
    if (sat_add(inflated_held_, len) > kInflatedMemoCeiling) {
        inflated_.clear();
        inflated_held_ = 0;
    }
    inflated_held_ = sat_add(inflated_held_, len);
    inflated_[key] = value;
    // A set of names that is not emptied with the memo, so progress never falls back and a
    // partition inflated again is counted once.
    if (key.size() > 10 && key.starts_with("Partitions/")) inflated_names_.insert(key);
    if (control_ && control_->first.progress && *control_->first.progress) {
        const std::uint64_t expected = control_->second;
        const std::uint64_t have = inflated_names_.size();
        // Once all the partitions have been inflated and a recovery section is running, a further
        // inflation repeats that section's event. Sending a partition count here would make the
        // progress jump back to an earlier step.
        if (have >= expected && current_section_ != 0) {
            control_->first.report(ProgressEvent{6, std::min(section_total_, current_section_ - 1), section_total_});
        } else {
            control_->first.report(ProgressEvent{3, std::min(expected, have), expected});
        }
    }
    return value;
}

// Finds where a ten-byte header stands in the inflated partition, as rising offsets. Results are
// memoised by stream and header; a failed inflation is not, so the next call tries again.
std::expected<SharedOffsets, Error> RevitFile::header_hits(std::string_view stream, std::span<const std::byte, 10> header) {
    HeaderKey key{std::string(stream), {}};
    std::copy(header.begin(), header.end(), key.header.begin());
    if (auto it = header_hits_.find(key); it != header_hits_.end()) return it->second;
    auto inflated = inflated_partition(stream);
    if (!inflated) return std::unexpected(std::move(inflated.error()));
    auto hay = (*inflated)->data();
    std::vector<std::size_t> hits;
    std::size_t pos = 0;
    while (pos + 10 <= hay.size()) {
        const auto hit = support::bytes::find(hay, header, pos);
        if (!hit) break;
        const std::size_t at = *hit;
        hits.push_back(at);
        // The search resumes after the whole match, so hits never overlap.
        pos = at + 10;
    }
    const std::uint64_t cost = 8ull * hits.size();
    // The same scheme as for inflated partitions: the memo is emptied as a whole, and vectors
    // already handed out live on with their holders.
    if (sat_add(header_hits_held_, cost) > kHeaderHitsCeiling) {
        header_hits_.clear();
        header_hits_held_ = 0;
    }
    header_hits_held_ = sat_add(header_hits_held_, cost);
    auto value = std::make_shared<const std::vector<std::size_t>>(std::move(hits));
    header_hits_[std::move(key)] = value;
    return value;
}

std::expected<BasicFileInfo, Error> RevitFile::basic_file_info() {
    auto bytes = read_stream("BasicFileInfo");
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto info = BasicFileInfo::from_bytes(*bytes);
    // Without it the release, and with it the partition layout, is unknown.
    if (!info) note_damaged("BasicFileInfo", info.error());
    return info;
}

void RevitFile::keep_budget_stops(budget::Stops stops) {
    for (const auto& [name, count] : stops) budget_stops_[name] += count;
}

void RevitFile::report_recovery_section(std::uint64_t n) {
    section_total_ = kRecoverySections;
    // Stored one higher so that 0 can mean no section is running: section 5 is kept as 6, and
    // inflated_partition takes the 1 off again. From 86 on the sections are over and the value
    // returns to 0.
    current_section_ = n < kRecoverySections ? n + 1 : 0;
    if (control_ && inflated_names_.size() >= control_->second && control_->first.progress && *control_->first.progress)
        control_->first.report(ProgressEvent{6, std::min(n, kRecoverySections), kRecoverySections});
}

// Only a success is kept; after an error the next call extracts the records again.
std::expected<std::shared_ptr<const std::vector<StringRecord>>, Error> RevitFile::partition_string_records() {
    if (string_records_) return string_records_;
    auto r = object_graph::extract_partition_string_records(*this);
    if (!r) return std::unexpected(std::move(r.error()));
    string_records_ = std::make_shared<const std::vector<StringRecord>>(std::move(*r));
    return string_records_;
}

// Built on first use. Without a source the filter is empty, which choose_export_phase refuses
// because it lists no phases.
std::shared_ptr<const phases::PhaseFilter> RevitFile::memoised_phase_filter() {
    if (!phase_filter_)
        phase_filter_ = std::make_shared<const phases::PhaseFilter>(phase_filter_source_ ? phase_filter_source_(*this)
                                                                                         : phases::PhaseFilter{});
    return phase_filter_;
}

std::expected<void, Error> RevitFile::set_export_phase(std::string_view phase) {
    auto filter = memoised_phase_filter();
    std::optional<std::uint32_t> release;
    // A release that can't be read is passed on as absent, and the choice then goes ahead without
    // the test on the release.
    if (auto r = layout_release()) release = *r;
    auto chosen = phases::choose_export_phase(*filter, phase, release);
    // Returning here leaves the present filter and walk as they were, so a mistyped phase changes
    // nothing.
    if (!chosen) return std::unexpected(std::move(chosen.error()));
    // A walk made under other phases left out other elements and rooms: the
    // next walk applies the new ones.
    const auto applied = [](const phases::PhaseFilter& f) {
        // Must pick the same phase as PhaseFilter::room_outside_export_phase. If the two differed,
        // a walk with the wrong rooms could be kept.
        const auto rooms = f.room_fallback_phase && !f.chosen ? f.room_fallback_phase : f.export_phase;
        return std::pair{f.export_phase, rooms};
    };
    // Choosing the phase already in force can still matter: with export phase 20 and room fallback
    // 10, choosing 20 changes the pair from (20, 10) to (20, 20), so the walk is dropped.
    if (applied(*chosen) != applied(*filter)) discard_walk();
    phase_filter_ = std::make_shared<const phases::PhaseFilter>(std::move(*chosen));
    return {};
}

// Gives the phase by which rooms are judged when it is the fallback, and nothing when a phase was
// chosen or the phases didn't read. The releases excluded are those that choose_export_phase
// refuses. A phase without a name is returned with its id alone.
std::optional<RevitFile::RoomPhase> RevitFile::room_phase_fallback() {
    if (const auto release = layout_release(); release && *release >= 2008 && *release <= 2014) return std::nullopt;
    const auto filter = memoised_phase_filter();
    if (filter->error || filter->chosen || !filter->room_fallback_phase) return std::nullopt;
    RoomPhase room{std::nullopt, *filter->room_fallback_phase};
    if (const auto name = filter->phase_names.find(room.id); name != filter->phase_names.end()) room.name = name->second;
    return room;
}

// Whatever the outcome, units, none or a failure, it is memoised, so the sources are asked once.
SharedProjectUnits RevitFile::project_units() {
    if (project_units_) return project_units_;
    // The unit elements of releases 2015 to 2027 decide when they give
    // units; otherwise the partition's string records do.
    std::optional<std::string> graph_error;
    if (auto release = layout_release(); release && *release >= 2015 && *release <= 2027) {
        if (graph_units_source_) {
            GraphUnits graph = graph_units_source_(*this);
            if (graph.units) {
                project_units_ = std::make_shared<const ProjectUnitsRead>(ProjectUnitsRead{std::move(*graph.units)});
                return project_units_;
            }
            // May be absent even though no units came; project_units_from_strings then words its
            // failure as a UnitsElem without spec names.
            graph_error = std::move(graph.error);
        } else {
            graph_error = "the UnitsElem graphs are not read by this reader";
        }
    }
    ProjectUnitsRead read{ProjectUnitsRead::NoneDeclared{}};
    // If the records can't be read, the result stays at none declared and that error is not passed
    // on.
    if (auto records = partition_string_records(); records && *records) {
        std::vector<std::string_view> texts;
        texts.reserve((*records)->size());
        // The texts are views into the records, which the shared pointer keeps alive during the
        // call.
        for (const auto& r : **records) texts.push_back(r.text);
        read = project_units_from_strings(texts, graph_error);
    }
    project_units_ = std::make_shared<const ProjectUnitsRead>(std::move(read));
    return project_units_;
}

void RevitFile::reset_export_notes() {
    memos_.drop_notes();
    // Empties the map but leaves it in place, so sources go on being noted. An absent map means
    // that noting is off, and the methods below then do nothing.
    if (value_sources_) value_sources_->clear();
}

// Keeps at most one source for each field of an id: a later note replaces the earlier one in its
// place.
void RevitFile::note_value_source(std::uint32_t id, ValueSource source) {
    if (!value_sources_) return;
    auto& list = (*value_sources_)[id];
    for (auto& s : list)
        if (s.field == source.field) {
            s = std::move(source);
            return;
        }
    list.push_back(std::move(source));
}

void RevitFile::forget_value_source(std::uint32_t id, std::string_view field) {
    if (!value_sources_) return;
    auto it = value_sources_->find(id);
    if (it == value_sources_->end()) return;
    std::erase_if(it->second, [&](const ValueSource& s) { return s.field == field; });
}

// The pointer leads into the stored list, so it must not be used after another source is noted or
// forgotten for the same id.
const ValueSource* RevitFile::noted_source(std::uint32_t id, std::string_view field) const {
    if (!value_sources_) return nullptr;
    auto it = value_sources_->find(id);
    if (it == value_sources_->end()) return nullptr;
    for (const auto& s : it->second)
        if (s.field == field) return &s;
    return nullptr;
}

void RevitFile::attribute_value_source(std::uint32_t from_id, std::string_view from_field, std::uint32_t to_id,
                                       std::string_view to_field) {
    const ValueSource* src = noted_source(from_id, from_field);
    if (!src) return;
    // Copied before anything is noted, because adding to the list can move the entry that src
    // points to.
    ValueSource copy = *src;
    copy.field = std::string(to_field);
    // A source with a place of its own and no trail yet hands that place on as the first part of
    // the trail; a trail that exists is passed on as it is. The copy then loses its own place,
    // since that belongs to the value it came from.
    if (src->held_at && src->stream && src->trail.empty()) copy.trail = {SourcePart{*src->stream, *src->held_at, from_id}};
    copy.held_at.reset();
    copy.stream.reset();
    note_value_source(to_id, std::move(copy));
}

// Notes one value as drawn from several elements. It is all or nothing: if one id has no source
// with a known stream and offset, no note is made, so a trail never passes for complete when a
// part is unknown.
void RevitFile::attribute_value_sources(std::set<std::uint32_t> ids, std::string_view from_field, std::uint32_t to_id,
                                        std::string_view to_field) {
    if (!value_sources_ || ids.empty()) return;
    std::vector<SourcePart> parts;
    for (std::uint32_t id : ids) {
        const ValueSource* src = noted_source(id, from_field);
        if (!src || !src->stream || !src->held_at) return;
        parts.push_back({*src->stream, *src->held_at, id});
    }
    ValueSource v;
    v.field = std::string(to_field);
    const std::size_t n = parts.size();
    v.trail_parts = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    // The comparison guards the subtraction, which would wrap for a short list. The set is in
    // rising order, so the parts kept are those with the lowest ids, while trail_parts still
    // counts them all.
    v.dropped_parts = static_cast<std::uint32_t>(std::min<std::size_t>(n > ValueSource::kMaxTrail ? n - ValueSource::kMaxTrail : 0, UINT32_MAX));
    if (parts.size() > ValueSource::kMaxTrail) parts.resize(ValueSource::kMaxTrail);
    v.trail = std::move(parts);
    v.kind = 3;
    note_value_source(to_id, std::move(v));
}

std::expected<formats::SchemaClasses, Error> RevitFile::schema_classes() {
    auto stored = read_stream("Formats/Latest");
    if (!stored) return std::unexpected(std::move(stored.error()));
    // The page checksums stand among the compressed bytes, so they are taken out before the member
    // is inflated.
    const Bytes stripped = compression::is_checksum_paged_stream("Formats/Latest") ? compression::strip_revit_page_checksums(*stored)
                                                                                     : std::move(*stored);
    auto inflated = kept_member_inflation(*this, "Formats/Latest", stripped, 0, 268'435'456);
    if (!inflated) return std::unexpected(std::move(inflated.error()));
    return formats::schema_classes(inflated->first);
}

std::expected<std::shared_ptr<const formats::SchemaClasses>, Error> RevitFile::memoised_schema_classes() {
    if (schema_memo_) return schema_memo_;
    auto parsed = schema_classes();
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    schema_memo_ = std::make_shared<const formats::SchemaClasses>(std::move(*parsed));
    return schema_memo_;
}

namespace {

// The tags stand in the order of the names array in layout_release, and the two must change
// together.
struct Fingerprint {
    std::uint32_t release;
    std::uint16_t tags[5];
};
// All five tags have to match, since one alone can be ambiguous: 441 opens the rows of both 2013
// and 2015.
constexpr Fingerprint kFingerprints[] = {
    {2008, {253, 1557, 1275, 377, 2148}}, {2009, {285, 1704, 1366, 419, 2381}}, {2010, {300, 1764, 1461, 433, 2528}},
    {2011, {317, 1963, 1640, 469, 2731}}, {2012, {387, 2149, 1794, 535, 2956}}, {2013, {441, 2398, 2018, 592, 3324}},
    {2014, {444, 2471, 2062, 593, 3418}}, {2015, {441, 2571, 2161, 591, 3524}}, {2016, {446, 2612, 2187, 597, 3590}},
    {2017, {447, 2675, 2231, 605, 3678}}, {2018, {458, 2746, 2296, 611, 3819}}, {2019, {458, 2799, 2340, 612, 3895}},
    {2020, {464, 2852, 2381, 620, 3958}}, {2021, {481, 2853, 2379, 637, 3961}}, {2022, {496, 2960, 2479, 653, 4099}},
    {2023, {319, 3051, 2555, 704, 4207}},
};
struct Marker {
    std::uint16_t outline, parents;
    std::uint32_t release;
};
constexpr Marker kMarkers[] = {{326, 1451, 2024}, {345, 1491, 2025}, {353, 1521, 2026}, {356, 1552, 2027}};

}  // namespace

// Starts from the year in BasicFileInfo and lowers it when the record marker or the schema's tags
// point to an earlier layout. A file that says 2025 but carries tags 326 and 1451 gives 2024. The
// tables can't raise the year, and with no match it stands. Only a success is memoised.
std::expected<std::uint32_t, Error> RevitFile::layout_release() {
    if (layout_release_) return *layout_release_;
    auto info = basic_file_info();
    if (!info) return std::unexpected(std::move(info.error()));
    const std::uint32_t year = info->release_year;
    std::uint32_t result = year;
    if (const auto marker = record_marker(*this)) {
        // A marker found in the table settles the matter, which spares reading and parsing the
        // schema.
        bool known = false;
        for (const auto& m : kMarkers)
            if (m.outline == marker->outline_tag && m.parents == marker->parents_tag) {
                result = std::min(year, m.release);
                known = true;
            }
        if (!known) {
            if (auto schema = memoised_schema_classes()) {
                std::uint16_t tags[5];
                bool all = true;
                const char* names[] = {"PatternHelper", "PhysicalParamSet", "Material", "CellList", "VerticalRegionsStructure"};
                for (int i = 0; i < 5; ++i) {
                    const auto* c = (*schema)->find(names[i]);
                    // One missing class rules out the comparison, so the 0 put in its place is
                    // never matched against a row.
                    all = all && c;
                    tags[i] = c ? c->tag : 0;
                }
                if (all)
                    for (const auto& f : kFingerprints)
                        if (std::equal(std::begin(tags), std::end(tags), std::begin(f.tags))) {
                            result = std::min(year, f.release);
                            break;
                        }
            }
        }
    }
    layout_release_ = result;
    return result;
}

// Holds a single walk, together with the key and limits it was made under; storing another
// replaces it.
void RevitFile::store_walk(std::uint64_t key, const WalkScanLimits& limits, SharedElements elements) {
    walk_memo_.reset();
    walk_key_ = key;
    walk_limits_ = limits;
    walk_memo_ = std::move(elements);
}

// Both the key and the limits must match, as a walk made under other limits may hold other
// elements. Null tells the caller that there is no such walk.
SharedElements RevitFile::walk_memo(std::uint64_t key, const WalkScanLimits& limits) const {
    if (walk_memo_ && walk_key_ == key && walk_limits_ == limits) return walk_memo_;
    return nullptr;
}

}  // namespace rvt

#pragma once
// Turning stored Revit streams into usable bytes: which streams are paged,
// removal of the per-page checksum blocks, gzip member headers and the
// inflation of one member under an output limit. Free functions, no state.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"

namespace rvt::compression {

using Error = rvt::error::Error;
using Bytes = std::vector<std::byte>;

inline constexpr std::size_t kPageSize = 65'249;
inline constexpr std::size_t kPageData = 64'896;

bool is_checksum_paged_stream(std::string_view path);
// A copy without the checksum block of every whole page.
Bytes strip_revit_page_checksums(std::span<const std::byte> bytes);
// Strips in place when the path names a paged stream.
Bytes prepare_stream_owned(std::string_view path, Bytes bytes);
// Stripped length of a stream of n bytes.
std::uint64_t stripped_length(std::uint64_t n);

// Header length of the gzip member at pos, or nothing.
std::optional<std::size_t> gzip_header_len(std::span<const std::byte> bytes, std::size_t pos);
// Offsets of every 1F 8B 08 triple, scanned without overlaps.
std::vector<std::size_t> find_member_starts(std::span<const std::byte> bytes);

// Inflates the member at offset, appending its output to out; returns the
// member length (header plus DEFLATE bytes consumed). Output past the limit
// fails with DecompressLimitExceeded.
std::expected<std::uint64_t, Error> inflate_member_into(std::span<const std::byte> input, std::size_t offset,
                                                        std::uint64_t limit, Bytes& out);
std::expected<std::pair<Bytes, std::uint64_t>, Error> inflate_member_at_with_limits(std::span<const std::byte> input,
                                                                                    std::size_t offset, std::uint64_t limit);
// The member at the first start found (8 when there is none): (offset, bytes).
std::expected<std::pair<std::uint64_t, Bytes>, Error> inflate_at_auto_with_limits(std::span<const std::byte> input,
                                                                                  std::uint64_t limit);

// Whether the 8-byte gzip trailer at `at` holds the CRC-32 and the length
// (mod 2^32) of a member's output; false when it is cut short.
bool trailer_matches(std::span<const std::byte> input, std::uint64_t at, std::span<const std::byte> output);

struct FormatsLatestIntegrity {
    std::optional<std::uint64_t> inflated_len;
    std::optional<std::uint64_t> inflated_len_again;
    std::string stream = "Formats/Latest";
    std::optional<std::string> note;
    std::uint64_t stored_len = 0;
    bool multipage = false;
    bool flag_a = true;
    bool flag_b = false;
    std::uint8_t status = 2;  // 0 verified, 1 not verified, 2 first member does not inflate
};
FormatsLatestIntegrity diagnose_formats_latest_integrity(std::span<const std::byte> stored);

// The inflated output of one partition stream with the position of every
// accepted member. Immutable once built; member checksums are computed on
// first request, once, from any thread, unless the builder already knows
// them (one per member, as its trailer holds them once checked).
class InflatedStream {
public:
    InflatedStream(Bytes data, std::vector<std::uint64_t> member_ends,
                   std::vector<std::pair<std::uint64_t, std::uint64_t>> members,
                   std::span<const std::uint32_t> member_crcs = {});
    InflatedStream(const InflatedStream&) = delete;
    InflatedStream& operator=(const InflatedStream&) = delete;

    std::span<const std::byte> data() const noexcept { return data_; }
    const std::vector<std::uint64_t>& member_ends() const noexcept { return ends_; }
    // (start in the stripped stream, member length) per member.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& members() const noexcept { return members_; }

    std::optional<std::pair<std::size_t, std::span<const std::byte>>> member_index(std::uint64_t start) const;
    std::optional<std::span<const std::byte>> members_span(std::size_t first, std::size_t last) const;
    std::optional<std::uint32_t> member_crc_at(std::uint64_t start) const;

private:
    std::span<const std::byte> member_output(std::size_t k) const;
    Bytes data_;
    std::vector<std::uint64_t> ends_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> members_;
    // Bit 32 set once computed; the low 32 bits hold the checksum.
    std::unique_ptr<std::atomic<std::uint64_t>[]> crcs_;
};

}  // namespace rvt::compression

#include "rvt/research/native_segments.hpp"

#include "rvt/budget.hpp"

#include <fmt/format.h>

#include "rvt/compression.hpp"
#include "rvt/research/schema_registry.hpp"
#include "support/hash.hpp"
#include "support/inflate.hpp"
#include "support/text.hpp"
#include "support/try.hpp"

namespace rvt::research::native_segments {

using rvt::error::Error;

namespace {

Error fail(std::string message) { return Error::invalid_input(std::move(message)); }

constexpr std::uint64_t kTerminalLimit = 65249;
constexpr std::uint32_t kSignatureLimit = 1000000;

struct Tags {
    std::uint16_t content_marker = 0;
    std::uint16_t content_key = 0;
    std::uint16_t segment_marker = 0;
    std::uint16_t segment_checkback = 0;
    std::optional<std::uint16_t> signature;
};

std::expected<Tags, Error> marker_tags(const schema_registry::Registry& registry) {
    Tags tags;
    struct Want {
        const char* name;
        std::uint16_t* slot;
    };
    for (auto [name, slot] : {Want{"ContentMarker", &tags.content_marker}, Want{"ContentKey", &tags.content_key},
                              Want{"SegmentMarker", &tags.segment_marker},
                              Want{"SegmentCheckback", &tags.segment_checkback}}) {
        const auto* c = registry.named(name);
        if (!c) return std::unexpected(fail(fmt::format("partition schema class absent: {}", name)));
        *slot = c->tag;
    }
    if (const auto* c = registry.named("SignatureMarker")) tags.signature = c->tag;
    return tags;
}

// The open group: its header, the skip decision and its bytes, either a run
// of consecutive memoised members or an owned buffer.
struct OpenGroup {
    GroupHeader header;
    bool skipped = false;
    std::optional<std::pair<std::size_t, std::size_t>> run;  // first and last memo member
    std::span<const std::byte> borrowed;
    std::vector<std::byte> owned;
    bool uses_owned = false;
    std::uint64_t length = 0;

    std::span<const std::byte> bytes() const { return uses_owned ? std::span<const std::byte>(owned) : borrowed; }
    void own() {
        if (!uses_owned) {
            owned.assign(borrowed.begin(), borrowed.end());
            uses_owned = true;
        }
        run.reset();
    }
};

struct Inflated {
    std::span<const std::byte> bytes;  // view into the memo or into `owned`, set by the walk
    std::vector<std::byte> owned;
    std::optional<std::size_t> member;  // memo member index
    std::uint64_t inflated_start = 0;
};

// The memo's bytes of the member at `payload_offset` when every check holds.
std::optional<Inflated> from_memo(const compression::InflatedStream& memo, std::span<const std::byte> payload,
                                  std::uint64_t payload_offset, std::uint32_t size, std::uint64_t budget) {
    auto hit = memo.member_index(payload_offset);
    if (!hit) return std::nullopt;
    const auto [k, out] = *hit;
    std::uint64_t compressed = memo.members()[k].second;
    if (compressed > payload.size() || payload.size() < 4 || payload[3] != std::byte{0}) return std::nullopt;
    if (out.size() > budget || std::uint64_t{size} != compressed + 16) return std::nullopt;
    if (compressed + 8 > payload.size()) return std::nullopt;
    auto crc = memo.member_crc_at(payload_offset);
    if (!crc || support::read_le_at<std::uint32_t>(payload, compressed) != *crc ||
        support::read_le_at<std::uint32_t>(payload, compressed + 4) != static_cast<std::uint32_t>(out.size()))
        return std::nullopt;
    Inflated r;
    r.bytes = out;
    r.member = k;
    r.inflated_start = k == 0 ? 0 : memo.member_ends()[k - 1];
    return r;
}

std::expected<Inflated, Error> inflate_payload(std::span<const std::byte> payload, std::uint64_t budget) {
    auto out = support::inflate::inflate(payload, support::inflate::Format::Gzip, budget + 1);
    if (!out) return std::unexpected(Error::decompress(out.error().message));
    if (out->status == support::inflate::Status::CapReached || out->data.size() > budget) {
        rvt::budget::stopped("native_group_bytes");
        return std::unexpected(fail("inflated segment group budget exceeded"));
    }
    if (out->status == support::inflate::Status::InputEnded)
        return std::unexpected(Error::decompress("gzip member ends before its trailer"));
    if (out->consumed != payload.size()) return std::unexpected(fail("gzip does not consume exact declared segment boundary"));
    Inflated r;
    r.owned = std::move(out->data);
    return r;
}

}  // namespace

std::expected<std::span<const std::byte>, Error> Reader::take(std::uint64_t n) {
    const auto at = cursor_.position();
    if (auto s = cursor_.bytes(n)) return *s;
    return std::unexpected(fail(fmt::format("truncated partition marker at {}", at)));
}
template <typename T>
std::expected<T, Error> Reader::read() {
    const auto at = cursor_.position();
    if (auto v = cursor_.read_le<T>()) return *v;
    return std::unexpected(fail(fmt::format("truncated partition marker at {}", at)));
}
std::expected<std::uint16_t, Error> Reader::u16() { return read<std::uint16_t>(); }
std::expected<std::uint32_t, Error> Reader::u32() { return read<std::uint32_t>(); }
std::expected<std::uint64_t, Error> Reader::u64() { return read<std::uint64_t>(); }

std::expected<Statistics, Error> walk_selected(std::span<const std::byte> stream, std::uint32_t /*partition*/,
                                               const compression::InflatedStream* memo, std::uint64_t group_budget,
                                               const schema_registry::Registry& registry, const Selection& select,
                                               const GroupHandler& handler) {
    if (group_budget == 0) return std::unexpected(fail("zero partition group budget"));
    auto tags = TRY(marker_tags(registry));
    if (stream.size() < 8) return std::unexpected(fail("truncated partition marker at 0"));
    Reader r(stream, 8);
    Statistics stats;
    std::optional<std::array<std::uint8_t, 16>> key;
    std::optional<std::uint32_t> key_count;
    std::optional<OpenGroup> open;
    std::optional<std::uint32_t> awaiting_checkback;
    // Every marker consumes at least six bytes, so the loop ends with the stream.
    while (true) {
        const std::uint64_t at = r.position();
        auto tag = TRY(r.u16());
        if (tag == tags.content_marker) {
            if (open) return std::unexpected(fail("content boundary interrupts continued segment"));
            auto pointer = TRY(r.u32());
            if (pointer == 0xFFFFFFFFu) {
                auto key_tag = TRY(r.u16());
                if (key_tag != tags.content_key) return std::unexpected(fail("unsupported content key pointer"));
                auto count = TRY(r.u32());
                auto bytes = TRY(r.take(16));
                std::array<std::uint8_t, 16> k{};
                for (std::size_t i = 0; i < 16; ++i) k[i] = std::to_integer<std::uint8_t>(bytes[i]);
                key = k;
                key_count = count;
                ++stats.content_markers;
            } else if (pointer == 0) {
                auto word = TRY(r.u32());
                if (word != 0xFFFFFFFFu) {
                    key.reset();
                    key_count.reset();
                    ++stats.content_markers;
                    continue;
                }
                auto terminal = stream.subspan(static_cast<std::size_t>(r.position()));
                if (stream.size() - at > kTerminalLimit)
                    return std::unexpected(fail("partition opaque terminal exceeds one storage page"));
                stats.terminal_digest = support::hash::to_hex(support::hash::sha256(terminal));
                stats.terminal_length = terminal.size();
                std::uint64_t zeros = 0;
                while (zeros < terminal.size() && terminal[zeros] == std::byte{0}) ++zeros;
                stats.terminal_zero_prefix = zeros;
                return stats;
            } else {
                return std::unexpected(fail("unsupported content key pointer"));
            }
        } else if (tag == tags.segment_marker) {
            auto flags = TRY(r.u32());
            auto objects = TRY(r.u32());
            auto size = TRY(r.u32());
            auto body_bytes = TRY(r.u32());
            if (size == 0) {
                if (!open && flags == 0 && objects == 0 && body_bytes == 0) continue;
                return std::unexpected(fail("invalid empty segment marker"));
            }
            if (size < 18 || flags < 4) return std::unexpected(fail(fmt::format("unsupported segment flags/size at {}", at)));
            auto channel = TRY(r.u64());
            const std::uint64_t payload_offset = r.position();
            auto payload = TRY(r.take(std::uint64_t{size} - 8));
            const bool continues = (flags & 1) != 0;
            bool skipped = false;
            if (!open && !continues) skipped = !select(at, key.has_value());
            else if (open && continues) skipped = open->skipped;
            Inflated inflated;
            if (!skipped) {
                std::optional<Inflated> memoised;
                if (memo) memoised = from_memo(*memo, payload, payload_offset, size, group_budget);
                if (memoised) {
                    inflated = std::move(*memoised);
                } else {
                    auto fresh = inflate_payload(payload, group_budget);
                    if (!fresh) return std::unexpected(fresh.error());
                    inflated.owned = std::move(fresh->owned);
                    inflated.bytes = inflated.owned;
                }
            }
            if (continues != open.has_value())
                return std::unexpected(fail(fmt::format("segment continuation state mismatch at {}", at)));
            if (!open) {
                open.emplace();
                open->header.content_key = key;
                open->header.content_element_count = key_count;
                open->header.channel = channel;
                open->header.first_marker_offset = at;
                open->header.segment_count = 1;
                open->header.declared_objects = objects;
                open->header.declared_body_bytes = body_bytes;
                open->skipped = skipped;
                open->length = inflated.bytes.size();
                if (inflated.member) {
                    open->run = std::make_pair(*inflated.member, *inflated.member);
                    open->header.inflated_base = inflated.inflated_start;
                    open->borrowed = inflated.bytes;
                } else {
                    open->owned = std::move(inflated.owned);
                    open->uses_owned = true;
                }
            } else {
                if (open->header.channel != channel || open->header.content_key != key)
                    return std::unexpected(fail("continuation channel/content mismatch"));
                std::uint64_t joined = open->length + inflated.bytes.size();
                if (joined < open->length || joined > group_budget) {
                    rvt::budget::stopped("native_group_bytes");
                    return std::unexpected(fail("reassembled group budget exceeded"));
                }
                if (open->run && inflated.member && *inflated.member == open->run->second + 1) {
                    auto span = memo->members_span(open->run->first, *inflated.member);
                    if (span) {
                        open->run->second = *inflated.member;
                        open->borrowed = *span;
                    } else {
                        open->own();
                        open->owned.insert(open->owned.end(), inflated.bytes.begin(), inflated.bytes.end());
                    }
                } else if (!open->skipped) {
                    open->own();
                    open->header.inflated_base.reset();
                    open->owned.insert(open->owned.end(), inflated.bytes.begin(), inflated.bytes.end());
                }
                open->length = joined;
                ++open->header.segment_count;
                open->header.declared_objects += objects;
                open->header.declared_body_bytes += body_bytes;
            }
            if ((flags & 2) == 0) {
                if (!open->skipped) {
                    if (!open->run) open->header.inflated_base.reset();
                    auto done = handler(open->header, open->bytes(), open->header.inflated_base);
                    if (!done) return std::unexpected(done.error());
                }
                ++stats.groups;
                open.reset();
            }
            ++stats.segments;
            stats.inflated_bytes += inflated.bytes.size();
            awaiting_checkback = size;
        } else if (tag == tags.segment_checkback) {
            auto value = TRY(r.u32());
            if (!awaiting_checkback || *awaiting_checkback != value)
                return std::unexpected(fail(fmt::format("segment checkback mismatch at {}", at)));
            awaiting_checkback.reset();
        } else if (tags.signature && tag == *tags.signature) {
            if (open) return std::unexpected(fail("signature interrupts continued segment"));
            auto n = TRY(r.u32());
            if (n > kSignatureLimit) return std::unexpected(fail("partition signature budget exceeded"));
            auto skipped_bytes = TRY(r.take(n));
            (void)skipped_bytes;
            auto m = TRY(r.u32());
            if (m > kSignatureLimit) return std::unexpected(fail("partition signature string budget exceeded"));
            auto units = TRY(r.take(std::uint64_t{m} * 2));
            auto text = support::text::utf16le_strict(units);
            if (!text) return std::unexpected(fail(text.error().message));
        } else {
            return std::unexpected(fail(fmt::format("unsupported partition marker {} at {}", tag, at)));
        }
    }
}

std::expected<Statistics, Error> walk_inflated(std::span<const std::byte> stream, std::uint32_t partition,
                                               const compression::InflatedStream* memo, std::uint64_t group_budget,
                                               const schema_registry::Registry& registry, const GroupHandler& handler) {
    return walk_selected(stream, partition, memo, group_budget, registry, [](std::uint64_t, bool) { return true; }, handler);
}

}  // namespace rvt::research::native_segments

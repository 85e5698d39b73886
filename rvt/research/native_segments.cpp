/*
 * Walks one partition stream marker by marker and rebuilds its groups from gzip segments, handing
 * each finished, selected group to a callback as one span. A content marker sets or clears the key
 * for the groups after it, a segment marker opens or extends the single open group, and a
 * checkback must repeat the size of the latest segment. Segment bytes come from a memo of inflated
 * members, whose neighbours can be passed on as one view without copying, or from inflating the
 * payload. Only the terminal form of the content marker ends a walk in success.
 */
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
// Bounds both counts in a signature marker: the byte length of its first part and the number of
// UTF-16 units in its text, so the text itself may take up to 2000000 bytes.
constexpr std::uint32_t kSignatureLimit = 1000000;

// Tag numbers are looked up in the registry by class name, not fixed here. When the registry has
// no SignatureMarker the optional stays empty, and a signature in the stream then ends in the
// unsupported marker error of run().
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
    // Each entry pairs a class name with the field it fills. These four are required, and the
    // first absent one fails the walk before a byte of the stream is read.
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
    // Set only while `borrowed` is one memo span over these members, both ends included. Joining
    // members 4, 5 and 6 gives {4, 6}, and only member 7 can extend that run.
    std::optional<std::pair<std::size_t, std::size_t>> run;  // first and last memo member
    std::span<const std::byte> borrowed;
    std::vector<std::byte> owned;
    bool uses_owned = false;
    std::uint64_t length = 0;

    std::span<const std::byte> bytes() const { return uses_owned ? std::span<const std::byte>(owned) : borrowed; }
    // Moves the group from a borrowed view to a buffer of its own, copying what has been gathered
    // so far, so it has to run before anything is appended. A second call copies nothing. The run
    // is dropped either way, because appended bytes are no longer a view of the memo.
    void own() {
        if (!uses_owned) {
            owned.assign(borrowed.begin(), borrowed.end());
            uses_owned = true;
        }
        run.reset();
    }
};

// A memo hit sets `bytes` and `member` and leaves `owned` empty; a fresh inflation fills `owned`
// and has no member. The default value, with neither, is what a skipped segment carries through
// the walk.
struct Inflated {
    std::span<const std::byte> bytes;  // view into the memo or into `owned`, set by the walk
    std::vector<std::byte> owned;
    std::optional<std::size_t> member;  // memo member index
    std::uint64_t inflated_start = 0;
};

// The memo's bytes of the member at `payload_offset` when every check holds.
std::optional<Inflated> from_memo(const compression::InflatedStream& memo, std::span<const std::byte> payload,
                                  std::uint64_t payload_offset, std::uint32_t size, std::uint64_t budget) {
    // A mismatch here is not an error. The empty result makes inflated_segment inflate the payload
    // itself, and that path reports whatever is wrong with it.
    auto hit = memo.member_index(payload_offset);
    if (!hit) return std::nullopt;
    const auto [k, out] = *hit;
    std::uint64_t compressed = memo.members()[k].second;
    // Byte 3 of a gzip member holds its header flags; zero means that no optional header fields
    // follow.
    if (compressed > payload.size() || payload.size() < 4 || payload[3] != std::byte{0}) return std::nullopt;
    // The declared size covers the 8-byte channel, the compressed part and the 8-byte gzip
    // trailer, hence the 16. For size 116 the payload is 108 bytes, so the memo's compressed
    // length must be 100, with the CRC at payload offset 100 and the length at 104.
    if (out.size() > budget || std::uint64_t{size} != compressed + 16) return std::nullopt;
    if (compressed + 8 > payload.size()) return std::nullopt;
    auto crc = memo.member_crc_at(payload_offset);
    // Both reads rely on the bounds test just above. The trailer keeps the inflated length modulo
    // 2^32, so the memo's size is narrowed before it is compared.
    if (!crc || support::read_le_at<std::uint32_t>(payload, compressed) != *crc ||
        support::read_le_at<std::uint32_t>(payload, compressed + 4) != static_cast<std::uint32_t>(out.size()))
        return std::nullopt;
    Inflated r;
    r.bytes = out;
    r.member = k;
    r.inflated_start = k == 0 ? 0 : memo.member_ends()[k - 1];
    return r;
}

std::expected<Inflated, Error> inflate_payload(std::span<const std::byte> payload, std::uint64_t budget,
                                               bool& over_budget) {
    // One byte more than the budget is allowed, so that output of exactly the budget passes while
    // a longer one is seen as over it instead of being cut off silently at the limit.
    auto out = support::inflate::inflate(payload, support::inflate::Format::Gzip, budget + 1);
    if (!out) return std::unexpected(Error::decompress(out.error().message));
    if (out->status == support::inflate::Status::CapReached || out->data.size() > budget) {
        rvt::budget::stopped("native_group_bytes");
        over_budget = true;
        return std::unexpected(fail("inflated segment group budget exceeded"));
    }
    if (out->status == support::inflate::Status::InputEnded)
        return std::unexpected(Error::decompress("gzip member ends before its trailer"));
    // The member has to fill the payload: bytes left after its trailer mean that the declared
    // segment size and the gzip data disagree.
    if (out->consumed != payload.size()) return std::unexpected(fail("gzip does not consume exact declared segment boundary"));
    Inflated r;
    r.owned = std::move(out->data);
    return r;
}

}  // namespace

std::expected<std::span<const std::byte>, Error> Reader::take(std::uint64_t n) {
    // Taken before the read, so that the message names the offset where the missing field starts.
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

namespace {

// One walk over a partition's markers: the content key in force, the group
// being reassembled and the checkback a segment awaits.
class MarkerWalk {
public:
    // The walk keeps a view of the stream and references to the tags, the selection and the
    // handler, so they must outlive it. Reading starts at offset 8, past a prefix that is not
    // examined; walk_selected has already turned away shorter streams.
    MarkerWalk(std::span<const std::byte> stream, const compression::InflatedStream* memo, std::uint64_t group_budget,
               const Tags& tags, const Selection& select, const GroupHandler& handler)
        : stream_(stream), r_(stream, 8), memo_(memo), group_budget_(group_budget), tags_(tags), select_(select),
          handler_(handler) {}

    std::expected<Statistics, Error> run();
    // After a failed run: whether the stream's framing failed it, rather
    // than a budget or the handler.
    bool failed_at_framing() const noexcept { return !over_budget_ && !handler_failed_; }

private:
    std::expected<bool, Error> content_marker();
    std::expected<void, Error> segment_marker(std::uint64_t at);
    std::expected<Inflated, Error> inflated_segment(std::span<const std::byte> payload, std::uint64_t payload_offset,
                                                    std::uint32_t size);
    void open_group(std::uint64_t at, std::uint64_t channel, std::uint32_t objects, std::uint32_t body_bytes, bool skipped,
                    Inflated& inflated);
    std::expected<void, Error> continue_group(std::uint64_t channel, std::uint32_t objects, std::uint32_t body_bytes,
                                              const Inflated& inflated);
    std::expected<void, Error> signature();

    std::span<const std::byte> stream_;
    Reader r_;
    const compression::InflatedStream* memo_;
    const std::uint64_t group_budget_;
    const Tags& tags_;
    const Selection& select_;
    const GroupHandler& handler_;
    Statistics stats_;
    std::optional<std::array<std::uint8_t, 16>> key_;
    std::optional<std::uint32_t> key_count_;
    std::optional<OpenGroup> open_;
    // Size field of the latest segment, held until a checkback matches it. A checkback that
    // arrives while this is empty is an error.
    std::optional<std::uint32_t> awaiting_checkback_;
    bool over_budget_ = false;
    bool handler_failed_ = false;
    // The channels of the open content block's groups so far.
    std::uint64_t block_channel_ = 0;
    unsigned block_channels_seen_ = 0;  // bit k: channel 101 + k
    bool block_in_order_ = true;
    void group_channel(std::uint64_t channel);
    void end_block();
};

// Called once per group, when it opens. A repeated channel is in order, so 101, 101, 102, 103
// passes and sets bits 0, 1 and 2, while 102 followed by 101 marks the block. A channel outside
// 101 to 103 marks it too and also keeps the shift below in range.
void MarkerWalk::group_channel(std::uint64_t channel) {
    if (channel < block_channel_ || channel < 101 || channel > 103)
        block_in_order_ = false;
    else
        block_channels_seen_ |= 1u << (channel - 101);
    block_channel_ = std::max(block_channel_, channel);
}

void MarkerWalk::end_block() {
    // A block without groups is not counted, which covers the first content marker of a stream.
    // The order flag is tested as well because a group on channel 0 leaves block_channel_ at 0.
    const bool any = block_channel_ != 0 || !block_in_order_;
    // Channels 101 and 103 alone give the mask 0b101, so that block is counted although its groups
    // climb.
    if (any && (!block_in_order_ || block_channels_seen_ != 0b111)) ++stats_.blocks_out_of_channel_order;
    block_channel_ = 0;
    block_channels_seen_ = 0;
    block_in_order_ = true;
}

// A content key, the end of one, or the stream's opaque terminal; true at
// the terminal, which ends the walk.
std::expected<bool, Error> MarkerWalk::content_marker() {
    if (open_) return std::unexpected(fail("content boundary interrupts continued segment"));
    // Closes the block before this marker. The terminal comes through here as well, so the last
    // block is checked before the statistics are returned.
    end_block();
    auto pointer = TRY(r_.u32());
    // All ones introduces a key: a tag that must be that of ContentKey, an element count and 16
    // key bytes. Zero leads to the two keyless forms below, and other values are refused.
    if (pointer == 0xFFFFFFFFu) {
        auto key_tag = TRY(r_.u16());
        if (key_tag != tags_.content_key) return std::unexpected(fail("unsupported content key pointer"));
        auto count = TRY(r_.u32());
        auto bytes = TRY(r_.take(16));
        std::array<std::uint8_t, 16> k{};
        for (std::size_t i = 0; i < 16; ++i) k[i] = std::to_integer<std::uint8_t>(bytes[i]);
        key_ = k;
        key_count_ = count;
        ++stats_.content_markers;
        return false;
    }
    if (pointer != 0) return std::unexpected(fail("unsupported content key pointer"));
    auto word = TRY(r_.u32());
    // Zero followed by a word other than all ones ends the key in force. Groups that open after it
    // carry neither key nor element count.
    if (word != 0xFFFFFFFFu) {
        key_.reset();
        key_count_.reset();
        ++stats_.content_markers;
        return false;
    }
    // The terminal is whatever is left of the stream. It is not parsed, only recorded through its
    // digest, its length and the number of zero bytes it starts with.
    auto terminal = stream_.subspan(static_cast<std::size_t>(r_.position()));
    if (terminal.size() > kTerminalLimit) return std::unexpected(fail("partition opaque terminal exceeds one storage page"));
    stats_.terminal_digest = support::hash::to_hex(support::hash::sha256(terminal));
    stats_.terminal_length = terminal.size();
    std::uint64_t zeros = 0;
    while (zeros < terminal.size() && terminal[zeros] == std::byte{0}) ++zeros;
    stats_.terminal_zero_prefix = zeros;
    return true;
}

// A segment's inflated bytes: the memo's member where every check holds,
// else the payload inflated afresh.
std::expected<Inflated, Error> MarkerWalk::inflated_segment(std::span<const std::byte> payload, std::uint64_t payload_offset,
                                                             std::uint32_t size) {
    Inflated inflated;
    std::optional<Inflated> memoised;
    if (memo_) memoised = from_memo(*memo_, payload, payload_offset, size, group_budget_);
    if (memoised) {
        inflated = std::move(*memoised);
    } else {
        auto fresh = inflate_payload(payload, group_budget_, over_budget_);
        if (!fresh) return std::unexpected(fresh.error());
        inflated.owned = std::move(fresh->owned);
        // The view is set only once the vector has its contents. Moving a vector keeps its heap
        // buffer, so the view still holds when the value is returned and when open_group takes the
        // vector over.
        inflated.bytes = inflated.owned;
    }
    return inflated;
}

// The first segment of a group opens it.
void MarkerWalk::open_group(std::uint64_t at, std::uint64_t channel, std::uint32_t objects, std::uint32_t body_bytes,
                            bool skipped, Inflated& inflated) {
    open_.emplace();
    open_->header.content_key = key_;
    open_->header.content_element_count = key_count_;
    open_->header.channel = channel;
    open_->header.first_marker_offset = at;
    open_->header.segment_count = 1;
    open_->header.declared_objects = objects;
    open_->header.declared_body_bytes = body_bytes;
    open_->skipped = skipped;
    open_->length = inflated.bytes.size();
    if (inflated.member) {
        open_->run = std::make_pair(*inflated.member, *inflated.member);
        open_->header.inflated_base = inflated.inflated_start;
        open_->borrowed = inflated.bytes;
    } else {
        // A skipped group lands here too, with an empty buffer and length 0.
        open_->owned = std::move(inflated.owned);
        open_->uses_owned = true;
    }
}

// A continuing segment joins the open group: as the next memo member of its
// run, or copied onto the group's own bytes.
std::expected<void, Error> MarkerWalk::continue_group(std::uint64_t channel, std::uint32_t objects,
                                                      std::uint32_t body_bytes, const Inflated& inflated) {
    if (open_->header.channel != channel || open_->header.content_key != key_)
        return std::unexpected(fail("continuation channel/content mismatch"));
    std::uint64_t joined = open_->length + inflated.bytes.size();
    // The first test catches a sum that wraps around 64 bits. Each segment was held to the budget
    // on its own; this holds their total to it, so with a budget of 100 two segments of 60 fail at
    // the second.
    if (joined < open_->length || joined > group_budget_) {
        rvt::budget::stopped("native_group_bytes");
        over_budget_ = true;
        return std::unexpected(fail("reassembled group budget exceeded"));
    }
    // Only the direct successor of the last member can stay a view. The span is asked for again
    // from the first member to the new one; if the memo gives none, the group falls back to its
    // own buffer.
    if (open_->run && inflated.member && *inflated.member == open_->run->second + 1) {
        auto span = memo_->members_span(open_->run->first, *inflated.member);
        if (span) {
            open_->run->second = *inflated.member;
            open_->borrowed = *span;
        } else {
            open_->own();
            open_->owned.insert(open_->owned.end(), inflated.bytes.begin(), inflated.bytes.end());
        }
    } else if (!open_->skipped) {
        // A skipped group appends nothing, but its segment count and declared totals below still
        // grow.
        open_->own();
        open_->header.inflated_base.reset();
        open_->owned.insert(open_->owned.end(), inflated.bytes.begin(), inflated.bytes.end());
    }
    open_->length = joined;
    ++open_->header.segment_count;
    open_->header.declared_objects += objects;
    open_->header.declared_body_bytes += body_bytes;
    return {};
}

// A segment: inflated unless its group is skipped, joined to its group, and
// the group handed on when it is the last.
std::expected<void, Error> MarkerWalk::segment_marker(std::uint64_t at) {
    auto flags = TRY(r_.u32());
    auto objects = TRY(r_.u32());
    auto size = TRY(r_.u32());
    auto body_bytes = TRY(r_.u32());
    // An all-zero segment marker outside a group is accepted as a filler: it has no channel or
    // payload, is not counted and leaves the awaited checkback as it was.
    if (size == 0) {
        if (!open_ && flags == 0 && objects == 0 && body_bytes == 0) return {};
        return std::unexpected(fail("invalid empty segment marker"));
    }
    // Size includes the 8-byte channel, so 18 leaves at least the 10 bytes of a gzip header, and
    // size - 8 below cannot wrap.
    if (size < 18 || flags < 4) return std::unexpected(fail(fmt::format("unsupported segment flags/size at {}", at)));
    auto channel = TRY(r_.u64());
    const std::uint64_t payload_offset = r_.position();
    auto payload = TRY(r_.take(std::uint64_t{size} - 8));
    const bool continues = (flags & 1) != 0;
    bool skipped = false;
    // The selection is asked once per group, at its first segment; continuing segments inherit the
    // answer. Bit 0 of the flags marks a continuation and bit 1 says that more segments follow, so
    // 4 is a whole group in one segment, 6 then 5 a group of two.
    if (!open_ && !continues) skipped = !select_(at, key_.has_value());
    else if (open_ && continues) skipped = open_->skipped;
    Inflated inflated;
    if (!skipped) inflated = TRY(inflated_segment(payload, payload_offset, size));
    // Bit 0 must agree with whether a group is open. This catches a continuation without a group
    // as well as a new group that starts before the open one has ended.
    if (continues != open_.has_value())
        return std::unexpected(fail(fmt::format("segment continuation state mismatch at {}", at)));
    if (!open_) {
        group_channel(channel);
        open_group(at, channel, objects, body_bytes, skipped, inflated);
    } else
        TRY(continue_group(channel, objects, body_bytes, inflated));
    if ((flags & 2) == 0) {
        if (!open_->skipped) {
            // A group that was copied has no single inflated start, even if its first segment came
            // from the memo, so the base is dropped before the handler sees the header.
            if (!open_->run) open_->header.inflated_base.reset();
            // The span points into the memo or into the group's buffer, which is freed by the
            // reset below, so a handler that needs the bytes later has to copy them.
            auto done = handler_(open_->header, open_->bytes(), open_->header.inflated_base);
            if (!done) {
                handler_failed_ = true;
                return std::unexpected(done.error());
            }
        }
        ++stats_.groups;
        open_.reset();
    }
    ++stats_.segments;
    // Only the size of the view is used here: the buffer behind it may already be gone with the
    // group. Skipped segments add 0, though they do count as segments and their groups as groups.
    stats_.inflated_bytes += inflated.bytes.size();
    awaiting_checkback_ = size;
    return {};
}

// A signature: its bytes skipped and its text checked.
std::expected<void, Error> MarkerWalk::signature() {
    if (open_) return std::unexpected(fail("signature interrupts continued segment"));
    auto n = TRY(r_.u32());
    if (n > kSignatureLimit) return std::unexpected(fail("partition signature budget exceeded"));
    auto skipped_bytes = TRY(r_.take(n));
    (void)skipped_bytes;
    auto m = TRY(r_.u32());
    if (m > kSignatureLimit) return std::unexpected(fail("partition signature string budget exceeded"));
    // The count is in 16-bit units; it is widened before doubling so that the product is formed in
    // 64 bits.
    auto units = TRY(r_.take(std::uint64_t{m} * 2));
    auto text = support::text::utf16le_strict(units);
    if (!text) return std::unexpected(fail(text.error().message));
    return {};
}

std::expected<Statistics, Error> MarkerWalk::run() {
    // Every marker consumes at least six bytes, so the loop ends with the stream.
    while (true) {
        const std::uint64_t at = r_.position();
        // At the end of the bytes this read fails, so a stream without a terminal yields a
        // truncation error and not a partial result.
        auto tag = TRY(r_.u16());
        if (tag == tags_.content_marker) {
            if (TRY(content_marker())) return stats_;
        } else if (tag == tags_.segment_marker) {
            TRY(segment_marker(at));
        } else if (tag == tags_.segment_checkback) {
            auto value = TRY(r_.u32());
            if (!awaiting_checkback_ || *awaiting_checkback_ != value)
                return std::unexpected(fail(fmt::format("segment checkback mismatch at {}", at)));
            awaiting_checkback_.reset();
        } else if (tags_.signature && tag == *tags_.signature) {
            TRY(signature());
        } else {
            return std::unexpected(fail(fmt::format("unsupported partition marker {} at {}", tag, at)));
        }
    }
}

}  // namespace

std::expected<Statistics, Error> walk_selected(std::span<const std::byte> stream, std::uint32_t /*partition*/,
                                               const compression::InflatedStream* memo,
                                               std::uint64_t group_budget,
                                               const schema_registry::Registry& registry,
                                               const Selection& select, const GroupHandler& handler,
                                               std::optional<Error>* framing_fault) {
    if (group_budget == 0) return std::unexpected(fail("zero partition group budget"));
    auto tags = TRY(marker_tags(registry));
    if (stream.size() < 8) {
        Error short_stream = fail("truncated partition marker at 0");
        if (framing_fault) *framing_fault = short_stream;
        return std::unexpected(std::move(short_stream));
    }
    MarkerWalk walk(stream, memo, group_budget, tags, select, handler);
    auto walked = walk.run();
    // A zero budget or an absent schema class has returned earlier without touching
    // `framing_fault`, since neither says anything about the stream.
    if (!walked && framing_fault && walk.failed_at_framing()) *framing_fault = walked.error();
    // The statistics are still returned as a success here; the caller learns of the disorder
    // through the fault alone.
    if (walked && framing_fault && walked->blocks_out_of_channel_order > 0)
        *framing_fault = fail(fmt::format("content blocks out of channel order 101, 102, 103: {}",
                                          walked->blocks_out_of_channel_order));
    return walked;
}

std::expected<Statistics, Error> walk_inflated(std::span<const std::byte> stream, std::uint32_t partition,
                                               const compression::InflatedStream* memo,
                                               std::uint64_t group_budget,
                                               const schema_registry::Registry& registry,
                                               const GroupHandler& handler,
                                               std::optional<Error>* framing_fault) {
    return walk_selected(
        stream, partition, memo, group_budget, registry, [](std::uint64_t, bool) { return true; }, handler,
        framing_fault);
}

}  // namespace rvt::research::native_segments

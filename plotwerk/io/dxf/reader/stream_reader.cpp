/*
 * Supplies the working parts of the pair stream: it notes which record a pair belongs to, gives
 * pushed-back pairs before those of the inner reader, and joins texts split over several groups.
 * In the recorder a change to pushed_ or recording_ must also bring direct_ up to date, or fast
 * reads would pass by the pushed pairs and the recording. JoinedText gathers undecoded bytes over
 * several add() calls and decodes them when a pair without known bytes arrives or the text is
 * taken.
 */
#include "plotwerk/io/dxf/reader/stream_reader.hpp"

#include "plotwerk/io/dxf/reader/pair_view.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <utility>

namespace plotwerk::io::dxf::reader {

BadValue BadValue::of(std::int32_t code, std::string_view value, std::optional<std::uint64_t> line,
                      std::uint64_t byte_offset) {
    // Cut: a damaged value may be a whole block of NULs.
    constexpr std::size_t kShown = 40;
    std::string shown(value.substr(0, kShown));
    // The cut can fall inside a character: 39 ASCII bytes and a two-byte character leave a lone
    // lead byte at the end, which is replaced here as damage is.
    if (!support::text::is_valid_utf8(shown)) shown = support::text::utf8_lossy(std::string_view(shown));
    return BadValue{code, line, byte_offset, std::move(shown), value.size() > kShown};
}

void note_pair(DiagnosticContext& context, std::int32_t code, std::string_view value) {
    if (code == 0) {
        context.record_type = value;
        // A record without a handle must not be reported under the handle of the one before it.
        context.handle.reset();
    } else if (code == 105 || (code == 5 && context.record_type != std::string_view("DIMSTYLE"))) {
        context.handle = parse_handle_text(value);
    }
}

void DiagnosticContext::note(const DxfCodePair& pair) { note_pair(*this, pair.code, pair.value); }

DxfResult<bool> DxfStreamReader::read_other_pair_into(DxfCodePair& out) {
    auto pair = read_pair();
    if (!pair) return std::unexpected(std::move(pair.error()));
    if (!*pair) return false;
    out = std::move(**pair);
    return true;
}

// text_ is set from inner_, which works because the class declares inner_ first. With an inner
// reader of another kind the cast gives null, and reads then take the virtual path.
XDataRecorder::XDataRecorder(std::unique_ptr<DxfStreamReader> inner)
    : inner_(std::move(inner)), text_(dynamic_cast<DxfTextReader*>(inner_.get())) {
    update_direct();
}

void XDataRecorder::record(const DxfCodePair& pair) {
    if (pair.code == 1001) {
        in_xdata_ = true;
        recorded_.push_back(pair);
    } else if (pair.code < 1000 || pair.code > 1071) {
        // An ordinary group ends the extended data; groups from 1000 to 1071 are then dropped
        // until the next 1001.
        in_xdata_ = false;
    } else if (in_xdata_) {
        recorded_.push_back(pair);
    }
    if ((pair.code == 5 || pair.code == 105) && !handle_text_) {
        handle_text_ = std::string(trim_white_space(pair.value));
    }
}

namespace {

// Text after what is there; the first text taken as it is, not copied.
void append_text(std::string& to, std::string&& text) {
    if (to.empty()) to = std::move(text);
    else to += text;
}

bool all_ascii(std::string_view s) noexcept {
    return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void JoinedText::add(const DxfCodePair& pair) {
    any_ = true;
    if (const std::optional<std::string_view> raw = stream_.take_raw_text(pair)) {
        // The size before appending is where the previous group ends. For "ab", C3, A9 the second
        // group sets the flag and the third notes 3, so ends_ holds just {3}.
        if (outside_ascii_)
            ends_.push_back(bytes_.size());
        else
            outside_ascii_ = !all_ascii(*raw);
        bytes_ += *raw;
        return;
    }
    // Bytes still waiting come earlier in the file, so they must be decoded before this text is
    // appended.
    decode_bytes();
    text_ += pair.value;
}

void JoinedText::decode_bytes() {
    if (bytes_.empty()) return;
    append_text(text_, stream_.decode_raw_text(bytes_, ends_));
    bytes_.clear();
    ends_.clear();
    outside_ascii_ = false;
}

std::string JoinedText::take() {
    decode_bytes();
    any_ = false;
    return std::exchange(text_, {});
}

void share_whole_text(std::vector<std::pair<std::int32_t, std::string>>& kept, std::span<const std::size_t> at,
                      std::string_view whole) {
    if (at.empty()) return;
    std::string joined;
    for (std::size_t i : at) joined += kept[i].second;
    if (joined == whole) return;
    // The bytes where the texts agree from the start and from the end.
    const std::size_t shorter = std::min(joined.size(), whole.size());
    std::size_t head = 0;
    while (head < shorter && joined[head] == whole[head]) ++head;
    // The limit keeps the agreeing end from overlapping the agreeing start: for "aa" against "aaa"
    // head is 2 and tail stays 0.
    std::size_t tail = 0;
    while (tail < shorter - head && joined[joined.size() - 1 - tail] == whole[whole.size() - 1 - tail]) ++tail;
    // The first group that ends past the agreeing start, the last that
    // begins before the agreeing end; each of the texts is whole UTF-8, so
    // their bounds fall between characters of whole too.
    std::size_t first = at.size() - 1, last = 0, start = 0, offset = 0, end = joined.size();
    bool found_first = false;
    for (std::size_t k = 0; k < at.size(); ++k) {
        const std::size_t size = kept[at[k]].second.size();
        if (!found_first && offset + size > head) {
            first = k, start = offset, found_first = true;
        }
        if (offset < joined.size() - tail) last = k, end = offset + size;
        offset += size;
    }
    // Joined is wholly a prefix of whole, so the last group takes the extra text.
    if (!found_first) start = joined.size() - kept[at[first]].second.size();
    // Text was only inserted at a boundary: for "ab", "cd" and whole "abXcd" first is 1 and last
    // 0, and the second group becomes "Xcd".
    if (last < first) last = first, end = start + kept[at[first]].second.size();
    const std::size_t after = joined.size() - end;  // the bytes after the last group, the same in both
    kept[at[first]].second.assign(whole.substr(start, whole.size() - after - start));
    for (std::size_t k = first + 1; k <= last; ++k) kept[at[k]].second.clear();
}

DxfResult<std::optional<DxfCodePair>> XDataRecorder::read_pair() {
    if (!pushed_.empty()) {
        // Not passed to record(), so a pair already recorded when first read is not kept twice.
        // popped_at_ tells take_raw_text that the inner reader's bytes belong to another pair.
        DxfCodePair pair = std::move(pushed_.back());
        pushed_.pop_back();
        last_from_pushed_ = true;
        popped_at_ = inner_->file_pairs_read();
        update_direct();
        return pair;
    }
    auto next = inner_->read_pair();
    if (next && *next && recording_) record(**next);
    return next;
}

DxfResult<bool> XDataRecorder::read_other_pair_into(DxfCodePair& out) {
    if (!pushed_.empty()) {
        out = std::move(pushed_.back());
        pushed_.pop_back();
        last_from_pushed_ = true;
        popped_at_ = inner_->file_pairs_read();
        update_direct();
        return true;
    }
    auto more = inner_->read_pair_into(out);
    if (more && *more && recording_) record(out);
    return more;
}

DxfResult<std::optional<std::int32_t>> XDataRecorder::peek_code() {
    if (!pushed_.empty()) return pushed_.back().code;
    return inner_->peek_code();
}

DxfResult<void> XDataRecorder::reset() {
    pushed_.clear();
    update_direct();
    return inner_->reset();
}

void XDataRecorder::record_xdata(bool on) {
    recording_ = on;
    in_xdata_ = false;
    // Switching either way drops what was kept, so it has to be taken before recording is turned
    // off.
    recorded_.clear();
    handle_text_.reset();
    update_direct();
}

RecordedXData XDataRecorder::take_recorded_xdata() {
    RecordedXData out{std::move(handle_text_), std::move(recorded_)};
    // A moved-from optional still holds a value, and record() would then miss the next record's
    // handle.
    handle_text_.reset();
    recorded_.clear();
    return out;
}

}  // namespace plotwerk::io::dxf::reader

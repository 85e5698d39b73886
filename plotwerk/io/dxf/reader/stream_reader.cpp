#include "plotwerk/io/dxf/reader/stream_reader.hpp"

#include "plotwerk/io/dxf/reader/pair_view.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "support/text.hpp"

#include <utility>

namespace plotwerk::io::dxf::reader {

BadValue BadValue::of(std::int32_t code, std::string_view value, std::optional<std::uint64_t> line,
                      std::uint64_t byte_offset) {
    // Cut: a damaged value may be a whole block of NULs.
    constexpr std::size_t kShown = 40;
    std::string shown(value.substr(0, kShown));
    if (!support::text::is_valid_utf8(shown)) shown = support::text::utf8_lossy(std::string_view(shown));
    return BadValue{code, line, byte_offset, std::move(shown), value.size() > kShown};
}

void note_pair(DiagnosticContext& context, std::int32_t code, std::string_view value) {
    if (code == 0) {
        context.record_type = value;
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

XDataRecorder::XDataRecorder(std::unique_ptr<DxfStreamReader> inner)
    : inner_(std::move(inner)), text_(dynamic_cast<DxfTextReader*>(inner_.get())) {
    update_direct();
}

void XDataRecorder::record(const DxfCodePair& pair) {
    if (pair.code == 1001) {
        in_xdata_ = true;
        recorded_.push_back(pair);
    } else if (pair.code < 1000 || pair.code > 1071) {
        in_xdata_ = false;
    } else if (in_xdata_) {
        recorded_.push_back(pair);
    }
    if ((pair.code == 5 || pair.code == 105) && !handle_text_) {
        handle_text_ = std::string(trim_white_space(pair.value));
    }
}

void JoinedText::add(const DxfCodePair& pair) {
    any_ = true;
    if (const std::optional<std::string_view> raw = stream_.raw_text_of(pair)) {
        bytes_ += *raw;
        return;
    }
    if (!bytes_.empty()) text_ += stream_.decode_raw_text(std::exchange(bytes_, {}));
    text_ += pair.value;
}

std::string JoinedText::take() {
    if (!bytes_.empty()) text_ += stream_.decode_raw_text(std::exchange(bytes_, {}));
    any_ = false;
    return std::exchange(text_, {});
}

DxfResult<std::optional<DxfCodePair>> XDataRecorder::read_pair() {
    if (!pushed_.empty()) {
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
    recorded_.clear();
    handle_text_.reset();
    update_direct();
}

RecordedXData XDataRecorder::take_recorded_xdata() {
    RecordedXData out{std::move(handle_text_), std::move(recorded_)};
    handle_text_.reset();
    recorded_.clear();
    return out;
}

}  // namespace plotwerk::io::dxf::reader

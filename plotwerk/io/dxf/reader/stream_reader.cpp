#include "plotwerk/io/dxf/reader/stream_reader.hpp"

#include "plotwerk/io/dxf/reader/pair_view.hpp"

namespace plotwerk::io::dxf::reader {

void note_pair(DiagnosticContext& context, std::int32_t code, std::string_view value) {
    if (code == 0) {
        context.record_type = value;
        context.handle.reset();
    } else if (code == 105 || (code == 5 && context.record_type != std::string_view("DIMSTYLE"))) {
        context.handle = parse_handle_text(value);
    }
}

void DiagnosticContext::note(const DxfCodePair& pair) { note_pair(*this, pair.code, pair.value); }

DxfResult<std::optional<DxfCodePair>> XDataRecorder::read_pair() {
    if (!pushed_.empty()) {
        DxfCodePair pair = std::move(pushed_.back());
        pushed_.pop_back();
        return pair;
    }
    auto next = inner_->read_pair();
    if (!next || !*next || !recording_) return next;
    const DxfCodePair& pair = **next;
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
    return next;
}

DxfResult<std::optional<std::int32_t>> XDataRecorder::peek_code() {
    if (!pushed_.empty()) return pushed_.back().code;
    return inner_->peek_code();
}

DxfResult<void> XDataRecorder::reset() {
    pushed_.clear();
    return inner_->reset();
}

void XDataRecorder::record_xdata(bool on) {
    recording_ = on;
    in_xdata_ = false;
    recorded_.clear();
    handle_text_.reset();
}

RecordedXData XDataRecorder::take_recorded_xdata() {
    RecordedXData out{std::move(handle_text_), std::move(recorded_)};
    handle_text_.reset();
    recorded_.clear();
    return out;
}

}  // namespace plotwerk::io::dxf::reader

#pragma once
// What the text and binary pair readers share: one push-back slot, the
// diagnostic context and the text encoding, around each reader's own
// read_pair_internal.

#include <cstdint>
#include <optional>
#include <utility>

#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/value_shape.hpp"

namespace plotwerk::io::dxf::reader {

class DxfFileReader : public DxfStreamReader {
public:
    // The pair in the slot, else the next pair of the file.
    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    // Reads ahead into the slot when it is empty; an error stores nothing.
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    // Fills the slot; a pair already there is dropped.
    void push_back(DxfCodePair pair) override { slot_ = std::move(pair); }
    void set_encoding(std::optional<LegacyEncoding> encoding) override { encoding_ = encoding; }
    void set_fallback_encoding(std::optional<LegacyEncoding> encoding) override { fallback_ = encoding; }
    bool decodes_by_code_page() const override { return encoding_ || fallback_; }
    bool read_text_outside_ascii() const override { return text_outside_ascii_; }
    std::uint64_t texts_fell_back() const override { return texts_fell_back_; }
    DiagnosticContext diagnostic_context() const override { return context_; }
    BadValues take_mistyped_values() override { return std::exchange(mistyped_, {}); }
    void keep_raw_texts(bool on) override { keep_raw_ += on ? 1 : -1; }
    std::optional<std::string_view> take_raw_text(const DxfCodePair& just_read) override {
        if (keep_raw_ <= 0 || last_from_slot_) return std::nullopt;
        if (last_fell_back_) {
            --texts_fell_back_;
            last_fell_back_ = false;
        }
        if (raw_kept_) return std::string_view(raw_);
        return std::string_view(just_read.value);
    }
    std::uint64_t file_pairs_read() const noexcept override { return file_pairs_; }

    // The next pair of the file itself, past the slot.
    virtual DxfResult<std::optional<DxfCodePair>> read_pair_internal() = 0;

protected:
    // read_pair and peek_code around a reader's own next pair: a reader that
    // passes its read here makes no virtual call per pair.
    template <typename Next>
    DxfResult<std::optional<DxfCodePair>> read_through_slot(Next&& next) {
        if (!slot_) return next();
        DxfResult<std::optional<DxfCodePair>> pair(std::in_place, std::move(slot_));
        slot_.reset();
        last_from_slot_ = true;
        return pair;
    }
    template <typename Next>
    DxfResult<std::optional<std::int32_t>> peek_through_slot(Next&& next) {
        if (slot_) return slot_->code;
        auto pair = next();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return std::optional<std::int32_t>();
        const std::int32_t code = (*pair)->code;
        slot_ = std::move(*pair);
        return code;
    }

    // Notes a value that does not read whole as its group's type: the first
    // 999 as read (cut short), and every one in the count.
    [[gnu::noinline]] void note_mistyped(std::int32_t code, std::string_view value, std::optional<std::uint64_t> line,
                                         std::uint64_t byte_offset);

    // A pair read from the file: its bytes are not kept yet.
    void start_file_pair() noexcept {
        ++file_pairs_;
        last_from_slot_ = false;
        raw_kept_ = false;
        last_fell_back_ = false;
    }
    // The text of the pair being read was not all UTF-8 (see texts_fell_back).
    void note_fell_back() noexcept {
        ++texts_fell_back_;
        last_fell_back_ = true;
    }
    // Keeps the bytes of the text just read, while asked to.
    void keep_raw(std::string_view bytes) {
        if (keep_raw_ <= 0) return;
        raw_.assign(bytes);
        raw_kept_ = true;
    }

    // The shapes the values of the current record must have, by the type
    // its code-0 pair names (note_record_type follows it).
    void note_record_type(std::int32_t code, std::string_view value) noexcept {
        if (code == 0) [[unlikely]] shapes_ = &record_value_shapes(value);
    }

    std::optional<DxfCodePair> slot_;
    std::optional<LegacyEncoding> encoding_;
    std::optional<LegacyEncoding> fallback_;  // for a text that is not UTF-8 while encoding_ is none
    DiagnosticContext context_;
    BadValues mistyped_;
    const ValueShapes* shapes_ = &value_shapes();
    bool text_outside_ascii_ = false;
    std::uint64_t texts_fell_back_ = 0;  // see texts_fell_back
    bool last_fell_back_ = false;        // the pair just read counts in texts_fell_back_
    // See keep_raw_texts: the bytes of the last text read (raw_kept_), and
    // whether the last pair came from the slot.
    std::string raw_;
    std::uint64_t file_pairs_ = 0;
    int keep_raw_ = 0;
    bool raw_kept_ = false;
    bool last_from_slot_ = false;
};

}  // namespace plotwerk::io::dxf::reader

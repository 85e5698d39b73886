/*
 * Main, text and handle data collect in three bit writers and are joined bit by bit into one
 * record: main, then text with its length and a flag bit, then handles. Families before AC21 have
 * no text part. A reserved size field is filled in during the merge, when the lengths are known.
 * To reuse the writer for another record, call `reset` after merging.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"

#include <fmt/format.h>

namespace plotwerk::io::dwg {

namespace {

// The room each stream keeps between records: far above a usual record,
// below the list of entities a large block writes.
constexpr std::size_t kKeptRoom = 64 * 1024;

}  // namespace

// The count is printed before the noun: ("entities", 70000, 65535) starts "70000 entities are cut
// to the first 65535".
RecordCut list_cut(std::string_view what, std::size_t count, std::size_t kept) {
    return {RecordCutKind::ListEnd,
            fmt::format("{} {} are cut to the first {}, as many as its DWG record counts", count, what, kept)};
}

DwgMergedWriter::DwgMergedWriter(DwgVersion family, DxfVersion version,
                                 std::optional<LegacyEncoding> encoding)
    : main_(family, version, encoding, 4096),
      text_(family, version, encoding, 4096),
      handles_(family, version, encoding, 4096),
      has_text_stream_(family >= DwgVersion::AC21) {}

DwgMergedWriter DwgMergedWriter::with_encoding(DwgVersion family, DxfVersion version,
                                               std::optional<LegacyEncoding> encoding) {
    return DwgMergedWriter(family, version, std::move(encoding));
}

void DwgMergedWriter::write_cm_color(const Color& c) {
    if (main_.family() >= DwgVersion::AC18) {
        main_.write_cm_true_color(c);
    } else {
        main_.write_bit_short(static_cast<std::int16_t>(c.approximate_index()));
    }
}

void DwgMergedWriter::write_cm_color_with_names(const Color& c, std::optional<std::string_view> name,
                                                std::optional<std::string_view> book) {
    if (main_.family() < DwgVersion::AC18) {
        main_.write_bit_short(static_cast<std::int16_t>(c.approximate_index()));
        return;
    }
    main_.write_cm_true_color(c);
    // write_cm_true_color wrote flag byte 0; rewrite it with the name flags.
    const std::int64_t end = main_.position_in_bits();
    // This relies on the flag byte being the last 8 bits written. Rewriting exactly 8 bits brings
    // the position back to `end`, so the names follow directly; a name and a book together give 3.
    main_.set_position_in_bits(end - 8);
    main_.write_byte(static_cast<std::uint8_t>((name ? 1 : 0) | (book ? 2 : 0)));
    DwgBitWriter& t = has_text_stream_ ? text_ : main_;
    if (name) t.write_variable_text(*name);
    if (book) t.write_variable_text(*book);
}

void DwgMergedWriter::reserve_size_field() {
    size_field_ = main_.position_in_bits();
    main_.write_raw_long(0);
}

std::span<const std::byte> DwgMergedWriter::merge_in_place() {
    const std::int64_t c = main_.position_in_bits();
    if (has_text_stream_) {
        const std::int64_t t = text_.position_in_bits();
        if (size_field_) {
            // `f` counts what follows the text: the flag bit, plus 16, 32 or 48 bits for the
            // text's length. With c = 100 and t = 40 the size is 100 + 40 + 17 = 157, the bit
            // where the handles start.
            const std::int64_t f = t <= 0 ? 1 : t < 0x8000 ? 17 : t < 0x40000000 ? 33 : 49;
            main_.set_position_in_bits(*size_field_);
            main_.write_raw_long(static_cast<std::int32_t>(t + c + f));
            // Without going back to the end, the text would overwrite main data.
            main_.set_position_in_bits(c);
        }
        if (t > 0) {
            main_.write_bytes(text_.flushed_bytes());
            text_.clear();
            // The text was appended as whole bytes; this drops the padding, so 13 text bits take
            // 13 and not 16.
            main_.set_position_in_bits(c + t);
            main_.set_position_by_flag(static_cast<std::uint64_t>(t));
            main_.write_bit(true);
        } else {
            main_.write_bit(false);
        }
    } else {
        main_.flush();
        if (size_field_) {
            main_.set_position_in_bits(*size_field_);
            // Without a text part the size is the main bits alone, and the handles start at that
            // same bit.
            main_.write_raw_long(static_cast<std::int32_t>(c));
            main_.set_position_in_bits(c);
        }
    }
    handle_start_ = main_.position_in_bits();
    main_.write_bytes(handles_.flushed_bytes());
    handles_.clear();
    // The span looks into `main_`, so use it before that writer is written to or cleared.
    return main_.flushed_bytes();
}

std::vector<std::byte> DwgMergedWriter::merge() {
    const std::span<const std::byte> record = merge_in_place();
    // The copy must come before the clear, which drops the bytes the span views.
    std::vector<std::byte> out(record.begin(), record.end());
    main_.clear_keeping_at_most(kKeptRoom);
    return out;
}

void DwgMergedWriter::reset() noexcept {
    main_.clear_keeping_at_most(kKeptRoom);
    text_.clear_keeping_at_most(kKeptRoom);
    handles_.clear_keeping_at_most(kKeptRoom);
    // A position left over from the last record would make the next merge write a size into one
    // that reserved none.
    size_field_.reset();
    handle_start_.reset();
    cuts_.clear();
}

}  // namespace plotwerk::io::dwg

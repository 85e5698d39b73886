#pragma once
// DwgMergedWriter: writes a record's main, text and handle streams apart and
// joins them with merge into the record's bit string, filling a reserved
// 32-bit size field.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"

namespace plotwerk::io::dwg {

class DwgMergedWriter {
public:
    static DwgMergedWriter with_encoding(DwgVersion family, DxfVersion version,
                                         std::optional<LegacyEncoding> encoding);

    DwgBitWriter& main() noexcept { return main_; }
    DwgBitWriter& text() noexcept { return text_; }
    DwgBitWriter& handles() noexcept { return handles_; }
    bool has_text_stream() const noexcept { return has_text_stream_; }
    // Where T fields go: the text stream from R2007, else the main stream.
    DwgBitWriter& text_stream() noexcept { return has_text_stream_ ? text_ : main_; }

    void write_bit(bool b) { main_.write_bit(b); }
    void write_byte(std::uint8_t b) { main_.write_byte(b); }
    void write_bit_double(double v) { main_.write_bit_double(v); }
    void write_2raw_double(double x, double y) { main_.write_2raw_double(x, y); }
    void write_text_bit(bool b) { (has_text_stream_ ? text_ : main_).write_bit(b); }
    void write_cm_color(const Color& c);
    void write_cm_color_with_names(const Color& c, std::optional<std::string_view> name,
                                   std::optional<std::string_view> book);

    // Whether a stream cut a text since the last reset.
    bool has_cut_texts() const noexcept {
        return !main_.texts_cut().empty() || !text_.texts_cut().empty() || !handles_.texts_cut().empty();
    }
    // Reserves a 32-bit size field at the main stream's position.
    void reserve_size_field();
    std::optional<std::int64_t> size_field() const noexcept { return size_field_; }

    // The joined record bytes; the main writer is left empty.
    std::vector<std::byte> merge();
    // The same bytes left in the main writer: a view valid until the next
    // write or reset. The text and handle writers are emptied and keep
    // their room, so that a writer of many records allocates once.
    std::span<const std::byte> merge_in_place();
    std::optional<std::int64_t> handle_stream_start() const noexcept { return handle_start_; }
    // Empties the three streams (keeping the room of usual records) and
    // forgets the size field and handle start.
    void reset() noexcept;

private:
    DwgMergedWriter(DwgVersion family, DxfVersion version, std::optional<LegacyEncoding> encoding);

    DwgBitWriter main_;
    DwgBitWriter text_;
    DwgBitWriter handles_;
    bool has_text_stream_;
    std::optional<std::int64_t> size_field_;
    std::optional<std::int64_t> handle_start_;
};

}  // namespace plotwerk::io::dwg

#pragma once
// DwgMergedWriter: writes a record's main, text and handle streams apart and
// joins them with merge into the record's bit string, filling a reserved
// 32-bit size field.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"

namespace plotwerk::io::dwg {

// Another part of a record a DWG field cannot hold: a list longer than its
// count field counts, a value not of its group's type (left out), a text
// past the area that holds it, a name that cut to its field, or without the
// characters a DWG name cannot hold, is another record's, a value written as
// much as its field holds (a number clamped to the width, a text read as the
// number it spells). `note` says what, after the record's kind and handle.
enum class RecordCutKind : std::uint8_t {
    ListEnd,
    Value,
    TextArea,
    NameCut,
    NameCleaned,
    ValueFitted,
    NameCleanedAlone,  // cleaned, and then no other record's
};
struct RecordCut {
    RecordCutKind kind = RecordCutKind::ListEnd;
    std::string note;
    friend bool operator==(const RecordCut&, const RecordCut&) = default;
};
// "300 dashes are cut to the first 255, as many as its DWG record counts".
RecordCut list_cut(std::string_view what, std::size_t count, std::size_t kept);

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

    // Whether a stream cut a text, or a list was cut, since the last reset.
    bool has_cuts() const noexcept {
        return !cuts_.empty() || !main_.texts_cut().empty() || !text_.texts_cut().empty() ||
               !handles_.texts_cut().empty();
    }
    // The one place every encoder of a record says that a list of it is
    // cut to what its count field counts: `count` entries given, `kept`
    // written (nothing when none is cut). The record's writer names the
    // record when it is framed.
    void note_list_cut(std::string_view what, std::size_t count, std::size_t kept) {
        if (count > kept) cuts_.push_back(list_cut(what, count, kept));
    }
    void note_cut(RecordCut cut) { cuts_.push_back(std::move(cut)); }
    // The cuts noted since the last reset, in the order noted.
    std::vector<RecordCut>& cuts() noexcept { return cuts_; }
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
    std::vector<RecordCut> cuts_;
};

}  // namespace plotwerk::io::dwg

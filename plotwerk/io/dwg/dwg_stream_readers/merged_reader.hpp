#pragma once
// DwgMergedReader: one record's main data, text and handle streams, each
// read through its own DwgBitReader over the same bytes, with array counts
// checked against the bits that remain.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"

namespace plotwerk::io::dwg {

class DwgMergedReader {
public:
    explicit DwgMergedReader(DwgBitReader main);

    // The parts the record framing sets up.
    std::optional<DwgBitReader> text;
    std::optional<DwgBitReader> handles;
    std::optional<DwgBitReader::Bytes> owned;  // kept by the header section reader
    std::int64_t handle_stream_size = 0;
    std::uint64_t own_handle = 0;
    std::int64_t handle_start = 0;  // 0 or less: unset
    std::int64_t main_end = 0;      // 0 or less: unset
    bool has_text_stream = false;

    DwgBitReader& main() noexcept { return main_; }
    const DwgBitReader& main() const noexcept { return main_; }

    bool read_bit() { return main_.read_bit(); }
    std::int16_t read_bit_short() { return main_.read_bit_short(); }
    double read_bit_double() { return main_.read_bit_double(); }
    std::array<double, 2> read_2raw_double() { return main_.read_2raw_double(); }
    std::int64_t read_count() { return checked_count(main_.read_bit_long()); }
    std::int64_t checked_count(std::int64_t count);
    std::int64_t checked_main_count(std::int64_t count, std::int64_t bits_per_item);
    std::uint64_t read_handle();
    std::uint64_t read_main_handle() { return main_.read_handle_reference(own_handle).handle; }
    DwgHandleReference read_handle_reference(std::uint64_t reference);
    Color read_cm_true_color();
    struct NamedColor {
        Color color;
        std::optional<std::string> name;
        std::optional<std::string> book;
    };
    NamedColor read_cm_color_with_names();

    std::int64_t main_remaining_bits() const;
    std::int64_t remaining_bytes() const { return main_remaining_bits() / 8; }
    std::int64_t handle_remaining_bits() const;
    void set_position_in_bits(std::int64_t p) { main_.set_position_in_bits(p); }
    void reposition_handle_reader(std::int64_t p);
    void setup_text_and_handle(std::int64_t p);
    void invalidate(std::string message) { main_.set_error(std::move(message)); }
    DxfResult<void> check_error() const;
    // Whether any stream of the record holds its sticky error.
    bool has_error() const { return any_error(); }

private:
    bool any_error() const;
    NamedColor read_cmc_ac1018();
    DwgBitReader& text_or_main() { return text ? *text : main_; }

    DwgBitReader main_;
};

}  // namespace plotwerk::io::dwg

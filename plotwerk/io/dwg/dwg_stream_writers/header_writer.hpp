#pragma once
// Writes the header variables section: the ordered variable list of the
// target version (the list the header reader walks), then the envelope.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/header.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::header_writer {

// One bit stream before AC1021; from then on main, text and handle streams
// (HANDSEED always in the main stream).
class SectionWriter {
public:
    static SectionWriter with_encoding(DxfVersion version, std::optional<LegacyEncoding> encoding);

    DxfVersion version() const noexcept { return version_; }
    DwgBitWriter& main();
    void write_bit(bool b) { main().write_bit(b); }
    void write_byte(std::uint8_t b) { main().write_byte(b); }
    void write_bit_short(std::int16_t v) { main().write_bit_short(v); }
    void write_bit_long(std::int32_t v) { main().write_bit_long(v); }
    void write_bit_double(double v) { main().write_bit_double(v); }
    void write_text(std::string_view text);
    // The texts cut since the writer was made, in writing order.
    std::span<const CutText> texts_cut();
    void write_handle(std::uint8_t code, std::uint64_t handle);
    // The full colour value from AC1018 on, else its colour index.
    void write_cm_color(const Color& c);
    // The finished variable data: the partial byte padded, or the merge.
    std::vector<std::byte> finalize();

private:
    using Writer = std::variant<DwgBitWriter, DwgMergedWriter>;
    SectionWriter(Writer w, DxfVersion v) : writer_(std::move(w)), version_(v) {}
    Writer writer_;
    DxfVersion version_;
};

// `cuts`, when given, takes each text variable cut to what its field
// holds, by name; `fits` each value written as the nearest its field holds
// (a 16-bit value kept in a byte, by the walk's rule).
std::vector<std::byte> write_header_with_encoding(const HeaderVariables& header, DxfVersion version,
                                                  std::uint8_t maintenance_version,
                                                  std::optional<LegacyEncoding> encoding,
                                                  std::vector<NamedCutText>* cuts = nullptr,
                                                  std::vector<FittedValue>* fits = nullptr);

// The variable data in the header section's envelope.
std::vector<std::byte> wrap_with_sentinels_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                                   std::span<const std::byte> data);

}  // namespace plotwerk::io::dwg::dwg_stream_writers::header_writer

#pragma once
// Reads the header variables section ("AcDb:Header", and the header block
// of the R13-R2000 layout) into HeaderVariables: the envelope, then the
// ordered variable list of the drawing's version.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/header.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::header_reader {

inline constexpr SectionSentinel kHeaderStartSentinel = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                         0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr SectionSentinel kHeaderEndSentinel = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                                       0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};

// The header's variable stream: one bit stream before AC1021, from then on
// main, text and handle streams (HANDSEED always from the main stream).
class SectionReader {
public:
    // data: the variable data (from AC1021 on beginning with the main
    // stream's size in bits). Version Unknown is refused.
    static DxfResult<SectionReader> with_encoding(std::shared_ptr<const std::vector<std::byte>> data,
                                                  DxfVersion version,
                                                  std::optional<LegacyEncoding> encoding);

    DxfVersion version() const noexcept { return version_; }

    bool read_bit() { return main().read_bit(); }
    std::int16_t read_bit_short() { return main().read_bit_short(); }
    std::int32_t read_bit_long() { return main().read_bit_long(); }
    std::uint64_t read_bit_long_long() { return main().read_bit_long_long(); }
    double read_bit_double() { return main().read_bit_double(); }
    std::array<double, 2> read_2raw_double() { return main().read_2raw_double(); }
    DwgPoint3 read_3bit_double() { return main().read_3bit_double(); }
    std::uint8_t read_byte() { return main().read_byte(); }
    // A BS that is read only when its bits remain; nothing otherwise.
    std::optional<std::int16_t> try_read_bit_short() { return main().try_read_bit_short(); }
    // TV before AC1021 (inline), TU from the text stream from AC1021 on.
    std::string read_text();
    // An H from the handle stream (inline before AC1021), against handle 0.
    std::uint64_t read_handle();
    // An H from the main stream, against handle 0.
    std::uint64_t read_main_handle() { return main().read_handle_reference(0).handle; }
    // CMC: the colour index before AC1018, the full value from then on.
    Color read_cm_color();

    DxfResult<void> check_error() const;
    // The main stream's bit position.
    std::int64_t position_in_bits() { return main().position_in_bits(); }

private:
    using Reader = std::variant<DwgBitReader, DwgMergedReader>;
    SectionReader(Reader r, DxfVersion v) : reader_(std::move(r)), version_(v) {}
    DwgBitReader& main();

    Reader reader_;
    DxfVersion version_;
};

// Walks the variable list of the reader's version into the header; errors
// stay sticky in the reader.
void read_header_fields(SectionReader& reader, DxfVersion version, HeaderVariables& header);

// The whole section: envelope checks, then the list from the defaults. The
// CRC and the end sentinel are not verified.
DxfResult<HeaderVariables> read_header_with_encoding(std::span<const std::byte> section, DxfVersion version,
                                                     std::uint8_t maintenance_version,
                                                     std::optional<LegacyEncoding> encoding);

}  // namespace plotwerk::io::dwg::dwg_stream_readers::header_reader

/*
 * Turns the bytes of a header section into HeaderVariables. The envelope is checked first, then
 * the variable data is copied into a shared buffer and wrapped in a SectionReader, which holds
 * either one plain bit reader or a merged reader with separate streams. A ReadDirection hands the
 * header walk one read per value, so the walk's order decides what each bit means. Errors are not
 * tested value by value: check_error is asked once after the walk, and a failure there discards
 * the whole header.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/header_walk.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::header_reader {
namespace {

namespace hw = header_walk;

// Two BLs: whole days, then milliseconds into the day.
double read_date(SectionReader& r) {
    // Two statements keep the reads in stream order, which a single expression would not
    // guarantee. 2451545 days and 43200000 ms give 2451545.5.
    const std::int32_t days = r.read_bit_long();
    const std::int32_t ms = r.read_bit_long();
    return static_cast<double>(days) + static_cast<double>(ms) / 86400000.0;
}

// The reading direction of the header walk: every value is read into its
// field (errors stay sticky in the reader).
struct ReadDirection {
    static constexpr bool kReads = true;
    SectionReader& r;

    // The unnamed first parameter only selects the overload. Codes that share a value type, such
    // as BD and Date or H and MainH, still get different reads this way.
    void io(hw::code::B, bool& v) { v = r.read_bit(); }
    void io(hw::code::BS, std::int16_t& v) { v = r.read_bit_short(); }
    void io(hw::code::BL, std::int32_t& v) { v = r.read_bit_long(); }
    void io(hw::code::BLL, std::uint64_t& v) { v = r.read_bit_long_long(); }
    void io(hw::code::BD, double& v) { v = r.read_bit_double(); }
    void io(hw::code::RC, std::uint8_t& v) { v = r.read_byte(); }
    void io(hw::code::T, std::string& v) { v = r.read_text(); }
    // H takes the handle stream of a merged reader while MainH stays on the main stream.
    // Exchanging them would move the wrong cursor and shift the later values of both streams.
    void io(hw::code::H, Handle& v) { v = Handle(r.read_handle()); }
    void io(hw::code::MainH, Handle& v) { v = Handle(r.read_main_handle()); }
    void io(hw::code::CMC, Color& v) { v = r.read_cm_color(); }
    void io(hw::code::RD2, Vector2& v) {
        const auto p = r.read_2raw_double();
        v = {p[0], p[1]};
    }
    void io(hw::code::BD3, Vector3& v) {
        const DwgPoint3 p = r.read_3bit_double();
        v = {p.x, p.y, p.z};
    }
    void io(hw::code::Date, double& v) { v = read_date(r); }
    // Tells the walk whether the value was there. A required short is consumed and reported as
    // present even when the read fails, which shows up later in check_error.
    bool trailing_short(std::int16_t, bool optional) {
        if (optional) return r.try_read_bit_short().has_value();
        (void)r.read_bit_short();
        return true;
    }
};

}  // namespace

DxfResult<SectionReader> SectionReader::with_encoding(std::shared_ptr<const std::vector<std::byte>> data,
                                                      DxfVersion version,
                                                      std::optional<LegacyEncoding> encoding) {
    if (version == DxfVersion::Unknown) return std::unexpected(DxfError::unsupported_version("Unknown"));
    const DwgVersion family = dwg_version_from_dxf(version);
    // Older data has no size prefix, so the plain reader starts on the first variable.
    if (version < DxfVersion::AC1021)
        return SectionReader(Reader(std::in_place_type<DwgBitReader>, std::move(data), version, family,
                                    std::move(encoding)),
                             version);
    // The first four bytes give the main stream's size in bits; the texts
    // and handles are located from there.
    std::uint32_t main_bits = 0;
    // Little-endian: bytes 10 27 00 00 give 0x2710, which is 10000 bits. Data shorter than four
    // bytes leaves the high bytes zero instead of reading past its end.
    for (std::size_t i = 0; i < 4 && i < data->size(); ++i)
        main_bits |= std::uint32_t{static_cast<std::uint8_t>((*data)[i])} << (8 * i);
    DwgBitReader main(data, version, family, encoding);
    (void)main.read_raw_long();
    DwgMergedReader merged(std::move(main));
    // Has to be set before setup_text_and_handle, which returns without creating the text and
    // handle readers when it is empty.
    merged.owned = data;
    // The size counts from the start of the data, its own four bytes included, so it serves
    // directly as the bit position of the handles.
    merged.setup_text_and_handle(static_cast<std::int64_t>(main_bits));
    return SectionReader(Reader(std::move(merged)), version);
}

DwgBitReader& SectionReader::main() {
    if (auto* plain = std::get_if<DwgBitReader>(&reader_)) return *plain;
    return std::get<DwgMergedReader>(reader_).main();
}

std::string SectionReader::read_text() {
    if (auto* merged = std::get_if<DwgMergedReader>(&reader_))
        return merged->text ? merged->text->read_variable_text() : merged->main().read_variable_text();
    return main().read_variable_text();
}

std::uint64_t SectionReader::read_handle() {
    if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_handle_reference(0).handle;
    return main().read_handle_reference(0).handle;
}

Color SectionReader::read_cm_color() {
    if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_cm_color_with_names().color;
    return main().read_cm_color();
}

// Looks into the variant itself because main() is not const. For a merged reader the answer covers
// the text and handle streams too.
DxfResult<void> SectionReader::check_error() const {
    if (const auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->check_error();
    return std::get<DwgBitReader>(reader_).check_error();
}

void read_header_fields(SectionReader& r, DxfVersion v, HeaderVariables& h) {
    ReadDirection d{r};
    hw::walk(d, h, v);
}

DxfResult<HeaderVariables> read_header_with_encoding(std::span<const std::byte> section, DxfVersion version,
                                                     std::uint8_t maintenance_version,
                                                     std::optional<LegacyEncoding> encoding) {
    const auto sized = section_size(section, kHeaderStartSentinel, 35, "Header");
    if (!sized) return std::unexpected(sized.error());
    const std::uint32_t size = *sized;
    const std::size_t offset = section_data_offset(version, maintenance_version);
    // Added in 64 bits, so a size near 4294967295 cannot wrap around and pass; the iterator
    // arithmetic below relies on this check.
    if (std::uint64_t{offset} + size > section.size())
        return std::unexpected(DxfError::parse(fmt::format(
            "Header section extends past input: offset={}, size={}, data_len={}", offset, size, section.size())));
    // Exactly size bytes are copied, which keeps whatever follows the variable data in the section
    // out of the readers' reach.
    auto data = std::make_shared<const std::vector<std::byte>>(section.begin() + static_cast<std::ptrdiff_t>(offset),
                                                               section.begin() +
                                                                   static_cast<std::ptrdiff_t>(offset + size));
    auto reader = SectionReader::with_encoding(std::move(data), version, std::move(encoding));
    if (!reader) return std::unexpected(reader.error());
    HeaderVariables header;
    read_header_fields(*reader, version, header);
    if (auto ok = reader->check_error(); !ok) return std::unexpected(ok.error());
    return header;
}

}  // namespace plotwerk::io::dwg::dwg_stream_readers::header_reader

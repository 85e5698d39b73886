/*
 * Decodes a classes section in two stages: the envelope is checked and located first, then a bit
 * reader over a copy of the data walks the records one after another. An unknown version or a bad
 * envelope returns an error, while the reader's sticky error only ends the loop and keeps the
 * classes already stored. Each read moves the one shared bit position, so fields must be read in
 * exactly this order, even those whose values are dropped.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"

#include <memory>

#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/table_key.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::classes_reader {

DxfResult<ClassesSection> read_classes_with_encoding(std::span<const std::byte> section, DxfVersion version,
                                                     std::uint8_t maintenance_version,
                                                     std::optional<LegacyEncoding> encoding) {
    if (version == DxfVersion::Unknown) return std::unexpected(DxfError::unsupported_version("Unknown"));
    const auto sized = section_size(section, kClassesStartSentinel, 33, "Classes");
    if (!sized) return std::unexpected(sized.error());
    const std::uint32_t size = *sized;
    const std::size_t offset = section_data_offset(version, maintenance_version);
    // Summed in 64 bits, so a huge size cannot wrap round and pass. The 18 bytes after the data
    // must be present although they are not read.
    if (std::uint64_t{offset} + size + 18 > section.size())
        return std::unexpected(DxfError::parse("Classes section data truncated"));

    const auto first = section.begin() + static_cast<std::ptrdiff_t>(offset);
    auto data = std::make_shared<const std::vector<std::byte>>(first, first + size);
    DwgBitReader r(std::move(data), version, dwg_version_from_dxf(version), std::move(encoding));
    r.set_end_bit_limit(std::int64_t{size} * 8);

    std::int64_t list_end = std::int64_t{size} * 8;
    if (version >= DxfVersion::AC1021) {
        const auto main_bits = static_cast<std::uint32_t>(r.read_raw_long());
        const std::int64_t after_size = r.position_in_bits();
        list_end = r.set_position_by_flag(static_cast<std::int64_t>(main_bits) - 1);
        // Finding the end of the list may move the position, so go back to just after the size,
        // where the remaining fields start.
        r.set_position_in_bits(after_size);
    }
    // Older versions store no highest number here, so the largest short lets through every number
    // from 500 up.
    std::int16_t max_class = 0x7FFF;
    if (version >= DxfVersion::AC1018) {
        max_class = r.read_bit_short();
        (void)r.read_byte();
        (void)r.read_byte();
        (void)r.read_bit();
    }

    ClassesSection out;
    while (!r.has_error() && r.position_in_bits() < list_end) {
        const std::uint8_t code = r.read_2bits();
        // Numbers from 500 up do not fit in a byte, so a record's number has prefix 0 and a full
        // short; prefix 1 with its byte ends the list.
        if (code == 1) {
            (void)r.read_byte();
            break;
        }
        if (code != 0) break;
        const std::int16_t number = r.read_raw_short();
        if (r.has_error() || number < 500 || number > max_class) break;
        DxfClass c;
        c.class_number = number;
        c.proxy_flags = static_cast<std::uint16_t>(r.read_bit_short());
        c.application_name = r.read_variable_text();
        c.object_class_name = r.read_variable_text();
        c.dxf_name = r.read_variable_text();
        c.was_a_zombie = r.read_bit();
        c.item_class_id = static_cast<std::uint16_t>(r.read_bit_short());
        c.is_an_entity = c.item_class_id == 0x1F2;
        if (version >= DxfVersion::AC1018) {
            c.instance_count = r.read_bit_long();
            c.dwg_version = static_cast<std::uint32_t>(r.read_bit_long());
            c.maintenance_version = static_cast<std::uint32_t>(r.read_bit_long());
            c.unknown1 = static_cast<std::uint32_t>(r.read_bit_long());
            c.unknown2 = static_cast<std::uint32_t>(r.read_bit_long());
        }
        // A record cut short by the end of the data is not a class.
        if (r.has_error()) break;
        // Taken before the push, the size is the new class's index: if classes 0 and 3 share a
        // name, the name maps to 3.
        out.by_name.insert_or_assign(table_key(c.dxf_name), out.classes.size());
        out.classes.push_back(std::move(c));
    }
    return out;
}

}  // namespace plotwerk::io::dwg::dwg_stream_readers::classes_reader

/*
 * Class numbers and flags go to the main stream and the three names of a class to the texts
 * writer, which before AC1021 is that same stream, so the order of the calls is the layout. The
 * merge joins the streams once the last class is written, and the envelope code wraps the result
 * between the class sentinels. Cut names and flags too wide for their field go to the caller's
 * lists, if given.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/classes_writer.hpp"

#include <algorithm>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/section_envelope_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "support/text_prefix.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::classes_writer {

std::vector<std::byte> write_classes_with_encoding(DxfVersion version, std::span<const DxfClass> classes,
                                                   std::uint8_t maintenance_version,
                                                   std::optional<LegacyEncoding> encoding,
                                                   std::vector<NamedCutText>* cuts,
                                                   std::vector<FittedValue>* fits) {
    auto w = DwgMergedWriter::with_encoding(dwg_version_from_dxf(version), version, std::move(encoding));
    const bool text_stream = version >= DxfVersion::AC1021;
    // This has to come ahead of all class data, as the merge returns to this spot to fill in the
    // total.
    if (text_stream) w.reserve_size_field();
    DwgBitWriter& main = w.main();
    DwgBitWriter& texts = text_stream ? w.text() : w.main();
    if (version >= DxfVersion::AC1018) {
        // Starting from 0 makes an empty list write 0 as its highest class number.
        std::int16_t max_class = 0;
        for (const auto& c : classes) max_class = std::max(max_class, c.class_number);
        main.write_bit_short(max_class);
        main.write_byte(0);
        main.write_byte(0);
        main.write_bit(true);
    }
    for (const auto& c : classes) {
        main.write_bit_short(c.class_number);
        // A read takes the field's 16 bits as they stand.
        const auto flags = static_cast<std::uint16_t>(c.proxy_flags);
        // The cast keeps the bit pattern and does not clamp: 0x8001 goes out as -32767.
        main.write_bit_short(static_cast<std::int16_t>(flags));
        // The list of cuts keeps growing from class to class, so the count taken here marks where
        // this class's own begin.
        const std::size_t before = texts.texts_cut().size();
        texts.write_variable_text(c.application_name);
        texts.write_variable_text(c.object_class_name);
        texts.write_variable_text(c.dxf_name);
        // A class is named by its DXF name, a long one by its start.
        auto name = [&] { return support::text::shown_start(c.dxf_name, 60); };
        if (cuts)
            for (const CutText& t : texts.texts_cut().subspan(before)) cuts->push_back({name(), t});
        // A difference means bits above the low 16 were dropped: 66561 (0x10401) is written as
        // 1025 (0x0401), and both numbers are reported.
        if (fits && flags != c.proxy_flags)
            fits->push_back({name(), std::to_string(c.proxy_flags), std::to_string(flags), 90});
        main.write_bit(c.was_a_zombie);
        main.write_bit_short(static_cast<std::int16_t>(c.item_class_id));
        if (version >= DxfVersion::AC1018) {
            main.write_bit_long(c.instance_count);
            main.write_bit_long(static_cast<std::int32_t>(c.dwg_version));
            main.write_bit_long(static_cast<std::int32_t>(c.maintenance_version));
            main.write_bit_long(static_cast<std::int32_t>(c.unknown1));
            main.write_bit_long(static_cast<std::int32_t>(c.unknown2));
        }
    }
    const auto data = w.merge();
    return write_size_and_crc(version, maintenance_version, data);
}

std::vector<std::byte> write_size_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                          std::span<const std::byte> data) {
    using namespace dwg_stream_readers::classes_reader;
    return wrap_section(kClassesStartSentinel, kClassesEndSentinel, version, maintenance_version, data);
}

}  // namespace plotwerk::io::dwg::dwg_stream_writers::classes_writer

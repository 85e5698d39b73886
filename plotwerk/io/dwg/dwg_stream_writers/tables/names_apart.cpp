/*
 * Finds how much of a name fits its DWG field and hands that rule to the general search for
 * clashing names in plotwerk. The cutter and the field's limit travel together in a NameField.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/tables/names_apart.hpp"

#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "support/text.hpp"
#include "support/text_prefix.hpp"

namespace plotwerk::io::dwg {

std::size_t name_field_prefix(std::string_view name, DwgVersion version, const LegacyEncoding& encoding,
                              std::size_t limit) {
    // The limit counts UTF-16 units here, yet the result is a byte count into name, as in the
    // older branch.
    if (version >= DwgVersion::AC21) return support::text::utf16_prefix_within(name, limit).bytes;
    return legacy_prefix_within(name, encoding, limit).bytes;
}

void find_table_names_apart(std::span<const NamedRecord> records,
                            const std::function<WrittenName(std::string_view)>& written_form, DwgVersion version,
                            const LegacyEncoding& encoding, NamesApart& out) {
    const NameField field{[&](std::string_view name, std::size_t units) {
                              return name_field_prefix(name, version, encoding, units);
                          },
                          DwgBitWriter::kMaxTextLength};
    plotwerk::find_table_names_apart(records, written_form, field, out);
}

}  // namespace plotwerk::io::dwg

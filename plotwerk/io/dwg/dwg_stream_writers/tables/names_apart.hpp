#pragma once
// The names a DWG write must change so that two records of one table never
// share one (plotwerk/names_apart.hpp), in a DWG name's field.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/names_apart.hpp"

namespace plotwerk::io::dwg {

// The longest start of a name its DWG field holds: UTF-16 units from
// AC1021, bytes of the code page before (as the bit writer cuts it).
std::size_t name_field_prefix(std::string_view name, DwgVersion version, const LegacyEncoding& encoding,
                              std::size_t limit);

// find_table_names_apart in the field a DWG of `version` gives a name.
void find_table_names_apart(std::span<const NamedRecord> records,
                            const std::function<WrittenName(std::string_view)>& written_form, DwgVersion version,
                            const LegacyEncoding& encoding, NamesApart& out);

}  // namespace plotwerk::io::dwg

#pragma once
// The words that name the parts of a DXF file, read whatever their letter
// case: other programs write "Entities", "0 section" or "line". The
// readers compare these words exactly, so a word written in another case
// is handed to them in the case they know: the record types of code-0
// pairs by the pair readers, section and table names where they are read.
// A word that matches nothing the read knows stays as it stands.

#include <array>
#include <string>
#include <string_view>

namespace plotwerk::io::dxf::reader {

// Whether the text holds a small ASCII letter: only such a text can be a
// known word written in another case. Most record types have none, and
// this is all they cost.
inline bool has_small_letter(std::string_view text) noexcept {
    for (const char c : text)
        if (static_cast<unsigned>(c - 'a') <= 'z' - 'a') return true;
    return false;
}

// The record type of a code-0 pair in the case the read knows it, put into
// out: false (out untouched) when the type is known as it stands or in no
// case at all (a type of its own, kept as written).
bool fold_record_type(std::string_view type, std::string& out);

// A section name, and a table name, in the case the read knows it; a name
// it does not know stays as it stands.
void fold_section_name(std::string& name);
void fold_table_name(std::string& name);
// The tables the read knows, by name (also the type of their records).
inline constexpr std::array<std::string_view, 9> kTableNames{"LAYER", "LTYPE", "STYLE", "VIEW", "UCS",
                                                             "DIMSTYLE", "VPORT", "BLOCK_RECORD", "APPID"};
// Whether the name is one of them: inline, as the section loops ask it of
// every record they meet.
inline bool is_table_name(std::string_view name) noexcept {
    for (const std::string_view w : kTableNames)
        if (w.size() == name.size() && w == name) return true;
    return false;
}

}  // namespace plotwerk::io::dxf::reader

#include "plotwerk/io/dxf/reader/record_words.hpp"

#include <array>

#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"
#include "plotwerk/io/dxf/reader/object_reader.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The code-0 words that frame a file's parts, and the record types of the
// tables and of the CLASSES section, beside the entity and object types
// that their dispatches know.
constexpr std::array<std::string_view, 19> kFrameWords{
    "SECTION", "ENDSEC", "EOF",   "TABLE", "ENDTAB", "BLOCK",    "ENDBLK", "SEQEND",       "VERTEX", "CLASS",
    "LAYER",   "LTYPE",  "STYLE", "VIEW",  "UCS",    "DIMSTYLE", "VPORT",  "BLOCK_RECORD", "APPID",
};

constexpr std::array<std::string_view, 8> kSectionNames{"HEADER",   "CLASSES", "TABLES",   "BLOCKS",
                                                        "ENTITIES", "OBJECTS", "ACDSDATA", "THUMBNAILIMAGE"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& words, std::string_view word) {
    for (std::string_view w : words)
        if (w == word) return true;
    return false;
}

bool known_record_type(std::string_view type) {
    return listed(kFrameWords, type) || reads_entity_type(type) || reads_object_type(type);
}

// The name in capitals when it is one of words in some case.
template <std::size_t N>
void fold_name(std::string& name, const std::array<std::string_view, N>& words) {
    if (!has_small_letter(name)) return;
    for (std::string_view w : words) {
        if (support::text::equals_ignore_ascii_case(name, w)) {
            name.assign(w);
            return;
        }
    }
}

}  // namespace

bool fold_record_type(std::string_view type, std::string& out) {
    if (!has_small_letter(type) || known_record_type(type)) return false;
    std::string upper = support::text::to_ascii_upper(type);
    if (!known_record_type(upper)) return false;
    out = std::move(upper);
    return true;
}

void fold_section_name(std::string& name) { fold_name(name, kSectionNames); }
void fold_table_name(std::string& name) { fold_name(name, kTableNames); }

}  // namespace plotwerk::io::dxf::reader

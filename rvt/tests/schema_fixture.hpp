#pragma once
// Test fixtures for the class grammar and the heuristic scan.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rvt/tests/gzip_fixture.hpp"

namespace rvt_test {

inline void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::byte>(v & 0xFF));
    b.push_back(static_cast<std::byte>(v >> 8));
}
inline void put_text(Bytes& b, std::string_view s) {
    for (char c : s) b.push_back(static_cast<std::byte>(c));
}

// One strict class record: name, base reference, version, fields (name and
// type bytes), then a GUID list when guids >= 0.
struct GrammarField {
    std::string name;
    Bytes type;
};
inline Bytes class_record(std::string_view name, std::int16_t base = 0, const std::vector<GrammarField>& fields = {},
                          int guids = 0, const Bytes& inline_base = {}) {
    Bytes b;
    put16(b, static_cast<std::uint16_t>(name.size()));
    put_text(b, name);
    put16(b, static_cast<std::uint16_t>(base));
    if (base < 0) {
        put16(b, 0);
        b.insert(b.end(), inline_base.begin(), inline_base.end());
    }
    put_le32(b, 1);  // version
    put_le32(b, static_cast<std::uint32_t>(fields.size()));
    for (const auto& f : fields) {
        put_le32(b, static_cast<std::uint32_t>(f.name.size()));
        put_text(b, f.name);
        b.insert(b.end(), f.type.begin(), f.type.end());
    }
    if (guids >= 0) {
        put_le32(b, static_cast<std::uint32_t>(guids));
        b.resize(b.size() + 16 * static_cast<std::size_t>(guids));
    }
    return b;
}

// A grammar stream of records, each after a zero separator.
inline Bytes grammar(const std::vector<Bytes>& records) {
    Bytes b;
    for (const auto& r : records) {
        put16(b, 0);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// A grammar whose classes take the tags 12, 13, ... and whose names are
// given for some tags (others are filler).
inline Bytes grammar_with_tags(const std::map<std::uint16_t, std::string>& names) {
    std::vector<Bytes> records;
    const std::uint16_t last = names.empty() ? 12 : names.rbegin()->first;
    for (std::uint32_t tag = 12; tag <= last; ++tag) {
        auto it = names.find(static_cast<std::uint16_t>(tag));
        // Appended, not "C" + ...: g++ 12 warns falsely (-Wrestrict) on that.
        std::string filler = "C";
        filler += std::to_string(tag);
        records.push_back(class_record(it != names.end() ? it->second : filler));
    }
    return grammar(records);
}

// A heuristic-scan class header with a tag word and fields (name, type bytes).
inline Bytes scan_class(std::string_view name, std::uint16_t tag, const std::vector<GrammarField>& fields) {
    Bytes b;
    put16(b, static_cast<std::uint16_t>(name.size()));
    put_text(b, name);
    put16(b, static_cast<std::uint16_t>(tag | 0x8000));
    for (const auto& f : fields) {
        put_le32(b, static_cast<std::uint32_t>(f.name.size()));
        put_text(b, f.name);
        b.insert(b.end(), f.type.begin(), f.type.end());
    }
    return b;
}

inline Bytes element_id_ref() { return {std::byte{0x0E}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0x14}, std::byte{0}}; }
inline Bytes double_type() { return {std::byte{7}, std::byte{0}, std::byte{0}, std::byte{0}}; }

}  // namespace rvt_test

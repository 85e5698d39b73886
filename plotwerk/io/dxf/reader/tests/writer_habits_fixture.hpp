#pragma once
// Helpers of the tests of DXF files as other programs write them: the notes
// a user is told, both forms of a file, and small records.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace plotwerk::io::dxf::reader::testing {

// The notes a user is told of, in order.
inline std::vector<std::string> mended(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const auto& n : doc.notifications.notifications())
        if (n.subject == NoteSubject::mended || n.subject == NoteSubject::summary) out.push_back(n.message);
    return out;
}

inline const char* kForms[] = {"text", "binary"};
inline std::string file_of(const Pairs& pairs, std::string_view form) {
    return form == "text" ? fixtures::text_dxf(pairs) : fixtures::binary_dxf(pairs);
}

// The entity kinds of a block record's list, in order.
inline std::vector<std::string> kinds_in(const CadDocument& doc, std::string_view block) {
    std::vector<std::string> out;
    const BlockRecord* b = doc.block_records.get(block);
    if (!b) return {"no such block"};
    for (Handle h : b->entity_handles) {
        const EntityType* e = doc.get_entity(h);
        out.emplace_back(e ? std::string(e->entity_type()) : "missing");
    }
    return out;
}

inline Pairs line(std::string handle, std::string layer = "0", std::string line_type = "") {
    Pairs p{{0, "LINE"}, {5, std::move(handle)}, {8, std::move(layer)}};
    if (!line_type.empty()) p.push_back({6, std::move(line_type)});
    return concat({p, {{10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}}});
}
inline Pairs circle(std::string handle) {
    return {{0, "CIRCLE"}, {5, std::move(handle)}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}};
}
inline Pairs block(std::string name, std::string handle, Pairs body) {
    return concat({{{0, "BLOCK"},
                    {5, handle},
                    {8, "0"},
                    {2, name},
                    {70, "0"},
                    {10, "0"},
                    {20, "0"},
                    {30, "0"},
                    {3, name}},
                   body,
                   {{0, "ENDBLK"}, {5, handle + "0"}, {8, "0"}}});
}

}  // namespace plotwerk::io::dxf::reader::testing

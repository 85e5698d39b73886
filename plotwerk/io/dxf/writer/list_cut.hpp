#pragma once
// A part of a record that a DXF file holds short of the drawing: a list,
// cut to what the 16-bit group that counts it holds, so that the count
// written always counts the entries after it; or the class of a proxy,
// which no class of the drawing is, so that its 91 names none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "plotwerk/short_count.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dxf::writer {

// The record's type and handle, whether it is an entity, what the list
// holds, and its entries given and written.
struct ListCut {
    std::string kind;  // "POLYLINE"
    Handle handle;
    bool entity = true;
    std::string what;  // "vertices"
    std::size_t count = 0;
    std::size_t kept = 0;
    // What is short: a list, or a proxy's class (what and the counts
    // unused), with the number the proxy names it by, if any.
    enum class Part : std::uint8_t { List, ProxyClass };
    Part part = Part::List;
    std::optional<std::int32_t> class_number{};
    friend bool operator==(const ListCut&, const ListCut&) = default;
};

// "POLYLINE 2A: 40000 vertices are cut to the first 32767, as many as its
// DXF group counts"; of a proxy's class, "ACAD_PROXY_ENTITY 2A: its class
// 600 is not among the drawing's classes, so its 91 names none" ("...: it
// names no class of the drawing, so ..." for a proxy that names none).
std::string list_cut_note(const ListCut& cut);

}  // namespace plotwerk::io::dxf::writer

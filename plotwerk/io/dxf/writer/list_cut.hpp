#pragma once
// A list a DXF record holds short of the drawing: cut to what the 16-bit
// group that counts it holds, so that the count written always counts the
// entries after it.

#include <cstddef>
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
    friend bool operator==(const ListCut&, const ListCut&) = default;
};

// "POLYLINE 2A: 40000 vertices are cut to the first 32767, as many as its
// DXF group counts".
std::string list_cut_note(const ListCut& cut);

}  // namespace plotwerk::io::dxf::writer

#pragma once
// What a DXF file of a drawing holds of its entities and objects, and what
// it leaves out, so that a caller can count the one and say the other. The
// section writers decide by the same tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/handle_map.hpp"

namespace plotwerk::io::dxf::writer {

// Whether the BLOCKS section writes a block's entities between its BLOCK
// and ENDBLK: not those of an external reference or overlay, whose block a
// DXF file holds empty, nor those of model space and the active layout,
// which ENTITIES holds.
bool writes_block_entities(const BlockRecord& block) noexcept;

struct EntityCensus {
    // The entity records the file holds at the top of ENTITIES and of the
    // blocks (an insert's attributes and a polyline's vertices are part of
    // their owner's); an entity that two written lists name counts twice.
    std::uint64_t written = 0;
    // The entities the drawing holds that no written list names, counted
    // by their owner, owners in ascending order.
    std::vector<std::pair<Handle, std::uint64_t>> left_out_by_owner;
    // Their handles, with those of the attributes of the inserts among
    // them: no record of the file may name them.
    HandleSet left_out;
};

// Block begin and end markers are neither counted nor left out: every
// block record has its BLOCK and ENDBLK.
EntityCensus entity_census(const CadDocument& doc);

struct LeftOutObjects {
    std::string kind;  // the DXF name of the records
    std::string reason;
    std::uint64_t count = 0;
};

// The objects a DXF file of the drawing leaves out (those of
// left_out_objects), by kind and reason, in the order of kind and then
// reason; those of `told` (already said elsewhere) are passed over.
std::vector<LeftOutObjects> left_out_object_kinds(const CadDocument& doc, const HandleSet& told = {});

}  // namespace plotwerk::io::dxf::writer

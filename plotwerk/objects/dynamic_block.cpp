/*
 * Compares two solid-history entities member by member, with the embedded entity going through
 * same_embedded instead of a plain ==.
 */
#include "plotwerk/objects/dynamic_block.hpp"

namespace plotwerk {

bool operator==(const SolidHistoryEntity& a, const SolidHistoryEntity& b) {
    return a.type_code == b.type_code && same_embedded(a.entity, b.entity) && a.acis == b.acis &&
           a.wires == b.wires && a.silhouettes == b.silhouettes && a.bit_length == b.bit_length && a.bytes == b.bytes;
}

}  // namespace plotwerk

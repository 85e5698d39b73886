#pragma once
// The drawing's extents as the DWG header gives them where the drawing's own
// are not known: the boxes of model space's entities, except that an insert
// counts what its block holds, placed as the insert places it (scale,
// rotation, position, plane, the cells of a multiple insert). Each block's
// contents are measured once, in the block's own coordinates. What cannot
// be measured adds nothing: a block of no measurable entity, an external
// reference, a block reached again through its own contents, inserts nested
// deeper than kMaxNesting; a drawing of only such keeps no extents at all.

#include <optional>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dwg {

class DrawingExtents {
public:
    // Inserts within inserts are followed this deep.
    static constexpr int kMaxNesting = 32;

    explicit DrawingExtents(const CadDocument& document) noexcept : document_(&document) {}

    // Grows the extents by one entity of model space (a NaN loses).
    void add(const EntityType& entity);
    // The extents so far; none while nothing measurable was added.
    const std::optional<BoundingBox3D>& box() const noexcept { return box_; }

private:
    // The box an insert's block contents take where the insert places
    // them, `depth` inserts down; none when they cannot be measured.
    std::optional<BoundingBox3D> placed_contents(const Insert& insert, int depth);
    struct Contents {
        bool measuring = true;
        // Relative to the block's base point.
        std::optional<BoundingBox3D> box;
    };
    std::optional<BoundingBox3D> contents_of(const BlockRecord& block, int depth);

    const CadDocument* document_;
    absl::flat_hash_map<const BlockRecord*, Contents> blocks_;
    std::optional<BoundingBox3D> box_;
};

}  // namespace plotwerk::io::dwg

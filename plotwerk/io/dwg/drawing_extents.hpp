#pragma once
// The drawing's extents as the DWG header gives them where the drawing's own
// are not known: the boxes of model space's entities, except that an insert
// counts what its block holds, placed as the insert places it (scale,
// rotation, position, plane, the cells of a multiple insert), and its
// visible attributes; a dimension counts its points and the block that
// draws it; a multiline text counts the box its characters take, not its
// reference rectangle. Each block's contents are measured once, in the
// block's own coordinates, when nothing below them was cut off at
// kMaxNesting; contents that were are measured for each depth they are
// reached at, so the extents do not hang on which insert comes first. What
// cannot be measured adds nothing: a block of no measurable entity, an
// external reference, a block reached again through its own contents,
// inserts nested deeper than kMaxNesting, records kept unread or of a
// class whose geometry is not kept, rays and construction lines (they have
// no end); a drawing of only such keeps no extents at all.

#include <optional>
#include <utility>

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
    // A box measured with what it took: how many levels of inserts it went
    // down, and whether an insert below was cut off at kMaxNesting.
    struct Measured {
        std::optional<BoundingBox3D> box;
        int levels = 0;
        bool cut = false;
        void take(const Measured& inner);
    };
    // Where a block's contents go: an insert's or a dimension's placement.
    struct Placement;

    // Grows `into` by one entity whose block contents, if any, are
    // measured `depth` inserts down.
    void measure(const EntityType& entity, int depth, Measured& into);
    Measured placed_contents(const std::string& block_name, const Placement& placement, int depth);
    Measured contents_of(const BlockRecord& block, int depth);
    Measured measure_contents(const BlockRecord& block, int depth);

    struct Contents {
        bool measuring = false;
        // Contents measured with nothing cut off, relative to the block's
        // base point; they serve wherever their levels fit under the bound.
        std::optional<Measured> whole;
    };
    const CadDocument* document_;
    absl::flat_hash_map<const BlockRecord*, Contents> blocks_;
    // Contents cut off at the bound, by the depth they were measured at.
    absl::flat_hash_map<std::pair<const BlockRecord*, int>, std::optional<BoundingBox3D>> cut_;
    std::optional<BoundingBox3D> box_;
};

}  // namespace plotwerk::io::dwg

#pragma once
// The drawing's extents as the DWG header gives them where the drawing's own
// are not known: the boxes of model space's entities, except that an insert
// counts what its block holds, placed as the insert places it (scale,
// rotation, position, plane, the cells of a multiple insert), and its
// visible attributes; a dimension counts its points and the block that
// draws it; a multiline text counts the box its characters take, not its
// reference rectangle; a table counts its rows down or up from its
// insertion point, as its flow direction runs. Each block's contents are
// measured once, in the block's own coordinates, when nothing below them
// was cut off at kMaxNesting; contents that were are measured for each
// depth they are reached at, so the extents do not hang on which insert
// comes first. Blocks that insert one another (a damaged file) are
// measured along each path of inserts: a block met while it is still being
// measured is left out of that one measurement, so an insert of A counts
// the B that A holds with all of B but the A inside it, and an insert of B
// the other way round, whichever comes first; such contents are kept for
// the blocks open above them, never as the block's whole. In a knot of more
// than kMaxKnotFollowed such blocks the paths through it are too many to
// follow: there a block's inserts of the others add nothing. What cannot be
// measured adds nothing: a block of no measurable entity, an external
// reference, a block met again within its own measurement, inserts nested
// deeper than kMaxNesting, records kept unread or of a class whose
// geometry is not kept, rays and construction lines (they have no end); a
// drawing of only such keeps no extents at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dwg {

class DrawingExtents {
public:
    // Inserts within inserts are followed this deep.
    static constexpr int kMaxNesting = 32;
    // Blocks that insert one another are followed through one another in a
    // knot of at most this many.
    static constexpr std::size_t kMaxKnotFollowed = 8;
    // The members of a knot open above a block are the bits of one word.
    static_assert(kMaxKnotFollowed <= 32);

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
    // Blocks each of which inserts the others, through one another or
    // directly (one block that inserts itself too).
    struct Knot {
        std::vector<const BlockRecord*> members;
        bool followed = false;  // the paths through it followed
    };
    struct BlockState {
        bool measuring = false;
        bool placed = false;    // whether its knot is known
        std::int32_t knot = -1;  // none: it inserts nothing that inserts it
    };
    // Contents as measured with the blocks of their knot that were open
    // above them (one bit per member), none for a block of no knot.
    using Opened = std::pair<const BlockRecord*, std::uint32_t>;

    // Grows `into` by one entity whose block contents, if any, are
    // measured `depth` inserts down.
    void measure(const EntityType& entity, int depth, Measured& into);
    Measured placed_contents(const std::string& block_name, const Placement& placement, int depth);
    Measured contents_of(const BlockRecord& block, int depth);
    Measured measure_contents(const BlockRecord& block, int depth);
    // The blocks the block's inserts and dimensions name.
    std::vector<const BlockRecord*> inserted_blocks(const BlockRecord& block) const;
    // Places every block reached from `from` in its knot, if any.
    void find_knots(const BlockRecord& from);
    std::uint32_t open_members(const BlockState& state) const;

    const CadDocument* document_;
    absl::flat_hash_map<const BlockRecord*, BlockState> blocks_;
    std::vector<Knot> knots_;
    // The knot, not followed, whose member is being measured; -1 for none.
    std::int32_t within_knot_ = -1;
    // Contents measured with nothing cut off, relative to the block's base
    // point; they serve wherever their levels fit under the bound.
    absl::flat_hash_map<Opened, Measured> whole_;
    // Contents cut off at the bound, by the depth they were measured at.
    absl::flat_hash_map<std::pair<Opened, int>, std::optional<BoundingBox3D>> cut_;
    std::optional<BoundingBox3D> box_;
};

}  // namespace plotwerk::io::dwg

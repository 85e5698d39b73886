// LEADER and TOLERANCE.

#include "plotwerk/io/dxf/reader/leader_reader.hpp"

#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<Leader> read_leader(SectionReader& section) {
    namespace d = entity_group_detail;
    PointList vertices{10};
    // One pending point for each entry of kLeaderVectors, matched by index. The coordinates arrive
    // as separate pairs, so they must outlast a single call of the callback.
    std::array<d::PendingPoint, std::size(entity_groups::kLeaderVectors)> vectors{};
    Leader initial = Leader::make();
    // A leader that does not say otherwise was made without annotation
    // type and hooks towards its horizontal direction.
    initial.creation_type = 3;
    initial.hookline_direction = 1;
    auto leader = read_record(section, std::move(initial), [&](Leader& l, const DxfCodePair& p) {
        if (vertices.take(p, l.vertices)) return true;
        // The vertices get each pair first, then the vectors, then the head groups; a code taken
        // earlier does not reach the later ones.
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            if (!entity_groups::takes(entity_groups::kLeaderVectors[i], p.code)) continue;
            d::take(entity_groups::kLeaderVectors[i], vectors[i], l, p);
            return true;
        }
        for (const auto& g : entity_groups::kLeaderHead) {
            if (!entity_groups::takes(g, p.code)) continue;
            // Thrown away after this one pair, so a head group cannot gather a value over several
            // pairs; that is what the vectors' table is for.
            d::PendingPoint none;
            d::take(g, none, l, p);
            return true;
        }
        if (p.code == 340) {
            if (auto h = handle_value(p)) l.annotation_handle = *h;
            return true;
        }
        // False tells read_record that this callback did not take the code.
        if (p.code != 77) return false;
        return set_index_color(p, l.dimension_line_color);
    });
    if (!leader) return leader;
    // Pending coordinates live in the locals above, so they must be handed to the leader before it
    // is returned.
    vertices.close(leader->vertices);
    for (std::size_t i = 0; i < vectors.size(); ++i) d::finish(entity_groups::kLeaderVectors[i], vectors[i], *leader);
    return leader;
}

DxfResult<Tolerance> read_tolerance(SectionReader& section) {
    // The table alone decides which codes are read and where they go.
    return read_groups(section, Tolerance::make(), entity_groups::kTolerance);
}

}  // namespace plotwerk::io::dxf::reader

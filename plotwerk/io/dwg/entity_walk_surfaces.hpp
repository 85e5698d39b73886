#pragma once
// The parts of a surface's geometry data that the model and the record
// hold alike: its matrices, its sweep options and its loft options, one
// walk each that both directions share (see entity_walk_io.hpp).

#include <cstddef>
#include <cstdint>

#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

// Column by column: stored positions 0, 4, 8, 12, 1, 5, ...
template <typename Io>
void surface_matrix(Io& io, Matrix16& m) {
    for (std::size_t i = 0; i < 16; ++i) io.bd(m[(i % 4) * 4 + i / 4]);
}

template <typename Io>
void walk(Io& io, SweepOptions& o) {
    doubles(io, o.draft_angle, o.draft_start_distance, o.draft_end_distance, o.twist_angle, o.scale_factor,
            o.align_angle);
    io.b(o.solid);
    shorts(io, o.sweep_alignment, o.alignment_option);
    bits(io, o.align_start, o.bank, o.base_point_set);
    io.bd3(o.reference_vector);
    bits(io, o.sweep_transform_computed, o.path_transform_computed);
    surface_matrix(io, o.sweep_transform);
    surface_matrix(io, o.path_transform);
}

// The normal option closes the options as a long: `word`, which the
// reader keeps as read and gives the options as a short.
template <typename Io>
void walk(Io& io, LoftOptions& o, std::int32_t& word) {
    doubles(io, o.start_draft_angle, o.end_draft_angle, o.start_draft_magnitude, o.end_draft_magnitude);
    bits(io, o.arc_length_parameterization, o.no_twist, o.align_direction, o.simple_surfaces, o.closed_surfaces,
         o.solid, o.ruled_surface, o.virtual_guide);
    io.bl(word);
    if constexpr (Io::kReads) o.normal_option = static_cast<std::int16_t>(word);
}

}  // namespace plotwerk::io::dwg::entity_walk

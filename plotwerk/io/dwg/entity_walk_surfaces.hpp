#pragma once
// The geometry data of the surface kinds after their modeler data and
// isoline counts (matrices, sweep and loft options included), one walk per
// kind that both directions share (see entity_walk_io.hpp). The profiles
// and curves a record holds each direction reads or writes itself:
// `embedded(e)` one of them, `embedded_list(n, list)` the first n of a
// list whose count came before.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/surfaces.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"
#include "plotwerk/short_count.hpp"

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

template <typename Io, typename Embedded>
void walk(Io& io, object_reader::entities::ExtrudedSurfaceBody& b, Embedded&& embedded) {
    walk(io, b.sweep);
    io.bd3(b.sweep_vector);
    surface_matrix(io, b.transform);
    embedded(b.profile);
}

// The two counts come before the path flag and the options, each checked
// by the reader against the record as soon as it is read; the writer cuts
// a list to what a short counts.
template <typename Io, typename Embedded, typename EmbeddedList>
void walk(Io& io, object_reader::entities::LoftedSurfaceBody& b, Embedded&& embedded, EmbeddedList&& embedded_list) {
    surface_matrix(io, b.transform);
    std::int64_t sections = 0, guides = 0;
    if constexpr (Io::kReads) {
        sections = io.r.checked_count(io.r.main().read_bit_short());
        guides = io.r.checked_count(io.r.main().read_bit_short());
    } else {
        sections = static_cast<std::int64_t>(bs_list_size(b.cross_sections.size()));
        guides = static_cast<std::int64_t>(bs_list_size(b.guides.size()));
        io.w.note_list_cut("cross sections", b.cross_sections.size(), static_cast<std::size_t>(sections));
        io.w.note_list_cut("guides", b.guides.size(), static_cast<std::size_t>(guides));
        auto s = static_cast<std::int16_t>(sections), g = static_cast<std::int16_t>(guides);
        shorts(io, s, g);
    }
    io.b(b.has_path);
    walk(io, b.options, b.plane_normal_lofting_type);
    embedded_list(sections, b.cross_sections);
    embedded_list(guides, b.guides);
    if (b.has_path) embedded(b.path);
}

template <typename Io, typename Embedded>
void walk(Io& io, object_reader::entities::RevolvedSurfaceBody& b, Embedded&& embedded) {
    doubles(io, b.draft_angle, b.draft_start_distance, b.draft_end_distance, b.twist_angle);
    bits(io, b.solid, b.close_to_axis);
    points(io, b.axis_point, b.axis_vector);
    doubles(io, b.revolve_angle, b.start_angle);
    surface_matrix(io, b.transform);
    embedded(b.profile);
}

template <typename Io, typename Embedded>
void walk(Io& io, object_reader::entities::SweptSurfaceBody& b, Embedded&& embedded) {
    walk(io, b.sweep);
    surface_matrix(io, b.sweep_entity_transform);
    surface_matrix(io, b.path_entity_transform);
    embedded(b.profile);
    embedded(b.path);
}

// Only from AC1027 does the record hold these.
template <typename Io>
void walk(Io& io, NurbsSurfaceData& b) {
    if (io.dxf < DxfVersion::AC1027) return;
    io.bs(b.value170);
    io.b(b.flag290);
    points(io, b.v10, b.v11, b.v12, b.v13);
}

}  // namespace plotwerk::io::dwg::entity_walk

#pragma once
// Readers of the polyline family (POLYLINE with its VERTEX and SEQEND
// records), the subdivision mesh (MESH) and the multiline (MLINE).

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads a POLYLINE header, its VERTEX records and its SEQEND, and makes a
// Polyline2D, Polyline3D, PolygonMesh or PolyfaceMesh by the header's
// flags. A missing SEQEND is accepted: the next code-0 pair is pushed back.
DxfResult<EntityType> read_polyline_entity(SectionReader& section);

// A MESH: its vertices, faces, edges and edge creases, in the sections that
// the count groups 92 to 95 open; the counts themselves decide nothing.
DxfResult<Mesh> read_mesh(SectionReader& section);

// An MLINE: its vertices, each with one segment per 74 group holding the
// element (41) and area-fill (75 then 41, or 42) parameters that follow.
DxfResult<MLine> read_mline(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader

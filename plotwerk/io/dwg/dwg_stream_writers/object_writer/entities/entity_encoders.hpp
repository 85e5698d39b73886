#pragma once
// Encoders of the entity kinds beyond the simple ones: text and inserts,
// polylines and meshes, dimensions, leaders and tolerances, hatches,
// splines, helices, lights, multilines and tables. Each writes one entity (and the
// records it owns) into the writer's objects section; the dispatcher in
// entities.cpp routes to them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/short_count.hpp"

namespace plotwerk::io::dwg {

// A model point in the bit writers' form.
inline DwgPoint3 p3(Vector3 v) { return {v.x, v.y, v.z}; }
inline bool is_origin(Vector3 v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }
// A list counted by a BS holds at most kMaxShortCount entries
// (bs_list_size); longer ones are cut so that the count and the entries
// agree.

// Whether one of these encoders writes the entity's kind.
bool has_extra_entity_encoder(const EntityType& entity);
// Writes the entity when one of these encoders takes its kind; nothing
// when none does.
std::optional<DxfResult<void>> write_extra_entity(DwgObjectWriter& w, const EntityType& entity);

// The largest handle among the records an entity owns and keeps the
// handles of (attributes, vertices, faces, sequence end); 0 when none.
std::uint64_t largest_owned_handle(const EntityType& entity);

// ---- shared by the encoders ----
// The text style record's handle under a name; 0 when none has it.
std::uint64_t text_style_handle(const DwgObjectWriter& w, std::string_view name);
// A sequence end, with its own extended data where it keeps some.
DxfResult<void> write_owned_seqend(DwgObjectWriter& w, const EntityCommon& owner, Handle handle,
                                   const EntityExtendedData* xdata = nullptr);

// ---- text, attributes and inserts ----
// The MTEXT fields from the insertion point on; `embedded` gives the form
// of the text inside an R2018 attribute.
void write_mtext_fields(DwgObjectWriter& w, const MText& text, bool embedded);
void write_embedded_attribute_mtext(DwgObjectWriter& w, const AttributeFields& attribute);
// An ATTRIB, or an ATTDEF when a prompt is given, under the common data given.
void write_attribute_record(DwgObjectWriter& w, const AttributeFields& attribute, const EntityCommon& common,
                            const std::string* prompt);
DxfResult<void> write_text(DwgObjectWriter& w, const Text& text);
DxfResult<void> write_mtext(DwgObjectWriter& w, const MText& text);
DxfResult<void> write_attribute_entity(DwgObjectWriter& w, const AttributeEntity& attribute);
DxfResult<void> write_attribute_definition(DwgObjectWriter& w, const AttributeDefinition& definition);
DxfResult<void> write_insert(DwgObjectWriter& w, const Insert& insert);

// ---- polylines and meshes ----
struct OwnedVertex {
    Vector3 point;
    std::uint8_t flags;
    // What the vertex keeps of its record (viewed, its owner outlives the
    // write); none: it takes the next free handle and all its polyline gives.
    const VertexRecord* record = nullptr;
};
// The owned-record references of a heavy polyline header.
void write_owned_handles(DwgObjectWriter& w, const std::vector<Handle>& owned, Handle seqend);
// The owned records in one linked chain, then the sequence end.
DxfResult<void> write_owned_chain(DwgObjectWriter& w, const EntityCommon& owner,
                                  const std::vector<Handle>& owned, Handle seqend,
                                  const std::function<void(std::size_t)>& write_record,
                                  const EntityExtendedData* seqend_xdata = nullptr);
// A null seqend takes the next free handle, as a vertex's does.
DxfResult<void> write_polyline3d_with(DwgObjectWriter& w, const EntityCommon& common,
                                      std::uint8_t curve_flags, std::uint8_t flags,
                                      const std::vector<OwnedVertex>& vertices, const SeqendRecord& seqend);
DxfResult<void> write_lwpolyline(DwgObjectWriter& w, const LwPolyline& polyline);
// The body after the common data; raw_points writes every vertex as two
// raw doubles (else all but the first relative to the one before).
void write_lwpolyline_body(DwgMergedWriter& w, const LwPolyline& polyline, DwgVersion version, DxfVersion dxf,
                           bool raw_points);
DxfResult<void> write_polyline2d(DwgObjectWriter& w, const Polyline2D& polyline);
DxfResult<void> write_polyline3d(DwgObjectWriter& w, const Polyline3D& polyline);
DxfResult<void> write_polyline_old(DwgObjectWriter& w, const Polyline& polyline);
DxfResult<void> write_polygon_mesh(DwgObjectWriter& w, const PolygonMesh& mesh);
DxfResult<void> write_polyface_mesh(DwgObjectWriter& w, const PolyfaceMesh& mesh);
DxfResult<void> write_mesh(DwgObjectWriter& w, const Mesh& mesh);

// ---- dimensions, leaders and tolerances ----
DxfResult<void> write_dimension(DwgObjectWriter& w, const Dimension& dimension);
DxfResult<void> write_leader(DwgObjectWriter& w, const Leader& leader);
DxfResult<void> write_tolerance(DwgObjectWriter& w, const Tolerance& tolerance);

// ---- hatches and MPOLYGONs ----
// The path's boundary objects that reach the file.
std::vector<Handle> written_boundary_handles(const DwgObjectWriter& w, const BoundaryPath& path);
// The body of one boundary path; `with_count` adds the count of its
// boundary objects.
void write_hatch_boundary_path_contents(DwgObjectWriter& w, const BoundaryPath& path, std::uint32_t flags,
                                        bool with_count);
DxfResult<void> write_hatch(DwgObjectWriter& w, const Hatch& hatch);

// ---- splines, helices, lights and multilines ----
// The spline body that SPLINE and HELIX share.
void write_spline_data(DwgObjectWriter& w, const Spline& spline);
DxfResult<void> write_spline(DwgObjectWriter& w, const Spline& spline);
DxfResult<void> write_helix(DwgObjectWriter& w, const Helix& helix);
DxfResult<void> write_light(DwgObjectWriter& w, const Light& light);
DxfResult<void> write_mline(DwgObjectWriter& w, const MLine& mline);

// ---- tables ----
DxfResult<void> write_table(DwgObjectWriter& w, const TableEntity& table);
// A cell value with its data type; keep_general keeps the general-type bit
// (512), which files before R2007 do not hold.
void write_cell_value(DwgObjectWriter& w, const CellValue& v, bool keep_general);

}  // namespace plotwerk::io::dwg

#pragma once
// Pass 2, one record: classified as an entity or an object by its type
// code and class, its common data read and checked, then decoded by the
// branch of its kind into the chunk it belongs to.

#include <cstdint>
#include <string>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"

namespace plotwerk::io::dwg::builder {

struct RecordInput {
    Handle handle;
    std::int16_t raw_type = 0;  // as stored: a fixed code or a class number
    std::int16_t type = 0;      // the fixed code of its class, where it has one
};

// Whether a record of this (resolved) type code is an entity.
bool is_entity_record(const ClassMaps& classes, std::int16_t type);

// The record's effects go into the chunk; a failure shows as a sticky
// error in the reader, or as an exception.
void process_pass2_record(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r, Pass2Chunk& chunk);

// The branches of process_pass2_record.
void process_entity_record(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r, Pass2Chunk& chunk);
// Dimensions, leaders, tolerances, viewports, multilines, hatches, images,
// wipeouts, underlays and OLE2 frames; false (the common part left alone)
// for any other code.
bool process_mapped_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r, EntityCommon& common,
                           Pass2Chunk& chunk);
// Surfaces (with their embedded curves) and lights; false (the common part
// left alone) for any other code.
bool process_raw_kind_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r,
                             EntityCommon& common, Pass2Chunk& chunk);
// OLE frames, proxies, point clouds, coordination models, position
// markers, remote and arc-aligned text, section objects and cameras; false
// (the common part left alone) for any other code.
bool process_extended_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r,
                             EntityCommon& common, Pass2Chunk& chunk);
// The class-backed entities known by their class name (format, layout
// print configuration, registered-payload, dynamic-block grip and
// parameter entity classes); false when the class is none of them or its
// record gives no value, the common part then left alone.
bool process_named_class_entity(const DecodeContext& ctx, const RecordInput& rec, const std::string& class_name,
                                DwgMergedReader& r, EntityCommon& common, Pass2Chunk& chunk);
// Multileaders and tables; false (the common part left alone) for any
// other code.
bool process_grid_and_leader_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r,
                                    EntityCommon& common, Pass2Chunk& chunk);
// A fixed object kind (codes 42 to 142); false when the code has no branch.
bool process_standard_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& common,
                             DwgMergedReader& r, Pass2Chunk& chunk);
void process_proxy_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& common,
                          DwgMergedReader& r, Pass2Chunk& chunk);
// GEODATA, FIELD and FIELDLIST, by their class or by their fixed type code.
void process_geodata(const NonEntityCommonData& common, Handle handle, DwgMergedReader& r, Pass2Chunk& chunk);
void process_field(const DecodeContext& ctx, const NonEntityCommonData& common, Handle handle, DwgMergedReader& r,
                   Pass2Chunk& chunk);
void process_field_list(const NonEntityCommonData& common, Handle handle, DwgMergedReader& r, Pass2Chunk& chunk);
// TABLECONTENT: the groups a DXF file holds for the decoded content.
void process_table_content(const DecodeContext& ctx, const NonEntityCommonData& common, Handle handle,
                           DwgMergedReader& r, Pass2Chunk& chunk);
void process_class_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& common,
                          DwgMergedReader& r, Pass2Chunk& chunk);
// A data object with its values as the groups a DXF file holds (a table
// geometry keeps them as values).
DataObject make_data_object(object_reader::DataObjectData data, Handle handle, const NonEntityCommonData& common);
// A class object filed with its value and the groups a DXF file holds for
// it; a section view style also gives the chunk its summary.
void file_class_object(const DecodeContext& ctx, object_reader::ClassObjectData body, std::string class_name,
                       Handle handle, const NonEntityCommonData& common, Pass2Chunk& chunk);
// A record of an associative class; false (nothing read) for any other.
bool process_associative_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& common,
                                DwgMergedReader& r, const std::string& dxf_name, Pass2Chunk& chunk);

// A dynamic-block or solid-history record kept with its decoded value;
// false, having read nothing, for any other class.
bool process_dynamic_block_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& common,
                                  DwgMergedReader& r, const std::string& class_name, Pass2Chunk& chunk);
BlockVisibilityParameter make_block_visibility_parameter(const RecordInput& rec, const NonEntityCommonData& common,
                                                         DwgMergedReader& r);

// The four common fields of an object: handle, owner, extension
// dictionary and reactors.
template <typename T>
void set_object_common(T& o, Handle h, const NonEntityCommonData& c) {
    o.handle = h;
    o.owner_handle = c.owner;
    o.xdictionary_handle = c.xdictionary;
    o.reactors = c.reactors;
}

// Whether a stream of the record holds a sticky error.
bool any_stream_error(const DwgMergedReader& r);

// The unknown object that keeps a record as read.
UnsupportedObject unknown_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& common,
                                 const DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::builder

#pragma once
// Encoders of the objects the model keeps as their DXF groups: object
// context data (one annotative object's placement at one scale) and the
// drawing's geographic data, written from the values those groups give.

#include <cstdint>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// The class number of the context's class; 0 when the drawing lacks it or
// the kind has no encoder here (the multileader context travels with its
// multileader), and the object is then not written.
std::int16_t context_data_type_code(const DwgObjectWriter& w, const ObjectContextData& context);
void write_object_context_data(DwgObjectWriter& w, const ObjectContextData& context);
// The hatch part of the hatch scale and hatch view kinds, into the record
// the caller opened.
void write_hatch_scale_context_data(DwgObjectWriter& w, const HatchScaleContext& context);

// The values of one record, after the common data the caller wrote.
void write_context_values(DwgObjectWriter& w, const object_reader::context_data::Values& values,
                          std::string_view upper_class_name);

void write_geodata(DwgObjectWriter& w, const GeoData& geodata);
void write_geodata_record(DwgObjectWriter& w, const ObjectCommonFields& common, const object_reader::GeoDataData& data);

}  // namespace plotwerk::io::dwg

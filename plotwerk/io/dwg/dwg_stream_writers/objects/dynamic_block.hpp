#pragma once
// Encoders of the dynamic-block objects (parameters, grips, actions,
// properties tables, evaluation graphs and their small companions), the
// block visibility parameter and the solid-history records, with the
// record parts they share: every part is written in the order the object
// decoders read it back.

#include <cstdint>
#include <string_view>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg {

// The field steps the bodies are made of, into the writer's current record.
struct RecordFields {
    DwgObjectWriter& w;
    void bl(std::int32_t v) { w.merged.main().write_bit_long(v); }
    void bs(std::int16_t v) { w.merged.main().write_bit_short(v); }
    void bd(double v) { w.merged.main().write_bit_double(v); }
    void b(bool v) { w.merged.main().write_bit(v); }
    void rc(std::uint8_t v) { w.merged.main().write_byte(v); }
    void rd2(Vector2 v) { w.merged.main().write_2raw_double(v.x, v.y); }
    void p3(Vector3 v) { w.merged.main().write_3bit_double({v.x, v.y, v.z}); }
    void t(std::string_view v) { w.merged.text_stream().write_variable_text(v); }
    void h(std::uint8_t code, Handle v) { w.merged.handles().write_handle(code, v.value); }
    // The count of a list that the record holds whole.
    void count(std::size_t n) { bl(support::saturating_cast<std::int32_t>(n)); }
};

// The value of an expression for the type code written before it: the
// held value when it is of the code's type, else that type's zero, so the
// record always reads back in step.
void write_dynamic_eval_value(DwgObjectWriter& w, std::int16_t code, const BlockEvalValue& value);
void write_dynamic_eval(DwgObjectWriter& w, const BlockEvalExpression& expression);
void write_dynamic_element(DwgObjectWriter& w, const BlockElement& element);
void write_dynamic_parameter(DwgObjectWriter& w, const BlockParameter& parameter);
void write_dynamic_one_point(DwgObjectWriter& w, const BlockOnePointParameter& parameter);
void write_dynamic_two_point(DwgObjectWriter& w, const BlockTwoPointParameter& parameter);
// At most 32767 listed values: their count is a BS.
void write_dynamic_value_set(DwgObjectWriter& w, const BlockParameterValueSet& values);

// The type code of a dynamic-block record: its class's number; 0 when
// the drawing lacks the class, and the object is then not written.
std::int16_t dynamic_block_type_code(const DwgObjectWriter& w, const DynamicBlockObject& object);
void write_dynamic_block(DwgObjectWriter& w, const DynamicBlockObject& object);
// The fields of one dynamic-block kind, into the record the caller opened.
void write_dynamic_block_body(DwgObjectWriter& w, const DynamicBlockData& data);
void write_block_visibility_parameter(DwgObjectWriter& w, const BlockVisibilityParameter& parameter);

// The body of a solid-history operation, into the record the caller
// opened.
void write_solid_history_operation(DwgObjectWriter& w, const SolidHistoryOperation& operation);

}  // namespace plotwerk::io::dwg

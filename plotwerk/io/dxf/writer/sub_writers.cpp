// Writers several entity bodies share: the spline part, MText values and
// bodies, the dimension base, attributes and their multi-line part, and
// inserts with their ATTRIB and SEQEND records.

#include <cmath>
#include <span>

#include "plotwerk/io/dxf/writer/encode.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace spline_flags {

// Bits are gathered in an unsigned 32-bit word from four sources: the high stored bits, one
// knot-parameterization bit, the fit bit 1024, and the model's own flags. A spline with fit
// points, no control points and parameterization 1 gets 64 | 1024 = 1088 before the last two steps
// add theirs.
std::int16_t write(const Spline& s) noexcept {
    // The model keeps the stored DWG flag word, the fit-method flag and a
    // further flag (512) beside the five DXF flags.
    const auto stored = static_cast<std::uint32_t>(s.dwg_spline_flags);
    std::uint32_t v = stored & 0xF800;
    const bool fit_method = s.flags.dwg_scenario_fit;
    const bool fit_defined = fit_method || (!s.fit_points.empty() && s.control_points.empty());
    // Parameterization 0 on a spline not defined by fit points counts as 32 only if the stored
    // word has one of the bits 32, 64, 128 or 256. A stored 0x40 therefore yields 32, and a stored
    // 0 yields none of the four.
    if (!fit_method && s.knot_parameterization == 0 && !fit_defined) {
        if (stored & 0x1E0) v |= 32;
    } else {
        switch (s.knot_parameterization) {
        case 0: v |= 32; break;
        case 1: v |= 64; break;
        case 2: v |= 128; break;
        case 15: v |= 256; break;
        // An unlisted parameterization value has no bit of its own, so the stored bits 32 to 256
        // go out unchanged.
        default: v |= stored & 0xF9E0; break;
        }
        if (fit_defined) v |= 1024;
    }
    v |= s.flags.to_bits();
    if (s.flags.dwg_closed) v |= 512;
    // The step through uint16_t keeps the low 16 bits as a pattern, so a stored 0x8000 comes out
    // as a negative group value instead of being lost.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

}  // namespace spline_flags

DxfResult<void> SectionWriter::write_spline_body(const Spline& s, std::string_view kind, Handle handle) {
    // Results of the single writes are dropped here and in the methods below; a failure reaches
    // the caller through the status of this one shared writer, so helpers must write through the
    // same object.
    StickyWriter& w = w_;
    // These three numbers are both the counts in groups 72 to 74 and the limits of the loops
    // below. Using the vector sizes in either place would let the counts and the listed values
    // disagree when a list is cut.
    const std::size_t knots = w.counted(kind, handle, "knots", s.knots.size());
    const std::size_t controls = w.counted(kind, handle, "control points", s.control_points.size());
    const std::size_t fits = w.counted(kind, handle, "fit points", s.fit_points.size());
    w.write_string(100, "AcDbSpline");
    write_normal(w, s.normal);
    w.write_i16(70, spline_flags::write(s));
    // Clamped before narrowing: a degree of 40000 is written as 32767, where a bare cast would
    // wrap it to -25536.
    w.write_i16(71, static_cast<std::int16_t>(std::clamp<std::int32_t>(s.degree, INT16_MIN, INT16_MAX)));
    w.write_i16(72, static_cast<std::int16_t>(knots));
    w.write_i16(73, static_cast<std::int16_t>(controls));
    w.write_i16(74, static_cast<std::int16_t>(fits));
    w.write_double(42, s.knot_tolerance);
    w.write_double(43, s.control_point_tolerance);
    w.write_double(44, s.fit_tolerance);
    auto zero = [](const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; };
    // A tangent of exactly zero gives no direction and is left out; there is no tolerance, so a
    // tiny nonzero one is still written.
    if (!zero(s.start_tangent)) w.write_point3d(12, s.start_tangent);
    if (!zero(s.end_tangent)) w.write_point3d(13, s.end_tangent);
    for (const double k : std::span(s.knots).first(knots)) w.write_double(40, k);
    for (std::size_t i = 0; i < controls; ++i) {
        w.write_point3d(10, s.control_points[i]);
        // A weight list shorter than the control points is filled up with 1.0, so each point of a
        // rational spline has its group 41.
        if (s.flags.rational) w.write_double(41, i < s.weights.size() ? s.weights[i] : 1.0);
    }
    for (const Vector3& p : std::span(s.fit_points).first(fits)) w.write_point3d(11, p);
    return w.status();
}

DxfResult<void> SectionWriter::write_mtext_value(std::string_view text) {
    std::string scratch;
    // The buffer is declared here so that it is still alive while the text is being written, as
    // the converted text may lie in it.
    return write_text_pieces(w_, 3, paragraph_breaks(text, scratch));
}

DxfResult<void> SectionWriter::write_mtext_body(const MText& m) {
    StickyWriter& w = w_;
    w.write_string(100, "AcDbMText");
    w.write_point3d(10, m.insertion_point);
    w.write_double(40, m.height);
    w.write_double(41, m.rectangle_width);
    w.write_i16(71, m.attachment_point);
    w.write_i16(72, m.drawing_direction);
    write_mtext_value(m.value);
    w.write_string(7, m.style);
    // A stored direction takes precedence over the rotation, which this body does not write as an
    // angle. Without one, a rotation of pi/2 radians becomes roughly (0, 1, 0).
    w.write_point3d(11, m.direction ? *m.direction : Vector3{std::cos(m.rotation), std::sin(m.rotation), 0});
    if (m.horizontal_width > 0) w.write_double(42, m.horizontal_width);
    if (m.vertical_height > 0) w.write_double(43, m.vertical_height);
    w.write_i16(73, m.line_spacing_style);
    w.write_double(44, m.line_spacing_factor);
    if (m.defined_height) w.write_double(46, *m.defined_height);
    // With zero flags the scale, color and transparency are all omitted, even if the model holds
    // values for them.
    if (m.background_flags != 0) {
        w.write_i32(90, m.background_flags);
        w.write_double(45, m.fill_box_scale);
        switch (m.background_color.kind()) {
        // The special colors share group 63 with palette indexes by way of values outside the
        // range 1 to 255; an RGB color does not fit there and takes the 32-bit group 421 instead.
        case Color::Kind::ByLayer: w.write_i16(63, 256); break;
        case Color::Kind::ByEntity: w.write_i16(63, 257); break;
        case Color::Kind::ByBlock: w.write_i16(63, 0); break;
        case Color::Kind::Index: w.write_i16(63, m.background_color.palette_index()); break;
        case Color::Kind::Rgb: w.write_i32(421, static_cast<std::int32_t>(m.background_color.rgb_value())); break;
        }
        if (m.background_transparency != 0) w.write_i32(441, m.background_transparency);
    }
    // Single heights matter only for column type 2 without automatic height. Type 2 with three
    // manual heights gives listed = 3 and count = 3; type 1 with column_count 4 gives listed = 0
    // and count = 4.
    const bool heights = !(m.column_auto_height || m.column_type != 2);
    // The heights listed after the count are as many as it holds; a
    // longer list is cut, and said.
    const std::size_t listed =
        heights && m.column_type != 0 ? w.counted("MTEXT", m.common.handle, "column heights", m.column_heights.size()) : 0;
    const std::int32_t count = heights ? static_cast<std::int32_t>(listed)
                                       : std::clamp<std::int32_t>(m.column_count, 0, static_cast<std::int32_t>(kMaxShortCount));
    // From AC1032 on, columns go into an embedded object, and the return at its end keeps the
    // older groups 75 to 50 from being written as well.
    if (at_least(DxfVersion::AC1032) && m.column_type != 0) {
        // The normal belongs to the outer text, so it has to precede the 101 marker. After the
        // marker the same codes mean other things: 10 is now the direction and 11 the insertion
        // point, the reverse of the groups above.
        write_normal(w, m.normal);
        w.write_string(101, "Embedded Object");
        w.write_i16(70, m.attachment_point);
        w.write_point3d(10, Vector3{std::cos(m.rotation), std::sin(m.rotation), 0});
        w.write_point3d(11, m.insertion_point);
        w.write_double(40, m.rectangle_width);
        // A missing defined height is written as 0 here, while group 46 of the outer text is
        // simply omitted.
        w.write_double(41, m.defined_height.value_or(0.0));
        w.write_double(42, m.horizontal_width);
        w.write_double(43, m.vertical_height);
        w.write_i16(71, m.column_type);
        w.write_i16(72, static_cast<std::int16_t>(count));
        w.write_double(44, m.column_width);
        w.write_double(45, m.column_gutter);
        w.write_i16(73, m.column_auto_height ? 1 : 0);
        w.write_i16(74, m.column_flow_reversed ? 1 : 0);
        for (double h : std::span(m.column_heights).first(listed)) w.write_double(46, h);
        return w.status();
    }
    // Reached with columns only below AC1032. The heights use group 50 here, and the loop is empty
    // when listed is 0.
    if (m.column_type != 0) {
        w.write_i16(75, m.column_type);
        w.write_i16(76, static_cast<std::int16_t>(count));
        w.write_i16(78, m.column_flow_reversed ? 1 : 0);
        w.write_i16(79, m.column_auto_height ? 1 : 0);
        w.write_double(48, m.column_width);
        w.write_double(49, m.column_gutter);
        for (double h : std::span(m.column_heights).first(listed)) w.write_double(50, h);
    }
    return write_normal(w, m.normal);
}

DxfResult<void> SectionWriter::write_dimension_base(const DimensionBase& b, const Vector3& definition_point,
                                                    std::int16_t type_value, Handle owner) {
    StickyWriter& w = w_;
    write_common_entity_data(b.common, owner);
    w.write_string(100, "AcDbDimension");
    if (!b.block_name.empty()) w.write_string(2, b.block_name);
    w.write_point3d(10, definition_point);
    w.write_point3d(11, b.text_middle_point);
    const Vector3& c = b.clone_insertion_point;
    if (!(c.x == 0 && c.y == 0 && c.z == 0)) w.write_point3d(12, c);
    // Bit 32 is set for every dimension, and 128 marks text placed by the user. A type_value of 1
    // becomes 33, or 161 with user-placed text.
    w.write_i16(70, static_cast<std::int16_t>(type_value | 32 | (b.user_positioned_text ? 128 : 0)));
    w.write_double(42, b.actual_measurement);
    w.write_double(53, degrees(b.text_rotation));
    // The tolerance keeps rounding noise around zero from producing a group; the same idea governs
    // the spacing factor and the normal below.
    if (std::fabs(b.horizontal_direction) > 1e-12) w.write_double(51, degrees(b.horizontal_direction));
    w.write_i16(71, b.attachment_point);
    w.write_i16(72, b.line_spacing_style);
    w.write_string(3, b.style_name);
    // The replacement text wins by being present, even if it is empty; text_override is used only
    // when there is no replacement and it is not empty itself.
    if (b.replacement_text) w.write_string(1, *b.replacement_text);
    else if (!b.text_override.empty()) w.write_string(1, b.text_override);
    if (std::fabs(b.line_spacing_factor - 1) > 1e-10) w.write_double(41, b.line_spacing_factor);
    const Vector3& n = b.normal;
    if (!(std::fabs(n.x) <= 1e-12 && std::fabs(n.y) <= 1e-12 && std::fabs(n.z - 1) <= 1e-12)) {
        w.write_double(210, n.x);
        w.write_double(220, n.y);
        w.write_double(230, n.z);
    }
    return w.status();
}

DxfResult<void> SectionWriter::write_attribute_text_value(bool multiline, std::string_view value,
                                                          const AttributeMText* mtext) {
    // Multiline alone is not enough: without an mtext the plain value is written, which is also
    // what happens below AC1032.
    std::string_view text = (multiline && mtext) ? std::string_view(mtext->value) : value;
    std::string scratch;
    return w_.write_string(1, paragraph_breaks(text, scratch));
}

DxfResult<void> SectionWriter::write_attribute_mtext(std::int16_t kind_value, const AttributeFields& a) {
    StickyWriter& w = w_;
    // The embedded text as the attribute holds it; without one, a text
    // made from the attribute.
    AttributeMText made;
    made.value = a.value;
    made.style = a.style.str();
    made.insertion_point = a.insertion_point;
    made.normal = a.normal;
    made.rotation = a.rotation;
    made.height = a.height;
    // This width is fixed and comes from no field of the attribute.
    made.rectangle_width = 10.0;
    // The reference may point at the local fallback, which must therefore be filled in before this
    // line and live until the last write.
    const AttributeMText& t = a.mtext.allocated() ? a.mtext.get() : made;
    w.write_i16(71, kind_value);
    w.write_i16(72, 0);
    w.write_point3d(11, a.alignment_point);
    // Groups 71, 72 and 11 occur on both sides of this marker with different meanings. Before it,
    // 11 is the attribute's alignment point; after it, 11 is the text direction. Moving a write
    // across the marker changes what it says.
    w.write_string(101, "Embedded Object");
    w.write_point3d(10, t.insertion_point);
    w.write_double(40, t.height);
    w.write_double(41, t.rectangle_width);
    w.write_double(46, t.defined_height.value_or(0.0));
    w.write_i16(71, t.attachment_point);
    w.write_i16(72, t.drawing_direction);
    write_mtext_value(t.value);
    w.write_string(7, t.style);
    write_normal(w, t.normal);
    if (t.rotation != 0) {
        // The stored direction while it still gives the rotation.
        const bool stored = t.direction && std::atan2(t.direction->y, t.direction->x) == t.rotation;
        // The comparison is exact, and atan2 yields only -pi to pi. A rotation of 3*pi/2 thus
        // never matches a stored (0, -1, 0), whose angle is -pi/2, and the direction is computed
        // from the rotation.
        w.write_point3d(11, stored ? *t.direction : Vector3{std::cos(t.rotation), std::sin(t.rotation), 0});
    }
    if (t.horizontal_width > 0) w.write_double(42, t.horizontal_width);
    if (t.vertical_height > 0) w.write_double(43, t.vertical_height);
    if (t.rotation != 0) w.write_double(50, degrees(t.rotation));
    w.write_i16(73, t.line_spacing_style);
    return w.write_double(44, t.line_spacing_factor);
}

// ATTRIB and ATTDEF share their text part and differ in the record name,
// the subclass, a definition's prompt and the embedded text's kind value.
DxfResult<void> SectionWriter::write_attribute_record(const AttributeFields& a, Handle owner,
                                                      const std::string* prompt) {
    StickyWriter& w = w_;
    // Either sign is enough: an attribute flagged as multiline but holding no mtext still gets an
    // embedded text, made from its own fields.
    const bool multiline = at_least(DxfVersion::AC1032) && (a.is_multiline || a.mtext.allocated());
    write_entity_head(prompt ? "ATTDEF" : "ATTRIB", a.common, owner, "AcDbText");
    w.write_point3d(10, a.insertion_point);
    w.write_double(40, a.height);
    write_attribute_text_value(multiline, a.value, a.mtext.allocated() ? &a.mtext.get() : nullptr);
    w.write_double(50, degrees(a.rotation));
    w.write_double(41, a.width_factor);
    w.write_double(51, degrees(a.oblique_angle));
    w.write_string(7, a.style);
    w.write_i16(71, static_cast<std::int16_t>(a.generation_flags));
    w.write_i16(72, a.horizontal_alignment);
    w.write_point3d(11, a.alignment_point);
    w.write_point3d(210, a.normal);
    w.write_string(100, prompt ? "AcDbAttributeDefinition" : "AcDbAttribute");
    // Group 280 can occur twice in this subclass, told apart by order: this 0 comes first, the
    // lock position later. Between AC1021 and AC1024 only the lock position is written.
    if (at_least(DxfVersion::AC1024)) w.write_byte(280, 0);
    // The pointer, not the text, decides the record kind, so an empty prompt still produces an
    // ATTDEF with an empty group 3.
    if (prompt) w.write_string(3, *prompt);
    w.write_string(2, a.tag);
    w.write_i16(70, a.flags.to_bits());
    w.write_i16(73, static_cast<std::int16_t>(a.field_length));
    w.write_i16(74, a.vertical_alignment);
    if (at_least(DxfVersion::AC1021)) w.write_byte(280, a.lock_position);
    // Comes last because the embedded object reuses group codes of the attribute itself.
    if (multiline) write_attribute_mtext(prompt ? 4 : 2, a);
    return w.status();
}

DxfResult<void> SectionWriter::write_attrib(const AttributeEntity& a, Handle owner) {
    write_attribute_record(a, owner, nullptr);
    return write_xdata(w_, a.common.extended_data().records());
}

DxfResult<void> SectionWriter::write_insert_body(const Insert& ins, Handle owner) {
    StickyWriter& w = w_;
    // A block reference that stands for a drawing view keeps its own record
    // name and names the view representation that owns it.
    const bool view_rep = ins.view_rep_handle.has_value();
    w.write_string(0, view_rep ? "ACDBVIEWREPBLOCKREFERENCE" : "INSERT");
    write_common_entity_data(ins.common, owner);
    // The is_multiple flag keeps a 1 by 1 array an AcDbMInsertBlock; groups 70 and 71 are then
    // absent, since they are written only for counts above 1.
    const bool minsert = ins.column_count >= 2 || ins.row_count >= 2 || ins.is_multiple;
    w.write_string(100, minsert ? "AcDbMInsertBlock" : "AcDbBlockReference");
    // Announces the attribute records that follow; the loop and the closing SEQEND below depend on
    // the same condition and must stay in step with it.
    if (!ins.attributes.empty()) w.write_i16(66, 1);
    w.write_string(2, ins.block_name);
    w.write_point3d(10, ins.insertion_point);
    if (ins.x_scale != 1) w.write_double(41, ins.x_scale);
    if (ins.y_scale != 1) w.write_double(42, ins.y_scale);
    if (ins.z_scale != 1) w.write_double(43, ins.z_scale);
    if (ins.rotation != 0) w.write_double(50, degrees(ins.rotation));
    if (ins.column_count > 1) w.write_i16(70, static_cast<std::int16_t>(ins.column_count));
    if (ins.row_count > 1) w.write_i16(71, static_cast<std::int16_t>(ins.row_count));
    if (ins.column_spacing != 0) w.write_double(44, ins.column_spacing);
    if (ins.row_spacing != 0) w.write_double(45, ins.row_spacing);
    write_normal(w, ins.normal);
    if (view_rep) {
        w.write_string(100, "AcDbViewRepBlockReference");
        w.write_handle(330, *ins.view_rep_handle);
    }
    // Extended data must be written before the attributes, because each of them starts a new
    // record and would otherwise take over the insert's data.
    write_xdata(w, ins.common.extended_data().records());
    for (const AttributeEntity& a : ins.attributes) {
        if (!a.common.handle.is_null()) {
            write_attrib(a, ins.common.handle);
        } else {
            // The insert is const, so an attribute without a handle gets a fresh one on a copy,
            // and the model keeps its null handle.
            AttributeEntity copy = a;
            copy.common.handle = take_handle();
            write_attrib(copy, ins.common.handle);
        }
    }
    if (ins.attributes.empty()) return w.status();
    return write_seqend(ins.seqend, ins.common);
}

}  // namespace plotwerk::io::dxf::writer

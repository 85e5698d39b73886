// The associative network written from its decoded values: the objects read
// from DWG carry no DXF groups, so their records are made from the model in
// the layout the DXF reader takes them back from.

#include <array>
#include <string_view>
#include <variant>

#include "plotwerk/io/dxf/writer/acis_bodies.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "plotwerk/objects/associative.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

namespace model = plotwerk::objects;
namespace cn = model::constraint_node;
using model::AssociativeKind;

// Marker passed to write_assoc_single_dependency by the plain object parameter and by the view
// object, hatch and label parameters, which then put their own marker after it.
constexpr std::string_view kObjectParam = "AcDbAssocObjectActionParam";

// Switches between the two record layouts in this code. The comparison needs the DxfVersion
// enumerators to stay in ascending release order.
bool from_ac1027(DxfVersion v) noexcept { return v >= DxfVersion::AC1027; }

// Counts go out as signed 32-bit group values, so a size above 2147483647 is clamped to that
// number instead of wrapping to a negative count.
std::int32_t count_of(std::size_t n) noexcept { return support::saturating_cast<std::int32_t>(n); }

// For flags whose group code takes a 16-bit integer, such as 70 or 75. Flags at 290 to 294 go
// through write_bool instead, since DXF keeps a separate value type for that code range.
void write_flag(StickyWriter& w, std::int32_t code, bool value) { w.write_i16(code, value ? 1 : 0); }

// Count and ids share group code 90, so a reader can tell them apart only by position. The ids {7,
// 9} go out as 90/2, 90/7, 90/9, and an empty list still writes its zero count.
void write_ids(StickyWriter& w, const std::vector<std::int32_t>& ids) {
    w.write_i32(90, count_of(ids.size()));
    for (std::int32_t id : ids) w.write_i32(90, id);
}

// Repeats code 40 for each element in stored order, with no count, so the reader must already know
// the size of the matrix.
void write_matrix(StickyWriter& w, const model::AssocMatrix& m) {
    for (double v : m) w.write_double(40, v);
}

// A value with its own group code, 0 choosing the kind's usual one.
void write_assoc_eval(StickyWriter& w, const model::AssocEvalValue& value, std::int16_t code) {
    // A stored code replaces the usual one for the value's type: a double with code 140 goes out
    // at 140, with code 0 at 40. The cast type of the value is unaffected, so the stored code has
    // to belong to a range that takes that type.
    auto pick = [&](std::int32_t usual) { return code != 0 ? code : usual; };
    // Dispatches on the held type, not on the group code. A variant alternative that has no branch
    // here writes no group.
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The branches compare exact types, so an int16 never lands in the int32 branch. That
            // keeps the usual codes apart: 90 for 32 bits, 70 for 16 and 280 for a byte.
            if constexpr (std::is_same_v<T, double>) w.write_double(pick(40), v);
            else if constexpr (std::is_same_v<T, std::int32_t>) w.write_i32(pick(90), v);
            else if constexpr (std::is_same_v<T, std::int16_t>) w.write_i16(pick(70), v);
            else if constexpr (std::is_same_v<T, std::uint8_t>) w.write_byte(pick(280), v);
            else if constexpr (std::is_same_v<T, std::string>) w.write_string(code > 1 ? code : 1, v);
            else if constexpr (std::is_same_v<T, Handle>) w.write_handle(pick(330), v);
        },
        value);
}

// In DXF a handle at 360 is a hard owner and one at 330 a soft pointer. The owned flag picks
// between them per entry, so mixing them up would change which objects this one is taken to own.
void write_references(StickyWriter& w, const std::vector<model::AssocReference>& refs) {
    w.write_i32(90, count_of(refs.size()));
    for (const model::AssocReference& r : refs) w.write_handle(r.owned ? 360 : 330, r.handle);
}

// Writes a named parameter with its counted variables. Each variable is an evaluated value
// followed by its handle, and the parameter's own handle comes after the last variable, so it is
// still found when the list is empty.
void write_assoc_value_param(StickyWriter& w, const model::AssocValueParam& p) {
    w.write_i32(90, p.value_a);
    w.write_string(1, p.name);
    w.write_i32(90, p.value_b);
    w.write_i32(90, count_of(p.variables.size()));
    for (const model::AssocValueParamVariable& v : p.variables) {
        write_assoc_eval(w, v.value, v.code);
        w.write_handle(330, v.handle);
    }
    w.write_handle(330, p.handle);
}

// Shared tail of actions and of parameter-based bodies: a count, then the parameters back to back
// without a marker between them.
void write_value_params(StickyWriter& w, const std::vector<model::AssocValueParam>& params) {
    w.write_i32(90, count_of(params.size()));
    for (const model::AssocValueParam& p : params) write_assoc_value_param(w, p);
}

// Base part of plain actions, networks, variables and constraint groups. Those callers write it
// first and then add their own subclass marker, because DXF subclass data runs from base to
// derived.
void write_assoc_action(StickyWriter& w, const model::AssocAction& a) {
    w.write_string(100, "AcDbAssocAction");
    w.write_i32(90, a.version);
    w.write_i32(90, a.value_a);
    w.write_handle(330, a.owner_ref);
    w.write_handle(360, a.owned_body);
    w.write_i32(90, a.value_b);
    w.write_i32(90, a.value_c);
    write_references(w, a.references);
    // The groups below belong to version 2 and later. A version 1 action ends after its
    // references, and writing more would shift what the reader takes for the next fields.
    if (a.version < 2) return;
    // The two literal zeros, here and after the owned handles, hold fixed places in the layout.
    // Dropping either one moves the following count into the wrong position.
    w.write_i32(90, 0);
    w.write_i32(90, count_of(a.owned_handles.size()));
    for (Handle h : a.owned_handles) w.write_handle(360, h);
    w.write_i32(90, 0);
    write_value_params(w, a.value_params);
}

// Base part of the action parameters, reached directly or through the single-dependency and
// compound writers. Its layout depends on the file version as well as on the stored version
// number.
void write_assoc_action_param(StickyWriter& w, const model::AssocActionParam& p, DxfVersion v) {
    w.write_string(100, "AcDbAssocActionParam");
    w.write_i32(90, p.version);
    // This group exists only from AC1027 on. An older file goes straight from the version to the
    // name, so value_a is not carried there.
    if (from_ac1027(v)) w.write_i32(90, p.value_a);
    w.write_string(1, p.name);
}

// Writes three nested subclass parts in order: the base parameter, the single dependency, and the
// one named by marker. value_b belongs to that last part and must follow its marker. Callers
// append their further fields after this returns.
void write_assoc_single_dependency(StickyWriter& w, const model::AssocSingleDependencyActionParam& p, DxfVersion v,
                                   std::string_view marker) {
    write_assoc_action_param(w, p.param, v);
    w.write_string(100, "AcDbAssocSingleDependencyActionParam");
    w.write_i32(90, p.value_a);
    w.write_handle(330, p.dependency);
    w.write_string(100, marker);
    w.write_i32(90, p.value_b);
}

// Writes a parameter made of owned child parameters, then an optional trailing child record.
// Callers with fields of their own add a marker afterwards, so both early returns below end just
// this part of the record.
void write_assoc_compound(StickyWriter& w, const model::AssocCompoundActionParam& p, DxfVersion v) {
    write_assoc_action_param(w, p.param, v);
    w.write_string(100, "AcDbAssocCompoundActionParam");
    w.write_i32(90, p.version_a);
    w.write_i32(90, p.version_b);
    w.write_i32(90, count_of(p.handles.size()));
    for (Handle h : p.handles) w.write_handle(360, h);
    // No group says whether the child is there. Without it the part ends after the handle list.
    if (!p.child) return;
    const model::AssocChildParameter& c = *p.child;
    w.write_i32(90, c.version);
    w.write_i32(90, c.value_a);
    w.write_handle(330, c.handle_a);
    // value_a decides how long the child record is: with 0 it stops after handle_a, otherwise two
    // more handles follow with value_b between them.
    if (c.value_a == 0) return;
    w.write_handle(330, c.handle_b);
    w.write_i32(90, c.value_b);
    w.write_handle(330, c.handle_c);
}

// Opening part shared by the surface, annotation, array, view and smart center bodies. It holds a
// single number, and callers go on with their next marker or fields.
void write_assoc_action_body(StickyWriter& w, std::int32_t version) {
    w.write_string(100, "AcDbAssocActionBody");
    w.write_i32(90, version);
}

// Nothing at all for a body that holds nothing.
void write_assoc_parameter_body(StickyWriter& w, const model::AssocParamBasedActionBody& b) {
    // The marker is left out together with the fields, so the record goes from the action body
    // straight to the next subclass. Callers can therefore call this unconditionally.
    if (b.value_a == 0 && b.value_b == 0 && b.handles.empty() && b.value_params.empty() && b.handle.is_null())
        return;
    w.write_string(100, "AcDbAssocParamBasedActionBody");
    w.write_i32(90, b.value_a);
    w.write_i32(90, b.value_b);
    w.write_i32(90, count_of(b.handles.size()));
    for (Handle h : b.handles) w.write_handle(360, h);
    w.write_i32(90, b.value_c);
    write_value_params(w, b.value_params);
    // The last two fields are an alternative to the value parameters, not an addition. With one or
    // more parameters the part ends here; with a zero parameter count, value_d and the handle
    // follow.
    if (!b.value_params.empty()) return;
    w.write_i32(90, b.value_d);
    w.write_handle(330, b.handle);
}

// Indexed by the body's kind, so the order is part of the format. The kind numbers tested in
// write_assoc_surface refer to positions here: 7 is the trim entry, 8 the blend entry, 12 and 13
// the two edge entries.
constexpr std::array<std::string_view, 14> kSurfaceMarkers = {
    "AcDbAssocPlaneSurfaceActionBody",  "AcDbAssocExtendSurfaceActionBody",  "AcDbAssocExtrudedSurfaceActionBody",
    "AcDbAssocLoftedSurfaceActionBody", "AcDbAssocNetworkSurfaceActionBody", "AcDbAssocOffsetSurfaceActionBody",
    "AcDbAssocRevolvedSurfaceActionBody", "AcDbAssocTrimSurfaceActionBody",  "AcDbAssocBlendSurfaceActionBody",
    "AcDbAssocPatchSurfaceActionBody",  "AcDbAssocFilletSurfaceActionBody",  "AcDbAssocSweptSurfaceActionBody",
    "AcDbAssocEdgeChamferActionBody",   "AcDbAssocEdgeFilletActionBody",
};

// Writes the nested parts from the action body down to the concrete surface class. The parts up to
// the path-based one are the same for the whole family; kind then selects the marker and the
// fields that close the record.
void write_assoc_surface(StickyWriter& w, const model::AssocSurfaceActionBody& b) {
    write_assoc_action_body(w, b.value_a);
    write_assoc_parameter_body(w, b.parameter_body);
    w.write_string(100, "AcDbAssocSurfaceActionBody");
    w.write_i32(90, b.surface.value_a);
    w.write_handle(330, b.surface.handle);
    w.write_bool(290, b.surface.flag_a);
    w.write_i32(90, b.surface.value_b);
    w.write_bool(290, b.surface.flag_b);
    w.write_i16(70, b.surface.value_c);
    w.write_string(100, "AcDbAssocPathBasedSurfaceActionBody");
    w.write_i32(90, b.value_c);
    // A kind beyond the table takes entry 0, which keeps the index in range. Kind 20, for example,
    // gets the plane surface marker, and the switch below then adds no extra fields.
    w.write_string(100, kSurfaceMarkers[b.kind < kSurfaceMarkers.size() ? b.kind : 0]);
    // The chamfer and fillet edge classes have no number after their marker, unlike the other
    // entries of the table.
    if (b.kind != 12 && b.kind != 13) w.write_i32(90, b.value_b);
    // Kinds that have nothing beyond value_b fall to the default. A new case must match the
    // position of its marker in kSurfaceMarkers.
    switch (b.kind) {
    case 1: w.write_byte(280, b.byte_a); break;
    case 5: w.write_bool(290, b.flag_c); break;
    case 7:
        // Both flags use code 290 here, so their order alone tells them apart. The blend case
        // below gives each flag its own code from 290 to 294.
        w.write_bool(290, b.flag_c);
        w.write_bool(290, b.flag_d);
        w.write_double(40, b.real_a);
        break;
    case 8:
        w.write_bool(290, b.flag_c);
        w.write_bool(291, b.flag_d);
        w.write_bool(292, b.flag_e);
        w.write_i16(72, b.short_a);
        w.write_bool(293, b.flag_f);
        w.write_bool(294, b.flag_g);
        w.write_i16(73, b.short_b);
        break;
    case 10:
        w.write_i16(70, b.short_a);
        // The four reals are two 2D points, both at code 10: elements 0 and 1 form the first, 2
        // and 3 the second.
        w.write_point2d(10, b.reals[0], b.reals[1]);
        w.write_point2d(10, b.reals[2], b.reals[3]);
        break;
    default: break;
    }
}

// Indexed by the annotation body's kind. The mixed spelling and case is what goes into the file as
// the subclass marker, so the entries must not be made uniform.
constexpr std::array<std::string_view, 6> kAnnotationMarkers = {
    "AcDbAssocRestoreEntityStateActionBody", "AcDbAssocMLeaderActionBody", "ACDBASSOCALIGNEDDIMACTIONBODY",
    "Assoc3PointAngularDimActionBody",       "AssocOrdinatedDimActionBody", "AssocRotatedDimActionBody",
};

// Kind 0 has a layout of its own. The others share a start with the body version and handle, then
// split by kind: a counted list for kind 1, and two or three handles for the rest.
void write_assoc_annotation(StickyWriter& w, const model::AssocAnnotationActionBody& b) {
    // Out-of-range kinds are folded to 0 once here, so the marker lookup and the layout tests
    // below agree on the same kind.
    const std::uint8_t kind = b.kind < kAnnotationMarkers.size() ? b.kind : 0;
    if (kind == 0) {
        // This layout takes its action body number from value_a, while the other kinds take it
        // from body_value.
        write_assoc_action_body(w, b.value_a);
        w.write_string(100, kAnnotationMarkers[0]);
        w.write_i32(90, b.value_b);
        w.write_handle(330, b.handle_a);
        return;
    }
    write_assoc_action_body(w, b.body_value);
    w.write_i32(90, b.body_version);
    w.write_handle(330, b.body_handle);
    w.write_string(100, kAnnotationMarkers[kind]);
    w.write_i32(90, b.value_b);
    if (kind == 1) {
        w.write_i32(90, count_of(b.entries.size()));
        for (const model::AssocHandleValue& e : b.entries) {
            // The value comes before its handle here. The pairs of an associative variable hold
            // the same struct but are written handle first.
            w.write_i32(90, e.value);
            w.write_handle(330, e.handle);
        }
        return;
    }
    w.write_handle(330, b.handle_b);
    w.write_handle(330, b.handle_c);
    // Entry 3 is the three-point angular dimension, which needs one handle more than the aligned,
    // ordinate and rotated ones.
    if (kind == 3) w.write_handle(330, b.handle_d);
}

// Writes one item without a marker or count, so both array writers can use it and frame it in
// their own way. The five leading numbers end with flags, whose bit 0x10 announces the last
// handle.
void write_assoc_array_item(StickyWriter& w, const model::AssocArrayItem& it) {
    for (std::int32_t v : {it.value_a, it.value_b, it.value_c, it.value_d, it.flags}) w.write_i32(90, v);
    // The item's place is given either as a point or as a full matrix, never both. The different
    // codes, 11/21/31 against 40, let a reader see which form follows.
    if (it.uses_point) {
        w.write_double(11, it.point.x);
        w.write_double(21, it.point.y);
        w.write_double(31, it.point.z);
    } else {
        write_matrix(w, it.transform);
    }
    if (it.relative_transform) write_matrix(w, *it.relative_transform);
    if (it.handle_a) w.write_handle(330, *it.handle_a);
    // The bit decides here, not whether handle_b is filled. With flags 0x10 and no handle a null
    // one is written, so the group that the flags promise is present; with the bit clear handle_b
    // is left out.
    if (it.flags & 0x10) w.write_handle(330, it.handle_b.value_or(Handle{}));
}

// The item count comes before the text, and the items follow the text. Unlike the array body, no
// marker separates the items, so each one has to be read to its end to find the next.
void write_assoc_array_parameters(StickyWriter& w, const model::AssocArrayParameters& p) {
    w.write_string(100, "AcDbAssocArrayCommonParameters");
    w.write_i32(90, p.value_a);
    w.write_i32(90, count_of(p.items.size()));
    w.write_string(1, p.text);
    for (const model::AssocArrayItem& it : p.items) write_assoc_array_item(w, it);
    for (std::int32_t v : {p.value_b, p.value_c, p.value_d}) w.write_i32(90, v);
}

// Adds its own part after the action body and the optional parameter body. The modify variant
// calls this first and then appends its marker and entries.
void write_assoc_array_body(StickyWriter& w, const model::AssocArrayActionBody& b) {
    write_assoc_action_body(w, b.value_a);
    write_assoc_parameter_body(w, b.parameter_body);
    w.write_string(100, "AcDbAssocArrayActionBody");
    w.write_i32(90, b.value_b);
    w.write_string(1, b.text_a);
    w.write_i32(90, b.value_c);
    w.write_i32(90, count_of(b.items.size()));
    w.write_string(1, b.text_b);
    for (const model::AssocArrayItem& it : b.items) {
        // Each item in this list is introduced by its own marker, which belongs to the list and so
        // is written here and not by write_assoc_array_item.
        w.write_string(100, "AcDbAssocArrayItem");
        write_assoc_array_item(w, it);
    }
    write_matrix(w, b.transform);
}

// Base part of the value and geometry dependencies, also written alone for a plain one. The four
// flags share code 290, so their order in the list is the only thing that identifies them.
void write_assoc_dependency(StickyWriter& w, const model::AssocDependency& d) {
    w.write_string(100, "AcDbAssocDependency");
    w.write_i32(90, d.version);
    w.write_i32(90, d.value_a);
    for (bool f : {d.flag_a, d.flag_b, d.flag_c, d.flag_d}) w.write_bool(290, f);
    w.write_i32(90, d.value_b);
    w.write_handle(330, d.handle_a);
    // The name is optional, so a flag goes first and the string follows only when it is set. A
    // present but empty name still writes true and an empty string, which keeps it distinct from
    // no name.
    w.write_bool(290, d.name.has_value());
    if (d.name) w.write_string(1, *d.name);
    w.write_handle(330, d.handle_b);
    w.write_handle(330, d.handle_c);
    w.write_handle(360, d.handle_d);
    w.write_i32(90, d.value_c);
}

// A stored class name wins; otherwise the three known codes give one. Any other code yields an
// empty view, which the caller still writes as an empty string. The result may point into id, so
// it must not outlive it.
std::string_view subent_class_name(const model::AssocPersistentSubentId& id) {
    if (!id.class_name.empty()) return id.class_name;
    switch (id.code) {
    case 1: return "AcDbAssocSingleEdgePersSubentId";
    case 3: return "AcDbAssocEdgePersSubentId";
    case 5: return "AcDbAssocAsmBasedEntityPersSubentId";
    default: return {};
    }
}

void write_static_pers_subent_manager_dxf(StickyWriter& w, const model::PersSubentManager& m) {
    w.write_string(100, "AcDbPersSubentManager");
    for (std::int32_t v : {m.value_a, m.value_b, m.value_c, m.value_d, m.value_e}) w.write_i32(90, v);
    // The trailing values have no count written for them here; they follow the five fixed numbers
    // at the same code 90.
    for (std::int32_t v : m.values) w.write_i32(90, v);
}

// Writes one attachment point of an associative dimension. Which groups appear depends on
// osnap_type and on the object lists, and the closing flag at 75 tells the reader whether another
// reference follows for the same point.
void write_dimension_reference(StickyWriter& w, const model::AssocDimensionReference& r, bool chained) {
    w.write_string(1, r.class_name);
    w.write_i16(72, r.osnap_type);
    for (Handle h : r.main_objects) w.write_handle(331, h);
    // The subentity details describe the main object, so they are left out when there is none or
    // when osnap_type is 0.
    if (!r.main_objects.empty() && r.osnap_type != 0) {
        w.write_i32(73, r.main_subent_type);
        w.write_i32(91, r.main_gs_marker);
        for (const std::string& t : r.main_xrefs) w.write_string(301, t);
    }
    w.write_double(40, r.geometry_parameter);
    w.write_point3d(10, r.osnap_point);
    // These two snap types involve a second object, so its handles and subentity details follow at
    // codes of their own: 332, 74, 92 and 302.
    if (r.osnap_type == 6 || r.osnap_type == 11) {
        for (Handle h : r.intersection_objects) w.write_handle(332, h);
        w.write_i32(74, r.intersection_subent_type);
        w.write_i32(92, r.intersection_gs_marker);
        for (const std::string& t : r.intersection_xrefs) w.write_string(302, t);
    }
    write_flag(w, 75, chained);
}

// The associativity value is a bit mask that says which slots of references are in the file. It is
// written before the references, since it tells the reader how many slots to expect and which ones
// they fill.
void write_dimension_association_dxf(StickyWriter& w, const model::AssocDimensionAssociation& d) {
    w.write_string(100, "AcDbDimAssoc");
    w.write_handle(330, d.dimension);
    w.write_i32(90, static_cast<std::int32_t>(d.associativity));
    write_flag(w, 70, d.trans_space);
    w.write_i16(71, d.rotated_dimension_type);
    for (std::size_t bit = 0; bit < d.references.size(); ++bit) {
        // A mask of 5 has bits 0 and 2 set, so slots 0 and 2 are written and slot 1 is skipped
        // even if its list has entries.
        if ((d.associativity & (1u << bit)) == 0) continue;
        const std::vector<model::AssocDimensionReference>& list = d.references[bit];
        // A set bit promises a reference to the reader. An empty list therefore gets one default
        // reference, so that the next slot's data is not taken for this one.
        if (list.empty()) {
            write_dimension_reference(w, model::AssocDimensionReference{}, false);
            continue;
        }
        // The chained flag is set on each entry but the last: a list of three writes 1, 1, 0 at
        // code 75.
        for (std::size_t i = 0; i < list.size(); ++i) write_dimension_reference(w, list[i], i + 1 < list.size());
    }
}

// ---- 2D constraint groups ----

void write_constraint_common(StickyWriter& w, const model::AssocConstraintNode& n, DxfVersion v) {
    w.write_i32(90, n.id);
    if (!from_ac1027(v)) w.write_i16(70, n.node_flag);
    write_ids(w, n.connected_ids);
    if (from_ac1027(v)) w.write_i16(70, n.node_flag);
}

// Constraint id and two flags, used directly by the geometric constraints and as the first part of
// the explicit ones.
void write_geometrical(StickyWriter& w, const model::AssocGeometricalConstraint& g) {
    w.write_i32(90, static_cast<std::int32_t>(g.constraint_id));
    w.write_bool(290, g.first_flag);
    w.write_bool(290, g.second_flag);
}

// Extends the geometrical part with two handles and a mode. The handles use 340, a hard pointer in
// DXF, which refers to an object without owning it.
void write_explicit(StickyWriter& w, const model::AssocExplicitConstraint& e, std::uint8_t mode) {
    write_geometrical(w, e.constraint);
    w.write_handle(340, e.first_handle);
    w.write_handle(340, e.second_handle);
    w.write_byte(280, mode);
}

// Common start of the geometry nodes. Any type with geometry_handle and geometry_id can use it, so
// the node structs need no shared base.
template <typename T>
void write_head(StickyWriter& w, const T& t) {
    w.write_handle(330, t.geometry_handle);
    w.write_i32(90, t.geometry_id);
}

// Also writes the circle inside an arc, which then adds its two points. The three points repeat
// code 10 and the values repeat code 40, so the order in both lists carries the meaning.
void write_circle(StickyWriter& w, const cn::Circle& c, DxfVersion v) {
    write_head(w, c);
    for (const model::AssocPoint& p : {c.first_point, c.second_point, c.third_point}) w.write_point3d(10, p);
    for (double d : {c.first_value, c.second_value, c.third_value}) w.write_double(40, d);
    // From AC1027 the record has a fourth value. In an arc it still lands before the arc's own
    // points, because it belongs to the circle part.
    if (from_ac1027(v)) w.write_double(40, c.extra_value);
}

// Also the first part of a bounded ellipse, which appends two points after the value.
void write_ellipse(StickyWriter& w, const cn::Ellipse& e) {
    write_head(w, e);
    w.write_point3d(10, e.first_point);
    w.write_point3d(11, e.second_point);
    w.write_double(40, e.value);
}

// Writes the count, two extra numbers and then the items, all before the next list begins. The
// item callback supplies the group code and type, which lets number and point lists share this
// layout.
template <typename T, typename F>
void write_spline_list(StickyWriter& w, const std::vector<T>& items, std::int32_t a, std::int32_t b, F&& item) {
    w.write_i32(90, count_of(items.size()));
    w.write_i32(90, a);
    w.write_i32(90, b);
    for (const T& t : items) item(t);
}

// Writes the fields of one constraint node, chosen by the type its data holds. The class name and
// common part must already be out, since the reader needs the name to know which of these layouts
// follows. A type without a branch adds nothing.
void write_constraint_data(StickyWriter& w, const model::AssocConstraintNodeData& data, DxfVersion v) {
    std::visit(
        [&](const auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, cn::Geometrical>) {
                write_geometrical(w, d.constraint);
            } else if constexpr (std::is_same_v<T, cn::G2Smooth>) {
                write_geometrical(w, d.constraint);
                write_ids(w, d.ids);
            } else if constexpr (std::is_same_v<T, cn::HelpParameter>) {
                w.write_double(40, d.value);
                w.write_bool(290, d.flag);
            } else if constexpr (std::is_same_v<T, cn::Angle> || std::is_same_v<T, cn::RadiusDiameter>) {
                write_explicit(w, d.explicit_part, d.mode);
            } else if constexpr (std::is_same_v<T, cn::Orientation>) {
                write_geometrical(w, d.constraint);
                // Optional fields in these branches go without a presence flag, so an absent one
                // simply shortens the record.
                if (d.extra) w.write_i32(90, *d.extra);
            } else if constexpr (std::is_same_v<T, cn::Distance>) {
                write_explicit(w, d.explicit_part, d.mode);
                if (d.vector) w.write_point3d(10, *d.vector);
            } else if constexpr (std::is_same_v<T, cn::ImplicitPoint>) {
                write_head(w, d);
                if (d.point) w.write_point3d(10, *d.point);
                w.write_byte(280, d.point_kind);
                w.write_i32(90, d.first_index);
                w.write_i32(90, d.second_index);
            } else if constexpr (std::is_same_v<T, cn::Point>) {
                write_head(w, d);
                if (d.point) w.write_point3d(10, *d.point);
            } else if constexpr (std::is_same_v<T, cn::RigidSet>) {
                write_head(w, d);
                w.write_bool(290, d.flag);
                write_matrix(w, d.matrix);
                write_ids(w, d.ids);
            } else if constexpr (std::is_same_v<T, cn::Line>) {
                write_head(w, d);
                w.write_point3d(10, d.first_point);
                w.write_point3d(10, d.second_point);
            } else if constexpr (std::is_same_v<T, cn::BoundedLine>) {
                write_head(w, d);
                w.write_point3d(10, d.first_point);
                w.write_point3d(10, d.second_point);
                w.write_bool(290, d.flag);
                w.write_point3d(10, d.third_point);
                w.write_point3d(11, d.fourth_point);
            } else if constexpr (std::is_same_v<T, cn::Circle>) {
                write_circle(w, d, v);
            } else if constexpr (std::is_same_v<T, cn::Arc>) {
                write_circle(w, d.circle, v);
                w.write_point3d(10, d.fourth_point);
                w.write_point3d(11, d.fifth_point);
            } else if constexpr (std::is_same_v<T, cn::Ellipse>) {
                write_ellipse(w, d);
            } else if constexpr (std::is_same_v<T, cn::BoundedEllipse>) {
                write_ellipse(w, d.ellipse);
                w.write_point3d(10, d.third_point);
                w.write_point3d(11, d.fourth_point);
            } else if constexpr (std::is_same_v<T, cn::Spline>) {
                write_head(w, d);
                write_flag(w, 70, d.first_flag);
                write_flag(w, 70, d.second_flag);
                w.write_i32(90, d.int_value);
                w.write_double(40, d.real_value);
                auto real = [&](double r) { w.write_double(40, r); };
                // The three lists follow each other without markers; the count that opens each one
                // shows where it ends.
                write_spline_list(w, d.first_reals, d.first_reals_a, d.first_reals_b, real);
                write_spline_list(w, d.second_reals, d.second_reals_a, d.second_reals_b, real);
                write_spline_list(w, d.points, d.points_a, d.points_b,
                                  [&](const model::AssocPoint& p) { w.write_point3d(10, p); });
                write_ids(w, d.ids);
            }
        },
        data);
}

// Writes the action part, the group's fields and then its constraint nodes in one of two layouts.
// Before AC1027 each named node is a complete record; from then on the root node and a directory
// of names and ids come first, with the node contents after them.
void write_constraint_group(StickyWriter& w, const model::Assoc2dConstraintGroup& g, Handle self, DxfVersion v) {
    write_assoc_action(w, g.action);
    w.write_string(100, "AcDbAssoc2dConstraintGroup");
    // An unset version of 0 is written as 2; other versions pass through.
    w.write_i32(90, static_cast<std::int32_t>(g.version == 0 ? 2 : g.version));
    write_flag(w, 70, g.flag);
    for (const model::AssocPoint& p : g.vectors) w.write_point3d(10, p);
    w.write_handle(360, g.owned_handle);
    w.write_i32(90, count_of(g.handles.size()));
    for (Handle h : g.handles) w.write_handle(360, h);
    // The next id is never one a node already holds.
    std::int64_t next = g.next_node_id;
    // The sum is done in 64 bits because an id of 2147483647 plus one would overflow 32. With a
    // stored next id of 5 and nodes 3 and 9, the result is 10. The final cast clamps to the 32-bit
    // maximum.
    for (const model::AssocConstraintNode& n : g.nodes) next = std::max<std::int64_t>(next, std::int64_t{n.id} + 1);
    w.write_i32(90, support::saturating_cast<std::int32_t>(next));

    std::vector<const model::AssocConstraintNode*> named;
    const model::AssocConstraintNode* root = nullptr;
    for (const model::AssocConstraintNode& n : g.nodes) {
        // Nodes with a class name are ordinary ones; the first without a name is taken as the
        // root. The pointers refer into g.nodes, which stays unchanged for the whole call.
        if (!n.class_name.empty()) named.push_back(&n);
        else if (!root) root = &n;
    }
    if (!from_ac1027(v)) {
        // The older layout has no place for the root, so the count covers the named nodes alone.
        w.write_i32(90, count_of(named.size()));
        for (const model::AssocConstraintNode* n : named) {
            w.write_string(1, n->class_name);
            // Each node record in this layout carries the handle of the group it belongs to, which
            // is why the caller passes the object's handle in.
            w.write_handle(330, self);
            write_constraint_common(w, *n, v);
            write_constraint_data(w, n->data, v);
        }
        return;
    }
    if (root) {
        w.write_i32(90, root->id);
        write_ids(w, root->connected_ids);
        // The root's flag is reduced to a boolean at 290, whereas a named node writes its full
        // number at 70.
        w.write_bool(290, root->node_flag != 0);
    } else {
        // Without a root the same three places are filled with id 0, no connected ids and a false
        // flag, so the node count below stays where the reader looks for it.
        w.write_i32(90, 0);
        w.write_i32(90, 0);
        w.write_bool(290, false);
    }
    w.write_i32(90, count_of(named.size()));
    // This directory and the contents below must run over named in the same order, because the
    // contents repeat the id but not the class name that tells how to read them.
    for (const model::AssocConstraintNode* n : named) {
        w.write_string(1, n->class_name);
        w.write_i32(90, n->id);
    }
    for (const model::AssocConstraintNode* n : named) {
        write_constraint_common(w, *n, v);
        write_constraint_data(w, n->data, v);
    }
}

// Indexed by the kind of a view object parameter; a value beyond the table falls back to entry 0
// at the place of use.
constexpr std::array<std::string_view, 4> kViewObjectMarkers = {
    "AcDbAssocViewBorderActionParam", "AcDbAssocViewRepActionParam", "AcDbAssocViewSymbolActionParam",
    "AcDbAssocViewStyleActionParam"};

// Uses the enumerator as the index of the variant alternative, so AssociativeKind and
// AssociativeData must keep the same order. std::get throws if another alternative is held, so
// call it only under the matching case. The result is a reference into the data, not a copy.
template <AssociativeKind K>
const auto& body_of(const model::AssociativeData& d) {
    return std::get<static_cast<std::size_t>(K)>(d);
}

// The dependency, action, network and variable kinds; false for the
// others.
bool write_action_kinds(StickyWriter& w, const model::AssociativeObject& o, DxfVersion v) {
    const model::AssociativeData& d = o.data;
    using K = AssociativeKind;
    // A true result means the kind was handled here, not that the output succeeded; write_body
    // checks the status for that. On false no group has been written, so the other switch can
    // start from a clean record.
    switch (model::associative_kind(d)) {
    case K::Dependency: write_assoc_dependency(w, body_of<K::Dependency>(d)); return true;
    case K::ValueDependency: {
        const auto& b = body_of<K::ValueDependency>(d);
        write_assoc_dependency(w, b.dependency);
        w.write_string(100, "AcDbAssocValueDependency");
        w.write_i32(90, b.value_a);
        w.write_string(1, b.text);
        write_assoc_eval(w, b.value.value, b.value.code);
        return true;
    }
    case K::GeomDependency: {
        const auto& b = body_of<K::GeomDependency>(d);
        write_assoc_dependency(w, b.dependency);
        w.write_string(100, "AcDbAssocGeomDependency");
        w.write_i32(90, b.version);
        w.write_bool(290, b.flag_a);
        // The resolved name is written even when it is empty, which keeps the string's place ahead
        // of the values.
        w.write_string(1, subent_class_name(b.subent_id));
        for (std::int32_t value : b.subent_id.values) w.write_i32(90, value);
        w.write_bool(290, b.subent_id.flag_a);
        return true;
    }
    case K::SurfaceActionBody: write_assoc_surface(w, body_of<K::SurfaceActionBody>(d)); return true;
    case K::Action: write_assoc_action(w, body_of<K::Action>(d)); return true;
    case K::Network: {
        const auto& b = body_of<K::Network>(d);
        write_assoc_action(w, b.action);
        w.write_string(100, "AcDbAssocNetwork");
        w.write_i32(90, b.version);
        w.write_i32(90, b.value_a);
        write_references(w, b.references);
        w.write_i32(90, count_of(b.handles.size()));
        // These handles go out as soft pointers at 330, separate from the references above, where
        // each entry chooses between owning and pointing.
        for (Handle h : b.handles) w.write_handle(330, h);
        return true;
    }
    case K::AnnotationActionBody: write_assoc_annotation(w, body_of<K::AnnotationActionBody>(d)); return true;
    case K::AssocPersSubentManager: {
        const auto& b = body_of<K::AssocPersSubentManager>(d);
        w.write_string(100, "AcDbAssocPersSubentManager");
        for (std::int32_t value : {b.value_a, b.value_b, b.value_c, b.value_d}) w.write_i32(90, value);
        for (std::int32_t value : b.values) w.write_i32(90, value);
        w.write_bool(290, b.flag_a);
        return true;
    }
    case K::EdgeActionParam: {
        const auto& b = body_of<K::EdgeActionParam>(d);
        write_assoc_single_dependency(w, b.param, v, "AcDbAssocEdgeActionParam");
        w.write_handle(330, b.handle);
        w.write_bool(290, b.flag);
        w.write_i32(90, b.curve_code);
        // Each curve value takes its group code from its own type: 70 for a flag, 90 for an
        // integer, 40 for a real and 10 for a point. No count is written, only the curve code
        // before them.
        for (const model::AssocCurveValue& value : b.curve)
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, bool>) write_flag(w, 70, x);
                    else if constexpr (std::is_same_v<T, std::int32_t>) w.write_i32(90, x);
                    else if constexpr (std::is_same_v<T, double>) w.write_double(40, x);
                    else w.write_point3d(10, x);
                },
                value);
        return true;
    }
    case K::ConstraintGroup: write_constraint_group(w, body_of<K::ConstraintGroup>(d), o.handle, v); return true;
    case K::Variable: {
        const auto& b = body_of<K::Variable>(d);
        write_assoc_action(w, b.action);
        w.write_string(100, "AcDbAssocVariable");
        w.write_i32(90, b.value_a);
        // The list holds pointers because an initializer list of strings would copy all four
        // texts.
        for (const std::string* t : {&b.text_a, &b.text_b, &b.text_c, &b.text_d}) w.write_string(1, *t);
        write_assoc_eval(w, b.value.value, b.value.code);
        w.write_bool(290, b.flag_a);
        // The fifth text is there only when the flag just written is true; otherwise flag_b
        // follows directly.
        if (b.flag_a) w.write_string(1, b.text_e);
        w.write_bool(290, b.flag_b);
        w.write_i32(90, count_of(b.pairs.size()));
        for (const model::AssocHandleValue& p : b.pairs) {
            // Handle first, then value, the reverse of the order in the annotation entries.
            w.write_handle(360, p.handle);
            w.write_i32(90, p.value);
        }
        return true;
    }
    default: return false;
    }
}

// The action parameter kinds and the remaining bodies.
DxfResult<void> write_parameter_kinds(StickyWriter& w, const model::AssociativeObject& o, DxfVersion v) {
    const model::AssociativeData& d = o.data;
    using K = AssociativeKind;
    switch (model::associative_kind(d)) {
    case K::ActionParam: write_assoc_action_param(w, body_of<K::ActionParam>(d), v); break;
    case K::CompoundActionParam: write_assoc_compound(w, body_of<K::CompoundActionParam>(d), v); break;
    // Has the same layout as the compound parameter and adds no marker of its own.
    case K::PointRefActionParam: write_assoc_compound(w, body_of<K::PointRefActionParam>(d), v); break;
    case K::OsnapPointRefActionParam: {
        const auto& b = body_of<K::OsnapPointRefActionParam>(d);
        write_assoc_compound(w, b.compound, v);
        w.write_string(100, "ACDBASSOCOSNAPPOINTREFACTIONPARAM");
        w.write_i32(90, b.value_a);
        w.write_i32(90, b.value_b);
        w.write_double(40, b.value_c);
        break;
    }
    case K::ObjectActionParam:
        write_assoc_single_dependency(w, body_of<K::ObjectActionParam>(d), v, kObjectParam);
        break;
    case K::PathActionParam: {
        const auto& b = body_of<K::PathActionParam>(d);
        write_assoc_compound(w, b.compound, v);
        w.write_string(100, "AcDbAssocPathActionParam");
        w.write_i32(90, b.value_a);
        break;
    }
    case K::DimDependencyBody: {
        write_dependency_body(w, body_of<K::DimDependencyBody>(d), "AcDbAssocDimDependencyBody");
        break;
    }
    case K::FaceActionParam: {
        const auto& b = body_of<K::FaceActionParam>(d);
        write_assoc_single_dependency(w, b.param, v, "AcDbAssocFaceActionParam");
        w.write_i32(90, b.value_a);
        break;
    }
    case K::VertexActionParam: {
        const auto& b = body_of<K::VertexActionParam>(d);
        write_assoc_single_dependency(w, b.param, v, "AcDbAssocVertexActionParam");
        w.write_point3d(10, b.point);
        break;
    }
    case K::AsmBodyActionParam: {
        const auto& b = body_of<K::AsmBodyActionParam>(d);
        write_assoc_single_dependency(w, b.param, v, "AcDbAssocAsmbodyActionParam");
        w.write_string(100, "AcDbModelerGeometry");
        // Without stored geometry an empty AcisData is passed, so the modeler part is still
        // written. This call returns a result of its own, and a failure leaves at once instead of
        // waiting for the status at the end. A set acis must hold a valid inner pointer, as it is
        // dereferenced twice.
        if (auto r = write_acis_data(w, b.acis ? **b.acis : AcisData{}); !r) return r;
        break;
    }
    case K::ArrayParameters:
        write_assoc_array_parameters(w, body_of<K::ArrayParameters>(d));
        // The closing marker is the object's own class name, so this one kind can serve different
        // parameter classes with the same common part.
        w.write_string(100, o.class_name);
        break;
    case K::ArrayActionBody: write_assoc_array_body(w, body_of<K::ArrayActionBody>(d)); break;
    case K::ArrayModifyActionBody: {
        const auto& b = body_of<K::ArrayModifyActionBody>(d);
        write_assoc_array_body(w, b.body);
        w.write_string(100, "AcDbAssocArrayModifyActionBody");
        w.write_i16(70, b.value_a);
        // Counts the entries, not the numbers inside them; the numbers of an entry follow each
        // other without a count.
        w.write_i32(90, count_of(b.entries.size()));
        for (const auto& e : b.entries)
            for (std::int32_t value : e) w.write_i32(90, value);
        break;
    }
    case K::DimensionAssociation: write_dimension_association_dxf(w, body_of<K::DimensionAssociation>(d)); break;
    case K::PersSubentManager: write_static_pers_subent_manager_dxf(w, body_of<K::PersSubentManager>(d)); break;
    case K::ViewRepActionBody: {
        const auto& b = body_of<K::ViewRepActionBody>(d);
        write_assoc_action_body(w, b.value_a);
        w.write_string(100, "AcDbAssocViewRepActionBody");
        w.write_i16(70, b.value_b);
        w.write_handle(360, b.handle);
        w.write_i32(90, b.value_c);
        w.write_double(40, b.real);
        break;
    }
    case K::ViewObjectActionParam: {
        const auto& b = body_of<K::ViewObjectActionParam>(d);
        // The generic object part comes first, with its marker and number; the view class then
        // adds a second marker chosen by kind.
        write_assoc_single_dependency(w, b.param, v, kObjectParam);
        w.write_string(100, kViewObjectMarkers[b.kind < kViewObjectMarkers.size() ? b.kind : 0]);
        w.write_i16(70, b.value_a);
        break;
    }
    case K::ViewRepHatchManager: {
        const auto& b = body_of<K::ViewRepHatchManager>(d);
        write_assoc_compound(w, b.compound, v);
        w.write_string(100, "AcDbAssocViewRepHatchManager");
        w.write_i16(70, b.value_a);
        w.write_i32(90, count_of(b.entries.size()));
        for (const model::AssocViewRepHatchEntry& e : b.entries) {
            // Code 160 takes a 64-bit integer, so the first two fields of an entry keep their
            // width. The third goes out as an ordinary 32-bit value.
            w.write_i64(160, static_cast<std::int64_t>(e.value_a));
            w.write_i64(160, static_cast<std::int64_t>(e.value_b));
            w.write_i32(90, e.value_c);
            w.write_handle(330, e.handle);
        }
        break;
    }
    case K::ViewRepHatchActionParam: {
        const auto& b = body_of<K::ViewRepHatchActionParam>(d);
        write_assoc_single_dependency(w, b.param, v, kObjectParam);
        w.write_string(100, "AcDbAssocViewRepHatchActionParam");
        w.write_i16(70, b.value_a);
        w.write_point3d(210, b.point);
        w.write_i32(90, b.value_b);
        w.write_i32(90, b.value_c);
        break;
    }
    case K::ViewLabelActionParam: {
        const auto& b = body_of<K::ViewLabelActionParam>(d);
        write_assoc_single_dependency(w, b.param, v, kObjectParam);
        w.write_string(100, "AcDbAssocViewLabelActionParam");
        w.write_i16(70, b.value_a);
        w.write_i16(70, b.value_b);
        // This point has just two components, so they are written singly at 210 and 220. The hatch
        // parameter above has three and uses the point writer.
        w.write_double(210, b.point[0]);
        w.write_double(220, b.point[1]);
        w.write_byte(280, b.value_c);
        break;
    }
    case K::SmartCenterActionBody: {
        const auto& b = body_of<K::SmartCenterActionBody>(d);
        write_assoc_action_body(w, b.value_a);
        write_assoc_parameter_body(w, b.parameter_body);
        w.write_string(100, "AcDbSmartCenterActionBody");
        w.write_i32(90, b.value_b);
        break;
    }
    default: break;
    }
    // The single writes above are not checked one by one; their outcome is reported here through
    // the writer's status.
    return w.status();
}

// Tries the two switches in turn, so a kind belongs in just one of them. A case added to
// write_action_kinds hides one of the same kind in write_parameter_kinds.
DxfResult<void> write_body(SectionWriter& s, const model::AssociativeObject& o) {
    StickyWriter& w = s.encoder();
    if (write_action_kinds(w, o, s.version())) return w.status();
    return write_parameter_kinds(w, o, s.version());
}

}  // namespace

// Entry point for one associative object. The head, with its name, handles and reactors, has to
// come before the subclass data. If it fails, the error is returned and no body is written after
// it.
DxfResult<void> write_associative_value(SectionWriter& s, const model::AssociativeObject& object) {
    if (auto r = s.write_stored_object_head(object.name, object.handle, object.reactors, object.xdictionary_handle,
                                            object.owner_handle);
        !r)
        return r;
    return write_body(s, object);
}

}  // namespace plotwerk::io::dxf::writer

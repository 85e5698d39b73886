/*
 * Decodes the body of one associative record into the model value for its class. The class name
 * selects a layout entry, decode switches on that entry's layout, and the chosen reader takes the
 * fields from the merged reader in stored order. Most readers just run the shared walk for their
 * type; the longer ones handle parts whose shape depends on a code, a version or the bits left.
 * The merged reader is the one shared state: it holds the position and the sticky error, so calls
 * must follow the record's order, and a returned value may be only partly filled.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/objects/associative_layout.hpp"

#include <utility>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

using model::AssociativeData;
using model::AssociativeKind;

using objects::read_h;
constexpr auto read_point = objects::read_3bd;

// A list of entries whose BL count passed the count check; the list ends
// with the entry during which the record's first problem was met, since
// every later entry would only hold zeros.
template <typename F>
void for_each_entry(DwgMergedReader& r, std::int64_t n, F&& entry) {
    // A count of zero or less runs no entry. The error test comes after the entry, so the failing
    // one is still kept: with a count of 1000 and a problem in the third entry, the callback runs
    // three times. Testing here also stops a large count from filling memory with zero entries.
    for (std::int64_t i = 0; i < n; ++i) {
        entry();
        if (r.has_error()) break;
    }
}

// A part read by its walk.
template <typename T, typename... Extra>
T walked(DwgMergedReader& r, DxfVersion dxf, Extra... extra) {
    // The format family comes from the reader, while the DXF version is the caller's choice. Extra
    // arguments go to the walk unchanged, which is how read_compound hands over its child flag.
    // The part is returned even if the walk met an error.
    T part;
    record_walk::Reading io{r, r.main().family(), dxf};
    associative_walk::walk(io, part, extra...);
    return part;
}

// ---- dependencies ----

// The sub-entity id has a coded and a named form; nothing in the record
// says which, so the drawing's version and what is left of the record
// decide.
model::AssocPersistentSubentId read_subent_id(DwgMergedReader& r, DxfVersion dxf) {
    // The choice between the two forms is made from the reader's current position, so everything
    // stored before the id must have been read already.
    DwgBitReader& m = r.main();
    model::AssocPersistentSubentId id;
    // Unread text means that a class name is still to come, which points to the named form. A
    // missing text reader, a negative cursor or a cursor at the end of the stream all count as no
    // text left.
    const bool text_left = r.text && r.text->text_cursor() >= 0 && r.text->text_cursor() < r.text->text_stream_end();
    // All the conditions must hold for the coded form: AC1027 or later, no earlier error, no text
    // left and at least 12 bits in the main stream. In any other case the named form is tried.
    const bool coded = dxf >= DxfVersion::AC1027 && !r.has_error() && !text_left && r.main_remaining_bits() > 11;
    if (coded) {
        id.flag_b = m.read_bit();
        // A code that cannot be read becomes 0, and the class name is then derived from that 0, so
        // code and name still agree.
        id.code = static_cast<std::uint32_t>(m.try_read_bit_long().value_or(0));
        id.class_name = std::string(model::AssocPersistentSubentId::resolved_class_name(id.code));
        // The number of values is not stored; it follows from the code. The loop ends at the first
        // failed read, so the list can be shorter than this count, and code that indexes it must
        // check its size.
        const std::size_t n = model::AssocPersistentSubentId::value_count(id.code);
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<std::int32_t> v = m.try_read_bit_long();
            if (!v) break;
            id.values.push_back(*v);
        }
    } else if (std::optional<std::string> name = text_reader(r).try_read_variable_text()) {
        // A name without a known code gets code 0, but the name itself is kept, so it is the name
        // that still tells such ids apart. If the text cannot be read at all, code and name keep
        // their defaults.
        id.code = model::AssocPersistentSubentId::code_for_class_name(*name).value_or(0);
        id.class_name = std::move(*name);
    }
    // This bit closes both forms. It is read only if a bit is left, so a record that ends here
    // keeps the default flag instead of causing a read past the end.
    if (r.main_remaining_bits() >= 1) id.flag_a = m.read_bit();
    return id;
}

// The sub-entity id must come after the walk, since read_subent_id judges its form by what the
// walk has left unread.
model::AssocGeomDependency read_geom_dependency(DwgMergedReader& r, DxfVersion dxf) {
    auto d = walked<model::AssocGeomDependency>(r, dxf);
    d.subent_id = read_subent_id(r, dxf);
    return d;
}

// The body is shared with dynamic blocks, so their walk reads it, not the associative one.
plotwerk::BlockParameterDependencyBody read_dim_dependency_body(DwgMergedReader& r) {
    return objects::read_walked<plotwerk::BlockParameterDependencyBody>(
        r, [](auto& io, auto& b) { dynamic_block_walk::walk(io, b); });
}

// ---- action parameters ----

model::AssocEdgeActionParam read_edge_param(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocEdgeActionParam p;
    // The single-dependency part comes first, followed by the parameter's own handle, flag and
    // curve code.
    p.param = read_single_dependency(r, dxf);
    p.handle = read_h(r);
    p.flag = m.read_bit();
    p.curve_code = m.read_bit_long();
    // The kind is worked out from the code and takes no bits from the record. The raw code is kept
    // beside it, and it is this code that steers the reading of the curve values below.
    p.curve_kind = model::edge_curve_kind(p.curve_code);
    read_edge_curve(r, p.curve_code, p.curve, 0);
    return p;
}

model::AssocAsmBodyActionParam read_asm_body_param(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                   bool has_ds_binary_data) {
    model::AssocAsmBodyActionParam p;
    p.param = read_single_dependency(r, dxf);
    // Unless the data store holds it, the body is in the record at every
    // version, behind its empty bit from R2013 on as well: read as the
    // writer puts it, so that a parameter with a solid reads back whole.
    entities::AcisEntityData body = has_ds_binary_data ? entities::read_acis_entity(r, dwg, dxf, false)
                                                       : entities::read_record_acis_entity(r, dwg, dxf);
    // The body is stored only if text or binary data came back, so an empty optional means that
    // the parameter has no solid, as opposed to one with empty data.
    if (!body.sat_text.empty() || !body.sab_bytes.empty()) {
        AcisData acis;
        acis.sat = std::move(body.sat_text);
        acis.sab = std::move(body.sab_bytes);
        acis.is_binary = body.is_binary;
        p.acis.emplace(std::move(acis));
    }
    p.wires = std::move(body.wires);
    p.silhouettes = std::move(body.silhouettes);
    p.modeler_version = body.modeler_version;
    // The handle is present only from modeler version 2 on, so the version must be known before
    // this test. For lower versions the handle keeps its default and nothing is read.
    if (p.modeler_version >= 2) p.handle = read_h(r);
    return p;
}

model::AssocViewObjectActionParam read_view_object_param(DwgMergedReader& r, DxfVersion dxf, std::uint8_t kind) {
    auto p = walked<model::AssocViewObjectActionParam>(r, dxf);
    // The kind comes from the layout entry chosen by class name, not from the record. It is set
    // after the walk because the walk helper creates the part itself.
    p.kind = kind;
    return p;
}

// ---- action bodies ----

model::AssocSurfaceActionBody read_surface_body(DwgMergedReader& r, DxfVersion dxf, std::uint8_t kind) {
    model::AssocSurfaceActionBody b;
    // The kind is set before the walk, so the walk already has it while reading. The general
    // helper starts from a fresh part and would not allow this, so the reading context is built by
    // hand.
    b.kind = kind;
    record_walk::Reading io{r, r.main().family(), dxf};
    associative_walk::walk(io, b);
    return b;
}

// ---- dispatch ----

using Entry = model::AssociativeLayoutEntry;
using Decoder = model::AssociativeLayout;

// Ties a decoded value to its kind at compile time. Classes may share a C++ type, as the compound
// and point-reference parameters do, so the type alone would not tell which class was read.
template <AssociativeKind K, typename T>
AssociativeData as(T&& value) { return model::associative_as<K>(std::forward<T>(value)); }

AssociativeData decode(DwgMergedReader& r, const Entry& e, DwgVersion dwg, DxfVersion dxf, bool has_ds_binary_data) {
    using K = AssociativeKind;
    // There is no default case, which lets a compiler that checks enum switches report a layout
    // without a reader. A value outside the enum falls through to the empty result at the end.
    switch (e.layout) {
    case Decoder::Action: return as<K::Action>(read_action(r));
    case Decoder::Network: return as<K::Network>(walked<model::AssocNetwork>(r, dxf));
    case Decoder::Variable: return as<K::Variable>(walked<model::AssocVariable>(r, dxf));
    case Decoder::ConstraintGroup: {
        // The action part lies in front of the group's own fields, so it is read first and then
        // moved into the group.
        model::AssocAction action = read_action(r);
        return as<K::ConstraintGroup>(read_constraint_group(r, std::move(action), dxf));
    }
    case Decoder::Dependency: return as<K::Dependency>(read_dependency(r));
    case Decoder::ValueDependency: return as<K::ValueDependency>(walked<model::AssocValueDependency>(r, dxf));
    case Decoder::GeomDependency: return as<K::GeomDependency>(read_geom_dependency(r, dxf));
    case Decoder::DimDependencyBody: return as<K::DimDependencyBody>(read_dim_dependency_body(r));
    case Decoder::AssocSubentManager:
        return as<K::AssocPersSubentManager>(walked<model::AssocPersSubentManager>(r, dxf));
    case Decoder::StaticSubentManager: return as<K::PersSubentManager>(read_static_pers_subent_manager(r));
    case Decoder::ActionParam: return as<K::ActionParam>(read_action_param(r, dxf));
    // Compound and point-reference parameters share one reader; the flag tells its walk whether a
    // child is wanted.
    case Decoder::Compound: return as<K::CompoundActionParam>(read_compound(r, dxf, false));
    case Decoder::PointRef: return as<K::PointRefActionParam>(read_compound(r, dxf, true));
    case Decoder::OsnapPointRef:
        return as<K::OsnapPointRefActionParam>(walked<model::AssocOsnapPointRefActionParam>(r, dxf));
    case Decoder::Path: return as<K::PathActionParam>(walked<model::AssocPathActionParam>(r, dxf));
    case Decoder::Object: return as<K::ObjectActionParam>(read_single_dependency(r, dxf));
    case Decoder::Vertex: return as<K::VertexActionParam>(walked<model::AssocVertexActionParam>(r, dxf));
    case Decoder::Face: return as<K::FaceActionParam>(walked<model::AssocFaceActionParam>(r, dxf));
    case Decoder::Edge: return as<K::EdgeActionParam>(read_edge_param(r, dxf));
    // Of all the cases, this is the one that needs to know whether the modeler data lives in the
    // data store.
    case Decoder::AsmBody: return as<K::AsmBodyActionParam>(read_asm_body_param(r, dwg, dxf, has_ds_binary_data));
    case Decoder::ViewObject: return as<K::ViewObjectActionParam>(read_view_object_param(r, dxf, e.kind));
    case Decoder::ViewLabel:
        return as<K::ViewLabelActionParam>(walked<model::AssocViewLabelActionParam>(r, dxf));
    case Decoder::ViewHatchParam:
        return as<K::ViewRepHatchActionParam>(walked<model::AssocViewRepHatchActionParam>(r, dxf));
    case Decoder::ViewHatchManager:
        return as<K::ViewRepHatchManager>(walked<model::AssocViewRepHatchManager>(r, dxf));
    case Decoder::Surface: return as<K::SurfaceActionBody>(read_surface_body(r, dxf, e.kind));
    case Decoder::Annotation: return as<K::AnnotationActionBody>(read_annotation_action(r, dwg, dxf, e.kind));
    case Decoder::SmartCenter:
        return as<K::SmartCenterActionBody>(walked<model::AssocSmartCenterActionBody>(r, dxf));
    case Decoder::ViewRepBody: return as<K::ViewRepActionBody>(walked<model::AssocViewRepActionBody>(r, dxf));
    case Decoder::ArrayBody: return as<K::ArrayActionBody>(read_array_action_body(r, dxf));
    case Decoder::ArrayModifyBody:
        return as<K::ArrayModifyActionBody>(walked<model::AssocArrayModifyActionBody>(r, dxf));
    case Decoder::ArrayParameters: return as<K::ArrayParameters>(read_array_parameters(r));
    case Decoder::DimensionAssociation: return as<K::DimensionAssociation>(read_dimension_association(r));
    }
    return {};
}

}  // namespace

std::optional<AssociativeData> read_associative_data(DwgMergedReader& r, std::string_view class_name, DwgVersion dwg,
                                                     DxfVersion dxf, bool has_ds_binary_data) {
    // The lookup uses the name alone, so for an unknown class the reader has not moved and the
    // caller can still treat the body in another way.
    if (const Entry* e = model::associative_layout(class_name)) return decode(r, *e, dwg, dxf, has_ds_binary_data);
    return std::nullopt;
}

// Takes the DXF version from the reader, not from a parameter. Other readers here use the version
// passed in by the caller, so the two must agree for a record that mixes both.
model::AssocAction read_action(DwgMergedReader& r) { return walked<model::AssocAction>(r, r.main().version()); }

std::vector<Handle> read_handles(DwgMergedReader& r, std::int64_t count) {
    std::vector<Handle> out;
    // The stored count goes through the check before the loop, so a damaged count does not decide
    // how many handles are collected.
    for_each_entry(r, r.checked_count(count), [&] { out.push_back(read_h(r)); });
    return out;
}

std::vector<model::AssocValueParam> read_value_params(DwgMergedReader& r, std::int64_t count) {
    std::vector<model::AssocValueParam> out;
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    // The count is narrowed to 32 bits only after the check, not before, so an oversized value
    // cannot wrap into one that looks plausible.
    associative_walk::value_params(io, out, static_cast<std::int32_t>(r.checked_count(count)));
    return out;
}

model::AssocCodedValue read_eval_variant(DwgMergedReader& r) {
    // The walk fills the value and its group code together; the code is needed later to tell how
    // the value is to be understood.
    return objects::read_walked<model::AssocCodedValue>(
        r, [](auto& io, auto& out) { associative_walk::eval(io, out.value, out.code); });
}

model::AssocParamBasedActionBody read_parameter_body(DwgMergedReader& r, DxfVersion dxf) {
    return walked<model::AssocParamBasedActionBody>(r, dxf);
}

model::AssocDependency read_dependency(DwgMergedReader& r) {
    return walked<model::AssocDependency>(r, r.main().version());
}

model::PersSubentManager read_static_pers_subent_manager(DwgMergedReader& r) {
    return walked<model::PersSubentManager>(r, r.main().version());
}

model::AssocActionParam read_action_param(DwgMergedReader& r, DxfVersion dxf) {
    return walked<model::AssocActionParam>(r, dxf);
}

// Serves as a complete record for object parameters and as the leading part of edge and body
// parameters, so a change here affects all three.
model::AssocSingleDependencyActionParam read_single_dependency(DwgMergedReader& r, DxfVersion dxf) {
    return walked<model::AssocSingleDependencyActionParam>(r, dxf);
}

model::AssocCompoundActionParam read_compound(DwgMergedReader& r, DxfVersion dxf, bool with_child) {
    return walked<model::AssocCompoundActionParam>(r, dxf, with_child);
}

// Values are appended to one flat list without separators, so a consumer must follow the same code
// and counts to split it again. The code of the outermost curve is not in the list; the caller
// holds it.
void read_edge_curve(DwgMergedReader& r, std::int32_t code, std::vector<model::AssocCurveValue>& out, int depth) {
    DwgBitReader& m = r.main();
    auto points = [&](int n) {
        for (int i = 0; i < n; ++i) out.emplace_back(read_point(m));
    };
    auto reals = [&](int n) {
        for (int i = 0; i < n; ++i) out.emplace_back(m.read_bit_double());
    };
    switch (code) {
    // The fixed shapes store no count: code 11 appends seven values, three points and then four
    // reals, and code 17 appends eight. Points come before reals in both.
    case 11: points(3), reals(4); break;
    case 17: points(3), reals(5); break;
    case 19:
    case 23: points(2); break;
    // Two flags, a long and a real are followed by three groups, each with a count, two longs and
    // its entries. Groups 0 and 1 hold reals, group 2 holds points. With counts 2, 3 and 4 the
    // list grows by 4 + 9 + 9 = 22 values.
    case 42: {
        out.emplace_back(m.read_bit());
        out.emplace_back(m.read_bit());
        out.emplace_back(m.read_bit_long());
        reals(1);
        for (int group = 0; group < 3; ++group) {
            const std::int32_t raw = m.read_bit_long();
            const std::int64_t n = r.checked_count(raw);
            // The count is kept as stored, while the checked one drives the loop. After an error
            // the list may therefore hold fewer entries than this number says.
            out.emplace_back(raw);
            out.emplace_back(m.read_bit_long());
            out.emplace_back(m.read_bit_long());
            for_each_entry(r, n, [&] {
                if (group < 2) reals(1);
                else points(1);
            });
        }
        break;
    }
    case 47: {
        // A chain of nested curves ends at depth 8, whatever the data says.
        if (depth >= 8) break;
        // A count is followed by that many curves, each with its code in front of its values. Two
        // children of codes 19 and 23 append 2, 19, two points, 23 and two points, seven values in
        // all. Since the outermost call has depth 0, levels 0 to 7 can hold children; at level 8
        // nothing is read or appended, not even the count.
        const std::int32_t raw = m.read_bit_long();
        out.emplace_back(raw);
        for_each_entry(r, r.checked_count(raw), [&] {
            const std::int32_t nested = m.read_bit_long();
            out.emplace_back(nested);
            read_edge_curve(r, nested, out, depth + 1);
        });
        break;
    }
    // An unknown code reads and appends nothing, and sets no error by itself.
    default: break;
    }
}

model::AssocAnnotationActionBody read_annotation_action(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                        std::uint8_t kind) {
    model::AssocAnnotationActionBody b;
    b.kind = kind;
    // The DWG version comes from the caller here, where the general helper would take the family
    // from the reader. The kind is again set before the walk, so it is available during it.
    record_walk::Reading io{r, dwg, dxf};
    associative_walk::walk(io, b);
    return b;
}

model::AssocArrayParameters read_array_parameters(DwgMergedReader& r) {
    return walked<model::AssocArrayParameters>(r, r.main().version());
}

model::AssocArrayActionBody read_array_action_body(DwgMergedReader& r, DxfVersion dxf) {
    return walked<model::AssocArrayActionBody>(r, dxf);
}

}  // namespace plotwerk::io::dwg::object_reader::associative

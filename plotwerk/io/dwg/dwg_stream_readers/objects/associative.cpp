#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/objects/associative_layout.hpp"

#include <utility>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

using model::AssociativeData;
using model::AssociativeKind;

using objects::read_h;
constexpr auto read_point = objects::read_3bd;

model::AssocMatrix read_matrix(DwgBitReader& m) {
    model::AssocMatrix t{};
    for (double& v : t) v = m.read_bit_double();
    return t;
}

// A list of entries whose BL count passed the count check; the list ends
// with the entry during which the record's first problem was met, since
// every later entry would only hold zeros.
template <typename F>
void for_each_entry(DwgMergedReader& r, std::int64_t n, F&& entry) {
    for (std::int64_t i = 0; i < n; ++i) {
        entry();
        if (r.has_error()) break;
    }
}

std::vector<model::AssocReference> read_references(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    std::vector<model::AssocReference> out;
    for_each_entry(r, r.read_count(), [&] {
        model::AssocReference ref;
        ref.owned = m.read_bit();
        ref.handle = read_h(r);
        out.push_back(ref);
    });
    return out;
}

model::AssocNetwork read_network(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocNetwork n;
    n.action = read_action(r);
    n.version = m.read_bit_short();
    n.value_a = m.read_bit_long();
    n.references = read_references(r);
    n.handles = read_handles(r, m.read_bit_long());
    return n;
}

model::AssocVariable read_variable(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocVariable v;
    v.action = read_action(r);
    v.value_a = m.read_bit_long();
    for (std::string* t : {&v.text_a, &v.text_b, &v.text_c, &v.text_d}) *t = read_record_text(r);
    v.value = read_eval_variant(r);
    v.flag_a = m.read_bit();
    if (v.flag_a) v.text_e = read_record_text(r);
    v.flag_b = m.read_bit();
    // Older records end here.
    const std::int64_t n = r.main_remaining_bits() >= 2 ? r.read_count() : 0;
    for_each_entry(r, n, [&] {
        model::AssocHandleValue p;
        p.handle = read_h(r);
        p.value = m.read_bit_long();
        v.pairs.push_back(p);
    });
    return v;
}

// ---- dependencies ----

model::AssocValueDependency read_value_dependency(DwgMergedReader& r) {
    model::AssocValueDependency d;
    d.dependency = read_dependency(r);
    d.value_a = r.main().read_bit_long();
    d.text = read_record_text(r);
    d.value = read_eval_variant(r);
    return d;
}

// The sub-entity id has a coded and a named form; nothing in the record
// says which, so the drawing's version and what is left of the record
// decide.
model::AssocPersistentSubentId read_subent_id(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocPersistentSubentId id;
    const bool text_left = r.text && r.text->text_cursor() >= 0 && r.text->text_cursor() < r.text->text_stream_end();
    const bool coded = dxf >= DxfVersion::AC1027 && !r.has_error() && !text_left && r.main_remaining_bits() > 11;
    if (coded) {
        id.flag_b = m.read_bit();
        id.code = static_cast<std::uint32_t>(m.try_read_bit_long().value_or(0));
        id.class_name = std::string(model::AssocPersistentSubentId::resolved_class_name(id.code));
        const std::size_t n = model::AssocPersistentSubentId::value_count(id.code);
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<std::int32_t> v = m.try_read_bit_long();
            if (!v) break;
            id.values.push_back(*v);
        }
    } else if (std::optional<std::string> name = text_reader(r).try_read_variable_text()) {
        id.code = model::AssocPersistentSubentId::code_for_class_name(*name).value_or(0);
        id.class_name = std::move(*name);
    }
    if (r.main_remaining_bits() >= 1) id.flag_a = m.read_bit();
    return id;
}

model::AssocGeomDependency read_geom_dependency(DwgMergedReader& r, DxfVersion dxf) {
    model::AssocGeomDependency d;
    d.dependency = read_dependency(r);
    d.version = r.main().read_bit_short();
    d.flag_a = r.main().read_bit();
    d.subent_id = read_subent_id(r, dxf);
    return d;
}

plotwerk::BlockParameterDependencyBody read_dim_dependency_body(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    plotwerk::BlockParameterDependencyBody b;
    b.first_short = m.read_bit_short();
    b.second_short = m.read_bit_short();
    b.text = read_record_text(r);
    b.third_short = m.read_bit_short();
    return b;
}

// The open-ended number list of both sub-entity managers: a BL whenever at
// least two bits are left.
std::vector<std::int32_t> read_open_values(DwgMergedReader& r) {
    std::vector<std::int32_t> out;
    while (!r.has_error() && r.main_remaining_bits() >= 2) out.push_back(r.main().read_bit_long());
    return out;
}

model::AssocPersSubentManager read_assoc_pers_subent_manager(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocPersSubentManager p;
    for (std::int32_t* v : {&p.value_a, &p.value_b, &p.value_c, &p.value_d}) *v = m.read_bit_long();
    p.values = read_open_values(r);
    p.flag_a = m.read_bit();
    return p;
}

// ---- action parameters ----

model::AssocOsnapPointRefActionParam read_osnap_point_ref(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocOsnapPointRefActionParam p;
    p.compound = read_compound(r, dxf, true);
    p.value_a = m.read_bit_short();
    p.value_b = m.read_byte();
    p.value_c = m.read_bit_double();
    return p;
}

model::AssocEdgeActionParam read_edge_param(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocEdgeActionParam p;
    p.param = read_single_dependency(r, dxf);
    p.handle = read_h(r);
    p.flag = m.read_bit();
    p.curve_code = m.read_bit_long();
    p.curve_kind = model::edge_curve_kind(p.curve_code);
    read_edge_curve(r, p.curve_code, p.curve, 0);
    return p;
}

model::AssocAsmBodyActionParam read_asm_body_param(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    model::AssocAsmBodyActionParam p;
    p.param = read_single_dependency(r, dxf);
    entities::AcisEntityData body = entities::read_acis_entity(r, dwg, dxf, false);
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
    if (p.modeler_version >= 2) p.handle = read_h(r);
    return p;
}

model::AssocViewObjectActionParam read_view_object_param(DwgMergedReader& r, DxfVersion dxf, std::uint8_t kind) {
    model::AssocViewObjectActionParam p;
    p.param = read_single_dependency(r, dxf);
    p.value_a = r.main().read_bit_short();
    p.kind = kind;
    return p;
}

model::AssocViewLabelActionParam read_view_label_param(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocViewLabelActionParam p;
    p.param = read_single_dependency(r, dxf);
    p.value_a = m.read_bit_short();
    p.value_b = m.read_bit_short();
    p.point = m.read_2raw_double();
    p.value_c = m.read_byte();
    return p;
}

model::AssocViewRepHatchActionParam read_view_hatch_param(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocViewRepHatchActionParam p;
    p.param = read_single_dependency(r, dxf);
    p.value_a = m.read_bit_short();
    p.point = read_point(m);
    p.value_b = m.read_bit_long();
    p.value_c = m.read_bit_long();
    return p;
}

model::AssocViewRepHatchManager read_view_hatch_manager(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocViewRepHatchManager p;
    p.compound = read_compound(r, dxf, false);
    p.value_a = m.read_bit_short();
    for_each_entry(r, r.read_count(), [&] {
        model::AssocViewRepHatchEntry e;
        e.value_a = m.read_bit_long_long();
        e.value_b = m.read_bit_long_long();
        e.value_c = m.read_bit_long();
        e.handle = read_h(r);
        p.entries.push_back(e);
    });
    return p;
}

// ---- action bodies ----

model::AssocSurfaceActionBody read_surface_body(DwgMergedReader& r, DxfVersion dxf, std::uint8_t kind) {
    DwgBitReader& m = r.main();
    model::AssocSurfaceActionBody b;
    b.kind = kind;
    b.value_a = m.read_bit_long();
    b.parameter_body = read_parameter_body(r, dxf);
    // The surface part is missing from short records; that is no error.
    const bool surface = !r.has_error() && r.main_remaining_bits() >= 8 && r.handle_remaining_bits() >= 8;
    if (surface) {
        b.surface.value_a = m.read_bit_long();
        b.surface.handle = read_h(r);
        b.surface.flag_a = m.read_bit();
        b.surface.value_b = m.read_bit_long();
        b.surface.flag_b = m.read_bit();
        b.surface.value_c = m.read_bit_short();
        b.value_c = m.read_bit_long();
    }
    if (kind == 4 || kind == 9 || kind == 12 || kind == 13) return b;
    if (surface) b.value_b = m.read_bit_long();
    switch (kind) {
    case 1: b.byte_a = m.read_byte(); break;
    case 5: b.flag_c = m.read_bit(); break;
    case 7:
        b.flag_c = m.read_bit();
        b.flag_d = m.read_bit();
        b.real_a = m.read_bit_double();
        break;
    case 8:
        b.flag_c = m.read_bit();
        b.flag_d = m.read_bit();
        b.flag_e = m.read_bit();
        b.short_a = m.read_bit_short();
        b.flag_f = m.read_bit();
        b.flag_g = m.read_bit();
        b.short_b = m.read_bit_short();
        break;
    case 10:
        b.short_a = m.read_bit_short();
        for (double& v : b.reals) v = m.read_raw_double();
        break;
    default: break;
    }
    return b;
}

model::AssocSmartCenterActionBody read_smart_center_body(DwgMergedReader& r, DxfVersion dxf) {
    model::AssocSmartCenterActionBody b;
    b.value_a = r.main().read_bit_long();
    b.parameter_body = read_parameter_body(r, dxf);
    b.value_b = r.main().read_bit_long();
    return b;
}

model::AssocViewRepActionBody read_view_rep_body(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocViewRepActionBody b;
    b.value_a = m.read_bit_long();
    b.value_b = m.read_bit_short();
    b.handle = read_h(r);
    b.value_c = m.read_bit_long();
    b.real = m.read_bit_double();
    return b;
}

// ---- arrays ----

model::AssocArrayItem read_parameter_item(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocArrayItem it;
    for (std::int32_t* v : {&it.value_a, &it.value_b, &it.value_c, &it.value_d, &it.flags}) *v = m.read_bit_long();
    it.transform = read_matrix(m);
    if (it.flags & 2) it.relative_transform = read_matrix(m);
    if (it.flags & 16) it.handle_b = read_h(r);
    return it;
}

model::AssocArrayItem read_body_item(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocArrayItem it;
    for (std::int32_t* v : {&it.value_a, &it.value_b, &it.value_c, &it.value_d, &it.flags}) *v = m.read_bit_long();
    if (it.flags & 4) {
        it.transform = read_matrix(m);
    } else {
        it.point = read_point(m);
        it.uses_point = true;
    }
    if (it.flags & 2) it.relative_transform = read_matrix(m);
    it.handle_a = read_h(r);
    if (it.flags & 16) it.handle_b = read_h(r);
    return it;
}

model::AssocArrayModifyActionBody read_array_modify_body(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocArrayModifyActionBody b;
    b.body = read_array_action_body(r, dxf);
    b.value_a = m.read_bit_short();
    for_each_entry(r, r.read_count(), [&] {
        std::array<std::int32_t, 3> e{};
        for (std::int32_t& v : e) v = m.read_bit_long();
        b.entries.push_back(e);
    });
    return b;
}

// ---- dispatch ----

using Entry = model::AssociativeLayoutEntry;
using Decoder = model::AssociativeLayout;

template <AssociativeKind K, typename T>
AssociativeData as(T&& value) {
    return AssociativeData(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<T>(value));
}

AssociativeData decode(DwgMergedReader& r, const Entry& e, DwgVersion dwg, DxfVersion dxf) {
    using K = AssociativeKind;
    switch (e.layout) {
    case Decoder::Action: return as<K::Action>(read_action(r));
    case Decoder::Network: return as<K::Network>(read_network(r));
    case Decoder::Variable: return as<K::Variable>(read_variable(r));
    case Decoder::ConstraintGroup: {
        model::AssocAction action = read_action(r);
        return as<K::ConstraintGroup>(read_constraint_group(r, std::move(action), dxf));
    }
    case Decoder::Dependency: return as<K::Dependency>(read_dependency(r));
    case Decoder::ValueDependency: return as<K::ValueDependency>(read_value_dependency(r));
    case Decoder::GeomDependency: return as<K::GeomDependency>(read_geom_dependency(r, dxf));
    case Decoder::DimDependencyBody: return as<K::DimDependencyBody>(read_dim_dependency_body(r));
    case Decoder::AssocSubentManager: return as<K::AssocPersSubentManager>(read_assoc_pers_subent_manager(r));
    case Decoder::StaticSubentManager: return as<K::PersSubentManager>(read_static_pers_subent_manager(r));
    case Decoder::ActionParam: return as<K::ActionParam>(read_action_param(r, dxf));
    case Decoder::Compound: return as<K::CompoundActionParam>(read_compound(r, dxf, false));
    case Decoder::PointRef: return as<K::PointRefActionParam>(read_compound(r, dxf, true));
    case Decoder::OsnapPointRef: return as<K::OsnapPointRefActionParam>(read_osnap_point_ref(r, dxf));
    case Decoder::Path: {
        model::AssocPathActionParam p;
        p.compound = read_compound(r, dxf, false);
        p.value_a = r.main().read_bit_long();
        return as<K::PathActionParam>(std::move(p));
    }
    case Decoder::Object: return as<K::ObjectActionParam>(read_single_dependency(r, dxf));
    case Decoder::Vertex: {
        model::AssocVertexActionParam p;
        p.param = read_single_dependency(r, dxf);
        p.point = read_point(r.main());
        return as<K::VertexActionParam>(std::move(p));
    }
    case Decoder::Face: {
        model::AssocFaceActionParam p;
        p.param = read_single_dependency(r, dxf);
        p.value_a = r.main().read_bit_long();
        return as<K::FaceActionParam>(std::move(p));
    }
    case Decoder::Edge: return as<K::EdgeActionParam>(read_edge_param(r, dxf));
    case Decoder::AsmBody: return as<K::AsmBodyActionParam>(read_asm_body_param(r, dwg, dxf));
    case Decoder::ViewObject: return as<K::ViewObjectActionParam>(read_view_object_param(r, dxf, e.kind));
    case Decoder::ViewLabel: return as<K::ViewLabelActionParam>(read_view_label_param(r, dxf));
    case Decoder::ViewHatchParam: return as<K::ViewRepHatchActionParam>(read_view_hatch_param(r, dxf));
    case Decoder::ViewHatchManager: return as<K::ViewRepHatchManager>(read_view_hatch_manager(r, dxf));
    case Decoder::Surface: return as<K::SurfaceActionBody>(read_surface_body(r, dxf, e.kind));
    case Decoder::Annotation: return as<K::AnnotationActionBody>(read_annotation_action(r, dwg, dxf, e.kind));
    case Decoder::SmartCenter: return as<K::SmartCenterActionBody>(read_smart_center_body(r, dxf));
    case Decoder::ViewRepBody: return as<K::ViewRepActionBody>(read_view_rep_body(r));
    case Decoder::ArrayBody: return as<K::ArrayActionBody>(read_array_action_body(r, dxf));
    case Decoder::ArrayModifyBody: return as<K::ArrayModifyActionBody>(read_array_modify_body(r, dxf));
    case Decoder::ArrayParameters: return as<K::ArrayParameters>(read_array_parameters(r));
    case Decoder::DimensionAssociation: return as<K::DimensionAssociation>(read_dimension_association(r));
    }
    return {};
}

}  // namespace

std::optional<AssociativeData> read_associative_data(DwgMergedReader& r, std::string_view class_name, DwgVersion dwg,
                                                     DxfVersion dxf) {
    if (const Entry* e = model::associative_layout(class_name)) return decode(r, *e, dwg, dxf);
    return std::nullopt;
}

model::AssocAction read_action(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocAction a;
    a.version = m.read_bit_short();
    a.value_a = m.read_bit_long();
    a.owner_ref = read_h(r);
    a.owned_body = read_h(r);
    a.value_b = m.read_bit_long();
    a.value_c = m.read_bit_long();
    a.references = read_references(r);
    if (a.version > 1) {
        (void)m.read_bit_short();
        a.owned_handles = read_handles(r, m.read_bit_long());
        (void)m.read_bit_short();
        a.value_params = read_value_params(r, m.read_bit_long());
    }
    return a;
}

std::vector<Handle> read_handles(DwgMergedReader& r, std::int64_t count) {
    std::vector<Handle> out;
    for_each_entry(r, r.checked_count(count), [&] { out.push_back(read_h(r)); });
    return out;
}

std::vector<model::AssocValueParam> read_value_params(DwgMergedReader& r, std::int64_t count) {
    DwgBitReader& m = r.main();
    std::vector<model::AssocValueParam> out;
    for_each_entry(r, r.checked_count(count), [&] {
        model::AssocValueParam p;
        p.value_a = m.read_bit_long();
        p.name = read_record_text(r);
        p.value_b = m.read_bit_long();
        for_each_entry(r, r.read_count(), [&] {
            model::AssocCodedValue v = read_eval_variant(r);
            p.variables.push_back({std::move(v.value), v.code, read_h(r)});
        });
        p.handle = read_h(r);
        out.push_back(std::move(p));
    });
    return out;
}

model::AssocCodedValue read_eval_variant(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocCodedValue out;
    // The code is a BS decoded by hand: its prefix decides whether the
    // handle codes apply.
    const std::uint8_t prefix = m.read_2bits();
    std::int16_t code = 0;
    switch (prefix) {
    case 0: code = m.read_raw_short(); break;
    case 1: code = m.read_byte(); break;
    case 2: code = 0; break;
    default: code = 256; break;
    }
    out.code = code;
    if (code == 0) return out;
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (prefix <= 1 && (code < 0 || code == 5 || code == 105)) {
        out.value = read_h(r);
    } else if (in(320, 369) || in(390, 399)) {
        out.value = read_h(r);
    } else if (in(1, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) || in(470, 479) ||
               code == 999 || in(1000, 1009)) {
        out.value = read_record_text(r);
    } else if (code == 1070) {
        out.value = m.read_bit_short();
    } else if (code == 1071) {
        out.value = m.read_bit_long();
    } else if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039) || in(1043, 1069)) {
        // Points travel elsewhere: nothing follows the code.
    } else if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1042)) {
        out.value = m.read_bit_double();
    } else if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409)) {
        out.value = m.read_bit_short();
    } else if (in(80, 99) || in(420, 429) || in(440, 459)) {
        out.value = m.read_bit_long();
    } else if (in(280, 289)) {
        out.value = m.read_byte();
    }
    return out;
}

model::AssocParamBasedActionBody read_parameter_body(DwgMergedReader& r, DxfVersion dxf) {
    model::AssocParamBasedActionBody b;
    if (dxf >= DxfVersion::AC1027) return b;
    DwgBitReader& m = r.main();
    b.value_a = m.read_bit_long();
    b.value_b = m.read_bit_long();
    b.handles = read_handles(r, m.read_bit_long());
    b.value_c = m.read_bit_long();
    const std::int64_t n = r.read_count();
    if (n == 0) {
        b.value_d = m.read_bit_long();
        b.handle = read_h(r);
    }
    b.value_params = read_value_params(r, n);
    return b;
}

model::AssocDependency read_dependency(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocDependency d;
    d.version = m.read_bit_short();
    d.value_a = m.read_bit_long();
    for (bool* f : {&d.flag_a, &d.flag_b, &d.flag_c, &d.flag_d}) *f = m.read_bit();
    d.value_b = m.read_bit_long();
    d.handle_a = read_h(r);
    if (m.read_bit()) d.name = read_record_text(r);
    d.handle_b = read_h(r);
    d.handle_c = read_h(r);
    d.handle_d = read_h(r);
    d.value_c = m.read_bit_long();
    return d;
}

model::PersSubentManager read_static_pers_subent_manager(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::PersSubentManager p;
    for (std::int32_t* v : {&p.value_a, &p.value_b, &p.value_c, &p.value_d, &p.value_e}) *v = m.read_bit_long();
    p.values = read_open_values(r);
    return p;
}

model::AssocActionParam read_action_param(DwgMergedReader& r, DxfVersion dxf) {
    model::AssocActionParam p;
    p.version = r.main().read_bit_short();
    if (dxf >= DxfVersion::AC1027) p.value_a = r.main().read_bit_long();
    p.name = read_record_text(r);
    return p;
}

model::AssocSingleDependencyActionParam read_single_dependency(DwgMergedReader& r, DxfVersion dxf) {
    model::AssocSingleDependencyActionParam p;
    p.param = read_action_param(r, dxf);
    p.value_a = r.main().read_bit_long();
    p.dependency = read_h(r);
    p.value_b = r.main().read_bit_long();
    return p;
}

model::AssocCompoundActionParam read_compound(DwgMergedReader& r, DxfVersion dxf, bool with_child) {
    DwgBitReader& m = r.main();
    model::AssocCompoundActionParam p;
    p.param = read_action_param(r, dxf);
    p.version_a = m.read_bit_short();
    p.version_b = m.read_bit_short();
    p.handles = read_handles(r, m.read_bit_long());
    if (with_child) {
        model::AssocChildParameter c;
        c.version = m.read_bit_short();
        c.value_a = m.read_bit_long();
        c.handle_a = read_h(r);
        if (c.value_a != 0) {
            c.handle_b = read_h(r);
            c.value_b = m.read_bit_long();
            c.handle_c = read_h(r);
        }
        p.child = c;
    }
    return p;
}

void read_edge_curve(DwgMergedReader& r, std::int32_t code, std::vector<model::AssocCurveValue>& out, int depth) {
    DwgBitReader& m = r.main();
    auto points = [&](int n) {
        for (int i = 0; i < n; ++i) out.emplace_back(read_point(m));
    };
    auto reals = [&](int n) {
        for (int i = 0; i < n; ++i) out.emplace_back(m.read_bit_double());
    };
    switch (code) {
    case 11: points(3), reals(4); break;
    case 17: points(3), reals(5); break;
    case 19:
    case 23: points(2); break;
    case 42: {
        out.emplace_back(m.read_bit());
        out.emplace_back(m.read_bit());
        out.emplace_back(m.read_bit_long());
        reals(1);
        for (int group = 0; group < 3; ++group) {
            const std::int32_t raw = m.read_bit_long();
            const std::int64_t n = r.checked_count(raw);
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
        const std::int32_t raw = m.read_bit_long();
        out.emplace_back(raw);
        for_each_entry(r, r.checked_count(raw), [&] {
            const std::int32_t nested = m.read_bit_long();
            out.emplace_back(nested);
            read_edge_curve(r, nested, out, depth + 1);
        });
        break;
    }
    default: break;
    }
}

model::AssocAnnotationActionBody read_annotation_action(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                        std::uint8_t kind) {
    DwgBitReader& m = r.main();
    model::AssocAnnotationActionBody b;
    b.kind = kind;
    if (kind == 0) {
        b.value_a = m.read_bit_long();
        b.value_b = m.read_bit_long();
        b.handle_a = read_h(r);
        return b;
    }
    if (dwg < DwgVersion::AC24) {
        b.body_value = m.read_bit_long();
        b.parameter_body = read_parameter_body(r, dxf);
    } else {
        b.body_version = m.read_bit_short();
        b.body_handle = read_h(r);
    }
    b.value_b = (kind == 3 || kind == 5) ? static_cast<std::int32_t>(m.read_bit_short()) : m.read_bit_long();
    switch (kind) {
    case 1:
        for_each_entry(r, r.read_count(), [&] {
            model::AssocHandleValue e;
            e.value = m.read_bit_long();
            e.handle = read_h(r);
            b.entries.push_back(e);
        });
        break;
    case 3:
        b.handle_b = read_h(r);
        b.handle_c = read_h(r);
        b.handle_d = read_h(r);
        break;
    default:
        b.handle_b = read_h(r);
        b.handle_c = read_h(r);
        break;
    }
    return b;
}

model::AssocArrayParameters read_array_parameters(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocArrayParameters p;
    p.value_a = m.read_bit_long();
    const std::int64_t n = r.read_count();
    p.text = read_record_text(r);
    for_each_entry(r, n, [&] { p.items.push_back(read_parameter_item(r)); });
    p.value_b = m.read_bit_long();
    p.value_c = m.read_bit_long();
    p.value_d = m.read_bit_long();
    return p;
}

model::AssocArrayActionBody read_array_action_body(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocArrayActionBody b;
    b.value_a = m.read_bit_long();
    b.parameter_body = read_parameter_body(r, dxf);
    b.value_b = m.read_bit_long();
    b.text_a = read_record_text(r);
    b.value_c = m.read_bit_long();
    const std::int64_t n = r.read_count();
    b.text_b = read_record_text(r);
    // Items announced but not stored end the list quietly.
    for (std::int64_t i = 0; i < n && !r.has_error() && r.main_remaining_bits() > 0; ++i)
        b.items.push_back(read_body_item(r));
    b.transform = read_matrix(m);
    return b;
}

}  // namespace plotwerk::io::dwg::object_reader::associative

// The associative network's records. Every body is laid out so that the
// associative decoders read back what was written: where a count, a flag
// or the class of a record decides what follows, the value written decides
// it here too, and lists are cut or filled to the length the reader takes.

#include "plotwerk/io/dwg/dwg_stream_writers/objects/associative.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/constraint_node_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace model = plotwerk::objects;
namespace cn = model::constraint_node;
using model::AssociativeKind;

// Handle reference codes.
constexpr std::uint8_t kHardOwner = 3;
constexpr std::uint8_t kSoftPointer = 4;
constexpr std::uint8_t kHardPointer = 5;

// Dimension associations hold at most this many references together.
constexpr std::size_t kMaxDimensionReferences = 6;

std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

class Body {
public:
    explicit Body(DwgObjectWriter& w) : w_(w), m_(w.merged.main()) {}

    void bl(std::int32_t v) { m_.write_bit_long(v); }
    void bs(std::int16_t v) { m_.write_bit_short(v); }
    void b(bool v) { m_.write_bit(v); }
    void rc(std::uint8_t v) { m_.write_byte(v); }
    void bd(double v) { m_.write_bit_double(v); }
    void point(const model::AssocPoint& p) { m_.write_3bit_double(p3(p)); }
    void matrix(const model::AssocMatrix& t) {
        for (double v : t) bd(v);
    }
    void text(std::string_view t) { w_.merged.text_stream().write_variable_text(t); }
    void h(std::uint8_t code, Handle handle) { w_.merged.handles().write_handle(code, handle.value); }
    void handles(std::uint8_t code, const std::vector<Handle>& list) {
        bl(count_of(list.size()));
        for (Handle x : list) h(code, x);
    }
    void longs(const std::vector<std::int32_t>& list) {
        bl(count_of(list.size()));
        for (std::int32_t v : list) bl(v);
    }
    bool r2013() const { return w_.dxf_version >= DxfVersion::AC1027; }

    void eval(const model::AssocEvalValue& value, std::int16_t code);
    void value_params(const std::vector<model::AssocValueParam>& params);
    void references(const std::vector<model::AssocReference>& list);
    void action(const model::AssocAction& a);
    void parameter_body(const model::AssocParamBasedActionBody& p);
    void dependency(const model::AssocDependency& d);
    void subent_id(const model::AssocPersistentSubentId& id);
    void action_param(const model::AssocActionParam& p);
    void single_dependency(const model::AssocSingleDependencyActionParam& p);
    void compound(const model::AssocCompoundActionParam& p, bool with_child);
    void surface(const model::AssocSurfaceActionBody& s);
    void annotation(const model::AssocAnnotationActionBody& a);
    void parameter_item(const model::AssocArrayItem& it);
    void body_item(const model::AssocArrayItem& it);
    void array_body(const model::AssocArrayActionBody& a);
    void dimension_association(const model::AssocDimensionAssociation& d);
    void dimension_reference(const model::AssocDimensionReference& ref, bool more);
    void node_data(const model::AssocConstraintNode& node, bool circle_extra);
    void constraint_group(const model::Assoc2dConstraintGroup& g);
    void asm_body(const model::AssocAsmBodyActionParam& p);
    void data(const model::AssociativeData& d);
    // The dependency, action, network and variable kinds; false for the
    // others.
    bool action_data(const model::AssociativeData& d);
    // The action parameter kinds and the remaining bodies.
    void parameter_data(const model::AssociativeData& d);

private:
    DwgObjectWriter& w_;
    DwgBitWriter& m_;
};

// What follows a value's group code: the same classes the decoder reads.
enum class EvalSlot : std::uint8_t { None, Handle, Text, Short, Long, Double, Byte };

EvalSlot eval_slot(std::int16_t code) {
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (code == 0 || code == 256) return EvalSlot::None;
    if (code < 0 || code == 5 || code == 105 || in(320, 369) || in(390, 399)) return EvalSlot::Handle;
    if (in(1, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) || in(470, 479) || code == 999 ||
        in(1000, 1009))
        return EvalSlot::Text;
    if (code == 1070) return EvalSlot::Short;
    if (code == 1071) return EvalSlot::Long;
    if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039) || in(1043, 1069)) return EvalSlot::None;
    if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1042)) return EvalSlot::Double;
    if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409)) return EvalSlot::Short;
    if (in(80, 99) || in(420, 429) || in(440, 459)) return EvalSlot::Long;
    if (in(280, 289)) return EvalSlot::Byte;
    return EvalSlot::None;
}

template <typename T>
T value_as(const model::AssocEvalValue& v) {
    if (const T* x = std::get_if<T>(&v)) return *x;
    return T{};
}

void Body::eval(const model::AssocEvalValue& value, std::int16_t code) {
    bs(code);
    switch (eval_slot(code)) {
    case EvalSlot::None: break;
    case EvalSlot::Handle: h(kHardPointer, value_as<Handle>(value)); break;
    case EvalSlot::Text: text(value_as<std::string>(value)); break;
    case EvalSlot::Short: bs(value_as<std::int16_t>(value)); break;
    case EvalSlot::Long: bl(value_as<std::int32_t>(value)); break;
    case EvalSlot::Double: bd(value_as<double>(value)); break;
    case EvalSlot::Byte: rc(value_as<std::uint8_t>(value)); break;
    }
}

void Body::value_params(const std::vector<model::AssocValueParam>& params) {
    for (const model::AssocValueParam& p : params) {
        bl(p.value_a);
        text(p.name);
        bl(p.value_b);
        bl(count_of(p.variables.size()));
        for (const model::AssocValueParamVariable& v : p.variables) {
            eval(v.value, v.code);
            h(kSoftPointer, v.handle);
        }
        h(kSoftPointer, p.handle);
    }
}

void Body::references(const std::vector<model::AssocReference>& list) {
    bl(count_of(list.size()));
    for (const model::AssocReference& r : list) {
        b(r.owned);
        h(r.owned ? kHardOwner : kSoftPointer, r.handle);
    }
}

void Body::action(const model::AssocAction& a) {
    bs(a.version);
    bl(a.value_a);
    h(kSoftPointer, a.owner_ref);
    h(kHardOwner, a.owned_body);
    bl(a.value_b);
    bl(a.value_c);
    references(a.references);
    if (a.version < 2) return;
    bs(0);
    handles(kHardOwner, a.owned_handles);
    bs(0);
    bl(count_of(a.value_params.size()));
    value_params(a.value_params);
}

// Only drawings before AC1027 carry this part.
void Body::parameter_body(const model::AssocParamBasedActionBody& p) {
    if (r2013()) return;
    bl(p.value_a);
    bl(p.value_b);
    handles(kSoftPointer, p.handles);
    bl(p.value_c);
    bl(count_of(p.value_params.size()));
    if (p.value_params.empty()) {
        bl(p.value_d);
        h(kHardPointer, p.handle);
    }
    value_params(p.value_params);
}

void Body::dependency(const model::AssocDependency& d) {
    bs(d.version);
    bl(d.value_a);
    for (bool f : {d.flag_a, d.flag_b, d.flag_c, d.flag_d}) b(f);
    bl(d.value_b);
    h(kSoftPointer, d.handle_a);
    b(d.name.has_value());
    if (d.name) text(*d.name);
    h(kSoftPointer, d.handle_b);
    h(kSoftPointer, d.handle_c);
    h(kHardOwner, d.handle_d);
    bl(d.value_c);
}

// The named form before AC1027, the coded one after; a coded id carries
// exactly as many values as its class does.
void Body::subent_id(const model::AssocPersistentSubentId& id) {
    using Id = model::AssocPersistentSubentId;
    if (!r2013()) {
        text(id.class_name.empty() ? Id::resolved_class_name(id.code) : std::string_view(id.class_name));
    } else {
        b(id.flag_b);
        const std::uint32_t code = Id::code_for_class_name(id.class_name).value_or(id.code);
        bl(static_cast<std::int32_t>(code));
        const std::size_t n = Id::value_count(code);
        for (std::size_t i = 0; i < n; ++i) bl(i < id.values.size() ? id.values[i] : 0);
    }
    b(id.flag_a);
}

void Body::action_param(const model::AssocActionParam& p) {
    bs(p.version);
    if (r2013()) bl(p.value_a);
    text(p.name);
}

void Body::single_dependency(const model::AssocSingleDependencyActionParam& p) {
    action_param(p.param);
    bl(p.value_a);
    h(kSoftPointer, p.dependency);
    bl(p.value_b);
}

// The point-reference kinds carry the child part, the others never do.
void Body::compound(const model::AssocCompoundActionParam& p, bool with_child) {
    action_param(p.param);
    bs(p.version_a);
    bs(p.version_b);
    handles(kSoftPointer, p.handles);
    if (!with_child) return;
    const model::AssocChildParameter c = p.child.value_or(model::AssocChildParameter{});
    bs(c.version);
    bl(c.value_a);
    h(kHardOwner, c.handle_a);
    if (c.value_a == 0) return;
    h(kHardOwner, c.handle_b);
    bl(c.value_b);
    h(kHardOwner, c.handle_c);
}

void Body::surface(const model::AssocSurfaceActionBody& s) {
    bl(s.value_a);
    parameter_body(s.parameter_body);
    bl(s.surface.value_a);
    h(kHardPointer, s.surface.handle);
    b(s.surface.flag_a);
    bl(s.surface.value_b);
    b(s.surface.flag_b);
    bs(s.surface.value_c);
    bl(s.value_c);
    if (s.kind == 4 || s.kind == 9 || s.kind == 12 || s.kind == 13) return;
    bl(s.value_b);
    switch (s.kind) {
    case 1: rc(s.byte_a); break;
    case 5: b(s.flag_c); break;
    case 7:
        b(s.flag_c);
        b(s.flag_d);
        bd(s.real_a);
        break;
    case 8:
        b(s.flag_c);
        b(s.flag_d);
        b(s.flag_e);
        bs(s.short_a);
        b(s.flag_f);
        b(s.flag_g);
        bs(s.short_b);
        break;
    case 10:
        bs(s.short_a);
        for (double v : s.reals) m_.write_raw_double(v);
        break;
    default: break;
    }
}

void Body::annotation(const model::AssocAnnotationActionBody& a) {
    if (a.kind == 0) {
        bl(a.value_a);
        bl(a.value_b);
        h(kHardPointer, a.handle_a);
        return;
    }
    if (w_.version < DwgVersion::AC24) {
        bl(a.body_value);
        parameter_body(a.parameter_body);
    } else {
        bs(a.body_version);
        h(kHardPointer, a.body_handle);
    }
    if (a.kind == 3 || a.kind == 5) bs(static_cast<std::int16_t>(a.value_b));
    else bl(a.value_b);
    switch (a.kind) {
    case 1:
        bl(count_of(a.entries.size()));
        for (const model::AssocHandleValue& e : a.entries) {
            bl(e.value);
            h(kHardPointer, e.handle);
        }
        break;
    case 2:
        h(kSoftPointer, a.handle_b);
        h(kSoftPointer, a.handle_c);
        break;
    case 3:
        h(kSoftPointer, a.handle_b);
        h(kSoftPointer, a.handle_c);
        h(kHardPointer, a.handle_d);
        break;
    default:
        h(kHardPointer, a.handle_b);
        h(kHardPointer, a.handle_c);
        break;
    }
}

// An item of the array parameters: always its transform; the bit set says
// whether a relative transform (2) and a second handle (16) follow.
void Body::parameter_item(const model::AssocArrayItem& it) {
    for (std::int32_t v : {it.value_a, it.value_b, it.value_c, it.value_d, it.flags}) bl(v);
    matrix(it.transform);
    if (it.flags & 2) matrix(it.relative_transform.value_or(model::AssocMatrix{}));
    if (it.flags & 16) h(kSoftPointer, it.handle_b.value_or(Handle{}));
}

// An item of an array action body: a transform (bit 4 of its set) or a
// point, then its first handle always.
void Body::body_item(const model::AssocArrayItem& it) {
    for (std::int32_t v : {it.value_a, it.value_b, it.value_c, it.value_d, it.flags}) bl(v);
    if (it.flags & 4) matrix(it.transform);
    else point(it.point);
    if (it.flags & 2) matrix(it.relative_transform.value_or(model::AssocMatrix{}));
    h(kSoftPointer, it.handle_a.value_or(Handle{}));
    if (it.flags & 16) h(kSoftPointer, it.handle_b.value_or(Handle{}));
}

void Body::array_body(const model::AssocArrayActionBody& a) {
    bl(a.value_a);
    parameter_body(a.parameter_body);
    bl(a.value_b);
    text(a.text_a);
    bl(a.value_c);
    bl(count_of(a.items.size()));
    text(a.text_b);
    for (const model::AssocArrayItem& it : a.items) body_item(it);
    matrix(a.transform);
}

void Body::dimension_reference(const model::AssocDimensionReference& ref, bool more) {
    auto texts = [&](const std::vector<std::string>& list) {
        bl(count_of(list.size()));
        for (const std::string& t : list) text(t);
    };
    text(ref.class_name);
    rc(ref.osnap_type);
    handles(kSoftPointer, ref.main_objects);
    if (!ref.main_objects.empty() && ref.osnap_type != 0) {
        bl(ref.main_subent_type);
        bl(ref.main_gs_marker);
        texts(ref.main_xrefs);
    }
    bd(ref.geometry_parameter);
    point(ref.osnap_point);
    if (ref.osnap_type == 6 || ref.osnap_type == 11) {
        handles(kHardPointer, ref.intersection_objects);
        bl(ref.intersection_subent_type);
        bl(ref.intersection_gs_marker);
        texts(ref.intersection_xrefs);
    }
    b(more);
}

// The references of each point whose bit is set, chained by their last
// flag; a point without references gets one empty reference, and the
// whole association holds at most six.
void Body::dimension_association(const model::AssocDimensionAssociation& d) {
    bl(static_cast<std::int32_t>(d.associativity));
    b(d.trans_space);
    rc(d.rotated_dimension_type);
    h(kSoftPointer, d.dimension);
    static const std::vector<model::AssocDimensionReference> kDefault(1);
    std::size_t total = 0;
    for (std::size_t bit = 0; bit < 4 && total < kMaxDimensionReferences; ++bit) {
        if ((d.associativity & (1u << bit)) == 0) continue;
        const std::vector<model::AssocDimensionReference>& list =
            d.references[bit].empty() ? kDefault : d.references[bit];
        const std::size_t n = std::min(list.size(), kMaxDimensionReferences - total);
        for (std::size_t i = 0; i < n; ++i) dimension_reference(list[i], i + 1 < n);
        total += n;
    }
}

void Body::node_data(const model::AssocConstraintNode& node, bool circle_extra) {
    const bool parallel = support::text::equals_ignore_ascii_case(node.class_name, "AcParallelConstraint");
    model::AssocConstraintNodeData copy = node.data;
    record_walk::Writing io{w_.merged, w_.version, w_.dxf_version};
    constraint_node_walk::walk(io, copy, {false, parallel, circle_extra});
}

// Before AC1027 every named node is written with its class name in front;
// from AC1027 the first node leads, then a table of class names, a node
// table naming each node's class by position, the nodes, and a trailer.
void Body::constraint_group(const model::Assoc2dConstraintGroup& g) {
    action(g.action);
    bl(g.version == 0 ? 2 : static_cast<std::int32_t>(g.version));
    b(g.flag);
    for (const model::AssocPoint& v : g.vectors) point(v);
    h(kHardOwner, g.owned_handle);
    handles(kHardOwner, g.handles);
    std::int32_t next = g.next_node_id;
    for (const model::AssocConstraintNode& n : g.nodes)
        next = std::max(next, n.id == INT32_MAX ? INT32_MAX : n.id + 1);

    auto named = [](const model::AssocConstraintNode& n) { return !n.class_name.empty(); };
    if (!r2013()) {
        bl(next);
        bl(count_of(static_cast<std::size_t>(std::count_if(g.nodes.begin(), g.nodes.end(), named))));
        for (const model::AssocConstraintNode& n : g.nodes) {
            if (!named(n)) continue;
            text(n.class_name);
            bl(n.id);
            rc(n.node_flag);
            longs(n.connected_ids);
            node_data(n, false);
        }
        return;
    }
    if (!g.nodes.empty()) {
        const model::AssocConstraintNode& first = g.nodes.front();
        bl(next);
        bl(first.id);
        longs(first.connected_ids);
        b(first.node_flag != 0);
        std::vector<const model::AssocConstraintNode*> written;
        std::vector<std::string_view> classes;
        auto class_index = [&](std::string_view name) -> std::size_t {
            for (std::size_t i = 0; i < classes.size(); ++i)
                if (support::text::equals_ignore_ascii_case(classes[i], name)) return i + 1;
            return 0;
        };
        for (std::size_t i = 1; i < g.nodes.size(); ++i) {
            if (!named(g.nodes[i])) continue;
            written.push_back(&g.nodes[i]);
            if (class_index(g.nodes[i].class_name) == 0) classes.push_back(g.nodes[i].class_name);
        }
        bl(count_of(classes.size()));
        for (std::string_view c : classes) text(c);
        bl(count_of(written.size()));
        for (const model::AssocConstraintNode* n : written) {
            b(n->table_flag);
            bl(count_of(class_index(n->class_name)));
            bl(n->id);
        }
        for (const model::AssocConstraintNode* n : written) {
            bl(n->id);
            longs(n->connected_ids);
            rc(n->node_flag);
            node_data(*n, true);
        }
    }
    bl(g.next_node_id);
    for (int i = 0; i < 2; ++i) bl(0);
    b(false);
    for (int i = 0; i < 2; ++i) bl(0);
}

void Body::asm_body(const model::AssocAsmBodyActionParam& p) {
    single_dependency(p.param);
    static const AcisData kNone;
    const std::int16_t modeler =
        write_acis_data_impl(w_, Vector3{}, p.acis ? *p.acis.value() : kNone, p.wires, p.silhouettes, false);
    if (modeler >= 2) h(kSoftPointer, p.handle);
}

template <AssociativeKind K>
const auto* alternative(const model::AssociativeData& d) {
    return std::get_if<static_cast<std::size_t>(K)>(&d);
}

void Body::data(const model::AssociativeData& d) {
    if (!action_data(d)) parameter_data(d);
}

bool Body::action_data(const model::AssociativeData& d) {
    using K = AssociativeKind;
    switch (model::associative_kind(d)) {
    case K::Dependency: dependency(*alternative<K::Dependency>(d)); return true;
    case K::ValueDependency: {
        const auto& v = *alternative<K::ValueDependency>(d);
        dependency(v.dependency);
        bl(v.value_a);
        text(v.text);
        eval(v.value.value, v.value.code);
        return true;
    }
    case K::GeomDependency: {
        const auto& g = *alternative<K::GeomDependency>(d);
        dependency(g.dependency);
        bs(g.version);
        b(g.flag_a);
        subent_id(g.subent_id);
        return true;
    }
    case K::SurfaceActionBody: surface(*alternative<K::SurfaceActionBody>(d)); return true;
    case K::Action: action(*alternative<K::Action>(d)); return true;
    case K::Network: {
        const auto& n = *alternative<K::Network>(d);
        action(n.action);
        bs(n.version);
        bl(n.value_a);
        references(n.references);
        handles(kSoftPointer, n.handles);
        return true;
    }
    case K::AnnotationActionBody: annotation(*alternative<K::AnnotationActionBody>(d)); return true;
    case K::AssocPersSubentManager: {
        const auto& p = *alternative<K::AssocPersSubentManager>(d);
        for (std::int32_t v : {p.value_a, p.value_b, p.value_c, p.value_d}) bl(v);
        for (std::int32_t v : p.values) bl(v);
        b(p.flag_a);
        return true;
    }
    case K::EdgeActionParam: {
        const auto& e = *alternative<K::EdgeActionParam>(d);
        single_dependency(e.param);
        h(kHardOwner, e.handle);
        b(e.flag);
        bl(e.curve_code);
        for (const model::AssocCurveValue& v : e.curve)
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, bool>) b(x);
                    else if constexpr (std::is_same_v<T, std::int32_t>) bl(x);
                    else if constexpr (std::is_same_v<T, double>) bd(x);
                    else point(x);
                },
                v);
        return true;
    }
    case K::ConstraintGroup: constraint_group(*alternative<K::ConstraintGroup>(d)); return true;
    case K::Variable: {
        const auto& v = *alternative<K::Variable>(d);
        action(v.action);
        bl(v.value_a);
        for (const std::string* t : {&v.text_a, &v.text_b, &v.text_c, &v.text_d}) text(*t);
        eval(v.value.value, v.value.code);
        b(v.flag_a);
        if (v.flag_a) text(v.text_e);
        b(v.flag_b);
        bl(count_of(v.pairs.size()));
        for (const model::AssocHandleValue& p : v.pairs) {
            h(kHardOwner, p.handle);
            bl(p.value);
        }
        return true;
    }
    default: return false;
    }
}

void Body::parameter_data(const model::AssociativeData& d) {
    using K = AssociativeKind;
    switch (model::associative_kind(d)) {
    case K::ActionParam: action_param(*alternative<K::ActionParam>(d)); break;
    case K::CompoundActionParam: compound(*alternative<K::CompoundActionParam>(d), false); break;
    case K::OsnapPointRefActionParam: {
        const auto& o = *alternative<K::OsnapPointRefActionParam>(d);
        compound(o.compound, true);
        bs(o.value_a);
        rc(o.value_b);
        bd(o.value_c);
        break;
    }
    case K::PointRefActionParam: compound(*alternative<K::PointRefActionParam>(d), true); break;
    case K::ObjectActionParam: single_dependency(*alternative<K::ObjectActionParam>(d)); break;
    case K::PathActionParam: {
        const auto& p = *alternative<K::PathActionParam>(d);
        compound(p.compound, false);
        bl(p.value_a);
        break;
    }
    case K::DimDependencyBody: {
        const auto& p = *alternative<K::DimDependencyBody>(d);
        bs(p.first_short);
        bs(p.second_short);
        text(p.text);
        bs(p.third_short);
        break;
    }
    case K::FaceActionParam: {
        const auto& p = *alternative<K::FaceActionParam>(d);
        single_dependency(p.param);
        bl(p.value_a);
        break;
    }
    case K::VertexActionParam: {
        const auto& p = *alternative<K::VertexActionParam>(d);
        single_dependency(p.param);
        point(p.point);
        break;
    }
    case K::AsmBodyActionParam: asm_body(*alternative<K::AsmBodyActionParam>(d)); break;
    case K::ArrayParameters: {
        const auto& p = *alternative<K::ArrayParameters>(d);
        bl(p.value_a);
        bl(count_of(p.items.size()));
        text(p.text);
        for (const model::AssocArrayItem& it : p.items) parameter_item(it);
        for (std::int32_t v : {p.value_b, p.value_c, p.value_d}) bl(v);
        break;
    }
    case K::ArrayActionBody: array_body(*alternative<K::ArrayActionBody>(d)); break;
    case K::ArrayModifyActionBody: {
        const auto& a = *alternative<K::ArrayModifyActionBody>(d);
        array_body(a.body);
        bs(a.value_a);
        bl(count_of(a.entries.size()));
        for (const auto& e : a.entries)
            for (std::int32_t v : e) bl(v);
        break;
    }
    case K::DimensionAssociation: dimension_association(*alternative<K::DimensionAssociation>(d)); break;
    case K::PersSubentManager: {
        const auto& p = *alternative<K::PersSubentManager>(d);
        for (std::int32_t v : {p.value_a, p.value_b, p.value_c, p.value_d, p.value_e}) bl(v);
        for (std::int32_t v : p.values) bl(v);
        break;
    }
    case K::ViewRepActionBody: {
        const auto& v = *alternative<K::ViewRepActionBody>(d);
        bl(v.value_a);
        bs(v.value_b);
        h(kHardOwner, v.handle);
        bl(v.value_c);
        bd(v.real);
        break;
    }
    case K::ViewObjectActionParam: {
        const auto& v = *alternative<K::ViewObjectActionParam>(d);
        single_dependency(v.param);
        bs(v.value_a);
        break;
    }
    case K::ViewRepHatchManager: {
        const auto& v = *alternative<K::ViewRepHatchManager>(d);
        compound(v.compound, false);
        bs(v.value_a);
        bl(count_of(v.entries.size()));
        for (const model::AssocViewRepHatchEntry& e : v.entries) {
            m_.write_bit_long_long(e.value_a);
            m_.write_bit_long_long(e.value_b);
            bl(e.value_c);
            h(kSoftPointer, e.handle);
        }
        break;
    }
    case K::ViewRepHatchActionParam: {
        const auto& v = *alternative<K::ViewRepHatchActionParam>(d);
        single_dependency(v.param);
        bs(v.value_a);
        point(v.point);
        bl(v.value_b);
        bl(v.value_c);
        break;
    }
    case K::ViewLabelActionParam: {
        const auto& v = *alternative<K::ViewLabelActionParam>(d);
        single_dependency(v.param);
        bs(v.value_a);
        bs(v.value_b);
        m_.write_2raw_double(v.point[0], v.point[1]);
        rc(v.value_c);
        break;
    }
    case K::SmartCenterActionBody: {
        const auto& s = *alternative<K::SmartCenterActionBody>(d);
        bl(s.value_a);
        parameter_body(s.parameter_body);
        bl(s.value_b);
        break;
    }
    default: break;
    }
}

}  // namespace

std::optional<std::int16_t> associative_type_code(const CadDocument& doc, const AssociativeObject& o) {
    for (const std::string& name : {o.name, "ACDB" + model::associative_canonical_name(o.name)})
        if (const DxfClass* c = doc.classes.get_by_name(name); c && c->class_number != 0) return c->class_number;
    return std::nullopt;
}

void write_associative_object(DwgObjectWriter& w, const AssociativeObject& o) {
    const std::optional<std::int16_t> type = associative_type_code(*w.document, o);
    if (!type) return;
    NonEntityOptions options;
    options.owner_relative = model::associative_kind(o.data) == AssociativeKind::ViewRepActionBody;
    w.write_common_non_entity_data(*type, o.handle, o.owner_handle, o.reactors, o.xdictionary_handle, options);
    Body(w).data(o.data);
    (void)w.register_object(o.handle);
}

}  // namespace plotwerk::io::dwg

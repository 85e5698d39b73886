// The associative network's records. Every body is laid out so that the
// associative decoders read back what was written: where a count, a flag
// or the class of a record decides what follows, the value written decides
// it here too, and lists are cut or filled to the length the reader takes.

#include "plotwerk/io/dwg/dwg_stream_writers/objects/associative.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/constraint_node_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace model = plotwerk::objects;
namespace cn = model::constraint_node;
using model::AssociativeKind;

using associative_walk::kHardOwner, associative_walk::kSoftPointer;

// Counts are stored as signed 32-bit numbers; a larger size is held at INT32_MAX instead of
// turning negative.
std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// Writes the fields of one record's body into the writer's open record. It holds only references
// into the writer, so it is used after the common data has been written and before the record is
// registered. The short methods each put out one field, and the longer ones build the bodies from
// them.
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
    // Text and handles go to streams of their own, apart from the main one. Order therefore
    // matters within each stream, and a count in the main stream tells how many items to take from
    // another.
    void text(std::string_view t) { w_.merged.text_stream().write_variable_text(t); }
    void h(std::uint8_t code, Handle handle) { w_.merged.handles().write_handle(code, handle.value); }
    // The count goes to the main stream and the handles to the handle stream. An empty list still
    // writes its count, 0, which the reader needs to stay in step.
    void handles(std::uint8_t code, const std::vector<Handle>& list) {
        bl(count_of(list.size()));
        for (Handle x : list) h(code, x);
    }
    void longs(const std::vector<std::int32_t>& list) {
        bl(count_of(list.size()));
        for (std::int32_t v : list) bl(v);
    }
    bool r2013() const { return w_.dxf_version >= DxfVersion::AC1027; }

    // A part written by its walk, from a copy the walk may bring in step.
    template <typename T, typename... Extra>
    void walked(const T& part, Extra... extra) {
        T copy = part;
        // The walk goes through the fields in file order and the Writing object makes it write
        // them, so one description of the layout serves the field order and this file need not
        // repeat it.
        record_walk::Writing io{w_.merged, w_.version, w_.dxf_version};
        associative_walk::walk(io, copy, extra...);
    }

    void subent_id(const model::AssocPersistentSubentId& id);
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

// The named form before AC1027, the coded one after; a coded id carries
// exactly as many values as its class does.
void Body::subent_id(const model::AssocPersistentSubentId& id) {
    using Id = model::AssocPersistentSubentId;
    if (!r2013()) {
        // Without a stored name, one is derived from the code, so an id that came in coded form
        // can be written to an older version.
        text(id.class_name.empty() ? Id::resolved_class_name(id.code) : std::string_view(id.class_name));
    } else {
        b(id.flag_b);
        // The name wins over the stored code when it is a known class; the code is used only when
        // the name gives none. The number of values below must follow the code actually written,
        // not id.code.
        const std::uint32_t code = Id::code_for_class_name(id.class_name).value_or(id.code);
        bl(static_cast<std::int32_t>(code));
        const std::size_t n = Id::value_count(code);
        // Missing values are filled with 0 and surplus ones dropped. If the class takes three
        // values, an id with two gets a 0 as its third, and an id with five loses the last two. No
        // count is written, so any other number would shift every field after it.
        for (std::size_t i = 0; i < n; ++i) bl(i < id.values.size() ? id.values[i] : 0);
    }
    b(id.flag_a);
}


void Body::node_data(const model::AssocConstraintNode& node, bool circle_extra) {
    // Whether a node is a parallel constraint is told by its class name alone, without regard to
    // case, and the walk is given the answer because its node data does not carry the name.
    const bool parallel = support::text::equals_ignore_ascii_case(node.class_name, "AcParallelConstraint");
    model::AssocConstraintNodeData copy = node.data;
    record_walk::Writing io{w_.merged, w_.version, w_.dxf_version};
    constraint_node_walk::walk(io, copy, {false, parallel, circle_extra});
}

// Before AC1027 every named node is written with its class name in front;
// from AC1027 the first node leads, then a table of class names, a node
// table naming each node's class by position, the nodes, and a trailer.
void Body::constraint_group(const model::Assoc2dConstraintGroup& g) {
    walked(g.action);
    // A group without a version, 0, is written as version 2.
    bl(g.version == 0 ? 2 : static_cast<std::int32_t>(g.version));
    b(g.flag);
    for (const model::AssocPoint& v : g.vectors) point(v);
    h(kHardOwner, g.owned_handle);
    handles(kHardOwner, g.handles);
    // The next free id must lie above every id in use, including those of unnamed nodes. With a
    // stored value of 4 and nodes 1 and 7 it becomes 8. An id of INT32_MAX is kept as it is, since
    // adding 1 would overflow.
    std::int32_t next = g.next_node_id;
    for (const model::AssocConstraintNode& n : g.nodes)
        next = std::max(next, n.id == INT32_MAX ? INT32_MAX : n.id + 1);

    auto named = [](const model::AssocConstraintNode& n) { return !n.class_name.empty(); };
    if (!r2013()) {
        bl(next);
        // The count uses the same test as the loop below; if the two differed, the reader would
        // take too many or too few nodes.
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
    // A group without nodes writes none of this part, not even the counts, and goes straight to
    // the trailer.
    if (!g.nodes.empty()) {
        const model::AssocConstraintNode& first = g.nodes.front();
        bl(next);
        bl(first.id);
        longs(first.connected_ids);
        // The first node's flag is a single bit here, while the others write theirs as a full
        // byte. It is written whether or not it has a class name, and the name itself is left out.
        b(first.node_flag != 0);
        // Both lists point into g.nodes and its names without copying, which holds because the
        // group is not changed during the call.
        std::vector<const model::AssocConstraintNode*> written;
        std::vector<std::string_view> classes;
        // Positions count from 1, which leaves 0 to mean that the name is not listed yet. Names
        // differing only in case share an entry, and the first spelling met is the one written.
        auto class_index = [&](std::string_view name) -> std::size_t {
            for (std::size_t i = 0; i < classes.size(); ++i)
                if (support::text::equals_ignore_ascii_case(classes[i], name)) return i + 1;
            return 0;
        };
        // Starts at 1 because the first node has been written above. If the rest are of classes
        // "A", "B" and "a", the table is "A", "B" and the nodes refer to 1, 2 and 1.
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
        // The bodies follow in the order of the node table and repeat the id. Both loops run over
        // the same list, so a filter added to one would break the match.
        for (const model::AssocConstraintNode* n : written) {
            bl(n->id);
            longs(n->connected_ids);
            rc(n->node_flag);
            node_data(*n, true);
        }
    }
    bl(g.next_node_id);
    // The rest of the trailer is constant: two zero longs, a cleared bit and two more zero longs,
    // none of them taken from the group.
    for (int i = 0; i < 2; ++i) bl(0);
    b(false);
    for (int i = 0; i < 2; ++i) bl(0);
}

void Body::asm_body(const model::AssocAsmBodyActionParam& p) {
    walked(p.param);
    // Stands in when the parameter has no solid data, so the call below still writes an empty body
    // and the fields after it keep their place.
    static const AcisData kNone;
    const std::int16_t modeler =
        write_acis_data_impl(w_, Vector3{}, p.acis ? *p.acis.value() : kNone, p.wires, p.silhouettes, false);
    // The handle depends on the modeler version that was really written, which the call above
    // returns; below 2 no handle follows.
    if (modeler >= 2) h(kSoftPointer, p.handle);
}

// Picks the variant's alternative by position, so the enumerators must keep the order of the
// variant's types. A mismatch gives null, and the callers dereference the result untested, relying
// on the case label they stand under.
template <AssociativeKind K>
const auto* alternative(const model::AssociativeData& d) {
    return std::get_if<static_cast<std::size_t>(K)>(&d);
}

// Each kind is handled by one of the two functions. Both have a default branch, so the compiler
// will not point out a new kind that has been added to neither.
void Body::data(const model::AssociativeData& d) {
    if (!action_data(d)) parameter_data(d);
}

bool Body::action_data(const model::AssociativeData& d) {
    using K = AssociativeKind;
    switch (model::associative_kind(d)) {
    case K::Dependency: walked(*alternative<K::Dependency>(d)); return true;
    case K::ValueDependency: walked(*alternative<K::ValueDependency>(d)); return true;
    case K::GeomDependency: {
        const auto& g = *alternative<K::GeomDependency>(d);
        walked(g);
        // The id is written after the walk and by hand, because its form changes with the version.
        subent_id(g.subent_id);
        return true;
    }
    case K::SurfaceActionBody: walked(*alternative<K::SurfaceActionBody>(d)); return true;
    case K::Action: walked(*alternative<K::Action>(d)); return true;
    case K::Network: walked(*alternative<K::Network>(d)); return true;
    case K::AnnotationActionBody: walked(*alternative<K::AnnotationActionBody>(d)); return true;
    case K::AssocPersSubentManager: walked(*alternative<K::AssocPersSubentManager>(d)); return true;
    case K::EdgeActionParam: {
        const auto& e = *alternative<K::EdgeActionParam>(d);
        walked(e.param);
        h(kHardOwner, e.handle);
        b(e.flag);
        bl(e.curve_code);
        // Neither a count nor type marks go out with the values, so the list has to be the one
        // that curve_code, written just before, calls for.
        for (const model::AssocCurveValue& v : e.curve)
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    // The types are compared exactly, so that a bool is not written as a number.
                    // Whatever is not a bool, long or double is taken as a point.
                    if constexpr (std::is_same_v<T, bool>) b(x);
                    else if constexpr (std::is_same_v<T, std::int32_t>) bl(x);
                    else if constexpr (std::is_same_v<T, double>) bd(x);
                    else point(x);
                },
                v);
        return true;
    }
    case K::ConstraintGroup: constraint_group(*alternative<K::ConstraintGroup>(d)); return true;
    case K::Variable: walked(*alternative<K::Variable>(d)); return true;
    default: return false;
    }
}

void Body::parameter_data(const model::AssociativeData& d) {
    using K = AssociativeKind;
    switch (model::associative_kind(d)) {
    case K::ActionParam: walked(*alternative<K::ActionParam>(d)); break;
    case K::CompoundActionParam: walked(*alternative<K::CompoundActionParam>(d), false); break;
    case K::OsnapPointRefActionParam: walked(*alternative<K::OsnapPointRefActionParam>(d)); break;
    case K::PointRefActionParam: walked(*alternative<K::PointRefActionParam>(d), true); break;
    case K::ObjectActionParam: walked(*alternative<K::ObjectActionParam>(d)); break;
    case K::PathActionParam: walked(*alternative<K::PathActionParam>(d)); break;
    // This body's layout belongs to the dynamic-block walk, which walked() does not reach, so the
    // copy and the Writing object are made here.
    case K::DimDependencyBody: {
        BlockParameterDependencyBody copy = *alternative<K::DimDependencyBody>(d);
        record_walk::Writing io{w_.merged, w_.version, w_.dxf_version};
        dynamic_block_walk::walk(io, copy);
        break;
    }
    case K::FaceActionParam: walked(*alternative<K::FaceActionParam>(d)); break;
    case K::VertexActionParam: walked(*alternative<K::VertexActionParam>(d)); break;
    case K::AsmBodyActionParam: asm_body(*alternative<K::AsmBodyActionParam>(d)); break;
    case K::ArrayParameters: walked(*alternative<K::ArrayParameters>(d)); break;
    case K::ArrayActionBody: walked(*alternative<K::ArrayActionBody>(d)); break;
    case K::ArrayModifyActionBody: walked(*alternative<K::ArrayModifyActionBody>(d)); break;
    case K::DimensionAssociation: walked(*alternative<K::DimensionAssociation>(d)); break;
    case K::PersSubentManager: walked(*alternative<K::PersSubentManager>(d)); break;
    case K::ViewRepActionBody: walked(*alternative<K::ViewRepActionBody>(d)); break;
    case K::ViewObjectActionParam: walked(*alternative<K::ViewObjectActionParam>(d)); break;
    case K::ViewRepHatchManager: walked(*alternative<K::ViewRepHatchManager>(d)); break;
    case K::ViewRepHatchActionParam: walked(*alternative<K::ViewRepHatchActionParam>(d)); break;
    case K::ViewLabelActionParam: walked(*alternative<K::ViewLabelActionParam>(d)); break;
    case K::SmartCenterActionBody: walked(*alternative<K::SmartCenterActionBody>(d)); break;
    // A kind that neither function lists gets no body, and its record then holds only the common
    // data.
    default: break;
    }
}

}  // namespace

// The object's own name is tried first, then "ACDB" with its canonical name. A class that is found
// but has number 0 counts as not found, so the second name still gets its turn. The result is
// empty when neither gives a usable number.
std::optional<std::int16_t> associative_type_code(const CadDocument& doc, const AssociativeObject& o) {
    for (const std::string& name : {o.name, "ACDB" + model::associative_canonical_name(o.name)})
        if (const DxfClass* c = doc.classes.get_by_name(name); c && c->class_number != 0) return c->class_number;
    return std::nullopt;
}

void write_associative_object(DwgObjectWriter& w, const AssociativeObject& o) {
    const std::optional<std::int16_t> type = associative_type_code(*w.document, o);
    // Without a class number the object is skipped. This must come before the common data, which
    // would otherwise open a record that nobody closes.
    if (!type) return;
    NonEntityOptions options;
    // The form of the owner handle is chosen here for this one kind, since the common data is
    // written before the body is looked at.
    options.owner_relative = model::associative_kind(o.data) == AssociativeKind::ViewRepActionBody;
    // The order is fixed: the common data opens the record, the body follows in the same streams,
    // and register_object closes it under the object's handle.
    w.write_common_non_entity_data(*type, o.handle, o.owner_handle, o.reactors, o.xdictionary_handle, options);
    Body(w).data(o.data);
    (void)w.register_object(o.handle);
}

}  // namespace plotwerk::io::dwg

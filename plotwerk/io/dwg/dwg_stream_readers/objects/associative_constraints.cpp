// 2D constraint groups (their node graphs in both stored layouts) and
// dimension associations.

#include <fmt/format.h>

#include <utility>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

namespace cn = model::constraint_node;

using objects::read_h;
constexpr auto read_point = objects::read_3bd;

// `n` (already checked) BL values, ending at the record's first problem.
std::vector<std::int32_t> read_longs(DwgMergedReader& r, std::int64_t n) {
    std::vector<std::int32_t> out;
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) out.push_back(r.main().read_bit_long());
    return out;
}

enum class NodeKind : std::uint8_t {
    Unsupported, Geometrical, G2Smooth, HelpParameter, Angle, Orientation, Distance, RadiusDiameter,
    ImplicitPoint, Point, RigidSet, Line, BoundedLine, Circle, Arc, Ellipse, BoundedEllipse, Spline,
};

// The enumerators follow the payload alternatives of a node.
NodeKind node_kind(std::string_view class_name) {
    return static_cast<NodeKind>(model::constraint_node_kind(class_name));
}

cn::Circle read_circle(DwgMergedReader& r, bool circle_extra) {
    DwgBitReader& m = r.main();
    cn::Circle c;
    c.geometry_handle = read_h(r);
    c.geometry_id = m.read_bit_long();
    for (model::AssocPoint* p : {&c.first_point, &c.second_point, &c.third_point}) *p = read_point(m);
    for (double* v : {&c.first_value, &c.second_value, &c.third_value}) *v = m.read_bit_double();
    if (circle_extra) c.extra_value = m.read_bit_double();
    return c;
}

cn::Ellipse read_ellipse(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    cn::Ellipse e;
    e.geometry_handle = read_h(r);
    e.geometry_id = m.read_bit_long();
    e.first_point = read_point(m);
    e.second_point = read_point(m);
    e.value = m.read_bit_double();
    return e;
}

// A spline list: its count, the two numbers stored with it, then its items.
template <typename T, typename F>
std::vector<T> read_spline_list(DwgMergedReader& r, std::int32_t& a, std::int32_t& b, F&& item) {
    const std::int64_t n = r.read_count();
    a = r.main().read_bit_long();
    b = r.main().read_bit_long();
    std::vector<T> out;
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) out.push_back(item());
    return out;
}

cn::Spline read_spline(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    cn::Spline s;
    s.geometry_handle = read_h(r);
    s.geometry_id = m.read_bit_long();
    s.first_flag = m.read_bit();
    s.second_flag = m.read_bit();
    s.int_value = m.read_bit_long();
    s.real_value = m.read_bit_double();
    auto real = [&] { return m.read_bit_double(); };
    s.first_reals = read_spline_list<double>(r, s.first_reals_a, s.first_reals_b, real);
    s.second_reals = read_spline_list<double>(r, s.second_reals_a, s.second_reals_b, real);
    s.points = read_spline_list<model::AssocPoint>(r, s.points_a, s.points_b, [&] { return read_point(m); });
    s.ids = read_longs(r, r.read_count());
    return s;
}

model::AssocConstraintNode root_node() { return {}; }

void append_node(DwgMergedReader& r, model::Assoc2dConstraintGroup& g, model::AssocConstraintNode node,
                 bool& stop) {
    if (std::holds_alternative<cn::Unsupported>(node.data)) {
        r.invalidate(fmt::format("Unsupported DWG constraint node class {}", node.class_name));
        stop = true;
    }
    g.nodes.push_back(std::move(node));
}

// Layout A: a node count, then each node with its class name in front.
void read_layout_a(DwgMergedReader& r, model::Assoc2dConstraintGroup& g, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    const std::int64_t n = r.read_count();
    if (n <= 0) return;
    g.nodes.push_back(root_node());
    bool stop = false;
    for (std::int64_t i = 0; i < n && !stop; ++i) {
        std::string name = read_record_text(r);
        model::AssocConstraintNode node;
        if (g.version != 0) {
            node = read_constraint_node_common(r, dxf);
        } else {
            node.id = m.read_bit_long();
            node.connected_ids = read_longs(r, r.read_count());
        }
        node.data = read_constraint_node_data(r, name, g.version == 0, false);
        node.class_name = std::move(name);
        append_node(r, g, std::move(node), stop);
    }
}

// Layout B: the root node, a table of class names, a node table naming
// each node's class by index, then the nodes in table order.
void read_layout_b(DwgMergedReader& r, model::Assoc2dConstraintGroup& g, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    if (g.next_node_id <= 0) return;
    model::AssocConstraintNode root = root_node();
    root.id = m.read_bit_long();
    root.connected_ids = read_longs(r, r.read_count());
    root.node_flag = m.read_bit() ? 1 : 0;
    g.nodes.push_back(std::move(root));

    std::vector<std::string> names;
    const std::int64_t k = r.read_count();
    for (std::int64_t i = 0; i < k && !r.has_error(); ++i) names.push_back(read_record_text(r));
    struct TableEntry {
        bool flag;
        std::int32_t index;
        std::int32_t value;
    };
    std::vector<TableEntry> table;
    const std::int64_t e = r.read_count();
    for (std::int64_t i = 0; i < e && !r.has_error(); ++i) {
        TableEntry t{};
        t.flag = m.read_bit();
        t.index = m.read_bit_long();
        t.value = m.read_bit_long();
        table.push_back(t);
    }
    bool stop = false;
    for (const TableEntry& t : table) {
        if (stop) break;
        model::AssocConstraintNode node = read_constraint_node_common(r, dxf);
        if (node.id == 0) node.id = t.value;
        // The index counts from 1; anything outside the table names nothing.
        const std::int64_t at = static_cast<std::int64_t>(t.index) - 1;
        std::string name = at >= 0 && at < static_cast<std::int64_t>(names.size())
                               ? names[static_cast<std::size_t>(at)]
                               : std::string();
        node.data = read_constraint_node_data(r, name, false, true);
        node.class_name = std::move(name);
        node.table_flag = t.flag;
        append_node(r, g, std::move(node), stop);
    }
}

// ---- dimension associations ----

model::AssocDimensionReference read_dimension_reference(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocDimensionReference ref;
    ref.class_name = read_record_text(r);
    ref.osnap_type = m.read_byte();
    const std::int64_t n = r.read_count();
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) ref.main_objects.push_back(read_h(r));
    auto texts = [&](std::vector<std::string>& out) {
        const std::int64_t k = r.read_count();
        for (std::int64_t i = 0; i < k && !r.has_error(); ++i) out.push_back(read_record_text(r));
    };
    if (n >= 1 && ref.osnap_type != 0) {
        ref.main_subent_type = m.read_bit_long();
        ref.main_gs_marker = m.read_bit_long();
        texts(ref.main_xrefs);
    }
    ref.geometry_parameter = m.read_bit_double();
    ref.osnap_point = read_point(m);
    if (ref.osnap_type == 6 || ref.osnap_type == 11) {
        const std::int64_t k = r.read_count();
        for (std::int64_t i = 0; i < k && !r.has_error(); ++i) ref.intersection_objects.push_back(read_h(r));
        ref.intersection_subent_type = m.read_bit_long();
        ref.intersection_gs_marker = m.read_bit_long();
        texts(ref.intersection_xrefs);
    }
    ref.has_last_point_ref = m.read_bit();
    return ref;
}

}  // namespace

model::AssocGeometricalConstraint read_geometrical_constraint(DwgMergedReader& r, bool implied_second_flag) {
    DwgBitReader& m = r.main();
    model::AssocGeometricalConstraint c;
    c.constraint_id = static_cast<std::uint32_t>(m.read_bit_long());
    c.first_flag = m.read_bit();
    c.second_flag = implied_second_flag ? true : m.read_bit();
    return c;
}

model::AssocExplicitConstraint read_explicit_constraint(DwgMergedReader& r, bool implied_second_flag) {
    model::AssocExplicitConstraint c;
    c.constraint = read_geometrical_constraint(r, implied_second_flag);
    c.first_handle = read_h(r);
    c.second_handle = read_h(r);
    return c;
}

model::AssocConstraintNode read_constraint_node_common(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocConstraintNode node;
    node.id = m.read_bit_long();
    if (dxf <= DxfVersion::AC1024) node.node_flag = m.read_byte();
    node.connected_ids = read_longs(r, r.read_count());
    if (dxf >= DxfVersion::AC1027) node.node_flag = m.read_byte();
    return node;
}

model::AssocConstraintNodeData read_constraint_node_data(DwgMergedReader& r, std::string_view class_name,
                                                         bool implied_second_flag, bool circle_extra) {
    DwgBitReader& m = r.main();
    const std::string upper = support::text::to_ascii_upper(class_name);
    auto geom = [&] { return read_geometrical_constraint(r, implied_second_flag); };
    auto expl = [&] { return read_explicit_constraint(r, implied_second_flag); };
    switch (node_kind(upper)) {
    case NodeKind::Unsupported: return cn::Unsupported{};
    case NodeKind::Geometrical: return cn::Geometrical{geom()};
    case NodeKind::G2Smooth: {
        cn::G2Smooth g{geom(), {}};
        g.ids = read_longs(r, r.read_count());
        return g;
    }
    case NodeKind::HelpParameter: {
        cn::HelpParameter h;
        h.value = m.read_bit_double();
        h.flag = m.read_bit();
        return h;
    }
    case NodeKind::Angle: {
        cn::Angle a{expl(), 0};
        a.mode = m.read_byte();
        return a;
    }
    case NodeKind::RadiusDiameter: {
        cn::RadiusDiameter a{expl(), 0};
        a.mode = m.read_byte();
        return a;
    }
    case NodeKind::Orientation: {
        cn::Orientation o{geom(), std::nullopt};
        if (upper != "ACPARALLELCONSTRAINT") o.extra = m.read_bit_long();
        return o;
    }
    case NodeKind::Distance: {
        cn::Distance d{expl(), 0, std::nullopt};
        d.mode = m.read_byte();
        if (d.mode != 0) d.vector = read_point(m);
        return d;
    }
    case NodeKind::ImplicitPoint: {
        cn::ImplicitPoint p;
        p.geometry_handle = read_h(r);
        p.geometry_id = m.read_bit_long();
        if (!p.geometry_handle.is_null()) p.point = read_point(m);
        p.point_kind = m.read_byte();
        p.first_index = m.read_bit_long();
        p.second_index = m.read_bit_long();
        return p;
    }
    case NodeKind::Point: {
        cn::Point p;
        p.geometry_handle = read_h(r);
        p.geometry_id = m.read_bit_long();
        if (!p.geometry_handle.is_null()) p.point = read_point(m);
        return p;
    }
    case NodeKind::RigidSet: {
        cn::RigidSet s;
        s.geometry_handle = read_h(r);
        s.geometry_id = m.read_bit_long();
        s.flag = m.read_bit();
        for (double& v : s.matrix) v = m.read_bit_double();
        s.ids = read_longs(r, r.read_count());
        return s;
    }
    case NodeKind::Line: {
        cn::Line l;
        l.geometry_handle = read_h(r);
        l.geometry_id = m.read_bit_long();
        l.first_point = read_point(m);
        l.second_point = read_point(m);
        return l;
    }
    case NodeKind::BoundedLine: {
        cn::BoundedLine l;
        l.geometry_handle = read_h(r);
        l.geometry_id = m.read_bit_long();
        l.first_point = read_point(m);
        l.second_point = read_point(m);
        l.flag = m.read_bit();
        l.third_point = read_point(m);
        l.fourth_point = read_point(m);
        return l;
    }
    case NodeKind::Circle: return read_circle(r, circle_extra);
    case NodeKind::Arc: {
        cn::Arc a;
        a.circle = read_circle(r, circle_extra);
        a.fourth_point = read_point(m);
        a.fifth_point = read_point(m);
        return a;
    }
    case NodeKind::Ellipse: return read_ellipse(r);
    case NodeKind::BoundedEllipse: {
        cn::BoundedEllipse e;
        e.ellipse = read_ellipse(r);
        e.third_point = read_point(m);
        e.fourth_point = read_point(m);
        return e;
    }
    case NodeKind::Spline: return read_spline(r);
    }
    return cn::Unsupported{};
}

model::Assoc2dConstraintGroup read_constraint_group(DwgMergedReader& r, model::AssocAction action, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::Assoc2dConstraintGroup g;
    g.action = std::move(action);
    g.version = static_cast<std::uint32_t>(m.read_bit_long());
    g.flag = m.read_bit();
    for (model::AssocPoint& v : g.vectors) v = read_point(m);
    g.owned_handle = read_h(r);
    g.handles = read_handles(r, m.read_bit_long());
    g.next_node_id = m.read_bit_long();
    if (g.next_node_id < 0) r.invalidate(fmt::format("Negative DWG constraint-group next node id {}", g.next_node_id));

    // The layout is not stored: up to AC1024 a look at the next number
    // tells a node count (layout A) from the root node of layout B.
    bool layout_a = g.version == 0;
    if (!layout_a && dxf <= DxfVersion::AC1024 && r.main_remaining_bits() >= 2) {
        const std::int64_t at = m.position_in_bits();
        const std::int64_t left = r.main_remaining_bits();
        const std::int32_t next = m.read_bit_long();
        m.set_position_in_bits(at);
        layout_a = next > 0 || (next == 0 && left < 11);
    }
    if (layout_a) read_layout_a(r, g, dxf);
    else read_layout_b(r, g, dxf);
    if (g.version == 0) g.version = 2;
    return g;
}

model::AssocDimensionAssociation read_dimension_association(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    model::AssocDimensionAssociation d;
    d.associativity = static_cast<std::uint32_t>(m.read_bit_long());
    d.trans_space = m.read_bit();
    d.rotated_dimension_type = m.read_byte();
    d.dimension = read_h(r);
    constexpr int kMaxReferences = 6;
    int total = 0;
    for (int bit = 0; bit < 4; ++bit) {
        if ((d.associativity & (1u << bit)) == 0) continue;
        // A point's reference, then those chained behind it.
        bool more = true;
        while (more && total < kMaxReferences) {
            model::AssocDimensionReference ref = read_dimension_reference(r);
            more = ref.has_last_point_ref;
            d.references[static_cast<std::size_t>(bit)].push_back(std::move(ref));
            ++total;
        }
    }
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::associative

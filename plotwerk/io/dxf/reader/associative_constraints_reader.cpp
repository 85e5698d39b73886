// 2D constraint groups (their node lists in the three layouts a DXF file
// may use) and dimension associations, from an associative object's
// collected pairs.

#include <fmt/format.h>

#include <utility>

#include "plotwerk/io/dxf/reader/associative_reader.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader::associative {
namespace {

namespace cn = model::constraint_node;

// Decodes two kinds of record from tagged pairs: constraint groups and dimension associations. A
// group's head is read first, then its nodes by one of two paths, picked from the DXF version and
// the pairs at the cursor. Where class names are present, read_constraint_data turns each name
// into typed data, and a name it can't map ends the read with an error. The helpers share the
// cursor's position, so the order of the reads is the order of the fields in the file. A dimension
// association reports no error: it stops at the first gap and returns what it has.
constexpr std::string_view kGroup = "AcDbAssoc2dConstraintGroup";

// Callers here pass c.count(90) as the argument. Arguments are evaluated before the body runs, so
// the count's 90 is taken ahead of the ids, which use the same code.
std::vector<std::int32_t> read_ids(AssocCursor& c, std::size_t n) {
    std::vector<std::int32_t> out;
    for_entries(c, n, [&] { out.push_back(c.i32(90)); });
    return out;
}

model::AssocGeometricalConstraint read_geometrical(AssocCursor& c) {
    model::AssocGeometricalConstraint g;
    g.constraint_id = static_cast<std::uint32_t>(c.i32(90));
    g.first_flag = c.flag(290);
    g.second_flag = c.flag(290);
    return g;
}

// The geometry handle and id every constrained geometry begins with.
template <typename T>
T with_head(AssocCursor& c) {
    T t;
    // The handle has to come first for the point kinds too: optional_point tests it to decide
    // whether a point follows.
    t.geometry_handle = c.handle(330);
    t.geometry_id = c.i32(90);
    return t;
}

// The optional point of a constrained point: there only with a geometry
// and a 10 right at the position.
std::optional<model::AssocPoint> optional_point(AssocCursor& c, Handle geometry) {
    // With a null geometry a 10 at the position is not consumed; it stays there for whatever is
    // read next.
    if (geometry.is_null() || !c.at_code(10)) return std::nullopt;
    return c.point3(10);
}

// Layout A passes circle_extra as false and the class table layout as true, so a circle takes
// three 40s in the first and four in the second. Arcs start with the same fields, so the flag
// matters for them as well.
cn::Circle read_circle(AssocCursor& c, bool circle_extra) {
    auto circle = with_head<cn::Circle>(c);
    for (model::AssocPoint* p : {&circle.first_point, &circle.second_point, &circle.third_point}) *p = c.point3(10);
    for (double* v : {&circle.first_value, &circle.second_value, &circle.third_value}) *v = c.f64(40);
    if (circle_extra) circle.extra_value = c.f64(40);
    return circle;
}

cn::Ellipse read_ellipse(AssocCursor& c) {
    auto e = with_head<cn::Ellipse>(c);
    e.first_point = c.point3(10);
    e.second_point = c.point3(11);
    e.value = c.f64(40);
    return e;
}

// A spline list: its count, the two numbers stored with it, then its items.
template <typename T, typename F>
std::vector<T> read_spline_list(AssocCursor& c, std::int32_t& a, std::int32_t& b, F&& item) {
    // The count stands ahead of the two numbers and the items behind them, so it is held in n
    // until a and b have been read.
    const std::size_t n = c.count(90);
    a = c.i32(90);
    b = c.i32(90);
    std::vector<T> out;
    for_entries(c, n, [&] { out.push_back(item()); });
    return out;
}

// Three lists follow the scalars, each with a count and two numbers of its own. The closing id
// list has a count only, which is why it goes through read_ids and not through read_spline_list.
cn::Spline read_spline(AssocCursor& c) {
    auto s = with_head<cn::Spline>(c);
    s.first_flag = c.flag(70);
    s.second_flag = c.flag(70);
    s.int_value = c.i32(90);
    s.real_value = c.f64(40);
    auto real = [&] { return c.f64(40); };
    s.first_reals = read_spline_list<double>(c, s.first_reals_a, s.first_reals_b, real);
    s.second_reals = read_spline_list<double>(c, s.second_reals_a, s.second_reals_b, real);
    s.points = read_spline_list<model::AssocPoint>(c, s.points_a, s.points_b, [&] { return c.point3(10); });
    s.ids = read_ids(c, c.count(90));
    return s;
}

DxfError unsupported_node(std::string_view class_name) {
    return DxfError::custom(fmt::format("Unsupported DXF constraint node class {}", class_name));
}

// Layout A: a node count, then each node's class name with the node's
// pairs up to the next class name.
DxfResult<void> read_layout_a(const AssocDxfRecord& rec, AssocCursor& c, std::uint8_t version,
                              model::Assoc2dConstraintGroup& g) {
    const std::int32_t count = c.i32(90);
    // A count below 1 leaves the group without nodes; not even the empty leading node is added.
    if (count < 1) return {};
    // An empty node takes index 0, so the nodes of the file start at index 1: a count of 3, fully
    // read, gives 4 nodes.
    g.nodes.emplace_back();
    const std::span<const AssocPair> all = c.pairs();
    for (std::size_t i = 0, n = clamp_count(count); i < n && c.may_add_entry(); ++i) {
        std::string name = c.text();
        // A 330 right behind the class name is dropped. Left in place it would fall into the
        // node's window, where a constrained geometry reads a 330 as its own handle.
        if (c.at_code(330)) (void)c.next(330);
        std::size_t end = c.position();
        while (end < all.size() && all[end].code != 1) ++end;
        // The node gets a cursor of its own over just its pairs, so a node with fields missing
        // can't use up those of the next one.
        AssocCursor node_pairs(rec, all.subspan(c.position(), end - c.position()));
        model::AssocConstraintNode node = read_constraint_common(node_pairs, version);
        node.data = read_constraint_data(node_pairs, name, false);
        // Tested before the name is moved into the node, because the error text still needs it.
        if (std::holds_alternative<cn::Unsupported>(node.data)) return std::unexpected(unsupported_node(name));
        node.class_name = std::move(name);
        g.nodes.push_back(std::move(node));
        // The outer cursor jumps to the next class name, however many of the node's pairs its
        // reader used.
        c.seek(end);
    }
    return {};
}

// Layouts B and C: a root node, then either a table of class names and
// ids with the nodes in table order, or bare node headers.
DxfResult<void> read_rooted_layout(AssocCursor& c, std::uint8_t version, model::Assoc2dConstraintGroup& g) {
    g.nodes.push_back(read_constraint_root(c));
    // Kept because the next 90 may turn out to be the first bare node's id and not a table count.
    const std::size_t before = c.position();
    const std::int32_t t = c.i32(90);
    // A text right behind the number marks a class table, and a number below 1 takes this branch
    // too. With 90 = 3 and then a 1, three table rows are read; with 90 = 5 and then a 70, the
    // cursor goes back and 5 is read again as a node id.
    if (t < 1 || c.at_code(1)) {
        struct TableEntry {
            std::string name;
            std::int32_t value = 0;
        };
        // The table is read to its end before the first node, since the nodes stand behind it in
        // the same order.
        std::vector<TableEntry> table;
        for_entries(c, clamp_count(t), [&] {
            TableEntry e;
            e.name = c.text();
            e.value = c.i32(90);
            table.push_back(std::move(e));
        });
        for (TableEntry& e : table) {
            model::AssocConstraintNode node = read_constraint_common(c, version);
            // The table's id only fills in for a node whose own id is 0.
            if (node.id == 0) node.id = e.value;
            node.data = read_constraint_data(c, e.name, true);
            if (std::holds_alternative<cn::Unsupported>(node.data)) return std::unexpected(unsupported_node(e.name));
            node.class_name = std::move(e.name);
            g.nodes.push_back(std::move(node));
        }
        return {};
    }
    c.seek(before);
    // The root is already in the list, so a next_node_id of 5 asks for four more headers. The
    // subtraction is unsigned and relies on the caller entering here only with next_node_id above
    // 0.
    const std::size_t bare = clamp_count(g.next_node_id) - 1;
    for_entries(c, bare, [&] { g.nodes.push_back(read_constraint_common(c, version)); });
    return {};
}

// ---- dimension associations ----

constexpr std::size_t kMaxReferences = 6;

std::vector<Handle> handle_run(AssocCursor& c, std::int32_t code) {
    std::vector<Handle> out;
    while (c.at_code(code)) out.push_back(c.handle(code));
    return out;
}

model::AssocDimensionReference read_reference(AssocCursor& c) {
    model::AssocDimensionReference ref;
    ref.class_name = c.text();
    ref.osnap_type = c.byte(72);
    ref.main_objects = handle_run(c, 331);
    // The 73, 91 and 301 fields are read only with a nonzero osnap type and at least one 331
    // handle, so both must be known by now.
    if (ref.osnap_type != 0 && !ref.main_objects.empty()) {
        ref.main_subent_type = c.i32(73);
        ref.main_gs_marker = c.i32(91);
        ref.main_xrefs = c.consecutive_text(301);
    }
    ref.geometry_parameter = c.f64(40);
    ref.osnap_point = c.point3(10);
    // For these two types the 74 and 92 are read even if the run of 332 handles is empty, unlike
    // the main object's fields above.
    if (ref.osnap_type == 6 || ref.osnap_type == 11) {
        ref.intersection_objects = handle_run(c, 332);
        ref.intersection_subent_type = c.i32(74);
        ref.intersection_gs_marker = c.i32(92);
        ref.intersection_xrefs = c.consecutive_text(302);
    }
    ref.has_last_point_ref = c.flag(75);
    return ref;
}

}  // namespace

// The root's flag is a 290 behind the ids, in any version, where the other nodes carry a 70 whose
// place depends on the version.
model::AssocConstraintNode read_constraint_root(AssocCursor& c) {
    model::AssocConstraintNode node;
    node.id = c.i32(90);
    node.connected_ids = read_ids(c, c.count(90));
    node.node_flag = c.flag(290) ? 1 : 0;
    return node;
}

model::AssocConstraintNode read_constraint_common(AssocCursor& c, std::uint8_t dxf_version) {
    model::AssocConstraintNode node;
    node.id = c.i32(90);
    // Up to version index 7 the flag stands between the id and the id count, from 8 on behind the
    // ids. The two conditions exclude each other, so it is read exactly once.
    if (dxf_version <= 7) node.node_flag = c.byte(70);
    node.connected_ids = read_ids(c, c.count(90));
    if (dxf_version >= 8) node.node_flag = c.byte(70);
    return node;
}

model::AssocExplicitConstraint read_explicit_constraint(AssocCursor& c) {
    model::AssocExplicitConstraint e;
    e.constraint = read_geometrical(c);
    e.first_handle = c.handle(340);
    e.second_handle = c.handle(340);
    return e;
}

// Expects the cursor right behind the node's common header. A class name without a case gives
// Unsupported and consumes nothing; both layouts above turn that into an error.
model::AssocConstraintNodeData read_constraint_data(AssocCursor& c, std::string_view class_name, bool circle_extra) {
    switch (model::constraint_node_kind(class_name)) {
    case 1: return cn::Geometrical{read_geometrical(c)};
    case 2: {
        cn::G2Smooth g{read_geometrical(c), {}};
        g.ids = read_ids(c, c.count(90));
        return g;
    }
    case 3: {
        cn::HelpParameter h;
        h.value = c.f64(40);
        h.flag = c.flag(290);
        return h;
    }
    case 4: {
        cn::Angle a{read_explicit_constraint(c), 0};
        a.mode = c.byte(280);
        return a;
    }
    case 5: {
        cn::Orientation o{read_geometrical(c), std::nullopt};
        // The parallel constraint keeps extra unset. Reading a 90 for it would take one that
        // belongs to a later field.
        if (!support::text::equals_ignore_ascii_case(class_name, "AcParallelConstraint")) o.extra = c.i32(90);
        return o;
    }
    case 6: {
        cn::Distance d{read_explicit_constraint(c), 0, std::nullopt};
        d.mode = c.byte(280);
        // With mode 0 the vector stays unset and no 10 is consumed.
        if (d.mode != 0) d.vector = c.point3(10);
        return d;
    }
    case 7: {
        cn::RadiusDiameter r{read_explicit_constraint(c), 0};
        r.mode = c.byte(280);
        return r;
    }
    case 8: {
        auto p = with_head<cn::ImplicitPoint>(c);
        p.point = optional_point(c, p.geometry_handle);
        p.point_kind = c.byte(280);
        p.first_index = c.i32(90);
        p.second_index = c.i32(90);
        return p;
    }
    case 9: {
        auto p = with_head<cn::Point>(c);
        p.point = optional_point(c, p.geometry_handle);
        return p;
    }
    case 10: {
        auto s = with_head<cn::RigidSet>(c);
        s.flag = c.flag(290);
        // The file gives no count here; the size of the matrix member decides how many 40s are
        // taken.
        for (double& v : s.matrix) v = c.f64(40);
        s.ids = read_ids(c, c.count(90));
        return s;
    }
    case 11: {
        auto l = with_head<cn::Line>(c);
        l.first_point = c.point3(10);
        l.second_point = c.point3(10);
        return l;
    }
    case 12: {
        auto l = with_head<cn::BoundedLine>(c);
        l.first_point = c.point3(10);
        l.second_point = c.point3(10);
        l.flag = c.flag(290);
        l.third_point = c.point3(10);
        l.fourth_point = c.point3(11);
        return l;
    }
    case 13: return read_circle(c, circle_extra);
    case 14: {
        cn::Arc a{read_circle(c, circle_extra), {}, {}};
        a.fourth_point = c.point3(10);
        a.fifth_point = c.point3(11);
        return a;
    }
    case 15: return read_ellipse(c);
    case 16: {
        cn::BoundedEllipse e{read_ellipse(c), {}, {}};
        e.third_point = c.point3(10);
        e.fourth_point = c.point3(11);
        return e;
    }
    case 17: return read_spline(c);
    default: return cn::Unsupported{};
    }
}

DxfResult<model::Assoc2dConstraintGroup> read_constraint_group_dxf(const AssocDxfRecord& record, DxfVersion version) {
    model::Assoc2dConstraintGroup g;
    // A group written without its own marker has its fields behind the
    // action's.
    const bool own = record.has_marker(kGroup);
    AssocCursor c(record, own ? kGroup : std::string_view("AcDbAssocAction"));
    // Without a marker of its own the group shares the action's pairs, and the first 90 there is
    // the action's version. The cursor has to pass the action before the group's version can be
    // read.
    if (!own) skip_action(c);
    g.version = static_cast<std::uint32_t>(c.i32(90));
    g.flag = c.flag(70);
    for (model::AssocPoint& v : g.vectors) v = c.point3(10);
    g.owned_handle = c.handle(360);
    for_entries(c, c.count(90), [&] { g.handles.push_back(c.handle(360)); });
    g.next_node_id = c.i32(90);

    const auto index = static_cast<std::uint8_t>(version);
    const AssocPair* behind = c.peek(1);
    // Starts out as success, so a group that matches neither path below is returned with no nodes
    // and no error.
    DxfResult<void> nodes;
    // Layout A needs an index below 8, a 90 here and behind it a class name or the end of the
    // pairs. A 90 followed by another 90 looks like a root's id and id count, and goes to the
    // rooted path if next_node_id is above 0.
    if (index < 8 && c.at_code(90) && (!behind || behind->code == 1)) nodes = read_layout_a(record, c, index, g);
    else if (g.next_node_id > 0) nodes = read_rooted_layout(c, index, g);
    if (!nodes) return std::unexpected(std::move(nodes.error()));

    // read_action opens a cursor of its own at the action's marker, so where c has ended up
    // doesn't matter.
    g.action = read_action(record);
    return g;
}

model::AssocDimensionAssociation read_dimension_association_dxf(const AssocDxfRecord& record) {
    constexpr std::string_view kMarker = "AcDbDimAssoc";
    model::AssocDimensionAssociation d;
    d.dimension = record.handle(kMarker, 330, 0);
    AssocCursor c(record, kMarker);
    d.associativity = static_cast<std::uint32_t>(c.i32(90));
    d.trans_space = c.flag(70);
    d.rotated_dimension_type = c.byte(71);
    // Counted over all four points together, not per point.
    std::size_t total = 0;
    for (std::size_t bit = 0; bit < 4; ++bit) {
        // Each set bit has its own slot: an associativity of 5 fills references[0] and
        // references[2] and leaves the others empty.
        if ((d.associativity & (1u << bit)) == 0) continue;
        // A point's reference, then those chained behind it; a reference
        // always starts with its class name.
        for (;;) {
            // At the limit, or when no class name follows, the references read so far are returned
            // and the later points stay empty.
            if (total >= kMaxReferences || !c.at_code(1)) return d;
            model::AssocDimensionReference ref = read_reference(c);
            // Taken out before ref is moved into the list; it decides whether the next reference
            // joins the same point or the loop goes on to the next bit.
            const bool chained = ref.has_last_point_ref;
            d.references[bit].push_back(std::move(ref));
            ++total;
            if (!chained) break;
        }
    }
    return d;
}

}  // namespace plotwerk::io::dxf::reader::associative

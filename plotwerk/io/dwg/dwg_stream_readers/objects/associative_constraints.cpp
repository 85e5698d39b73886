// 2D constraint groups (their node graphs in both stored layouts) and
// dimension associations.

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/constraint_node_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

namespace cn = model::constraint_node;

using objects::read_h;
constexpr auto read_point = objects::read_3bd;

// `n` (already checked) BL values, ending at the record's first problem.
std::vector<std::int32_t> read_longs(DwgMergedReader& r, std::int64_t n) {
    // The error is tested before each read, so nothing is read if the record has already failed. A
    // value during which the first problem arises is still appended.
    std::vector<std::int32_t> out;
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) out.push_back(r.main().read_bit_long());
    return out;
}

// An empty payload of the alternative a node's class names (the
// unsupported one for an index past them).
template <std::size_t... I>
model::AssocConstraintNodeData payload_of_kind(std::size_t index, std::index_sequence<I...>) {
    // A new variant holds its first alternative, and this stays in place if no index matches. The
    // fold below compares the run-time index with each alternative's position and creates the one
    // that matches.
    model::AssocConstraintNodeData data;
    ((I == index ? (void)data.emplace<I>() : void()), ...);
    return data;
}

// The sequence is taken from the variant's own size, so a newly added alternative is covered
// without a change here. Its position must still match the index that constraint_node_kind gives.
model::AssocConstraintNodeData payload_of_kind(std::size_t index) {
    return payload_of_kind(index, std::make_index_sequence<std::variant_size_v<model::AssocConstraintNodeData>>());
}

model::AssocConstraintNode root_node() { return {}; }

void append_node(DwgMergedReader& r, model::Assoc2dConstraintGroup& g, model::AssocConstraintNode node,
                 bool& stop) {
    // Without a known class the length of the payload is unknown, so the start of the next node
    // cannot be found and reading must stop. The node is still appended with its class name, which
    // shows where the graph breaks off.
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
    // This layout stores no root, so a default one is put in front to keep the root at index 0 as
    // in layout B. A count of 3 thus gives up to four nodes.
    g.nodes.push_back(root_node());
    bool stop = false;
    for (std::int64_t i = 0; i < n && !stop; ++i) {
        std::string name = read_record_text(r);
        model::AssocConstraintNode node;
        // Groups of version 0 store just the id and the connected ids, without a node byte, so the
        // flag keeps its default.
        if (g.version != 0) {
            node = read_constraint_node_common(r, dxf);
        } else {
            node.id = m.read_bit_long();
            node.connected_ids = read_longs(r, r.read_count());
        }
        // The name must be used here before it is moved into the node on the next line.
        node.data = read_constraint_node_data(r, name, g.version == 0, false);
        node.class_name = std::move(name);
        append_node(r, g, std::move(node), stop);
    }
}

// Layout B: the root node, a table of class names, a node table naming
// each node's class by index, then the nodes in table order.
void read_layout_b(DwgMergedReader& r, model::Assoc2dConstraintGroup& g, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    // With no positive next id, nothing is read and the group stays without nodes, even without a
    // root.
    if (g.next_node_id <= 0) return;
    model::AssocConstraintNode root = root_node();
    root.id = m.read_bit_long();
    root.connected_ids = read_longs(r, r.read_count());
    // The root's flag is a single bit after the id list, unlike the full byte of the other nodes,
    // so the common header reader cannot be used for it.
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
    // The whole table comes before the first node, so it has to be collected before any node can
    // be given its class.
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
        // A node that stores id 0 takes the id from its table entry; any other stored id wins over
        // the table.
        if (node.id == 0) node.id = t.value;
        // The index counts from 1; anything outside the table names nothing.
        const std::int64_t at = static_cast<std::int64_t>(t.index) - 1;
        // With three names, index 1 gives the first and index 3 the last, while 0 and 4 give an
        // empty name. Widening to 64 bits before subtracting keeps the lowest 32-bit index from
        // overflowing.
        std::string name = at >= 0 && at < static_cast<std::int64_t>(names.size())
                               ? names[static_cast<std::size_t>(at)]
                               : std::string();
        node.data = read_constraint_node_data(r, name, false, true);
        node.class_name = std::move(name);
        node.table_flag = t.flag;
        append_node(r, g, std::move(node), stop);
    }
}

}  // namespace

model::AssocConstraintNode read_constraint_node_common(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    model::AssocConstraintNode node;
    node.id = m.read_bit_long();
    // The version moves the node byte from before the id list to after it. The two tests do not
    // overlap, so the byte is read at most once.
    if (dxf <= DxfVersion::AC1024) node.node_flag = m.read_byte();
    node.connected_ids = read_longs(r, r.read_count());
    if (dxf >= DxfVersion::AC1027) node.node_flag = m.read_byte();
    return node;
}

model::AssocConstraintNodeData read_constraint_node_data(DwgMergedReader& r, std::string_view class_name,
                                                         bool implied_second_flag, bool circle_extra) {
    const std::string upper = support::text::to_ascii_upper(class_name);
    model::AssocConstraintNodeData data = payload_of_kind(model::constraint_node_kind(upper));
    // Returns before the walk, so no bits are consumed; the caller's append_node then turns this
    // result into the record's error.
    if (std::holds_alternative<cn::Unsupported>(data)) return data;
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    // The parallel constraint shares its walk with other classes, so a flag made from the
    // upper-cased name marks it out.
    constraint_node_walk::walk(io, data, {implied_second_flag, upper == "ACPARALLELCONSTRAINT", circle_extra});
    return data;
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
    // A negative id marks the record as invalid, but the function goes on and returns what it has;
    // layout B then ends at once on its own test.
    if (g.next_node_id < 0) r.invalidate(fmt::format("Negative DWG constraint-group next node id {}", g.next_node_id));

    // The layout is not stored: up to AC1024 a look at the next number
    // tells a node count (layout A) from the root node of layout B.
    bool layout_a = g.version == 0;
    // Version 0 is always layout A, and from AC1027 on any other version is layout B. The look
    // ahead needs at least two bits, the length of the prefix of a bit-coded long.
    if (!layout_a && dxf <= DxfVersion::AC1024 && r.main_remaining_bits() >= 2) {
        const std::int64_t at = m.position_in_bits();
        const std::int64_t left = r.main_remaining_bits();
        const std::int32_t next = m.read_bit_long();
        // The number belongs to whichever layout is chosen, so the position must go back before
        // that layout reads it again.
        m.set_position_in_bits(at);
        // A positive number is taken as a node count. Zero may be an empty layout A or the id of a
        // root: with 6 bits left it is read as an empty layout A, with 200 bits left as layout B.
        // A negative number also leads to layout B.
        layout_a = next > 0 || (next == 0 && left < 11);
    }
    if (layout_a) read_layout_a(r, g, dxf);
    else read_layout_b(r, g, dxf);
    // Version 0 is raised to 2 only now, because read_layout_a tests for 0 to choose the node
    // form. Moving this line up would make it read the wrong header.
    if (g.version == 0) g.version = 2;
    return g;
}

model::AssocDimensionAssociation read_dimension_association(DwgMergedReader& r) {
    return objects::read_walked<model::AssocDimensionAssociation>(
        r, [](auto& io, auto& d) { associative_walk::walk(io, d); });
}

}  // namespace plotwerk::io::dwg::object_reader::associative

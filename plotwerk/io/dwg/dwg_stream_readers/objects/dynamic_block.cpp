#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"

namespace plotwerk::io::dwg::object_reader::dynamic_block {
namespace {

using objects::read_3bd;
using objects::read_h;
using objects::read_items;
using K = DynamicBlockKind;

struct NamedKind {
    std::string_view name;
    DynamicBlockKind kind;
};

constexpr NamedKind kKinds[] = {
    {"BLOCKREPRESENTATION", K::Representation},
    {"ACDB_BLOCKREPRESENTATION_DATA", K::Representation},
    {"DYNAMICBLOCKPURGEPREVENTER", K::Representation},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", K::Representation},
    {"DYNAMICBLOCKPROXYNODE", K::ProxyNode},
    {"ACDB_DYNAMICBLOCKPROXYNODE", K::ProxyNode},
    {"BLOCKGRIPLOCATIONCOMPONENT", K::GripLocationComponent},
    {"BLOCKALIGNMENTGRIP", K::AlignmentGrip},
    {"BLOCKFLIPGRIP", K::FlipGrip},
    {"BLOCKLINEARGRIP", K::LinearGrip},
    {"BLOCKLOOKUPGRIP", K::LookupGrip},
    {"BLOCKPOLARGRIP", K::PolarGrip},
    {"BLOCKROTATIONGRIP", K::RotationGrip},
    {"BLOCKVISIBILITYGRIP", K::VisibilityGrip},
    {"BLOCKXYGRIP", K::XYGrip},
    {"BLOCKPROPERTIESTABLEGRIP", K::PropertiesTableGrip},
    {"BLOCKALIGNMENTPARAMETER", K::AlignmentParameter},
    {"BLOCKBASEPOINTPARAMETER", K::BasePointParameter},
    {"BLOCKFLIPPARAMETER", K::FlipParameter},
    {"BLOCKLINEARPARAMETER", K::LinearParameter},
    {"BLOCKLOOKUPPARAMETER", K::LookupParameter},
    {"BLOCKPOINTPARAMETER", K::PointParameter},
    {"BLOCKPOLARPARAMETER", K::PolarParameter},
    {"BLOCKROTATIONPARAMETER", K::RotationParameter},
    {"BLOCKUSERPARAMETER", K::UserParameter},
    {"BLOCKXYPARAMETER", K::XYParameter},
    {"BLOCKANGULARCONSTRAINTPARAMETER", K::AngularConstraintParameter},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", K::DiametricConstraintParameter},
    {"BLOCKRADIALCONSTRAINTPARAMETER", K::RadialConstraintParameter},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", K::AlignedConstraintParameter},
    {"BLOCKLINEARCONSTRAINTPARAMETER", K::LinearConstraintParameter},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", K::HorizontalConstraintParameter},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", K::VerticalConstraintParameter},
    {"BLOCKPARAMDEPENDENCYBODY", K::ParamDependencyBody},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", K::ParamDependencyBody},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", K::AngularConstraintParameterEntity},
    {"BLOCKMOVEACTION", K::MoveAction},
    {"BLOCKFLIPACTION", K::FlipAction},
    {"BLOCKROTATEACTION", K::RotateAction},
    {"BLOCKSCALEACTION", K::ScaleAction},
    {"BLOCKARRAYACTION", K::ArrayAction},
    {"BLOCKLOOKUPACTION", K::LookupAction},
    {"BLOCKSTRETCHACTION", K::StretchAction},
    {"BLOCKPOLARSTRETCHACTION", K::PolarStretchAction},
    {"BLOCKPROPERTIESTABLE", K::PropertiesTable},
    {"EVALUATION_GRAPH", K::EvaluationGraph},
    {"ACAD_EVALUATION_GRAPH", K::EvaluationGraph},
};

std::optional<DynamicBlockKind> kind_of(std::string_view class_name) {
    if (class_name.size() < 11 || class_name.size() > 39) return std::nullopt;
    std::string upper(class_name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const NamedKind& k : kKinds)
        if (k.name == upper) return k.kind;
    return std::nullopt;
}

std::string text(DwgMergedReader& r) { return read_record_text(r); }
std::int32_t bl(DwgMergedReader& r) { return r.main().read_bit_long(); }
std::int16_t bs(DwgMergedReader& r) { return r.main().read_bit_short(); }
double bd(DwgMergedReader& r) { return r.main().read_bit_double(); }
bool b(DwgMergedReader& r) { return r.main().read_bit(); }

BlockElement read_element(DwgMergedReader& r) {
    BlockElement e;
    e.eval = read_eval(r);
    e.name = text(r);
    e.first_long = bl(r);
    e.second_long = bl(r);
    e.third_long = bl(r);
    return e;
}

BlockParameter read_parameter(DwgMergedReader& r) {
    BlockParameter p;
    p.element = read_element(r);
    p.first_flag = b(r);
    p.second_flag = b(r);
    return p;
}

BlockConnection read_connection(DwgMergedReader& r) {
    BlockConnection c;
    c.id = bl(r);
    c.name = text(r);
    return c;
}

BlockParameterProperty read_property(DwgMergedReader& r) {
    return {read_items<BlockConnection>(r, r.read_count(), [&] { return read_connection(r); })};
}

BlockTwoPointParameter read_two_point(DwgMergedReader& r) {
    BlockTwoPointParameter p;
    p.parameter = read_parameter(r);
    p.base_point = read_3bd(r.main());
    p.end_point = read_3bd(r.main());
    for (BlockParameterProperty& property : p.properties) property = read_property(r);
    for (std::int32_t& id : p.property_ids) id = bl(r);
    p.short_177 = bs(r);
    return p;
}

BlockParameterValueSet read_value_set(DwgMergedReader& r) {
    BlockParameterValueSet v;
    v.first_long = bl(r);
    v.first_real = bd(r);
    v.second_real = bd(r);
    v.third_real = bd(r);
    v.values = read_items<double>(r, r.checked_count(bs(r)), [&] { return bd(r); });
    return v;
}

BlockGrip read_grip(DwgMergedReader& r) {
    BlockGrip g;
    g.element = read_element(r);
    g.first_long = bl(r);
    g.second_long = bl(r);
    g.position = read_3bd(r.main());
    g.first_flag = b(r);
    g.third_long = bl(r);
    return g;
}

BlockAction read_action(DwgMergedReader& r) {
    BlockAction a;
    a.element = read_element(r);
    a.position = read_3bd(r.main());
    a.handles = read_items<Handle>(r, r.read_count(), [&] { return read_h(r); });
    a.ids = read_items<std::int32_t>(r, r.read_count(), [&] { return bl(r); });
    return a;
}

BlockActionWithBasePoint read_action_with_base(DwgMergedReader& r) {
    BlockActionWithBasePoint a;
    a.action = read_action(r);
    a.first_point = read_3bd(r.main());
    for (BlockConnection& c : a.connections) c = read_connection(r);
    a.first_flag = b(r);
    a.second_point = read_3bd(r.main());
    return a;
}

template <std::size_t N>
void read_connections(DwgMergedReader& r, std::array<BlockConnection, N>& out) {
    for (BlockConnection& c : out) c = read_connection(r);
}

struct Offsets {
    double first = 0, second = 0;
    std::uint8_t byte = 0;
};
Offsets read_offsets(DwgMergedReader& r) {
    Offsets o;
    o.first = bd(r);
    o.second = bd(r);
    o.byte = r.main().read_byte();
    return o;
}

Vector2 read_2rd(DwgMergedReader& r) {
    const auto p = r.read_2raw_double();
    return {p[0], p[1]};
}

BlockConstraintParameter read_constraint(DwgMergedReader& r) {
    BlockConstraintParameter c;
    c.parameter = read_two_point(r);
    c.handle = read_h(r);
    return c;
}

BlockLinearConstraintParameter read_linear_constraint(DwgMergedReader& r) {
    BlockLinearConstraintParameter p;
    p.constraint = read_constraint(r);
    p.first_text = text(r);
    p.second_text = text(r);
    p.first_real = bd(r);
    p.value_set = read_value_set(r);
    return p;
}

BlockAngularConstraintParameter read_angular_constraint(DwgMergedReader& r) {
    BlockAngularConstraintParameter p;
    p.constraint = read_constraint(r);
    p.first_vector = read_3bd(r.main());
    p.second_vector = read_3bd(r.main());
    p.first_text = text(r);
    p.second_text = text(r);
    p.first_real = bd(r);
    p.first_flag = b(r);
    p.value_set = read_value_set(r);
    return p;
}

void read_four_texts(DwgMergedReader& r, std::string& a, std::string& b2, std::string& c, std::string& d) {
    a = text(r), b2 = text(r), c = text(r), d = text(r);
}

// A stretch entry list: per entry its key, then a counted id list whose
// count is a BS (stretch) or a BL (polar stretch).
template <typename Entry, typename Key>
std::vector<Entry> read_stretch_entries(DwgMergedReader& r, bool short_counts, Key&& key) {
    return read_items<Entry>(r, r.read_count(), [&] {
        Entry e;
        key(e);
        const std::int64_t n = r.checked_count(short_counts ? bs(r) : bl(r));
        e.ids = read_items<std::int32_t>(r, n, [&] { return bl(r); });
        return e;
    });
}

std::vector<BlockStretchHandle> read_stretch_handles(DwgMergedReader& r, bool short_counts) {
    return read_stretch_entries<BlockStretchHandle>(r, short_counts,
                                                    [&](BlockStretchHandle& e) { e.handle = read_h(r); });
}
std::vector<BlockStretchCode> read_stretch_codes(DwgMergedReader& r, bool short_counts) {
    return read_stretch_entries<BlockStretchCode>(r, short_counts, [&](BlockStretchCode& e) { e.code = bl(r); });
}

BlockLookupAction read_lookup_action(DwgMergedReader& r) {
    BlockLookupAction a;
    a.action = read_action(r);
    a.row_count = bl(r);
    a.column_count = bl(r);
    // The cell count saturates to the 32-bit range.
    const std::int64_t product = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(a.row_count) * a.column_count, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
    a.cells = read_items<std::string>(r, r.checked_count(product), [&] { return text(r); });
    a.columns = read_items<BlockLookupColumn>(r, r.checked_count(a.column_count), [&] {
        BlockLookupColumn c;
        c.first_long = bl(r);
        c.second_long = bl(r);
        c.third_long = bl(r);
        c.first_flag = b(r);
        c.first_text = text(r);
        c.second_flag = b(r);
        c.second_text = text(r);
        return c;
    });
    a.first_flag = b(r);
    return a;
}

BlockStretchAction read_stretch_action(DwgMergedReader& r) {
    BlockStretchAction a;
    a.action = read_action(r);
    read_connections(r, a.connections);
    a.points = read_items<Vector2>(r, r.read_count(), [&] { return read_2rd(r); });
    a.handle_entries = read_stretch_handles(r, true);
    a.code_entries = read_stretch_codes(r, true);
    const Offsets o = read_offsets(r);
    a.first_offset = o.first, a.second_offset = o.second, a.offset_byte = o.byte;
    return a;
}

BlockPolarStretchAction read_polar_stretch_action(DwgMergedReader& r) {
    BlockPolarStretchAction a;
    a.action = read_action(r);
    read_connections(r, a.connections);
    a.points = read_items<Vector2>(r, r.read_count(), [&] { return read_2rd(r); });
    a.handle_list = read_items<Handle>(r, r.read_count(), [&] { return read_h(r); });
    a.handle_entries = read_stretch_handles(r, false);
    a.code_entries = read_stretch_codes(r, false);
    a.first_real = bd(r);
    a.second_real = bd(r);
    a.number_list = read_items<std::int32_t>(r, r.read_count(), [&] { return bl(r); });
    return a;
}

// The table as its group-coded fields; none at a cell of an unknown type.
std::optional<BlockPropertiesTable> read_properties_table(DwgMergedReader& r) {
    BlockPropertiesTable t;
    t.one_point_parameter = read_one_point(r);
    auto& f = t.fields;
    auto field = [&](std::int32_t code, BlockPropertiesTableValue v) { f.push_back({std::move(v), code}); };
    auto integer = [&](std::int32_t code, std::int64_t v) { field(code, BlockPropertiesTableValue(v)); };
    auto txt = [&](std::int32_t code) { field(code, BlockPropertiesTableValue(text(r))); };
    auto handle = [&](std::int32_t code) { field(code, BlockPropertiesTableValue(read_h(r))); };
    auto flag = [&](std::int32_t code) { field(code, BlockPropertiesTableValue(b(r))); };
    integer(90, bl(r));
    txt(300);
    txt(301);
    const std::int64_t columns = r.read_count();
    integer(91, columns);
    for (std::int64_t c = 0; c < columns && !r.has_error(); ++c) {
        handle(340);
        integer(170, bs(r));
        integer(171, bs(r));
        txt(300);
        txt(301);
        integer(90, bl(r));
        integer(170, bs(r));
        integer(170, bs(r));
        for (std::int32_t code = 290; code <= 294; ++code) flag(code);
        txt(302);
        handle(340);
    }
    const std::int64_t rows = r.read_count();
    integer(92, rows);
    for (std::int64_t row = 0; row < rows && !r.has_error(); ++row) {
        integer(90, bl(r));
        for (std::int64_t c = 0; c < columns && !r.has_error(); ++c) {
            const auto type = static_cast<std::uint16_t>(bs(r));
            integer(170, static_cast<std::int16_t>(type));
            switch (type) {
            case 1: txt(300); break;
            case 40: field(140, BlockPropertiesTableValue(bd(r))); break;
            case 70: integer(170, bs(r)); break;
            case 90: integer(90, bl(r)); break;
            case 91: handle(340); break;
            case 290: flag(290); break;
            default: return std::nullopt;
            }
        }
    }
    // The value after the rows counts nothing (it runs at or past the
    // highest row id): three flags always follow it and end the record.
    integer(93, bl(r));
    for (std::int32_t code = 290; code <= 292 && !r.has_error(); ++code) flag(code);
    return t;
}

BlockEvaluationGraph read_evaluation_graph(DwgMergedReader& r) {
    BlockEvaluationGraph g;
    g.first_long = bl(r);
    g.second_long = bl(r);
    g.nodes = read_items<BlockEvaluationNode>(r, r.read_count(), [&] {
        BlockEvaluationNode n;
        n.first_long = bl(r);
        n.second_long = bl(r);
        n.third_long = bl(r);
        n.handle = read_h(r);
        n.fourth_long = bl(r);
        n.fifth_long = bl(r);
        n.sixth_long = bl(r);
        n.seventh_long = bl(r);
        return n;
    });
    g.edges = read_items<BlockEvaluationEdge>(r, r.read_count(), [&] {
        BlockEvaluationEdge e;
        for (std::int32_t& v : e.longs) v = bl(r);
        return e;
    });
    return g;
}

template <typename T>
DynamicBlockData made(DynamicBlockKind kind, T payload) {
    return {kind, DynamicBlockPayload(std::move(payload))};
}

}  // namespace

BlockEvalValue read_eval_value(DwgMergedReader& r, std::int16_t code) {
    switch (code) {
    case 1: return text(r);
    case 10:
    case 11: return read_2rd(r);
    case 40: return bd(r);
    case 70: return bs(r);
    case 90: return bl(r);
    case 91: return read_h(r);
    default: return {};
    }
}

BlockEvalExpression read_eval(DwgMergedReader& r) {
    BlockEvalExpression e;
    e.first_long = bl(r);
    e.second_long = bl(r);
    e.third_long = bl(r);
    e.value_code = bs(r);
    e.value = read_eval_value(r, e.value_code);
    e.id = bl(r);
    return e;
}

BlockOnePointParameter read_one_point(DwgMergedReader& r) {
    BlockOnePointParameter p;
    p.parameter = read_parameter(r);
    p.position = read_3bd(r.main());
    for (BlockParameterProperty& property : p.properties) property = read_property(r);
    p.first_long = bl(r);
    return p;
}

std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r, std::string_view class_name) {
    const std::optional<DynamicBlockKind> kind = kind_of(class_name);
    if (!kind) return std::nullopt;
    switch (*kind) {
    case K::Representation: {
        BlockRepresentationData d;
        d.first_short = bs(r);
        d.handle = read_h(r);
        return made(*kind, d);
    }
    case K::ProxyNode: return made(*kind, read_eval(r));
    case K::GripLocationComponent: {
        BlockGripExpression g;
        g.eval = read_eval(r);
        g.first_long = bl(r);
        g.text = text(r);
        return made(*kind, std::move(g));
    }
    case K::AlignmentGrip:
    case K::LinearGrip: {
        BlockOrientedGrip g;
        g.grip = read_grip(r);
        g.orientation = read_3bd(r.main());
        return made(*kind, std::move(g));
    }
    case K::FlipGrip: {
        BlockFlipGrip g;
        g.grip = read_grip(r);
        g.first_long = bl(r);
        g.orientation = read_3bd(r.main());
        return made(*kind, std::move(g));
    }
    case K::LookupGrip:
    case K::PolarGrip:
    case K::RotationGrip:
    case K::VisibilityGrip:
    case K::XYGrip:
    case K::PropertiesTableGrip: return made(*kind, read_grip(r));
    case K::AlignmentParameter: {
        BlockAlignmentParameter p;
        p.two_point = read_two_point(r);
        p.first_flag = b(r);
        return made(*kind, std::move(p));
    }
    case K::BasePointParameter: {
        BlockBasePointParameter p;
        p.one_point = read_one_point(r);
        p.first_point = read_3bd(r.main());
        p.second_point = read_3bd(r.main());
        return made(*kind, std::move(p));
    }
    case K::FlipParameter: {
        BlockFlipParameter p;
        p.two_point = read_two_point(r);
        read_four_texts(r, p.first_text, p.second_text, p.third_text, p.fourth_text);
        p.vector = read_3bd(r.main());
        p.first_long = bl(r);
        p.fifth_text = text(r);
        return made(*kind, std::move(p));
    }
    case K::LinearParameter: {
        BlockLinearParameter p;
        p.two_point = read_two_point(r);
        p.first_text = text(r);
        p.second_text = text(r);
        p.first_real = bd(r);
        p.value_set = read_value_set(r);
        return made(*kind, std::move(p));
    }
    case K::LookupParameter: {
        BlockLookupParameter p;
        p.one_point = read_one_point(r);
        p.first_long = bl(r);
        p.first_text = text(r);
        p.second_text = text(r);
        return made(*kind, std::move(p));
    }
    case K::PointParameter: {
        BlockPointParameter p;
        p.one_point = read_one_point(r);
        p.first_text = text(r);
        p.second_text = text(r);
        p.vector = read_3bd(r.main());
        return made(*kind, std::move(p));
    }
    case K::PolarParameter: {
        BlockPolarParameter p;
        p.two_point = read_two_point(r);
        read_four_texts(r, p.first_text, p.second_text, p.third_text, p.fourth_text);
        p.first_real = bd(r);
        p.value_set = read_value_set(r);
        p.second_value_set = read_value_set(r);
        return made(*kind, std::move(p));
    }
    case K::RotationParameter: {
        BlockRotationParameter p;
        p.two_point = read_two_point(r);
        p.vector = read_3bd(r.main());
        p.first_text = text(r);
        p.second_text = text(r);
        p.first_real = bd(r);
        p.value_set = read_value_set(r);
        return made(*kind, std::move(p));
    }
    case K::UserParameter: {
        BlockUserParameter p;
        p.one_point = read_one_point(r);
        p.first_short = bs(r);
        p.handle = read_h(r);
        p.text = text(r);
        p.value_code = bs(r);
        p.value = read_eval_value(r, p.value_code);
        p.second_short = bs(r);
        return made(*kind, std::move(p));
    }
    case K::XYParameter: {
        BlockXYParameter p;
        p.two_point = read_two_point(r);
        read_four_texts(r, p.first_text, p.second_text, p.third_text, p.fourth_text);
        p.first_real = bd(r);
        p.second_real = bd(r);
        p.value_set = read_value_set(r);
        p.second_value_set = read_value_set(r);
        return made(*kind, std::move(p));
    }
    case K::AngularConstraintParameter:
    case K::AngularConstraintParameterEntity: return made(*kind, read_angular_constraint(r));
    case K::DiametricConstraintParameter:
    case K::RadialConstraintParameter:
    case K::AlignedConstraintParameter:
    case K::LinearConstraintParameter:
    case K::HorizontalConstraintParameter:
    case K::VerticalConstraintParameter: return made(*kind, read_linear_constraint(r));
    case K::ParamDependencyBody: {
        BlockParameterDependencyBody d;
        d.first_short = bs(r);
        d.second_short = bs(r);
        d.text = text(r);
        d.third_short = bs(r);
        return made(*kind, std::move(d));
    }
    case K::MoveAction: {
        BlockMoveAction a;
        a.action = read_action(r);
        read_connections(r, a.connections);
        const Offsets o = read_offsets(r);
        a.first_offset = o.first, a.second_offset = o.second, a.offset_byte = o.byte;
        return made(*kind, std::move(a));
    }
    case K::FlipAction: {
        BlockFlipAction a;
        a.action = read_action(r);
        read_connections(r, a.connections);
        return made(*kind, std::move(a));
    }
    case K::RotateAction:
    case K::ScaleAction: {
        BlockBasePointAction a;
        a.action = read_action_with_base(r);
        const int n = *kind == K::RotateAction ? 1 : 3;
        for (int i = 0; i < n; ++i) a.connections.push_back(read_connection(r));
        if (*kind == K::ScaleAction && r.main_remaining_bits() >= 8) a.trailing_byte = r.main().read_byte();
        return made(*kind, std::move(a));
    }
    case K::ArrayAction: {
        BlockArrayAction a;
        a.action = read_action(r);
        read_connections(r, a.connections);
        a.first_real = bd(r);
        a.second_real = bd(r);
        return made(*kind, std::move(a));
    }
    case K::LookupAction: return made(*kind, read_lookup_action(r));
    case K::StretchAction: return made(*kind, read_stretch_action(r));
    case K::PolarStretchAction: return made(*kind, read_polar_stretch_action(r));
    case K::PropertiesTable: {
        auto t = read_properties_table(r);
        if (!t) return std::nullopt;
        return made(*kind, std::move(*t));
    }
    case K::EvaluationGraph: return made(*kind, read_evaluation_graph(r));
    case K::None:
    case K::SolidHistoryOperation:
    case K::SolidHistory: break;
    }
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader::dynamic_block

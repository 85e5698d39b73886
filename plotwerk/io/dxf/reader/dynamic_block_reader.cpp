#include "plotwerk/io/dxf/reader/dynamic_block_reader.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/object_groups.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

using K = DynamicBlockKind;
using Op = SolidHistoryOperationKind;

// Visibility parameters are no dynamic-block kind of the model.
constexpr auto kVisibility = static_cast<K>(std::numeric_limits<std::uint8_t>::max());

struct NamedKind {
    std::string_view name;
    std::string_view marker;  // the object's own subclass
    DynamicBlockKind kind;
    SolidHistoryOperationKind operation = Op::None;
};

constexpr NamedKind kKinds[] = {
    {"BLOCKXYGRIP", "AcDbBlockXYGrip", K::XYGrip},
    {"BLOCKFLIPGRIP", "AcDbBlockFlipGrip", K::FlipGrip},
    {"BLOCKPOLARGRIP", "AcDbBlockPolarGrip", K::PolarGrip},
    {"BLOCKLINEARGRIP", "AcDbBlockLinearGrip", K::LinearGrip},
    {"BLOCKLOOKUPGRIP", "AcDbBlockLookupGrip", K::LookupGrip},
    {"BLOCKROTATIONGRIP", "AcDbBlockRotationGrip", K::RotationGrip},
    {"BLOCKALIGNMENTGRIP", "AcDbBlockAlignmentGrip", K::AlignmentGrip},
    {"BLOCKVISIBILITYGRIP", "AcDbBlockVisibilityGrip", K::VisibilityGrip},
    {"BLOCKPROPERTIESTABLEGRIP", "AcDbBlockPropertiesTableGrip", K::PropertiesTableGrip},
    {"BLOCKGRIPLOCATIONCOMPONENT", "AcDbBlockGripExpr", K::GripLocationComponent},
    {"ACDB_DYNAMICBLOCKPROXYNODE", "AcDbDynamicBlockProxyNode", K::ProxyNode},
    {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph", K::EvaluationGraph},
    {"BLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody", K::ParamDependencyBody},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody", K::ParamDependencyBody},
    {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData", K::Representation},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer", K::Representation},
    {"BLOCKPROPERTIESTABLE", "AcDbBlockPropertiesTable", K::PropertiesTable},
    {"BLOCKPOINTPARAMETER", "AcDbBlockPointParameter", K::PointParameter},
    {"BLOCKBASEPOINTPARAMETER", "AcDbBlockBasepointParameter", K::BasePointParameter},
    {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter", K::LinearParameter},
    {"BLOCKPOLARPARAMETER", "AcDbBlockPolarParameter", K::PolarParameter},
    {"BLOCKXYPARAMETER", "AcDbBlockXYParameter", K::XYParameter},
    {"BLOCKROTATIONPARAMETER", "AcDbBlockRotationParameter", K::RotationParameter},
    {"BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter", K::FlipParameter},
    {"BLOCKALIGNMENTPARAMETER", "AcDbBlockAlignmentParameter", K::AlignmentParameter},
    {"BLOCKLOOKUPPARAMETER", "AcDbBlockLookupParameter", K::LookupParameter},
    {"BLOCKUSERPARAMETER", "AcDbBlockUserParameter", K::UserParameter},
    {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter", kVisibility},
    {"BLOCKMOVEACTION", "AcDbBlockMoveAction", K::MoveAction},
    {"BLOCKSTRETCHACTION", "AcDbBlockStretchAction", K::StretchAction},
    {"BLOCKPOLARSTRETCHACTION", "AcDbBlockPolarStretchAction", K::PolarStretchAction},
    {"BLOCKSCALEACTION", "AcDbBlockScaleAction", K::ScaleAction},
    {"BLOCKROTATEACTION", "AcDbBlockRotationAction", K::RotateAction},
    {"BLOCKFLIPACTION", "AcDbBlockFlipAction", K::FlipAction},
    {"BLOCKARRAYACTION", "AcDbBlockArrayAction", K::ArrayAction},
    {"BLOCKLOOKUPACTION", "AcDbBlockLookupAction", K::LookupAction},
    {"BLOCKLINEARCONSTRAINTPARAMETER", "AcDbBlockLinearConstraintParameter", K::LinearConstraintParameter},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", "AcDbBlockAlignedConstraintParameter", K::AlignedConstraintParameter},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "AcDbBlockHorizontalConstraintParameter",
     K::HorizontalConstraintParameter},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", "AcDbBlockVerticalConstraintParameter",
     K::VerticalConstraintParameter},
    {"BLOCKRADIALCONSTRAINTPARAMETER", "AcDbBlockRadialConstraintParameter", K::RadialConstraintParameter},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", "AcDbBlockDiametricConstraintParameter",
     K::DiametricConstraintParameter},
    {"BLOCKANGULARCONSTRAINTPARAMETER", "AcDbBlockAngularConstraintParameter", K::AngularConstraintParameter},
    {"ACSH_HISTORY_CLASS", "AcDbShHistory", K::SolidHistory},
    {"ACSH_BOX_CLASS", "AcDbShBox", K::SolidHistoryOperation, Op::Box},
    {"ACSH_WEDGE_CLASS", "AcDbShWedge", K::SolidHistoryOperation, Op::Wedge},
    {"ACSH_SPHERE_CLASS", "AcDbShSphere", K::SolidHistoryOperation, Op::Sphere},
    {"ACSH_CYLINDER_CLASS", "AcDbShCylinder", K::SolidHistoryOperation, Op::Cylinder},
    {"ACSH_CONE_CLASS", "AcDbShCone", K::SolidHistoryOperation, Op::Cone},
    {"ACSH_PYRAMID_CLASS", "AcDbShPyramid", K::SolidHistoryOperation, Op::Pyramid},
    {"ACSH_TORUS_CLASS", "AcDbShTorus", K::SolidHistoryOperation, Op::Torus},
    {"ACSH_BOOLEAN_CLASS", "AcDbShBoolean", K::SolidHistoryOperation, Op::Boolean},
    {"ACSH_BREP_CLASS", "AcDbShBrep", K::SolidHistoryOperation, Op::Brep},
    {"ACSH_FILLET_CLASS", "AcDbShFillet", K::SolidHistoryOperation, Op::Fillet},
    {"ACSH_CHAMFER_CLASS", "AcDbShChamfer", K::SolidHistoryOperation, Op::Chamfer},
    {"ACSH_SWEEP_CLASS", "AcDbShSweep", K::SolidHistoryOperation, Op::Sweep},
    {"ACSH_EXTRUSION_CLASS", "AcDbShExtrusion", K::SolidHistoryOperation, Op::Extrusion},
    {"ACSH_LOFT_CLASS", "AcDbShLoft", K::SolidHistoryOperation, Op::Loft},
    {"ACSH_REVOLVE_CLASS", "AcDbShRevolve", K::SolidHistoryOperation, Op::Revolve},
};

const NamedKind* kind_of(std::string_view name) noexcept {
    if (name.size() < 11 || name.size() > 39) return nullptr;
    for (const NamedKind& k : kKinds)
        if (k.name == name) return &k;
    return nullptr;
}

std::uint8_t low8(std::int32_t v) noexcept {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
}

std::string nth_text(const std::vector<std::string_view>& values, std::size_t i) {
    return i < values.size() ? std::string(values[i]) : std::string();
}

template <typename T>
DynamicBlockData made(DynamicBlockKind kind, T payload) {
    return {kind, DynamicBlockPayload(std::move(payload))};
}

// ---- lists cut into runs ----

// Runs of the shared id list, one after the other; a run that would pass the
// end is empty, and so is every run after it.
class RunCutter {
public:
    explicit RunCutter(std::vector<std::int32_t> pool) : pool_(std::move(pool)) {}
    std::vector<std::int32_t> take(std::uint64_t n) {
        const std::uint64_t end = n > std::numeric_limits<std::uint64_t>::max() - cursor_
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : cursor_ + n;
        std::vector<std::int32_t> run;
        if (end <= pool_.size())
            run.assign(pool_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                       pool_.begin() + static_cast<std::ptrdiff_t>(end));
        cursor_ = end;
        return run;
    }

private:
    std::vector<std::int32_t> pool_;
    std::uint64_t cursor_ = 0;
};

std::vector<Vector2> points_2d(const DynamicDxfFields& f, std::string_view m) {
    const auto xs = f.values(m, 1011);
    const auto ys = f.values(m, 1021);
    std::vector<Vector2> out;
    for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i)
        out.push_back({parse_double_or_zero(xs[i]), parse_double_or_zero(ys[i])});
    return out;
}

// Items with counts: indexed counts give item k the k-th count (0 past the
// end); paired counts build runs only while both lists last.
template <typename Entry, typename Key>
std::vector<Entry> cut_runs(RunCutter& cutter, const std::vector<std::string_view>& items,
                            const std::vector<std::string_view>& counts, bool paired, Key&& key) {
    std::vector<Entry> out;
    const std::size_t n = paired ? std::min(items.size(), counts.size()) : items.size();
    for (std::size_t k = 0; k < n; ++k) {
        Entry e;
        key(e, items[k]);
        e.ids = cutter.take(dynamic_integer_at<std::uint64_t>(counts, k));
        out.push_back(std::move(e));
    }
    return out;
}

void stretch_runs(const DynamicDxfFields& f, std::string_view m, std::int32_t pool, std::int32_t handles,
                  std::int32_t handle_counts, std::int32_t codes, std::int32_t code_counts, bool paired,
                  std::vector<BlockStretchHandle>& handle_entries,
                  std::vector<BlockStretchCode>& code_entries) {
    RunCutter cutter(dynamic_i32_list(f.values(m, pool)));
    handle_entries = cut_runs<BlockStretchHandle>(
        cutter, f.values(m, handles), f.values(m, handle_counts), paired,
        [](BlockStretchHandle& e, std::string_view v) { e.handle = parse_dxf_handle(v); });
    code_entries = cut_runs<BlockStretchCode>(
        cutter, f.values(m, codes), f.values(m, code_counts), paired,
        [](BlockStretchCode& e, std::string_view v) { e.code = parse_integer_or_zero<std::int32_t>(v); });
}

// ---- the kinds ----

// A lookup table with more columns than this, or than its longest list of
// column values, is cut: the missing columns would hold only defaults.
constexpr std::int64_t kMaxLookupColumns = 100000;

BlockLookupAction lookup_action(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbBlockLookupAction";
    BlockLookupAction a;
    a.action = dynamic_dxf_action(f);
    a.row_count = f.i32(m, 92);
    a.column_count = f.i32(m, 93);
    const std::int64_t cells = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(a.row_count) * a.column_count, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max());
    const auto cell_values = f.values(m, 302);
    for (std::int64_t i = 0; i < cells && static_cast<std::size_t>(i) < cell_values.size(); ++i)
        a.cells.emplace_back(cell_values[static_cast<std::size_t>(i)]);
    const std::vector<std::string_view> lists[] = {f.values(m, 94),  f.values(m, 95),  f.values(m, 96),
                                                   f.values(m, 282), f.values(m, 305), f.values(m, 281),
                                                   f.values(m, 304)};
    std::size_t longest = 0;
    for (const auto& l : lists) longest = std::max(longest, l.size());
    const std::int64_t columns = std::min<std::int64_t>(
        {std::max<std::int64_t>(a.column_count, 0), kMaxLookupColumns, static_cast<std::int64_t>(longest)});
    for (std::size_t j = 0; j < static_cast<std::size_t>(columns); ++j) {
        BlockLookupColumn c;
        c.first_long = dynamic_integer_at<std::int32_t>(lists[0], j);
        c.second_long = dynamic_integer_at<std::int32_t>(lists[1], j);
        c.third_long = dynamic_integer_at<std::int32_t>(lists[2], j);
        c.first_flag = dynamic_integer_at<std::int32_t>(lists[3], j) != 0;
        c.first_text = nth_text(lists[4], j);
        c.second_flag = dynamic_integer_at<std::int32_t>(lists[5], j) != 0;
        c.second_text = nth_text(lists[6], j);
        a.columns.push_back(std::move(c));
    }
    a.first_flag = f.flag(m, 280);
    return a;
}

BlockStretchAction stretch_action(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbBlockStretchAction";
    BlockStretchAction a;
    a.action = dynamic_dxf_action(f);
    a.connections = dynamic_dxf_sequential_connections<2>(f, m, 92, 301);
    a.points = points_2d(f, m);
    stretch_runs(f, m, 94, 331, 74, 95, 76, false, a.handle_entries, a.code_entries);
    a.first_offset = f.f64(m, 140);
    a.second_offset = f.f64(m, 141);
    a.offset_byte = low8(f.i32(m, 280));
    return a;
}

BlockPolarStretchAction polar_stretch_action(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbBlockPolarStretchAction";
    BlockPolarStretchAction a;
    a.action = dynamic_dxf_action(f);
    a.connections = dynamic_dxf_sequential_connections<6>(f, m, 92, 301);
    a.points = points_2d(f, m);
    stretch_runs(f, m, 76, 332, 75, 98, 79, true, a.handle_entries, a.code_entries);
    for (std::string_view v : f.values(m, 331)) a.handle_list.push_back(parse_dxf_handle(v));
    a.first_real = f.f64(m, 140);
    a.second_real = f.f64(m, 141);
    return a;
}

BlockUserParameter user_parameter(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbBlockUserParameter";
    BlockUserParameter p;
    p.one_point = dynamic_dxf_one_point(f);
    const auto types = f.values(m, 70);
    p.value_code = dynamic_integer_at<std::int16_t>(types, 0);
    switch (p.value_code) {
        case 1:
            p.value = f.text(m, 1);
            break;
        case 40:
            p.value = f.f64(m, 40);
            break;
        case 70:
            p.value = dynamic_integer_at<std::int16_t>(types, 1);
            break;
        case 90:
            p.value = f.i32(m, 90);
            break;
        case 91:
            p.value = f.handle(m, 91);
            break;
        default:
            break;
    }
    p.first_short = low_16_bits(dynamic_integer_at<std::int32_t>(f.values(m, 90), 0));
    p.handle = f.handle(m, 330);
    p.text = f.text(m, 301);
    p.second_short = low_16_bits(f.i32(m, 170));
    return p;
}

// Each state takes its counted handles from two shared lists; a state whose
// count passes the end keeps the handles that are there.
BlockVisibilityParameter visibility_parameter(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbBlockVisibilityParameter";
    BlockVisibilityParameter p;
    p.one_point = dynamic_dxf_one_point(f);
    for (std::string_view v : f.values(m, 331)) p.entities.push_back(parse_dxf_handle(v));
    const auto names = f.values(m, 303);
    const auto first_counts = f.values(m, 94);
    const auto second_counts = f.values(m, 95);
    const auto first_handles = f.values(m, 332);
    const auto second_handles = f.values(m, 333);
    std::uint64_t first_cursor = 0, second_cursor = 0;
    auto take = [](const std::vector<std::string_view>& list, std::uint64_t& cursor, std::uint64_t n) {
        std::vector<Handle> out;
        for (std::uint64_t i = cursor; n > 0 && i < list.size() && i - cursor < n; ++i)
            out.push_back(parse_dxf_handle(list[static_cast<std::size_t>(i)]));
        cursor = n > std::numeric_limits<std::uint64_t>::max() - cursor
                     ? std::numeric_limits<std::uint64_t>::max()
                     : cursor + n;
        return out;
    };
    for (std::size_t j = 0; j < names.size(); ++j) {
        BlockVisibilityState s;
        s.name = std::string(names[j]);
        s.first_handles =
            take(first_handles, first_cursor, dynamic_integer_at<std::uint64_t>(first_counts, j));
        s.second_handles =
            take(second_handles, second_cursor, dynamic_integer_at<std::uint64_t>(second_counts, j));
        p.states.push_back(std::move(s));
    }
    p.name = f.text(m, 301);
    p.description = f.text(m, 302);
    p.initialised = f.flag(m, 281);
    p.second_flag = f.flag(m, 91);
    return p;
}

// Nodes are eight pairs led by 91, 93, 95, 360; edges ten pairs led by 92,
// 93, 94, 91, 91; anything else is passed over one pair at a time.
BlockEvaluationGraph evaluation_graph(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbEvalGraph";
    BlockEvaluationGraph g;
    g.first_long = f.i32(m, 96);
    g.second_long = f.i32(m, 97);
    const auto list = f.pairs(m);
    auto codes_at = [&](std::size_t p, std::initializer_list<std::int32_t> codes) {
        std::size_t i = p;
        for (std::int32_t c : codes)
            if (list[i++].first != c) return false;
        return true;
    };
    auto int_at = [&](std::size_t i) { return parse_integer_or_zero<std::int32_t>(list[i].second); };
    for (std::size_t p = 0; p < list.size();) {
        const std::size_t left = list.size() - p;
        if (left >= 8 && codes_at(p, {91, 93, 95, 360})) {
            BlockEvaluationNode n;
            n.first_long = int_at(p), n.second_long = int_at(p + 1), n.third_long = int_at(p + 2);
            n.handle = parse_dxf_handle(list[p + 3].second);
            n.fourth_long = int_at(p + 4), n.fifth_long = int_at(p + 5);
            n.sixth_long = int_at(p + 6), n.seventh_long = int_at(p + 7);
            g.nodes.push_back(n);
            p += 8;
        } else if (left >= 10 && codes_at(p, {92, 93, 94, 91, 91})) {
            BlockEvaluationEdge e;
            for (std::size_t i = 0; i < e.longs.size(); ++i) e.longs[i] = int_at(p + i);
            g.edges.push_back(e);
            p += 10;
        } else {
            ++p;
        }
    }
    return g;
}

// A kind whose groups the shared walks state, under its own marker.
template <typename T>
DynamicBlockData walked(const DynamicDxfFields& f, const NamedKind& k) {
    return made(k.kind, read_walked<T>(f, {}, k.marker));
}

DxfResult<DynamicBlockData> build(const DynamicDxfFields& f, const NamedKind& k, DxfVersion version) {
    const std::string_view m = k.marker;
    switch (k.kind) {
        case K::XYGrip:
        case K::PolarGrip:
        case K::LookupGrip:
        case K::RotationGrip:
        case K::VisibilityGrip:
        case K::PropertiesTableGrip:
            return made(k.kind, dynamic_dxf_grip(f));
        case K::FlipGrip: return walked<BlockFlipGrip>(f, k);
        case K::LinearGrip:
        case K::AlignmentGrip: return walked<BlockOrientedGrip>(f, k);
        case K::GripLocationComponent: return walked<BlockGripExpression>(f, k);
        case K::ProxyNode:
            return made(k.kind, dynamic_dxf_eval(f));
        case K::EvaluationGraph:
            return made(k.kind, evaluation_graph(f));
        case K::ParamDependencyBody:
            return made(k.kind,
                        BlockParameterDependencyBody{
                            low_16_bits(f.i32("AcDbAssocDependencyBody", 90)),
                            low_16_bits(f.i32("AcDbImpAssocDimDependencyBodyBase", 90)),
                            f.text("AcDbImpAssocDimDependencyBodyBase", 1), low_16_bits(f.i32(m, 90))});
        case K::Representation: return walked<BlockRepresentationData>(f, k);
        case K::PropertiesTable:
            return made(k.kind, BlockPropertiesTable{dynamic_dxf_one_point(f), f.properties_table_fields()});
        case K::PointParameter: return walked<BlockPointParameter>(f, k);
        case K::BasePointParameter: return walked<BlockBasePointParameter>(f, k);
        case K::LookupParameter: return walked<BlockLookupParameter>(f, k);
        case K::LinearParameter: return walked<BlockLinearParameter>(f, k);
        case K::RotationParameter: return walked<BlockRotationParameter>(f, k);
        case K::PolarParameter: return walked<BlockPolarParameter>(f, k);
        case K::XYParameter: return walked<BlockXYParameter>(f, k);
        case K::FlipParameter: return walked<BlockFlipParameter>(f, k);
        case K::AlignmentParameter: return walked<BlockAlignmentParameter>(f, k);
        case K::UserParameter:
            return made(k.kind, user_parameter(f));
        case K::MoveAction: return walked<BlockMoveAction>(f, k);
        case K::FlipAction: return walked<BlockFlipAction>(f, k);
        case K::ArrayAction: return walked<BlockArrayAction>(f, k);
        case K::RotateAction: {
            const auto c = dynamic_dxf_sequential_connections<1>(f, m, 94, 303);
            return made(k.kind, BlockBasePointAction{dynamic_dxf_action_with_base(f), {c.begin(), c.end()}});
        }
        case K::ScaleAction: {
            const auto c = dynamic_dxf_sequential_connections<3>(f, m, 94, 303);
            return made(k.kind, BlockBasePointAction{dynamic_dxf_action_with_base(f), {c.begin(), c.end()}});
        }
        case K::LookupAction:
            return made(k.kind, lookup_action(f));
        case K::StretchAction:
            return made(k.kind, stretch_action(f));
        case K::PolarStretchAction:
            if (f.i32(m, 77) != 0)
                return std::unexpected(DxfError::not_implemented("DXF polar stretch extension data"));
            return made(k.kind, polar_stretch_action(f));
        case K::LinearConstraintParameter:
        case K::AlignedConstraintParameter:
        case K::HorizontalConstraintParameter:
        case K::VerticalConstraintParameter:
            return made(k.kind, dynamic_dxf_linear_constraint(f, "AcDbBlockLinearConstraintParameter"));
        case K::RadialConstraintParameter:
        case K::DiametricConstraintParameter:
            return made(k.kind, dynamic_dxf_linear_constraint(f, m));
        case K::AngularConstraintParameter:
            return made(k.kind, dynamic_dxf_angular_constraint(f, "AcDbBlockAngularConstraintParameter"));
        case K::SolidHistory:
        case K::SolidHistoryOperation:
            return dynamic_dxf_solid_history(f, k.operation, version);
        default:
            break;
    }
    return DynamicBlockData{};
}

// The groups of one object: the header kept apart, every other group filed
// under the subclass marker in force, and kept as read for writing back.
struct Collected {
    ObjectCommonFields common;
    DynamicDxfFields fields;
    PreservedPairs groups;
};

DxfResult<Collected> collect(DxfStreamReader& stream) {
    Collected out;
    // A text over 1 and 3 groups in a row (a solid history's SAT text) is
    // decoded once joined; the stored and the kept groups are mended to give
    // it. Each run: its marker, its groups' places in the marker's list and
    // among the text groups of the object, and its text.
    struct Run {
        std::string marker;
        std::vector<std::size_t> at, nth;
        std::string whole;
    };
    std::vector<Run> runs;
    JoinedText text(stream);
    std::size_t texts = 0;
    std::optional<Run> open;
    const auto end_run = [&] {
        if (!open) return;
        open->whole = text.take();
        runs.push_back(std::move(*open));
        open.reset();
    };
    auto groups = collect_kept_groups(stream, out.common, [&](const std::string& marker, std::int32_t code,
                                                              const std::string& value) {
        const bool joins = code == 1 || code == 3;
        if (open && (!joins || open->marker != marker)) end_run();
        if (joins) {
            if (!open) open = Run{marker, {}, {}, {}};
            text.add(DxfCodePair(code, value));
            open->at.push_back(out.fields.pairs(marker).size());
            open->nth.push_back(texts++);
        }
        out.fields.add(marker, code, value);
    });
    if (!groups) return std::unexpected(std::move(groups.error()));
    end_run();
    out.groups = std::move(*groups);
    if (runs.empty()) return out;
    std::vector<std::size_t> kept_texts;  // the text groups' places among the kept
    for (std::size_t i = 0; i < out.groups.size(); ++i)
        if (out.groups[i].first == 1 || out.groups[i].first == 3) kept_texts.push_back(i);
    for (Run& r : runs) {
        share_whole_text(out.fields.pairs_to_mend(r.marker), r.at, r.whole);
        std::vector<std::size_t> kept_at;
        for (std::size_t n : r.nth)
            if (n < kept_texts.size()) kept_at.push_back(kept_texts[n]);
        if (kept_at.size() == r.nth.size()) share_whole_text(out.groups, kept_at, r.whole);
    }
    return out;
}

}  // namespace

bool is_dynamic_block_object_name(std::string_view type_name) noexcept {
    return kind_of(type_name) != nullptr;
}

std::string_view dynamic_block_object_marker(std::string_view type_name) noexcept {
    const NamedKind* k = kind_of(type_name);
    return k ? k->marker : std::string_view();
}

DxfResult<DynamicBlockRecord> read_dynamic_block_object_dxf(DxfStreamReader& stream,
                                                            std::string_view type_name, DxfVersion version) {
    auto collected = collect(stream);
    if (!collected) return std::unexpected(std::move(collected.error()));
    Collected& c = *collected;
    const NamedKind* k = kind_of(type_name);
    if (k && k->kind == kVisibility) {
        BlockVisibilityParameter p = visibility_parameter(c.fields);
        static_cast<ObjectCommonFields&>(p) = std::move(c.common);
        p.data.class_name = std::string(type_name);
        p.data.pairs = std::move(c.groups);
        return p;
    }
    DynamicBlockObject o;
    if (k) {
        auto data = build(c.fields, *k, version);
        if (!data) return std::unexpected(std::move(data.error()));
        o.value.mut() = std::move(*data);
    }
    static_cast<ObjectCommonFields&>(o) = std::move(c.common);
    o.data.class_name = std::string(type_name);
    o.data.pairs = std::move(c.groups);
    return o;
}

BlockAngularConstraintParameter dynamic_dxf_angular_constraint(const DynamicDxfFields& f, std::string_view m) {
    BlockAngularConstraintParameter p;
    p.constraint = dynamic_dxf_constraint(f);
    DynamicGroupReader io{f, m};
    dynamic_block_groups::constraint_values(io, p);
    return p;
}

}  // namespace plotwerk::io::dxf::reader

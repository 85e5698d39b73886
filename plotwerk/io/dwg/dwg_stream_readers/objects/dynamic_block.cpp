/*
 * Decodes dynamic-block records: a table maps the class name to a kind, and the kind decides how
 * the body is read. Most kinds are filled by dynamic_block_walk. A properties table is read field
 * by field instead, because the type of each cell is known only once the cell is reached. All
 * reads advance the same reader, so their order is the record's layout. A returned value does not
 * prove a good read: the caller still has to check the reader's error.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dynamic_block_walk.hpp"

namespace plotwerk::io::dwg::object_reader::dynamic_block {
namespace {

using objects::read_h;
using K = DynamicBlockKind;

struct NamedKind {
    std::string_view name;
    DynamicBlockKind kind;
};

// Several names can share a kind, so the kind alone does not give back the name a record came
// under. A name added here must also fit the length limits in kind_of.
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
    // 11 and 39 are the lengths of the shortest and longest names in kKinds (BLOCKXYGRIP and
    // ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION). Other lengths are turned away before the name is
    // copied; a shorter or longer new name needs these limits moved, or it will not be found.
    if (class_name.size() < 11 || class_name.size() > 39) return std::nullopt;
    std::string upper(class_name);
    // Only ASCII letters change, whatever the locale.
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

// A part read by its walk.
template <typename T>
T read_part(DwgMergedReader& r) {
    return objects::read_walked<T>(r, [](auto& io, auto& part) { dynamic_block_walk::walk(io, part); });
}

// The table as its group-coded fields; none at a cell of an unknown type.
std::optional<BlockPropertiesTable> read_properties_table(DwgMergedReader& r) {
    BlockPropertiesTable t;
    t.one_point_parameter = read_one_point(r);
    auto& f = t.fields;
    // Fields are appended in stream order and codes repeat (170, 300 and 340 among them), so a
    // field is told by its position as well as its code. Moving a call below changes both what is
    // read and what the list means.
    auto field = [&](std::int32_t code, BlockPropertiesTableValue v) { f.push_back({std::move(v), code}); };
    // 16-bit and 32-bit numbers are both widened to 64 bits; the stored width is not kept with the
    // field.
    auto integer = [&](std::int32_t code, std::int64_t v) { field(code, BlockPropertiesTableValue(v)); };
    auto txt = [&](std::int32_t code) { field(code, BlockPropertiesTableValue(text(r))); };
    auto handle = [&](std::int32_t code) { field(code, BlockPropertiesTableValue(read_h(r))); };
    auto flag = [&](std::int32_t code) { field(code, BlockPropertiesTableValue(b(r))); };
    integer(90, bl(r));
    txt(300);
    txt(301);
    // Kept for the rows too: a row holds one cell per column and no cell count of its own.
    const std::int64_t columns = r.read_count();
    integer(91, columns);
    // Each column adds 15 fields, so two columns add 30. The error check ends the loop at the
    // first failed read instead of running on to the full count.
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
            // Unsigned for the switch, then turned back to signed for the field, so the field
            // holds the number as it was read.
            const auto type = static_cast<std::uint16_t>(bs(r));
            integer(170, static_cast<std::int16_t>(type));
            // The type says what follows and under which code it is kept. A row with a cell of
            // type 40 and one of type 1 gives 90, 170 (40), 140, 170 (1), 300. Types 40 and 91 are
            // kept under other codes than their own, 140 and 340.
            switch (type) {
            case 1: txt(300); break;
            case 40: field(140, BlockPropertiesTableValue(bd(r))); break;
            case 70: integer(170, bs(r)); break;
            case 90: integer(90, bl(r)); break;
            case 91: handle(340); break;
            case 290: flag(290); break;
            // The size of an unknown cell is not known, so nothing after it can be located; the
            // whole table is given up, fields already read included.
            default: return std::nullopt;
            }
        }
    }
    // The value after the rows counts nothing (it runs at or past the
    // highest row id): three flags always follow it and end the record.
    integer(93, bl(r));
    // After a read error the flags are left out, so the list can end early; check the reader
    // before counting on its length.
    for (std::int32_t code = 290; code <= 292 && !r.has_error(); ++code) flag(code);
    return t;
}

}  // namespace

// The code is captured because read_walked hands its callback only the reading side and the value
// to fill.
BlockEvalValue read_eval_value(DwgMergedReader& r, std::int16_t code) {
    return objects::read_walked<BlockEvalValue>(
        r, [&](auto& io, auto& v) { dynamic_block_walk::eval_value(io, code, v); });
}

BlockEvalExpression read_eval(DwgMergedReader& r) { return read_part<BlockEvalExpression>(r); }

BlockOnePointParameter read_one_point(DwgMergedReader& r) { return read_part<BlockOnePointParameter>(r); }

std::optional<DynamicBlockData> read_dynamic_block_data(DwgMergedReader& r, std::string_view class_name) {
    const std::optional<DynamicBlockKind> kind = kind_of(class_name);
    if (!kind) return std::nullopt;
    // Taken before the general walk, as this kind has its own reader and can fail on its contents.
    if (*kind == K::PropertiesTable) {
        auto t = read_properties_table(r);
        if (!t) return std::nullopt;
        return DynamicBlockData{*kind, DynamicBlockPayload(std::move(*t))};
    }
    // The kind is set before the walk, which is given only this object and so has to find the kind
    // in it.
    DynamicBlockData d{*kind, {}};
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    // A refusal gives none, but the reader is not moved back over what the walk has read.
    if (!dynamic_block_walk::walk_payload(io, d)) return std::nullopt;
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::dynamic_block

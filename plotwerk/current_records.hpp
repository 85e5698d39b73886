#pragma once
// The records the header names, described once. A current record is known
// by a name (the DXF form: "$CLAYER", "$DIMTXSTY", "$UCSNAME" ...) and by
// the handle of the record (the DWG form), and is found among the records
// of one kind; the standard records (the ByLayer, ByBlock and Continuous
// line types, the model and paper space block records) are known by their
// own names. Every pass that keeps the two forms in step, or walks,
// follows or settles the header's handles, reads this table; header.hpp
// says which form wins on each road.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/header.hpp"
#include "plotwerk/tables.hpp"

namespace plotwerk {

class CadDocument;

// Where the record is: a table of the drawing, or among its objects.
// The kinds of the records the header names, and of the tables' records
// the header names none of.
enum class RecordKind : std::uint8_t {
    Layer,
    LineType,
    TextStyle,
    DimStyle,
    Ucs,
    BlockRecord,
    MLineStyle,
    Material,
    AppId,
    View,
    VPort,
    VxRecord,
};

// The kind of a table's records: the one map from a record type to its
// kind, which the header's slots, the references that name records and the
// read's notes all read.
template <typename Record>
constexpr RecordKind kind_of_records() {
    if constexpr (std::is_same_v<Record, Layer>) return RecordKind::Layer;
    else if constexpr (std::is_same_v<Record, LineType>) return RecordKind::LineType;
    else if constexpr (std::is_same_v<Record, TextStyle>) return RecordKind::TextStyle;
    else if constexpr (std::is_same_v<Record, DimStyle>) return RecordKind::DimStyle;
    else if constexpr (std::is_same_v<Record, Ucs>) return RecordKind::Ucs;
    else if constexpr (std::is_same_v<Record, BlockRecord>) return RecordKind::BlockRecord;
    else if constexpr (std::is_same_v<Record, AppId>) return RecordKind::AppId;
    else if constexpr (std::is_same_v<Record, View>) return RecordKind::View;
    else if constexpr (std::is_same_v<Record, VPort>) return RecordKind::VPort;
    else {
        static_assert(std::is_same_v<Record, VxTableRecord>);
        return RecordKind::VxRecord;
    }
}

// How the header names the record beside its handle.
enum class Naming : std::uint8_t {
    Name,   // by the record's name, kept in `name`
    Fixed,  // a standard record, by its own name `fixed`
    Arrow,  // an arrowhead block, in `name`: its name with or without the
            // leading "_", empty or "." for the default arrow
    None,   // by its handle alone
};

// What an empty name means for the handle: the record stays (one the
// drawing always names) or none is named (a reference it may leave unset).
enum class Unset : bool { Kept, None };

// The handle a DWG is written with when the header's names no record of
// its kind (after a name that names one has won).
enum class Missing : std::uint8_t {
    Kept,           // the handle stays
    None,           // none
    Initial,        // the record a new drawing names (`initial`); without
                    // it, the header's slot of that standard record; else
                    // the handle stays
    InitialOrNone,  // the record a new drawing names, else none
    PaperSpace,     // stays while it names a paper space; else the record
                    // of its name, else the first paper space, else none
};

struct CurrentRecord {
    // The header variable; for a standard record, the DWG header's name of
    // its slot.
    std::string_view variable;
    RecordKind kind;
    Naming naming;
    std::string HeaderVariables::* name = nullptr;  // Name and Arrow
    std::string_view fixed{};                       // Fixed
    Handle HeaderVariables::* handle = nullptr;
    Unset unset = Unset::Kept;
    // The name of the record a new drawing names (name_initial_records puts
    // it in the slot); empty for none.
    std::string_view initial{};
    Missing missing = Missing::Kept;
    // Reading: a dangling handle takes the current dimension style's own
    // reference when it names a record, else the record a new drawing
    // names.
    std::optional<Handle> DimStyle::* style_field = nullptr;
    // A table record given a fresh handle (its own was another record's,
    // or a default record's met one of the file's) takes this slot along.
    bool follows = true;
};

namespace current_records {

namespace rows {
using H = HeaderVariables;
using K = RecordKind;

constexpr CurrentRecord standard(std::string_view variable, K kind, std::string_view name, Handle H::* handle,
                                 Missing missing = Missing::Kept) {
    return {.variable = variable, .kind = kind, .naming = Naming::Fixed, .fixed = name, .handle = handle,
            .missing = missing};
}
constexpr CurrentRecord named(std::string_view variable, K kind, std::string H::* name, Handle H::* handle,
                              Unset unset, std::string_view initial, Missing missing,
                              std::optional<Handle> DimStyle::* style_field = nullptr) {
    return {.variable = variable, .kind = kind, .naming = Naming::Name, .name = name, .handle = handle,
            .unset = unset, .initial = initial, .missing = missing, .style_field = style_field};
}
constexpr CurrentRecord arrow(std::string_view variable, std::string H::* name, Handle H::* handle) {
    return {.variable = variable, .kind = K::BlockRecord, .naming = Naming::Arrow, .name = name, .handle = handle,
            .unset = Unset::None, .missing = Missing::None};
}
constexpr CurrentRecord ucs(std::string_view variable, std::string H::* name, Handle H::* handle) {
    return named(variable, K::Ucs, name, handle, Unset::None, {}, Missing::None);
}

// The standard records come first: the current records fall back on them.
// The four arrows stand in the order both ends, first end, second end,
// leader.
inline constexpr CurrentRecord kTable[] = {
    standard("BYLAYER", K::LineType, "ByLayer", &H::bylayer_line_type),
    standard("BYBLOCK", K::LineType, "ByBlock", &H::byblock_line_type),
    standard("CONTINUOUS", K::LineType, "Continuous", &H::continuous_line_type),
    standard("MODEL_SPACE", K::BlockRecord, "*Model_Space", &H::model_space_block_record),
    standard("PAPER_SPACE", K::BlockRecord, "*Paper_Space", &H::paper_space_block_record, Missing::PaperSpace),
    named("$CLAYER", K::Layer, &H::clayer, &H::current_layer_handle, Unset::Kept, "0", Missing::Initial),
    named("$CELTYPE", K::LineType, &H::celtype, &H::current_line_type_handle, Unset::Kept, "ByLayer",
          Missing::Initial),
    named("$TEXTSTYLE", K::TextStyle, &H::textstyle, &H::current_text_style_handle, Unset::Kept, "Standard",
          Missing::InitialOrNone),
    named("$DIMSTYLE", K::DimStyle, &H::dimstyle, &H::current_dim_style_handle, Unset::Kept, "Standard",
          Missing::InitialOrNone),
    // Objects, which no pass gives a fresh handle.
    {.variable = "$CMLSTYLE", .kind = K::MLineStyle, .naming = Naming::Name, .name = &H::cmlstyle,
     .handle = &H::current_mline_style_handle, .initial = "Standard", .missing = Missing::InitialOrNone,
     .follows = false},
    {.variable = "$CMATERIAL", .kind = K::Material, .naming = Naming::None, .handle = &H::current_material_handle,
     .initial = "ByLayer", .missing = Missing::InitialOrNone, .follows = false},
    named("$DIMTXSTY", K::TextStyle, &H::dimtxsty, &H::dim_text_style_handle, Unset::Kept, "Standard",
          Missing::InitialOrNone, &DimStyle::dimtxsty_handle),
    named("$DIMLTYPE", K::LineType, &H::dimltype, &H::dim_line_type_handle, Unset::None, "ByBlock", Missing::None,
          &DimStyle::dimltype_handle),
    named("$DIMLTEX1", K::LineType, &H::dimltex1, &H::dim_ext_line1_type_handle, Unset::None, "ByBlock",
          Missing::None, &DimStyle::dimltex1_handle),
    named("$DIMLTEX2", K::LineType, &H::dimltex2, &H::dim_ext_line2_type_handle, Unset::None, "ByBlock",
          Missing::None, &DimStyle::dimltex2_handle),
    arrow("$DIMBLK", &H::dimblk, &H::dimblk_handle),
    arrow("$DIMBLK1", &H::dimblk1, &H::dimblk1_handle),
    arrow("$DIMBLK2", &H::dimblk2, &H::dimblk2_handle),
    arrow("$DIMLDRBLK", &H::dimldrblk, &H::dimldrblk_handle),
    ucs("$UCSNAME", &H::ucsname, &H::ucs_name_handle),
    ucs("$UCSBASE", &H::ucsbase, &H::ucs_base_handle),
    ucs("$UCSORTHOREF", &H::ucsorthoref, &H::ucs_orthoref_handle),
    ucs("$PUCSNAME", &H::pucsname, &H::pucs_name_handle),
    ucs("$PUCSBASE", &H::pucsbase, &H::pucs_base_handle),
    ucs("$PUCSORTHOREF", &H::pucsorthoref, &H::pucs_orthoref_handle),
};

}  // namespace rows

constexpr std::span<const CurrentRecord> all() noexcept { return rows::kTable; }

// Never defined: reaching it while the compiler evaluates of() stops the
// build.
void no_current_record_of_that_variable();

// The row of a variable, found while compiling.
consteval const CurrentRecord& of(std::string_view variable) {
    for (const CurrentRecord& r : rows::kTable)
        if (r.variable == variable) return r;
    no_current_record_of_that_variable();
    return rows::kTable[0];
}

// The handle kept beside a name of the header: that of the row of the
// name; none for a name of no row.
constexpr Handle HeaderVariables::* handle_beside(std::string HeaderVariables::* name) noexcept {
    for (const CurrentRecord& r : rows::kTable)
        if (r.name == name) return r.handle;
    return nullptr;
}

constexpr bool kept_among_objects(RecordKind k) noexcept {
    return k == RecordKind::MLineStyle || k == RecordKind::Material;
}

// Calls f with the table of a kind; false for the kinds kept among the
// objects, whose records no table holds.
template <typename Doc, typename F>
bool with_table(Doc& doc, RecordKind kind, F&& f) {
    switch (kind) {
    case RecordKind::Layer: f(doc.layers); return true;
    case RecordKind::LineType: f(doc.line_types); return true;
    case RecordKind::TextStyle: f(doc.text_styles); return true;
    case RecordKind::DimStyle: f(doc.dim_styles); return true;
    case RecordKind::Ucs: f(doc.ucss); return true;
    case RecordKind::BlockRecord: f(doc.block_records); return true;
    case RecordKind::AppId: f(doc.app_ids); return true;
    case RecordKind::View: f(doc.views); return true;
    case RecordKind::VPort: f(doc.vports); return true;
    case RecordKind::VxRecord: f(doc.vx_table); return true;
    case RecordKind::MLineStyle:
    case RecordKind::Material: return false;
    }
    return false;
}

// Whether a record of the kind has the handle (an object of that kind, for
// multiline styles and materials); the null handle names none.
bool names_record(const CadDocument& doc, RecordKind kind, Handle h);

// The handle of the record of a name, nothing for an empty name or none
// found. Table names are compared by their keys; a multiline style or a
// material is the entry of that name (ASCII case ignored) in the header's
// dictionary of them when it is one, else the one of that name with the
// smallest handle.
std::optional<Handle> record_named(const CadDocument& doc, const HeaderVariables& header, RecordKind kind,
                                   std::string_view name);

// The multiline styles or the materials (`kind`) of a drawing by name, each
// the one record_named finds, gathered in one walk over the header's
// dictionary of them and one over the objects: a name then costs a lookup
// however many there are. The drawing outlives it and keeps its objects
// meanwhile.
class ObjectsByName {
public:
    ObjectsByName(const CadDocument& doc, const HeaderVariables& header, RecordKind kind);
    std::optional<Handle> find(std::string_view name) const;

    // What a name finds, as the entries and records of the name are met:
    // the first entry of the dictionary when it is a record of the kind,
    // else the record of the smallest handle.
    struct Found {
        std::optional<Handle> entry;
        Handle smallest{};
        void take_entry(Handle h) {
            if (!entry) entry = h;
        }
        void take_record(Handle h) {
            if (smallest.is_null() || h < smallest) smallest = h;
        }
    };

private:
    const CadDocument& doc_;
    RecordKind kind_;
    absl::flat_hash_map<std::string, Found> by_name_;  // by the name's ASCII upper case
};

// The name of the record with a handle, nothing when none has it. A
// multiline style goes by its entry in the styles' dictionary, whose case
// its own name need not keep ("Standard" for "STANDARD").
std::optional<std::string> name_of(const CadDocument& doc, const HeaderVariables& header, RecordKind kind, Handle h);

// Names in the header's slots the records a new drawing starts with: each
// standard record by its own name, each current record by its `initial`.
// A slot whose record the drawing does not hold keeps its handle.
void name_initial_records(CadDocument& doc);

// A record of the kind moved from one handle to another: the header's
// slots that follow it go along.
void follow(HeaderVariables& header, RecordKind kind, Handle from, Handle to);

// Makes a table record current: the header's name and handle of its row.
template <typename T>
void make_current(HeaderVariables& header, const CurrentRecord& r, const T& record) {
    header.*r.name = record.name;
    header.*r.handle = record.handle;
}

}  // namespace current_records
}  // namespace plotwerk

#pragma once
// The library keeps the loft and surface history of a drawing in xrecords
// of its own, so that it survives every format and version it writes,
// whether or not the format has a place for it:
//   "VORMALEX_LOFT_OPTIONS_V1"     a loft operation's parameters
//   "VORMALEX_LOFT_CURVES_V1"      a lofted surface's curves, embedded
//   "VORMALEX_LOFT_REFERENCES_V1"  the handles of those curves' entities
//   "VORMALEX_SURFACE_HISTORY_V1"  a surface's solid-history object
// Before a write, `prepared` mirrors the drawing into these records (in a
// copy, never in the caller's drawing); after a read, the restore steps turn
// valid records back into the drawing's own data. Invalid records are
// treated as absent: nothing here reports.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plotwerk/database_references.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/handle_map.hpp"

namespace plotwerk {

class EntityKindSet;

inline constexpr std::string_view kLoftOptionsRecord = "VORMALEX_LOFT_OPTIONS_V1";
inline constexpr std::string_view kLoftCurvesRecord = "VORMALEX_LOFT_CURVES_V1";
inline constexpr std::string_view kLoftReferencesRecord = "VORMALEX_LOFT_REFERENCES_V1";
inline constexpr std::string_view kSurfaceHistoryRecord = "VORMALEX_SURFACE_HISTORY_V1";

// The largest bit count an embedded entity of a record may have.
inline constexpr std::uint64_t kMaxEmbeddedBits = std::uint64_t{1} << 26;

namespace loft_parameters {

// ---- the options record ----
// The record of a loft operation's parameters, without handle or owner.
XRecord encode(const SolidHistoryLoftParameters& parameters);
// A boolean value, or an integer 0 or 1; nothing for anything else.
std::optional<bool> boolean(const XRecordValue& value);
// The parameters of a valid options record.
std::optional<SolidHistoryLoftParameters> read(std::span<const XRecordEntry> entries);

// ---- writable extension dictionaries ----
// Old handle to new handle of the objects one dictionary copy made, in the
// order they were copied.
using CopyMap = OrderedHandleMap<Handle>;
// Whether the dictionary exists and has an entry of that name (ASCII case
// ignored).
bool has_record(const CadDocument& doc, std::optional<Handle> dictionary, std::string_view name);
// A dictionary that belongs to the owner alone and is not in the object
// store yet: the owner's own one, a deep copy under new handles of one that
// is shared or owned by another, or a new empty one. Nothing only when no
// handle is left.
std::optional<Dictionary> writable_dictionary(CadDocument& doc, Handle owner, std::optional<Handle> dictionary);
// Removes every entry of that name and the xrecord the first one named when
// this dictionary alone owned it.
void remove_record(CadDocument& doc, Dictionary& dictionary, std::string_view name);
void clone_dictionary_children(CadDocument& doc, Dictionary& copy, Handle old_handle, CopyMap& copies,
                               std::size_t depth);
// The handle of the object's copy, or nothing when it or an object it owns
// may not be copied.
std::optional<Handle> clone_metadata(CadDocument& doc, Handle handle, Handle new_owner, CopyMap& copies,
                                     std::size_t depth);

// ---- before writing, after reading ----
// The caller's drawing itself when nothing is to be stored or removed, else
// a copy with the records stored and the evaluation graphs that legacy
// solid histories lack. `kinds`, when given, holds the kinds of the
// drawing's entities: the entities are looked at only when some are of the
// kinds that keep a history.
DocumentView prepared(const CadDocument& doc, const EntityKindSet* kinds = nullptr);
// The parameters of loft operations from their valid records.
void restore(CadDocument& doc);

}  // namespace loft_parameters

namespace loft_surface_curves {

struct LoftCurves {
    std::vector<EmbeddedEntity> cross_sections;
    std::vector<EmbeddedEntity> guides;
    EmbeddedEntity path;
};

struct LoftReferences {
    std::vector<Handle> cross_sections;
    std::vector<Handle> guides;
    std::optional<Handle> path;
};

// The curves of a valid curves record (empty curves for one that holds only
// its version).
std::optional<LoftCurves> decode(std::span<const XRecordEntry> entries);
XRecord encode(const LoftCurves& curves);
std::optional<LoftReferences> read_references(std::span<const XRecordEntry> entries);
XRecord encode_references(const LoftReferences& references);
// A copy of the curve or region that the handle names; null for any other
// entity kind and for a handle that names no entity.
EmbeddedEntity embedded_from_handle(const CadDocument& doc, Handle handle);

// The references records of the lofted surfaces that name their curves'
// entities or hold a stale record; surfaces without embedded curves get
// copies of those entities.
void store_references(CadDocument& doc);
// The curves records of the lofted surfaces that hold curves or a stale
// record.
void store(CadDocument& doc);
// Entity handles of lofted surfaces that have none, from their records.
// `kinds`, when given, holds the kinds of the drawing's entities: the
// entities are looked at only when some are surfaces (as for the next two).
void restore_references(CadDocument& doc, const EntityKindSet* kinds = nullptr);
// Embedded curves of lofted surfaces that have none, from their records.
void restore(CadDocument& doc, const EntityKindSet* kinds = nullptr);

}  // namespace loft_surface_curves

namespace surface_history {

// The history handle of a valid record.
std::optional<Handle> read(std::span<const XRecordEntry> entries);
XRecord encode(Handle history);
// The history records of surfaces with a valid history link or a stale
// record.
void store(CadDocument& doc);
// The history link of surfaces that have none, from their records.
void restore(CadDocument& doc, const EntityKindSet* kinds = nullptr);

}  // namespace surface_history

}  // namespace plotwerk

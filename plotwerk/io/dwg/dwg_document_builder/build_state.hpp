#pragma once
// The working state that the phases of one build share, and the phases
// themselves. Everything here lives for one build; only the document, the
// notifications and the diagnostics outlast it.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/passes/handle_moves.hpp"

namespace plotwerk::io::dwg::builder {

namespace tables = object_reader::tables;

// ---- catalogue (record list and class maps) ----

struct CatalogEntry {
    Handle handle;
    std::uint64_t offset = 0;
    std::int16_t raw_type = 0;
    std::int16_t type = 0;  // the raw code, or the fixed code of its class
    // Bytes from the offset past the record's CRC as its framing says
    // (0: not known; saturated), which a damaged record may give beyond the
    // next record's start.
    std::uint32_t length = 0;
};

struct ClassMaps {
    absl::flat_hash_map<std::int16_t, std::int16_t> type_codes;  // class number -> fixed code
    absl::flat_hash_set<std::int16_t> entity_classes;
    absl::flat_hash_map<std::int16_t, std::string> names;      // class number -> C++ class name
    absl::flat_hash_map<std::int16_t, std::string> dxf_names;  // class number -> DXF name

    const std::string* dxf_name(std::int16_t code) const {
        auto it = dxf_names.find(code);
        return it == dxf_names.end() ? nullptr : &it->second;
    }
    const std::string* class_name(std::int16_t code) const {
        auto it = names.find(code);
        return it == names.end() ? nullptr : &it->second;
    }
};

ClassMaps build_class_maps(const DxfClassCollection& classes);
// The DXF class name of a class number, or "DWG_OBJ_{}" with the number.
std::string unknown_object_type_name(const ClassMaps& maps, std::int16_t type_code);
// The auxiliary classes whose failed records are kept as raw objects.
bool is_recoverable_auxiliary_class(const ClassMaps& maps, std::int16_t raw_type, std::int16_t type);

// ---- the name maps of pass 1 ----

class HandleMaps {
public:
    std::vector<std::string> line_type_name_list;  // in catalogue order, without BYLAYER and BYBLOCK
    HandleHashMap<std::string> layers, blocks, text_styles, line_types, dim_styles, views;

    // "*U" and the handle in decimal when unknown.
    std::string block_name(Handle h) const;
    // "Standard" when unknown.
    std::string style_name(Handle h) const;
    std::string dimstyle_name(Handle h) const;
    static const std::string* find(const HandleHashMap<std::string>& map, Handle h) {
        auto it = map.find(h);
        return it == map.end() ? nullptr : &it->second;
    }
};

// ---- pass 1 ----

using AppIdData = tables::AppIdData;

using ParsedData = std::variant<tables::BlockHeaderData, tables::LayerData, tables::TextStyleData,
                                tables::LinetypeData, tables::ViewData, tables::UcsData, tables::VPortData, AppIdData,
                                tables::DimStyleData, tables::VxTableRecordData>;

struct ParsedEntry {
    Handle handle;  // the record's own handle
    ParsedData data;
};

// What the passes after the table commit still read of a table record: its
// kind, a block header's entity chain ends and an application's name. The
// parsed records themselves go once the tables are committed.
struct CommittedTable {
    Handle handle;
    std::size_t kind = 0;  // the index of its kind in ParsedData
    std::optional<Handle> first_entity, last_entity;
    std::string app_name;

    template <typename T>
    bool is() const noexcept {
        return kind == kind_index<T>(std::make_index_sequence<std::variant_size_v<ParsedData>>{});
    }

private:
    template <typename T, std::size_t... I>
    static constexpr std::size_t kind_index(std::index_sequence<I...>) noexcept {
        std::size_t at = std::variant_npos;
        (void)((std::is_same_v<T, std::variant_alternative_t<I, ParsedData>> ? (at = I, true) : false) || ...);
        return at;
    }
};

// ---- pass 2 ----

// A polyline's vertices wait here until their owner is known. The common
// data of the 3D and face kinds is boxed: 2D vertices, by far the most
// numerous, then take a small slot, with only what they keep of theirs
// (their fields where they are not the defaults).
struct PendingVertex2D {
    object_reader::entities::Vertex2dData data;
    Handle handle;
    InternedName layer;
    OwnVertexFields fields;
};
struct PendingVertex3D {
    Box<EntityCommon> common;
    Handle handle;
    Vector3 location{};
    std::uint8_t flags = 0;
};
struct PendingFace {
    Box<EntityCommon> common;
    Handle handle;
    std::array<std::int16_t, 4> indices{};
};
using PendingVertex = std::variant<PendingVertex2D, PendingVertex3D, PendingFace>;
inline Handle pending_vertex_handle(const PendingVertex& v) {
    return std::visit([](const auto& x) { return x.handle; }, v);
}

// The records that join their owners once every record is read: the
// vertices, faces and SEQENDs of polylines and meshes, and the attribute
// handles an insert lists.
struct PendingPolylines {
    std::vector<std::pair<Handle, EntityType>> polylines;
    HandleHashMap<std::vector<PendingVertex>> vertices;  // owner -> vertices in record order
    HandleHashMap<Handle> seqends;                       // owner -> SEQEND
    HandleHashMap<std::vector<Handle>> owned_vertices;   // polyline -> vertex handles it lists
    HandleHashMap<std::vector<Handle>> owned_attributes;  // insert -> attribute handles it lists
};

using AttributeMap = HandleHashMap<std::vector<AttributeEntity>>;

// Where a record written with an entity (an insert's attribute, a
// polyline's vertex, a polyface mesh's face) stands in the model: its
// owner and its position among the owner's attributes or vertices, or
// among its faces. Kept for the records that have extended data, which the
// extended data pass gives them.
struct SubRecordPlace {
    Handle record;
    Handle owner;
    std::uint32_t index = 0;
    bool face = false;
    bool seqend = false;  // the owner's sequence end (index 0)
};
using RawExtendedData = std::vector<std::pair<Handle, std::vector<std::uint8_t>>>;

// The extended data of entity records as read, held until the pass that
// decodes it: runs of bytes of a page each, and one small entry per record,
// instead of a map of lists of small vectors (which took more than twice
// the bytes they held). Each record's data in its run: the block count,
// then per block the application's handle, the byte count and the bytes.
// Records whose bytes are the same (drawings often tag every element of a
// kind alike) hold them once.
class RawDataStore {
public:
    struct Block {
        Handle app;
        std::span<const std::uint8_t> bytes;
    };

    // A record's blocks, after those of every record added before it.
    void add(Handle h, const std::vector<std::pair<Handle, std::vector<std::byte>>>& blocks);
    // Takes out the record added last, when it is `h`'s (a record undone).
    void drop_last(Handle h);
    // Takes in a later chunk's store (its bytes copied into this one's
    // runs, each distinct run of bytes once) and leaves it empty.
    void append(RawDataStore&& later);
    // Whether a record of `h` was added; nothing is added after the first
    // look.
    bool holds(Handle h);
    // Hands each record's blocks to `f` in the order of the handles (of a
    // handle added twice, the later record's), giving back each run once
    // all of its records are passed, and ends empty.
    template <typename F>
    void drain(F&& f) {
        seal();
        std::vector<std::uint32_t> left(runs_.size(), 0);
        for (const Entry& e : entries_) ++left[e.run];
        for (const Entry& e : entries_) {
            f(e.handle, blocks(e));
            if (--left[e.run] == 0) std::vector<std::uint8_t>().swap(runs_[e.run]);
        }
        clear();
    }
    bool empty() const noexcept { return entries_.empty(); }
    void clear() {
        std::vector<Entry>().swap(entries_);
        std::vector<std::vector<std::uint8_t>>().swap(runs_);
        absl::flat_hash_map<std::uint64_t, std::uint64_t>().swap(seen_);
        last_new_ = false;
        sealed_ = false;
    }

private:
    struct Entry {
        Handle handle;
        std::uint32_t run = 0;
        std::uint32_t offset = 0;
    };
    void seal();
    std::vector<Block> blocks(const Entry& e) const;
    // The bytes of a record from where they start in its run.
    std::span<const std::uint8_t> record_bytes(std::uint32_t run, std::uint32_t offset) const;
    // Room for `size` more bytes at the end of the last run.
    std::vector<std::uint8_t>& room(std::size_t size);
    // The record whose bytes were just written at the end of the last run,
    // from `offset`, entered for `h`: onto the same bytes written before,
    // if any, the new ones taken back.
    void enter(Handle h, std::uint32_t offset);
    static constexpr std::size_t kRunPage = 8192;
    std::vector<Entry> entries_;
    std::vector<std::vector<std::uint8_t>> runs_;
    // A hash of each distinct record's bytes -> its run and offset.
    absl::flat_hash_map<std::uint64_t, std::uint64_t> seen_;
    std::uint64_t last_key_ = 0;
    bool last_new_ = false;  // the record added last wrote bytes of its own
    bool sealed_ = false;    // sorted by handle, one record a handle, since the last record added
};

// A note on one record that was kept, with the diagnostic code it goes
// under.
struct Pass2Notice {
    Handle handle;
    std::string text;
    const char* code = "mesh-face-budget";
};

struct Pass2Output {
    std::vector<SharedEntity> entities;
    OrderedHandleMap<ObjectType> objects;
    HandleHashMap<RawExtendedData> raw_xdata;  // of the records that are no entities
    RawDataStore entity_xdata;
    HandleHashMap<Handle> xdictionaries;
    // In record order (of a handle listed twice, the later list wins when
    // filed into the drawing's map), with no lookup while decoding.
    std::vector<std::pair<Handle, std::vector<Handle>>> reactors;
    HandleSet ds_binary;
    HandleHashMap<Handle> context_scales;
    HandleHashMap<Handle> block_representations;
    HandleHashMap<Handle> next_entity;
    // The summary of the chunk's last section view style.
    std::optional<SectionViewStyleSummary> section_view_style;
    std::vector<Pass2Notice> notices;
    Handle model_space, paper_space;
    DxfVersion version = DxfVersion::Unknown;

    void add_entity(EntityType e) { entities.push_back(std::make_shared<EntityType>(std::move(e))); }
};

struct RecordFailure {
    std::string message;
    const char* code = "";
    Handle handle;
    std::uint64_t offset = 0;
    std::uint16_t type = 0;
    bool preserved = false;
};

struct RawCopy {
    Handle handle;
    std::int16_t raw_type = 0;
    std::shared_ptr<const std::vector<std::byte>> bytes;
    std::int64_t handle_stream_bits = 0;
};

struct Pass2Chunk {
    Pass2Output out;
    PendingPolylines pending;
    std::vector<RecordFailure> failures;
    std::vector<RawCopy> raw;
    AttributeMap attributes;
    // The classes of objects kept as their raw records because no reader
    // knows them, with their record counts.
    std::map<std::string, std::uint64_t> undecoded;
};

// What every chunk decoder reads and never changes.
struct DecodeContext {
    const DwgObjectReader* reader = nullptr;
    const ClassMaps* classes = nullptr;
    const HandleMaps* names = nullptr;
    DxfVersion version = DxfVersion::Unknown;
    Handle model_space, paper_space;
    bool failsafe = false;
    bool raw_all = false;
    bool lighting_units = false;
    bool entity_records = true;
};

// ---- the build ----

using Clock = std::chrono::steady_clock;

struct BuildState {
    BuildState(const DwgObjectReader& r, CadDocument& d, const DwgEntityVisitor* v, DwgProgressCallback p, bool fs)
        : reader(r), doc(d), visitor(v), progress(std::move(p)), failsafe(fs) {}

    const DwgObjectReader& reader;
    DwgObjectReader* section = nullptr;  // the same reader, which gives back what pass 2 has read
    std::vector<std::uint32_t> block_readers;  // per block of the section: 1 + the last pass-2 record in it
    CadDocument& doc;
    const DwgEntityVisitor* visitor;
    DwgProgressCallback progress;
    bool failsafe;
    bool classes_damaged = false;  // the records of a class the file lacks are then reported
    bool entity_records = true;    // the drawing keeps the records it was read from
    bool perf = false;
    // Threads and records per chunk of pass 2 (0: chosen by the drawing).
    unsigned decode_threads = 0;
    std::size_t decode_chunk = 0;
    Clock::time_point build_start;

    NotificationCollection notifications;
    std::vector<ReadDiagnostic> diagnostics;

    std::vector<Handle> handles;  // every handle of the map, ascending
    std::vector<CatalogEntry> catalogue;
    std::uint64_t catalogue_failures = 0;
    ClassMaps classes;

    HandleMaps names;
    std::vector<ParsedEntry> parsed;   // until the tables are committed
    std::vector<CommittedTable> tables;  // after
    // Of each table control read, by its type code: the records it lists,
    // in the table's order.
    std::map<std::int16_t, std::vector<Handle>> control_entries;
    // Each block header's own list of its entities (from R2004 on), by the
    // block record's handle, until the ownership pass orders the blocks by it.
    HandleHashMap<std::vector<Handle>> block_owned_handles;
    std::uint64_t owned_entities = 0;  // the entities the block headers list, for the timing line
    std::uint32_t pass1_failures = 0;

    HandleHashMap<Handle> next_entity;
    RawDataStore entity_xdata;  // until the extended data pass
    std::vector<SubRecordPlace> sub_records;  // those with extended data, until that pass
    PendingPolylines pending;
    AttributeMap attributes;
    std::uint64_t handled = 0;
    std::uint32_t pass2_failures = 0;
    std::map<std::string, std::uint64_t> undecoded;
    // The records the repairs put under a new handle, whose references
    // follow them once the repairs are made.
    passes::HandleMoves moves;

    bool r2007_strings() const { return reader.dwg_version() >= DwgVersion::AC21; }
    // The records a table control lists (none when it was not read).
    const std::vector<Handle>& listed_by(std::int16_t control) const {
        static const std::vector<Handle> none;
        auto it = control_entries.find(control);
        return it == control_entries.end() ? none : it->second;
    }
    void report_progress(std::uint16_t value) const {
        if (progress && *progress) (*progress)(value);
    }
    // One record-level problem: a kind-3 notification and a diagnostic of
    // the objects section.
    void report_record(const char* code, std::string message, Handle handle, std::optional<std::uint64_t> offset,
                       std::optional<std::int16_t> record_type);
    // "[perf] dwg-build {line}" on standard error when timing is on.
    void perf_line(const std::string& line) const;
};

// Milliseconds from a start instant to now (0 when the clock went back).
double millis_since(Clock::time_point start);
// Upper-case hexadecimal after "0x".
std::string hex_handle(Handle h);
// Whether an environment variable is present (with any value).
bool env_present(const char* name);

void build_catalogue(BuildState& s);
void read_table_records(BuildState& s);
void repair_block_names(BuildState& s);
void commit_table_records(BuildState& s);
// The parsed table records, once committed, as their CommittedTable forms.
void slim_table_records(BuildState& s);
void run_pass2(BuildState& s);
// Once the first `done` of pass 2's records are in, gives back the part of
// the section before every record still to be read.
void give_back_read_section(BuildState& s, std::span<const CatalogEntry> records, std::size_t done);
Pass2Chunk decode_chunk(const DecodeContext& ctx, std::span<const CatalogEntry> records);
// What the chunk held is moved out; the emptied chunk is left to be freed
// or reused where it was made.
void commit_chunk(BuildState& s, Pass2Chunk& chunk, bool raw_all);
void run_post_pass(BuildState& s);
void run_ownership(BuildState& s);
void repair_handles_and_root_dictionary(BuildState& s);
void run_annotative_pass(BuildState& s);
void run_extended_data_pass(BuildState& s);
void run_acis_order_pass(BuildState& s);
void run_repair_pass(BuildState& s);

// The entity of a slot made ready for a change: its before-state recorded,
// its value made unique, its cached raw record dropped.
EntityType& change_entity_slot(CadDocument& doc, SharedEntity& slot);

// Sets every entity's owner and rebuilds every block record's entity list,
// each in the order `orders` gives for the block (its entity chain or its
// record's own list) or, without `orders`, in the order of the block's list
// as it stands; without either, by the record offsets when given.
void rebuild_block_membership(CadDocument& doc, const HandleHashMap<Handle>* owner_overrides,
                              const HandleHashMap<std::uint64_t>* record_offsets,
                              const HandleHashMap<std::vector<Handle>>* orders);

// The handles of a map's keys, ascending: the walking order of every rule
// that takes the first match, so that a build is reproducible.
template <typename Map>
std::vector<Handle> sorted_keys(const Map& map) {
    std::vector<Handle> out;
    out.reserve(map.size());
    for (const auto& [h, _] : map) out.push_back(h);
    std::sort(out.begin(), out.end());
    return out;
}

// One more, never wrapping to the null handle.
inline std::uint64_t plus_one(std::uint64_t v) { return v == UINT64_MAX ? v : v + 1; }

}  // namespace plotwerk::io::dwg::builder

#pragma once
// CadDocument: the in-memory drawing. It holds the header, the ten symbol
// tables, the DXF classes, every entity (shared, copy-on-write) and every
// non-graphical object, and the side tables that readers fill and writers
// read back. New handles come from seeded allocation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "plotwerk/classes.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/handle_allocator.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/header.hpp"
#include "plotwerk/notification.hpp"
#include "plotwerk/objects/object.hpp"
#include "plotwerk/summary_info.hpp"
#include "plotwerk/tables.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk {

// The definition of one field object, kept under the field's handle.
struct FieldDef {
    std::string evaluator_id;
    std::string field_code;
    std::vector<Handle> object_handles;
    Handle handle{};
    Handle owner{};
    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

// A DWG record as read, kept to be written back unchanged.
struct StoredRawRecord {
    std::uint16_t type_code = 0;
    std::shared_ptr<const std::vector<std::byte>> bytes;
    std::int64_t handle_stream_bits = 0;  // the R2010+ handle-stream size as framed
    std::uint8_t version = 0;             // the DxfVersion index of the file
    friend bool operator==(const StoredRawRecord&, const StoredRawRecord&) = default;
};

// The binary modeler data of one entity as read: a writer compares these
// to tell whether a kept data-storage section still matches the drawing.
struct SabFingerprint {
    Handle handle{};
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const SabFingerprint&, const SabFingerprint&) = default;
};

using SharedEntity = std::shared_ptr<EntityType>;

// The identity of one document for the run: a new or copied document gets
// a serial never used before; a move takes the serial along (the source
// gets a new one); an assignment keeps the target's. Registries keyed by
// it never mistake a later document at the same address for an earlier.
class DocumentSerial {
public:
    DocumentSerial() noexcept : value_(fresh()) {}
    DocumentSerial(const DocumentSerial&) noexcept : value_(fresh()) {}
    DocumentSerial(DocumentSerial&& other) noexcept : value_(other.value_) { other.value_ = fresh(); }
    DocumentSerial& operator=(const DocumentSerial&) noexcept { return *this; }
    DocumentSerial& operator=(DocumentSerial&&) noexcept { return *this; }
    std::uint64_t value() const noexcept { return value_; }

private:
    static std::uint64_t fresh() noexcept;
    std::uint64_t value_;
};

// The note of a record that takes a new handle because another record holds
// its own: "{what} handle {old} already in use; renumbered to {fresh}", the
// handles in upper-case hexadecimal ("Entity handle 2A already in use;
// renumbered to 3F"). Told with NotificationCollection::notify_new_handle.
std::string handle_in_use_note(std::string_view what, Handle old, Handle fresh);
// The note of a record written with an entity (an attribute, a vertex, a
// SEQEND) that takes a new handle: "Insert 210: record handle 211 already in
// use; renumbered to 215" ("3D polyline", "Polyface mesh").
std::string sub_record_in_use_note(const EntityType& owner, Handle old, Handle fresh);

class CadDocument {
public:
    // A new drawing with its default content.
    CadDocument();
    static CadDocument make() { return CadDocument(); }

    // Defined (as the defaults) in document.cpp: inline, every file that
    // holds a drawing would compile the copies of all its tables.
    CadDocument(const CadDocument&);  // shares the entity values
    CadDocument(CadDocument&&) noexcept;
    CadDocument& operator=(const CadDocument&);
    CadDocument& operator=(CadDocument&&) noexcept;
    ~CadDocument();

    // ---- fields, in declaration order ----
    HeaderVariables header{};
    Table<Layer> layers;
    Table<LineType> line_types;
    Table<TextStyle> text_styles;
    Table<BlockRecord> block_records;
    Table<DimStyle> dim_styles;
    Table<AppId> app_ids;
    Table<View> views;
    Table<VPort> vports;
    Table<Ucs> ucss;
    Table<VxTableRecord> vx_table;
    std::string kept_text;  // kept from reading
    DxfClassCollection classes;
    NotificationCollection notifications;
    std::vector<SharedEntity> entities;
    HandleHashMap<std::size_t> entity_index;
    OrderedHandleMap<ObjectType> objects;
    OrderedHandleMap<BlockVisibilityParameter> block_visibility_parameters;
    HandleHashMap<Handle> context_data_links;
    HandleHashMap<Handle> block_representation_links;
    OrderedHandleMap<FieldDef> field_defs;
    // Of the last section view style the OBJECTS section of a DXF file held.
    std::optional<SectionViewStyleSummary> section_view_style;
    SummaryInfo summary_info;
    std::vector<std::string> kept_list;  // kept from reading
    OrderedHandleMap<DgnLineStyleObject> dgn_linestyle_definitions;
    OrderedHandleMap<DgnLineStyleObject> dgn_linestyle_components;
    HandleHashMap<std::vector<std::pair<Handle, std::vector<std::uint8_t>>>> object_raw_xdata;
    HandleHashMap<ExtendedData> object_xdata;
    HandleHashMap<Handle> extension_dictionaries;
    HandleHashMap<std::vector<Handle>> object_reactors;
    HandleHashMap<std::vector<Handle>> reader_reactor_map;
    std::optional<std::vector<std::uint8_t>> preview;
    std::vector<Handle> acds_entity_handles;
    std::shared_ptr<const std::vector<std::uint8_t>> acds_data;
    std::vector<SabFingerprint> sab_fingerprints;  // sorted by handle
    std::optional<std::vector<std::uint8_t>> reader_buffer;
    HandleSet reader_handle_set1;
    HandleSet reader_handle_set2;
    absl::flat_hash_map<std::uint64_t, StoredRawRecord> raw_records;
    HandleHashMap<ObjectType> loaded_objects;
    HandleHashMap<Handle> reader_handle_map;
    std::vector<Handle> reader_list1;
    HandleHashMap<std::vector<std::uint8_t>> reader_map;
    HandleHashMap<std::vector<Handle>> reader_reactor_map2;
    std::vector<Handle> reader_list2;
    // Kept by the DWG reader for writing the drawing back: the records with
    // data-store binary data, and the owners of vertices, SEQENDs and
    // attributes kept inside their owners.
    HandleSet ds_binary_handles;
    HandleHashMap<Handle> raw_sub_entity_owners;
    // Kept from a read AC1009 file for writing it back: the header bytes in
    // front of the header CRC, and by table-record handle the word each
    // table entry stores after its name and the flags of each block entry's
    // address word.
    std::optional<std::vector<std::uint8_t>> r12_header_image;
    HandleHashMap<std::int16_t> r12_table_words;
    HandleHashMap<std::uint32_t> r12_block_flags;
    DxfVersion version = DxfVersion::AC1032;
    std::uint8_t source_version = 255;  // none
    std::uint8_t maintenance_version = 0;
    std::uint8_t flag_byte = 2;
    std::optional<std::string> source_path;  // the file the drawing was read from
    DocumentSerial serial;
    // What a drawing files under a handle for a table control, table
    // record or object: its extended data (as read from DXF and from DWG),
    // extension dictionary and reactors.
    struct FiledData {
        std::optional<ExtendedData> xdata;
        std::optional<std::vector<std::pair<Handle, std::vector<std::uint8_t>>>> raw_xdata;
        std::optional<Handle> extension_dictionary;
        std::optional<std::vector<Handle>> reactors;
    };
    // A record of the file that waits for its handle while the file is
    // read: one read without a handle, or with one (`read`) that a record
    // read before it holds, with what the file filed for it. Once the whole
    // file is read each takes a handle above every handle the file holds,
    // so that none takes one a record read after it brings; one that
    // brought a handle moves, said. The place tells the record:
    struct WaitingRecord {
        static constexpr std::size_t kUnlisted = SIZE_MAX;
        static constexpr std::size_t kBlockBegin = SIZE_MAX - 1;
        // A table record: its table by address and the key of its name.
        struct InTable {
            const void* table = nullptr;
            std::string key;
        };
        // An entity: where it stands in `entities` and, when a block record
        // lists it, the record's name and its slot in that record's list
        // (kBlockBegin: the record's block begin).
        struct Placed {
            std::size_t position = 0;
            std::string block_record;
            std::size_t slot = kUnlisted;
        };
        // An object: its type name, and the stand-in handle it stands under
        // from the end of its section on, so that the repairs that follow
        // the section find it.
        struct Held {
            std::string type_name;
            Handle stand_in;
        };
        // A table control: its table by address. It stands under the handle
        // it brought until it takes its own.
        struct Control {
            const void* table = nullptr;
        };
        std::variant<InTable, Placed, Held, Control> place;
        Handle read;
        FiledData filed;
    };
    // Set while a file is read: the records that wait, in the order read.
    // Unset, an entity without a handle gets one as it is placed.
    std::optional<std::vector<WaitingRecord>> waiting_records;
    // Adds a record to the waiting ones (the list is made when there is
    // none); the entry added.
    WaitingRecord& wait(WaitingRecord record);

    // ---- handles ----
    // Every new handle of the drawing comes from its one allocator
    // (handle_allocator.hpp). Seeded allocation: h = max(next handle,
    // $HANDSEED); both become h + 1. A seed that leaves no room above it (a
    // file may state any seed, its own handles far below) is passed over:
    // h is the next handle and the seed, still above every handle given,
    // stays. Once the space above the drawing's handles is used up, handles
    // come from the free gaps between them. A handle is never given twice
    // and never wraps; the allocator refuses, with an error and one
    // notification, only when no handle is free.
    DxfResult<Handle> allocate_handle();
    // Seeded allocation of count consecutive handles; the first is
    // returned. Counter allocation takes the next handle with the seed
    // passed over.
    DxfResult<Handle> allocate_handles(std::uint64_t count,
                                       HandleAllocator::From from = HandleAllocator::From::Seed);
    // Raises the allocator (next handle and $HANDSEED) past a handle that a
    // record brought, so that no handle given later repeats it.
    void claim_handle(Handle h);
    // The allocator's counter: the next handle to hand out.
    std::uint64_t next_handle() const noexcept { return handle_allocator_.next(); }
    // The one allocator, for the passes that count from the seed or raise
    // the seed to the counter, and for a caller that sets the drawing's
    // handles itself (HandleAllocator::restart_at).
    HandleAllocator& handle_allocator() noexcept { return handle_allocator_; }
    // Raises the allocator above every handle in use (tables, records,
    // block-record entity lists, entities, objects); never lowers it.
    void synchronize_handle_allocator();
    // Calls f with every handle a record of the drawing holds (the tables
    // and their records, block begins and ends and the block records'
    // entity lists, entities with their sub-records, objects, the records
    // kept as read and the sub-records kept inside them).
    void for_each_held_handle(absl::FunctionRef<void(Handle)> f) const;
    // The handle above every one for_each_held_handle gives (1 for none):
    // where the allocator's synchronization and the writers' counters
    // start.
    std::uint64_t above_held_handles() const;
    // Moves what is filed under a handle for a table control, table record
    // or object (its extended data, extension dictionary and reactors) to
    // the handle it was renumbered to; an entry under `to` is replaced. The
    // extension dictionary that named `from` as its owner names `to`.
    void refile_under_handle(Handle from, Handle to);
    // Takes out what is filed under a handle; files it under one (each part
    // given replaces the entry there).
    FiledData take_filed_under(Handle h);
    void file_under(Handle h, FiledData filed);
    bool has_null_table_entries() const;
    // Gives every table record with the null handle its own new handle.
    void assign_table_entry_handles();

    // ---- entities ----
    // Adds an entity to model space or to the block record that owns it; its
    // handle as add_loaded_entity gives it. Blocks, block ends and attributes
    // are never listed in a block record. The creation is recorded.
    DxfResult<Handle> add_entity(EntityType entity, bool handle_held = false);
    // Adds an entity as read: handle kept or allocated, renumbered with a notification when in use
    // (not a block begin or end); no owner rules, block record list or recording; raw record kept.
    // While waiting_records is set, an entity without a handle, or with one
    // an entity placed before holds (or, handle_held, a record of another
    // kind that the reader met before), keeps none and waits, and the null
    // handle is returned.
    DxfResult<Handle> add_loaded_entity(EntityType entity, bool handle_held = false);
    // Where the entity placed last without a handle is listed (see
    // WaitingRecord::Placed).
    void list_handle_less_entity(std::string_view block_record, std::size_t slot);
    // Adds an entity to the block record of the named layout (exact name).
    // A viewport is also listed in the layout.
    DxfResult<Handle> add_entity_to_layout(EntityType entity, std::string_view layout_name);
    const EntityType* get_entity(Handle h) const;
    // The entity for change: its before-state recorded, made unique
    // (copy-on-write), its raw record dropped.
    EntityType* get_entity_mut(Handle h);
    // The entity list for change; every entity is handed to an active
    // recorder first. The caller makes an entity unique before changing it
    // and drops a raw record that its change makes stale.
    std::vector<SharedEntity>& entities_mut();
    std::vector<SharedEntity>& entities_mut_keep_raw() { return entities_mut(); }
    // Removes the entity, the entities anchored to it and the objects they
    // own; returns the requested entity's value. The removed handles leave
    // every owner list (block records, layouts, groups, dictionaries) and
    // every other reference to them becomes null.
    std::optional<EntityType> remove_entity(Handle h);
    // remove_entity for each handle in order, in one pass over the drawing:
    // the value of each requested entity, nothing for one that is not held
    // or went with an entity requested before it.
    std::vector<std::optional<EntityType>> remove_entities(std::span<const Handle> handles);
    // Removes one entity from the list (the others keep their order) and
    // from the index; references to it are left to the caller.
    SharedEntity remove_entity_arc(Handle h);
    // The solid history of a 3D solid, region, body or surface (never 0).
    std::optional<Handle> entity_history_handle(Handle h) const;
    std::size_t entity_count() const noexcept { return entities.size(); }
    // What names entities no longer held (or held but written nowhere):
    // their handles leave the owner lists (block records, layouts, groups,
    // dictionaries), and every other reference to them becomes null.
    void forget_entities(const HandleSet& gone);

    // ---- layouts ----
    // A paper-space layout with its block record and overall viewport.
    DxfResult<Handle> add_layout(std::string_view name);
    // Gives a drawing read from a file an "ACAD_LAYOUT" registration and a
    // model-space layout when it has none; refusals are notifications.
    void ensure_model_layout();

    // ---- objects ----
    const ObjectType* get_object(Handle h) const { return objects.find(h); }
    ObjectType* get_object_mut(Handle h) { return objects.find_mut(h); }
    // The owner stored in the object (nothing for an underlay definition,
    // which keeps none, and for a handle that names no object).
    std::optional<Handle> object_owner(Handle h) const;
    // Whether the owner chain from start reaches target within 16 steps.
    bool owner_chain_reaches(Handle start, Handle target) const;

    // ---- extension dictionaries and xrecords ----
    // The owner's extension dictionary: an entity's own handle, then the
    // extension_dictionaries map, then the handle an object keeps, then any
    // dictionary owned by the owner. Nothing is created.
    std::optional<Handle> extension_dictionary_handle(Handle owner) const;
    // The existing extension dictionary, or a new hard-owned one (recorded in
    // extension_dictionaries and, for an entity, in the entity).
    Handle ensure_extension_dictionary(Handle owner);
    // The xrecord of that name (ignoring ASCII case) in the owner's extension
    // dictionary, created when missing.
    Handle ensure_xrecord(Handle owner, std::string_view name);
    const XRecord* xrecord(Handle owner, std::string_view name) const;

    // ---- passes after reading ----
    // Gives entities (and the attributes of inserts) whose book colour
    // handle or "book$colour" name matches a book colour object that
    // object's handle, colour and names. Raw records are kept.
    void resolve_book_colors();

    // ---- table keys ----
    // Whether any record of the ten tables is held under a key that no
    // longer matches its name.
    bool has_stale_table_keys() const;
    // Re-keys every stale record in place and carries layer, line type and
    // text style renames into the header, the entities and the layers;
    // returns the number of records re-keyed.
    std::size_t resync_table_keys();

private:
    void initialize_defaults();
    DxfResult<Handle> place_entity(EntityType& entity, bool handle_held);
    void append_entity(EntityType&& entity);
    void ensure_layout_dictionary_registration();
    Handle allocate_or_exhausted();

    // Its counter starts above the handles a new drawing gives its own
    // records from (16).
    HandleAllocator handle_allocator_{1, HandleAllocator::kTop, 16};
};

// The one rule for the handles of the records an entity is written with
// besides its own (sub_record_handles.hpp): a record whose handle is in
// use elsewhere, as in_use tells, or that an earlier record of the same
// entity holds, takes a new handle from fresh, with a notification. What
// in_use reaches is the caller's: what a drawing built in memory holds
// when the entity is added to it, the whole drawing once a file is read.
// The first tells whether any record would take a new handle; the second
// gives them theirs (an error of fresh ends it and is returned), each note
// also to `also` when given.
bool has_sub_records_in_use(const EntityType& entity, const std::function<bool(Handle)>& in_use);
DxfResult<void> renumber_sub_records_in_use(CadDocument& doc, EntityType& entity,
                                            const std::function<bool(Handle)>& in_use,
                                            const std::function<DxfResult<Handle>()>& fresh,
                                            NotificationCollection* also = nullptr);

}  // namespace plotwerk

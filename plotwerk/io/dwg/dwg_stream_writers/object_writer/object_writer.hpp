#pragma once
// DwgObjectWriter: encodes the objects section of an AC1012 to AC1032
// drawing. It borrows the document, frames every record with its size and
// CRC, collects the (handle, offset) pairs of the handle map, the per-class
// instance counts and the model-space extents, and hands them back as one
// ObjectsSectionOutput. The first record written for a handle wins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/written_handles.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/tables/names_apart.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/entity_parts.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/types/bounds.hpp"

namespace plotwerk::io::dwg {

class PageCompressorPool;

// One extended-data block: the application's handle and the block bytes.
using EedBlock = std::pair<std::uint64_t, std::vector<std::byte>>;
using HandleOffsetPair = std::pair<std::uint64_t, std::uint32_t>;

// A record the file holds short of the drawing: texts cut to what their
// fields hold, the extended data of applications that passes what a
// record holds of one (left out), and the other parts cut.
struct ShortenedRecord {
    Handle handle;
    std::string kind;  // "MTEXT", "LAYER"
    bool entity = true;
    std::vector<CutText> texts;
    std::vector<std::pair<std::string, std::size_t>> extended_data;  // application, bytes
    std::vector<RecordCut> cuts;
    friend bool operator==(const ShortenedRecord&, const ShortenedRecord&) = default;
};

struct ObjectsSectionOutput {
    std::optional<BoundingBox3D> model_space_extents;
    // The section; with a page pool, its end that the pool was not handed.
    std::vector<std::byte> objects_data;
    std::vector<HandleOffsetPair> handle_offsets;  // in writing order
    std::vector<std::pair<Handle, std::vector<std::byte>>> sab_entries;
    std::map<std::int16_t, std::uint32_t> class_instance_counts;  // type codes 500 and above
    // The class numbers (500 and above) that proxy records name as the
    // class they stand for.
    std::set<std::int16_t> proxy_class_numbers;
    bool all_records_native = true;
    std::vector<ShortenedRecord> shortened;  // in writing order
};

// How the R2013 data-store bit of a non-graphical record is chosen.
enum class DataStoreMode : std::uint8_t { Clear = 0, Set = 1, AsRead = 2 };

struct NonEntityOptions {
    std::vector<EedBlock> extra_blocks;
    bool owner_relative = false;
    bool as_given = false;
    DataStoreMode data_store_mode = DataStoreMode::AsRead;
};

class DwgObjectWriter {
public:
    // Fails for the unknown drawing version. `lent`, when given, makes the
    // entities the drawing lists but does not hold, in writing order; it
    // must outlive the writer.
    static DxfResult<DwgObjectWriter> create(const CadDocument& document,
                                             const io::dxf::writer::ModelSpaceSource* lent = nullptr);

    // Frames the record in merged and enters its handle. A handle already
    // written drops the record: a record copied as read goes before its
    // own encoding, and the writer's preparation gives the drawing's
    // records handles of their own (prepare_repeated_handles). Fails only
    // when the section would pass the 4 GiB its 32-bit offsets can
    // describe.
    DxfResult<void> register_object(Handle handle);
    // Appends a record copied as read (its bytes between size and CRC).
    void register_raw_object(Handle handle, std::span<const std::byte> bytes, std::uint64_t handle_stream_bits);
    // A handle no record of the section holds, for a record the writer
    // makes. When none is free the writing fails (the null handle is
    // returned meanwhile).
    Handle take_handle();

    // Writes the whole section and consumes the writer.
    static DxfResult<ObjectsSectionOutput> write_with_class_metadata(DwgObjectWriter writer);

    // ---- common data ----
    void write_common_non_entity_data(std::int16_t type_code, Handle handle, Handle owner,
                                      const std::vector<Handle>& reactors, std::optional<Handle> xdictionary,
                                      const NonEntityOptions& options = {});
    void write_common_entity_data(std::int16_t type_code, const EntityCommon& common);
    // The extended data of a record: used raw blocks, encoded records, then
    // the extra blocks; a single BS 0 when there is none.
    void write_extended_data_with(const ExtendedData& data,
                                  const std::vector<std::pair<Handle, std::vector<std::uint8_t>>>& raw_blocks,
                                  const std::vector<EedBlock>& extra_blocks);
    // None when the application is not registered or the block would pass
    // what a record holds of one application (kMaxEedBlock).
    std::optional<EedBlock> encode_xdata_record(const ExtendedDataRecord& record) const;
    static constexpr std::size_t kMaxEedBlock = 0x7FFF;
    // The values an object already carries for an application.
    static std::optional<std::vector<XDataValue>> existing_xdata_values(const CadDocument& document,
                                                                        DxfVersion target, Handle handle,
                                                                        std::string_view application);
    std::optional<EedBlock> annotative_eed_block_for_handle(Handle handle, bool annotative) const;
    std::optional<Handle> extension_dictionary_handle(Handle handle) const;
    // Whether a referenced handle names an object that this writer writes.
    bool is_writable_object(Handle handle) const;
    // Kinds without an encoder are not written, and nothing refers to them.
    static bool has_entity_encoder(const EntityType& entity);
    // Whether an entity reaches the file: its kind has an encoder, or the
    // record it was read with is copied.
    bool is_writable_entity(const EntityType& entity) const;
    // The record an entity was read with (bytes between size and CRC, and
    // the handle-stream size) when it goes to the file unchanged.
    struct RawEntityRecord {
        std::span<const std::byte> bytes;
        std::uint64_t handle_stream_bits = 0;
    };
    std::optional<RawEntityRecord> reusable_raw_record(const EntityType& entity) const;
    static bool has_object_encoder(const ObjectType& object);
    // Writes one entity; kinds without an encoder are left out (the callers
    // pass only writable ones), except that an extended entity without one
    // is an error the writer keeps for the file.
    DxfResult<void> write_entity(const EntityType& entity);
    void write_image_fields(const ImageFields& fields, bool clip_mode, bool image);
    void write_raster_image(const RasterImage& image);
    void write_wipeout(const Wipeout& wipeout);
    void write_underlay(const Underlay& underlay);
    void write_ole2frame(const Ole2Frame& frame);
    void write_viewport_entity(const Viewport& viewport);
    void write_section_symbol(const SectionSymbol& symbol);
    void write_view_border(const ViewBorder& border);
    // The context of a multileader; entity_form is clear for the context
    // data object, whose header may be the compact one.
    void write_multileader_annotation_context(const MultiLeaderAnnotContext& context, bool entity_form);
    void write_multileader(const MultiLeader& multileader);
    // The name a block record is written under: the one names_apart gives
    // it, else held_block_name.
    std::string dwg_block_name(const BlockRecord& block) const;
    // The name the DWG gives a block record of the drawing (the active
    // paper space's, an anonymous block's).
    std::string held_block_name(const BlockRecord& block) const;
    // Finds the records of each table that would be written under another
    // record's name (names_apart).
    NamesApart find_names_apart() const;
    // The name a table record is written under: `as_written` (its `name` as
    // the DWG holds it) unless names_apart gives it another, which is then
    // said.
    std::string_view record_name(Handle handle, std::string_view name, std::string_view as_written);
    // The application whose extended data an application's goes under.
    Handle xdata_application(Handle application) const;
    // The inserts that reference a block: its stored list, then the others.
    std::vector<Handle> block_insert_handles(const BlockRecord& block) const;

    // ---- state shared by the encoders ----
    std::optional<Handle> previous_entity;
    std::optional<Handle> next_entity;
    std::optional<BoundingBox3D> model_space_extents;
    // What one pass over a block's list of handles finds: the entity the
    // drawing holds for each (null for none, looked up once, as a drawing of
    // millions of entities makes each lookup a trip to memory) and its
    // marks. Whether an entity is written and whether it is encoded alone
    // are judged under the records excluded and the owners overridden when
    // the pass is made (`judged_*`); a large list is passed over in parts
    // on helper threads.
    static constexpr std::uint8_t kWritable = 1;
    static constexpr std::uint8_t kEncodesAlone = 2;
    static constexpr std::uint8_t kAttributeDefinition = 4;
    static constexpr std::uint8_t kBlockBegin = 8;
    // The entity's own handle is the one listed.
    static constexpr std::uint8_t kListedHandle = 16;
    static constexpr std::uint8_t kBlockEnd = 32;
    struct BlockListing {
        std::size_t size = 0;
        std::unique_ptr<const EntityType*[]> held;
        std::unique_ptr<std::uint8_t[]> marks;
        const HandleSet* judged_excluded = nullptr;
        std::size_t judged_overrides = 0;
    };
    BlockListing list_block(const BlockRecord& block) const;
    // Handles per part of a listing on a helper thread.
    std::size_t listing_part = kEntityPart;
    // Whether the marks of a listing still hold for what they judge.
    bool listing_holds(const BlockListing& listing) const noexcept {
        return listing.judged_excluded == raw_excluded.get() && listing.judged_overrides == owner_overrides.size();
    }
    // The entities of a block that reach the file, in order: their handles,
    // their held entities (null: lent) and their marks.
    struct BlockEntities {
        std::vector<Handle> handles;
        std::vector<const EntityType*> held;
        std::vector<std::uint8_t> marks;
        std::size_t judged_overrides = 0;
    };
    // Model space's listing, from the extents until its block is written.
    std::shared_ptr<const BlockListing> model_space_listing;
    // The record a table gave for the name last asked for: runs of
    // entities share their layer and line type, and a lookup by name
    // upper-cases it first. Interned names are the same text exactly when
    // they are the same pointer.
    template <typename T>
    struct LastLookup {
        const std::string* name = nullptr;
        const T* record = nullptr;
        const T* get(const Table<T>& table, const InternedName& wanted) {
            if (name != &wanted.str()) {
                record = table.get(wanted);
                name = &wanted.str();
            }
            return record;
        }
    };
    LastLookup<Layer> last_layer;
    LastLookup<LineType> last_line_type;
    // The space kind of an entity's owning block (block_space_kinds), null
    // for a block the drawing lacks; kept for the last owner asked for.
    const std::uint8_t* owner_space_kind(Handle owner);
    std::optional<Handle> last_owner;
    const std::uint8_t* last_owner_kind = nullptr;
    DwgMergedWriter merged;
    // The section made; with a page pool, its end not handed over yet.
    std::vector<std::byte> objects_data;
    // When set, given the section's pages as soon as a batch of them is
    // full, so that they are compressed while the rest is written; it must
    // outlive the writer.
    PageCompressorPool* page_pool = nullptr;
    // When set, counts the entities written into the blocks' lists, lent
    // ones included, block begin and end markers not; it must outlive the
    // writer, so that a failed write still tells how far it came.
    std::size_t* entity_tally = nullptr;
    // The section's size so far, pages handed over included.
    std::size_t section_size() const noexcept;
    // The room the section is reserved when no pool takes its pages.
    std::size_t section_room = 0;
    std::vector<HandleOffsetPair> handle_offsets;
    std::deque<Handle> object_queue;
    std::vector<std::pair<Handle, std::vector<std::byte>>> sab_entries;
    const CadDocument* document;
    const io::dxf::writer::ModelSpaceSource* lent = nullptr;
    // The text style name looked up last and its handle: the texts of a
    // drawing mostly name one style after another, and each lookup
    // upper-cases the name.
    struct StyleSeen {
        std::string name;
        std::uint64_t handle = 0;
        bool valid = false;
    };
    mutable StyleSeen text_style_seen;
    HandleSet visited_objects;
    // Set once the named and queued objects are written: from then on an
    // object whose record is already in the section counts as visited, which
    // spares a second set of every written handle.
    bool written_count_as_visited = false;
    std::map<std::int16_t, std::uint32_t> class_instance_counts;
    std::set<std::int16_t> proxy_class_numbers;
    // The records written short of the drawing, in writing order.
    std::vector<ShortenedRecord> shortened;
    WrittenHandles written_handles;
    std::shared_ptr<const HandleSet> raw_excluded;
    HandleHashMap<Handle> owner_overrides;
    std::shared_ptr<const HandleHashMap<Handle>> xdic_owner_index;
    std::shared_ptr<const HandleHashMap<std::vector<Handle>>> insert_references;
    std::shared_ptr<const HandleHashMap<std::uint8_t>> block_space_kinds;
    // The records whose names would be another's of their table, with the
    // names they are written under.
    std::shared_ptr<const NamesApart> names_apart = std::make_shared<const NamesApart>();
    Handle paper_space_block{};
    // Handles for the records the writer makes and for sub-records the
    // drawing keeps none for (vertices and SEQENDs of 2D polylines and
    // meshes, attributes of inserts): from the seed up, else above every
    // handle the section holds (the allocator's counter), else from the
    // gaps between them, never one twice (see take_handle).
    std::uint64_t handle_seed = 0;
    HandleAllocator handles;
    std::optional<std::int16_t> pending_type_code;
    std::uint8_t pending_data_store_flag = 0;
    bool all_records_native = true;
    DwgVersion version;
    DxfVersion dxf_version;
    std::uint16_t code_page = 30;
    // LIGHT records carry their photometric part (the drawing's lighting
    // units, decided once for every light).
    bool photometric_lights = false;
    // The "Standard" multiline style, for the multilines that name none:
    // looked for once (unset until then).
    std::optional<std::optional<Handle>> standard_mline_style;

    // ---- the phases of a section and the record encoders ----
    // Starts the model-space extents (when the header needs them), which
    // take_model_space_extents collects once the section is written.
    void write_model_space_extents();
    void take_model_space_extents();
    std::future<std::optional<BoundingBox3D>> extents_on_helper;
    void queue_named_object_dictionary();
    void write_control_objects();
    void write_table_records();
    // The record's first flag bit (tables::kRecordFlagBit) and its
    // external-reference state.
    void write_xref_table_flags(bool record_flag, bool resolved, bool dependent);
    // Common data, name and external-reference flags of a table record.
    void write_table_record_start(std::int16_t type, Handle handle, Handle table, std::string_view name,
                                  std::vector<EedBlock> extra, bool record_flag, bool resolved, bool dependent);
    void write_layer(const Layer& layer);
    void write_text_style(const TextStyle& style);
    void write_line_type(const LineType& line_type);
    void write_view(const View& view);
    void write_ucs(const Ucs& ucs);
    void write_vport(const VPort& vport);
    void write_appid(const AppId& app);
    void write_dimstyle(const DimStyle& style);
    void write_vx_record(const VxTableRecord& record);
    void write_block_entities();
    void write_block_record(const BlockRecord& block, const std::vector<Handle>& entities,
                            const BlockListing& listing);
    void write_block_delimiter(const BlockRecord& block, Handle handle, bool begin);
    // From `from` on, the run of a block's held entities whose records
    // depend on nothing but the entity, its neighbours in the list and the
    // drawing (the kinds of fixed layout and the records copied as read):
    // such a run is written here, a long one in chunks encoded apart on
    // helper threads and joined in order, so the bytes are those of one
    // thread. Gives the end of the run, `from` when that entity is not one
    // of them.
    std::size_t write_independent_entities(const BlockEntities& entities, std::size_t from);
    // Threads that encode a long run: 0 takes the processors online (at
    // most kMaxEncoders), 1 keeps it on the calling thread.
    unsigned encode_threads = 0;
    // Entities per chunk of a run; a run of fewer than kMinChunks chunks
    // stays on the calling thread.
    std::size_t encode_chunk = kEncodeChunk;
    static constexpr unsigned kMaxEncoders = 8;
    static constexpr std::size_t kEncodeChunk = 2048;
    static constexpr std::size_t kMinChunks = 4;
    // The block's entities that reach the file; with a lending source,
    // every listed handle the drawing does not hold is one.
    BlockEntities block_entity_list(const BlockRecord& block, const BlockListing& listing) const;
    // A listed entity, held or lent (until the next call); null when the
    // drawing has none of that handle.
    DxfResult<const EntityType*> listed_entity(Handle handle, Handle owner, const EntityType* held) const;
    struct PlotSettingsFields {
        const std::string* page_setup_name;
        const std::string* printer_name;
        const std::string* paper_size_name;
        const std::string* plot_view_name;
        const std::string* current_style_sheet;
        const PaperFields* paper;
        std::int16_t paper_units, plot_rotation, plot_type, standard_scale_type;
        std::int16_t shade_plot_mode, shade_plot_resolution_level, shade_plot_custom_dpi;
        bool model;
    };
    void write_plot_settings_block(const PlotSettingsFields& fields);
    void write_plot_settings_object(const PlotSettings& settings);
    void write_layout(const Layout& layout);
    void write_dictionary(const Dictionary& dictionary);
    void write_dictionary_with_default(const DictionaryWithDefault& dictionary);
    void write_dictionary_variable(const DictionaryVariable& variable);
    void write_group(const Group& group);
    // An xrecord read from a file of the target version is copied as read.
    void write_xrecord_or_stored(const XRecord& xrecord);
    void write_xrecord(const XRecord& xrecord);
    void write_scale(const Scale& scale);
    void write_sort_entities_table(const SortEntitiesTable& table);
    void write_mlinestyle(const MLineStyle& style);
    void write_multileader_style(const MultiLeaderStyle& style);
    void write_table_style(const TableStyle& style);
    void write_visual_style(const VisualStyle& style);
    void write_material(const Material& material);
    void write_legacy_table_row_style(const RowCellStyle& row);
    // `invisibility`: the borders as a cell style map holds them (0 shown)
    // rather than as a table style does (0 hidden).
    // A named cell style: its record as its groups keep it while they still
    // give its values, else the one its row values make.
    void write_named_cell_style(const NamedTableCellStyle& style, bool invisibility);
    void write_row_as_named_cell_style(const RowCellStyle& row, std::int32_t merge_flags, std::int32_t id,
                                       std::int32_t class_id, std::string_view name, bool invisibility = false);
    void write_image_definition(const ImageDefinition& definition);
    void write_image_definition_reactor(Handle handle, Handle owner);
    void write_raster_variables(const RasterVariables& variables);
    void write_wipeout_variables(const WipeoutVariables& variables);
    void write_underlay_definition(const UnderlayDefinition& definition);
    void write_spatial_filter(const SpatialFilter& filter);
    void write_book_color(const BookColor& color);
    // An object of a kind without a record of its own: its stored record.
    void write_unsupported_object(const UnsupportedObject& object);
    // A stored record serves a target of its own version, or any when 255.
    bool source_version_matches(std::uint8_t source) const;
    // Queues a handle that names one of the drawing's objects.
    void queue_if_object(Handle handle);
    std::int16_t class_number_or(std::string_view dxf_name, std::int16_t fallback) const;
    void write_objects();
    void write_queued_objects();
    bool object_visited(Handle h) const;
    // With PLOTWERK_RAW_ALL set, the records kept from the file the drawing
    // was read from are copied before anything is encoded, except those
    // PLOTWERK_RAW_EXCLUDE names (by type code, "TABLES", "ENTITIES",
    // "OBJECTS" or class name).
    void preregister_raw_records();
    // Writes one non-graphical object; kinds without an encoder are left out.
    void write_object(Handle handle);
    void write_extra_data_of_record(Handle handle, const NonEntityOptions& options);

private:
    DwgObjectWriter(const CadDocument& document, DwgVersion version, DxfVersion dxf_version,
                    std::optional<LegacyEncoding> encoding);
    // Whether the entity is one write_independent_entities takes.
    bool encodes_alone(const EntityType& entity, const EntityCommon& common) const;
    // A writer of the same drawing and target for one encoding thread: it
    // shares what the records are looked up in and starts an empty section.
    std::unique_ptr<DwgObjectWriter> chunk_writer() const;
    // Calls f with every handle the section holds: the drawing's and its
    // stored raw records'.
    void for_each_section_handle(absl::FunctionRef<void(Handle)> f) const;
    struct EncodedChunk;
    void encode_chunk_into(std::span<const Handle> entities, std::span<const EntityType* const> held,
                           std::span<const std::uint32_t> picked, EncodedChunk& out);
    void append_chunk(EncodedChunk& chunk);
    void encode_in_parallel(std::span<const Handle> entities, std::span<const EntityType* const> held,
                            std::span<const std::uint32_t> picked, unsigned threads);

    // The block of a record whatever its size; none when its application
    // is not registered. Texts cut to what their value holds go to `cuts`.
    std::optional<EedBlock> encode_xdata_block(const ExtendedDataRecord& record, std::vector<CutText>* cuts) const;
    // The kind of the record of a handle as a user knows it, and whether it
    // is an entity; `type` names the sub-records the drawing holds no entity
    // for.
    std::pair<std::string, bool> record_kind(Handle handle, std::optional<std::int16_t> type) const;
    // Takes what the record being framed holds short of the drawing into
    // `shortened`.
    void take_shortfall(Handle handle, std::optional<std::int16_t> type);

    // Set on a chunk writer: the caller has entered the handles it writes.
    bool handles_entered_ = false;
    // What the record being written holds short of the drawing, besides the
    // texts its streams cut and the cuts the merged writer keeps.
    struct Shortfall {
        std::vector<CutText> texts;
        std::vector<std::pair<std::string, std::size_t>> extended_data;
        bool empty() const noexcept { return texts.empty() && extended_data.empty(); }
        void clear() noexcept {
            texts.clear();
            extended_data.clear();
        }
    };
    Shortfall shortfall_;
    // The entity write_entity is writing: a streamed one (lent) is not in
    // the drawing, where its kind would be looked up.
    const EntityType* entity_in_writing_ = nullptr;

public:
    // Notes a list of the record being written cut to what its count field
    // counts (nothing when it is not cut), as its stream writers do.
    void note_list_cut(std::string_view what, std::size_t count, std::size_t kept) {
        merged.note_list_cut(what, count, kept);
    }
    void note_cut(RecordCut cut) { merged.note_cut(std::move(cut)); }

private:
    // The entries named "ADVMATERIAL" of the materials' extension
    // dictionaries the xrecords were looked up in, sorted.
    HandleHashMap<std::vector<Handle>> advanced_entries_;

    std::optional<DxfError> error_;
};

// The upper-cased key under which the tables hold the model-space record.
inline constexpr std::string_view kModelSpaceName = "*Model_Space";

// The active paper space: `wanted` while it names a paper-space block
// record, else the record "*Paper_Space", else the first paper space of the
// table, else none.
Handle find_paper_space_block(const Table<BlockRecord>& blocks, Handle wanted);

// Whether header extents are finite, below 1e20 and ordered; the header
// written takes the model-space extents only in place of invalid ones.
bool extents_valid(Vector3 min, Vector3 max);

}  // namespace plotwerk::io::dwg

#pragma once
// SectionWriter: the context of one DXF write. It is built once from the
// prepared drawing, and every section writer (HEADER, CLASSES, TABLES,
// BLOCKS, ENTITIES, OBJECTS, ACDSDATA) is one of its operations. It lives
// for one call of write_prepared_dxf; the drawing is only read.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/opaque_entity.hpp"
#include "plotwerk/io/dxf/writer/sink.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"

namespace plotwerk::io::dxf::header_fields {
struct Field;
}

namespace plotwerk::io::dxf::writer {

// The handle the drawing would hand out next, raised above every handle it
// holds (table control handles left aside). The walk over the entities
// also gathers the handles of the attribute definitions, when asked, for
// the blocks' flags.
Handle compute_max_handle(const CadDocument& doc, HandleSet* attribute_definitions = nullptr);
// How many handles the section writers hand out for records the drawing
// holds without one (VERTEX, SEQEND and ATTRIB records, sort handles,
// layers); saturates instead of wrapping.
std::uint64_t count_extra_handles(const CadDocument& doc, DxfVersion output_version);

// Whether a 2D polyline is written as POLYLINE with VERTEX records rather
// than as one LWPOLYLINE record (AC1015 and later); the handle seed and the
// entity writer must agree.
bool polyline2d_needs_heavy_form(const Polyline2D& p) noexcept;

namespace spline_flags {
// The 16-bit value of a spline's group 70.
std::int16_t write(const Spline& spline) noexcept;
}  // namespace spline_flags

// True for a class name that, reduced to its ASCII letters and digits and
// upper-cased, is at least 30 characters and begins with
// "ACDBDYNAMICBLOCKPURGEPREVENTER".
bool is_unrestorable_assoc_object(std::string_view name);

// Objects whose writer leaves them out altogether, extended data included.
bool is_skipped_object(const ObjectType& object);
// The handles of every skipped object and of the objects they own (an
// extension dictionary and what it holds): these go with their owner, as
// no file of the drawing could hold their link to it.
HandleSet left_out_objects(const CadDocument& doc);

// Whether a sort-entities table is written as the groups it was read with
// (only at the version they were read at); it then carries its own
// extended data.
bool sort_table_copied_from_groups(const SortEntitiesTable& table, DxfVersion version) noexcept;
// The entries of a sort-entities table that a table rebuilt from them
// writes, each with a fresh sort handle: those that name an entity (a DWG
// file may hold an entry of the null handle, which a DXF file leaves out).
std::size_t sort_table_written_entries(const SortEntitiesTable& table) noexcept;

// Removes every character below 32, from 127 to 159, and each of
// " * , / : ; < = > ? \ ` |.
std::string sanitize_symbol_name(std::string_view name);

// The names the APPID records are written under where they are not the
// drawing's: cleaned (sanitize_symbol_name), and kept apart as the DWG
// writer keeps them (plotwerk/names_apart.hpp): a name the cleaning leaves
// keeps it, a cleaned one that is then another's takes a counter, and one
// that differs from that other only by white space at its ends is the same
// application, whose extended data goes under the other's name.
struct ApplicationNames {
    HandleHashMap<std::string> records;
    // The name each such application's extended data goes under, by the
    // table key of the drawing's name.
    absl::flat_hash_map<std::string, std::string> xdata;
    // A line for each name changed, in the order the records are written.
    std::vector<std::string> notes;
};
ApplicationNames dxf_application_names(const CadDocument& doc);

// Whether a hatch may claim associativity (group 71): one of its paths
// names a boundary object the file holds (any non-empty handle list when
// no written-handle set was built).
bool hatch_boundary_associated(std::span<const BoundaryPath> paths, const HandleSet& written);

// What a proxy record's AcDbProxyEntity part is written from.
struct ProxyBody {
    std::int32_t proxy_class_id = 498;
    std::int32_t application_class_id = 499;
    std::uint32_t object_version = 0;
    std::uint32_t maintenance_version = 0;
    bool data_format = false;
    const std::vector<std::uint8_t>* graphics = nullptr;  // none when null
    const objects::semantic_property::ProxyPayload* entity_data = nullptr;
    const objects::semantic_property::ProxyPayload* string_data = nullptr;
    std::span<const ProxyObjectReference> references;
};

// What lets the writer format a long run of records (the model space's
// entities, the objects) in parts on helper threads: an encoder of the
// file's own form over a part's byte sink, and the file's sink the parts
// are appended to in order. Without it (or for entities lent one at a
// time) every record is written in turn.
struct RecordParts {
    std::function<std::unique_ptr<DxfStreamWriter>(DxfSink&)> encoder;
    DxfSink* sink = nullptr;
    // The threads, this one included (0: one per processor, at most four,
    // and one for a small drawing), and the records of a part (0: the
    // default).
    unsigned threads = 0;
    std::size_t records = 0;
    explicit operator bool() const noexcept { return encoder && sink; }
};

class SectionWriter {
public:
    SectionWriter(DxfStreamWriter& encoder, const CadDocument& doc, DxfVersion version,
                  ModelSpaceSource model_space_source = {}, RecordParts parts = {});

    // HEADER, CLASSES, TABLES, BLOCKS, ENTITIES, OBJECTS, ACDSDATA, EOF.
    DxfResult<void> write_all();
    // The lists the records written so far cut to their count groups.
    std::vector<ListCut> take_list_cuts() noexcept { return w_.take_list_cuts(); }
    // The lines saying the names of applications the file changes.
    const std::vector<std::string>& application_name_notes() const noexcept { return application_names_->notes; }

    // ---- sections ----
    DxfResult<void> write_header();
    DxfResult<void> write_classes();
    DxfResult<void> write_tables();
    DxfResult<void> write_blocks();
    DxfResult<void> write_entities();
    DxfResult<void> write_objects();
    DxfResult<void> write_acdsdata();

    // ---- header pieces ----
    // The pair 9 with the name, then, when that was written, the value
    // pairs that `value` writes.
    template <typename F>
    DxfResult<void> write_header_variable(std::string_view name, F&& value) {
        if (w_.write_string(9, name)) value();
        return w_.status();
    }
    DxfResult<void> write_summary_info();

    // ---- tables ----
    // The head of a table, its extended data last unless the caller writes
    // more of the head (`ends`: false) and then the data.
    DxfResult<void> write_table_header(std::string_view name, std::size_t count, Handle table_handle,
                                       bool ends = true);
    DxfResult<void> write_common_table_data(Handle record, Handle owner);
    // The opening of a table record: its type, common data, subclass markers and name.
    DxfResult<void> write_record_head(std::string_view type, Handle record, Handle owner, std::string_view subclass,
                                      std::string_view name);
    DxfResult<void> write_table_entry_xdictionary(Handle entry);
    DxfResult<void> write_table_xdata(Handle entry, std::span<const ExtendedDataRecord> modelled);
    DxfResult<void> write_table_annotative_xdata(Handle entry, bool annotative);
    DxfResult<void> write_object_xdata(Handle handle, const ObjectType& object);
    DxfResult<void> write_vport_table();
    DxfResult<void> write_linetype_table();
    DxfResult<void> write_layer_table();
    DxfResult<void> write_style_table();
    DxfResult<void> write_view_table();
    DxfResult<void> write_ucs_table();
    DxfResult<void> write_appid_table();
    DxfResult<void> write_appid_entry(const AppId& app, Handle table_handle);
    DxfResult<void> write_dimstyle_table();
    DxfResult<void> write_block_record_table();

    // ---- entities ----
    // The model space's entities in their order.
    DxfResult<void> write_model_space_entities(const BlockRecord& model);
    DxfResult<void> write_entity_with_owner(const EntityType& entity, Handle owner);
    DxfResult<void> write_entity_body(const EntityType& entity, Handle owner);
    DxfResult<void> write_common_entity_data(const EntityCommon& common, Handle owner);
    // The colour in an entity's form (62; from AC1018 420 and 430 too) or a
    // face record's (a true colour as 420 alone).
    enum class ColorForm : std::uint8_t { Entity, Face };
    // Line type, colour, line type scale, line weight, visibility and
    // transparency, each left out where it is by layer (or the default).
    DxfResult<void> write_display_groups(const EntityCommon& common, ColorForm form);
    // 0 name, the common entity data and the kind's subclass marker: the
    // opening of every entity body with a marker of its own.
    StickyWriter& write_entity_head(std::string_view name, const EntityCommon& common, Handle owner,
                                    std::string_view marker);
    // Numbers the viewports of a paper-space record that hold no number,
    // and orders the record's viewports that are on as the authoring
    // application stacks them (68): its layout's last active viewport
    // first, then the others by number.
    void number_paper_space_viewports(const BlockRecord& record);
    // The spline of a SPLINE or a HELIX record (`kind`, `handle`).
    DxfResult<void> write_spline_body(const Spline& spline, std::string_view kind, Handle handle);
    DxfResult<void> write_mtext_value(std::string_view text);
    DxfResult<void> write_dimension_base(const DimensionBase& base, const Vector3& definition_point,
                                         std::int16_t type_value, Handle owner);
    DxfResult<void> write_attrib(const AttributeEntity& attribute, Handle owner);
    // An ATTDEF when prompt is given, else an ATTRIB (without extended data).
    DxfResult<void> write_attribute_record(const AttributeFields& attribute, Handle owner, const std::string* prompt);
    DxfResult<void> write_attribute_text_value(bool multiline, std::string_view value, const AttributeMText* mtext);
    DxfResult<void> write_attribute_mtext(std::int16_t kind_value, const AttributeFields& attribute);
    DxfResult<void> write_mtext_body(const MText& mtext);
    DxfResult<void> write_insert_body(const Insert& insert, Handle owner);
    // POLYLINE with its VERTEX and SEQEND records, LWPOLYLINE, MESH and MLINE.
    DxfResult<void> write_polyline_body(const EntityType& entity, Handle owner);
    // 0 POLYLINE's head: the entity groups, 66 1 and the elevation point.
    void write_polyline_head(const EntityCommon& common, Handle owner, std::string_view marker, double z);
    DxfResult<void> write_polyface_body(const PolyfaceMesh& mesh, Handle owner);
    // 0 VERTEX, 5 the handle, 330 the polyline, 100 AcDbEntity, 8 the layer
    // and the display groups of `fields` (a VERTEX never carries 67), then
    // 100 AcDbVertex and the vertex marker; a face record (no marker given)
    // has neither.
    DxfResult<void> write_vertex_head(Handle handle, Handle polyline, const EntityCommon& fields,
                                      std::string_view marker);
    DxfResult<void> write_viewport_body(const Viewport& viewport, Handle owner);
    DxfResult<void> write_attdef_body(const AttributeDefinition& definition, Handle owner);
    // DIMENSION, ARC_DIMENSION and LARGE_RADIAL_DIMENSION records.
    DxfResult<void> write_dimension_body(const Dimension& dimension, Handle owner);
    DxfResult<void> write_leader_body(const Leader& leader, Handle owner);
    DxfResult<void> write_tolerance_body(const Tolerance& tolerance, Handle owner);
    // HATCH, or MPOLYGON for a hatch with the MPolygon marker.
    DxfResult<void> write_hatch(const Hatch& hatch, Handle owner);
    DxfResult<void> write_hatch_boundary_path(const BoundaryPath& path);
    DxfResult<void> write_hatch_edge(const BoundaryEdge& edge);
    DxfResult<void> write_hatch_gradient(const Hatch& hatch);
    DxfResult<void> write_image_body(const RasterImage& image, Handle owner);
    DxfResult<void> write_wipeout_body(const Wipeout& wipeout, Handle owner);
    DxfResult<void> write_underlay_body(const Underlay& underlay, Handle owner);
    DxfResult<void> write_ole_frame_body(const Ole2Frame& frame, Handle owner);
    DxfResult<void> write_light_body(const Light& light, Handle owner);
    DxfResult<void> write_section_symbol_body(const SectionSymbol& symbol, Handle owner);
    DxfResult<void> write_view_border_body(const ViewBorder& border, Handle owner);
    // ACAD_TABLE in its inline form: the header, the legacy style override
    // values, the row heights, the column widths and then every cell.
    DxfResult<void> write_table_body(const TableEntity& table, Handle owner);
    DxfResult<void> write_table_cells(const TableEntity& table);
    // The four legacy override flag words (93 to 96), then the values they
    // name, in bit order.
    DxfResult<void> write_legacy_table_overrides_dxf(const TableEntity& table);
    DxfResult<void> write_multileader_body(const MultiLeader& leader, Handle owner);
    // The 300 "CONTEXT_DATA{" block of a multileader.
    DxfResult<void> write_mleader_context_data(const MultiLeaderAnnotContext& context);
    DxfResult<void> write_mleader_line_breaks(const LeaderLine& line);
    DxfResult<void> write_extended_entity_body(const ExtendedEntity& entity, Handle owner);
    // An unknown entity from its stored groups, or wrapped as a proxy
    // entity; refused when neither is possible.
    DxfResult<void> write_unknown_entity_body(const UnknownEntity& entity, Handle owner);
    // 0 ACAD_PROXY_ENTITY, the common data without its proxy graphics,
    // which become the body's graphics, and the proxy body.
    DxfResult<void> write_proxy_record(const EntityCommon& common, Handle owner, ProxyBody body);
    // The AcDbProxyEntity groups after the subclass marker.
    DxfResult<void> write_proxy_body_dxf(const ProxyBody& proxy);
    // The 91 of a proxy record (its type and handle given, and whether it
    // is an entity): the place among the CLASSES written of the class of
    // the DXF name, else of the drawing's number of it. Where no class of
    // the drawing is either, 499, which names none (the first place is
    // 500), and the proxy is kept among the cut parts for the caller to say.
    std::int32_t proxy_class_place(std::string_view kind, Handle handle, bool entity, std::string_view name,
                                   std::optional<std::int32_t> number);
    // A proxy's stored groups (an entity's or an object's) whose 91 is the
    // drawing's number of its class, with that 91 the place
    // proxy_class_place gives; none where the groups stand as they are.
    template <typename Pairs>
    std::optional<Pairs> placed_proxy_groups(std::string_view kind, Handle handle, bool entity, std::string_view name,
                                             std::optional<std::int32_t> number, const Pairs& pairs) {
        const std::int32_t place = proxy_class_place(kind, handle, entity, name, number);
        if (!number || place == *number) return std::nullopt;
        Pairs placed = pairs;
        for (auto& [code, value] : placed)
            if (code == 91) value = std::to_string(place);
        return placed;
    }
    DxfResult<void> write_semantic_properties(std::span<const objects::semantic_property::SemanticProperty> properties);
    DxfResult<void> write_proxy_references_dxf(std::span<const ProxyObjectReference> references);

    // ---- objects ----
    // One object record by its kind (its extended data is written by the caller).
    DxfResult<void> write_object(const ObjectType& object);
    DxfResult<void> write_dictionary(const Dictionary& dictionary);
    // An object kept only as its groups: 0 and 5, the reactor and
    // extension-dictionary groups that open them, 330 owner, then the rest;
    // nothing at all without stored groups.
    DxfResult<void> write_unknown_object(std::string_view name, Handle handle, Handle owner,
                                         const PreservedPairs* groups);
    DxfResult<void> write_xrecord(const XRecord& xrecord);
    DxfResult<void> write_group(const Group& group);
    DxfResult<void> write_scale(const Scale& scale);
    // Renumbers the sort handles from the handle counter unless the table
    // is copied from the groups it was read with at this version.
    DxfResult<void> write_sort_entities_table(const SortEntitiesTable& table);
    DxfResult<void> write_spatial_filter(const SpatialFilter& filter);
    DxfResult<void> write_book_color(const BookColor& color);
    // The three underlay definitions by their kind; the no-load mark is
    // their only extended data.
    DxfResult<void> write_underlay_definition(const UnderlayDefinition& definition);
    DxfResult<void> write_field_list(const FieldList& list);
    // From its groups when they hold its data (one read from DXF), else as
    // a proxy record built from its fields.
    DxfResult<void> write_proxy_object(const ProxyObject& proxy);
    // From its groups, or without them as a proxy record whose data is the
    // library's registered-class envelope.
    DxfResult<void> write_registered_class_object(const RegisteredClassObject& object);
    DxfResult<void> write_layout(const Layout& layout);
    DxfResult<void> write_plot_settings(const PlotSettings& settings);
    DxfResult<void> write_mline_style(const MLineStyle& style);
    DxfResult<void> write_mleader_style(const MultiLeaderStyle& style);
    DxfResult<void> write_table_style(const TableStyle& style);
    DxfResult<void> write_table_cell_style(const RowCellStyle& style);
    DxfResult<void> write_visual_style(const VisualStyle& style);
    DxfResult<void> write_material(const Material& material);
    // A material colour under its method, factor and value codes.
    DxfResult<void> write_material_dxf_color(const MaterialColor& color, std::int32_t method_code,
                                             std::int32_t factor_code, std::int32_t value_code);
    // One map under its seven codes (blend, source, file, projection,
    // tiling, auto transform, transform), with its procedural texture.
    DxfResult<void> write_material_dxf_map(const MaterialMap& map, const std::array<std::int32_t, 7>& codes);
    DxfResult<void> write_material_dxf_texture(const MaterialTexture& texture);
    // One property under the given code or the code of its value kind, then
    // 176 with its operation when asked.
    DxfResult<void> write_visual_style_dxf_property(const VisualStyleProperty& property,
                                                    std::optional<std::int32_t> code, bool with_operation);
    // The record opening: 0 name and 5 handle, then the extension dictionary
    // (when written), the written reactors and 330 owner.
    DxfResult<void> write_filtered_object_head(std::string_view name, Handle handle,
                                               const std::optional<Handle>& xdictionary,
                                               std::span<const Handle> reactors, Handle owner);
    // 0 and 5, then every reactor, the extension dictionary when held and 330.
    DxfResult<void> write_stored_object_head(std::string_view name, Handle handle, std::span<const Handle> reactors,
                                             const std::optional<Handle>& xdictionary, Handle owner);

    // ---- state the writers share ----
    // The encoder behind a sticky first error (see sticky_writer.hpp).
    StickyWriter& encoder() noexcept { return w_; }
    const CadDocument& document() const noexcept { return doc_; }
    DxfVersion version() const noexcept { return version_; }
    bool at_least(DxfVersion v) const noexcept { return version_ >= v; }
    // Whether the file will hold the handle (an empty set holds every one).
    bool is_written(Handle h) const { return written_.empty() || written_.contains(h); }
    // The next handle for a sub-record the drawing keeps none for. The
    // counter runs above every handle the drawing holds; when the space
    // there is too small for what the file needs, it counts through the
    // handles the drawing's allocator found in the gaps instead.
    Handle take_handle() noexcept {
        const Handle at = counter_.count();
        if (!gap_handles_) return at;
        return at.value < gap_handles_->size() ? (*gap_handles_)[at.value] : Handle{};
    }
    Handle handle_counter() const noexcept { return Handle(counter_.next()); }
    Handle handle_seed() const noexcept { return handle_seed_; }
    bool paper_space() const noexcept { return paper_space_; }
    Handle model_space_record() const noexcept { return model_space_; }
    Handle fallback_root_dictionary() const noexcept { return fallback_root_; }
    Handle default_plot_style() const noexcept { return default_plot_style_; }
    Handle by_layer_line_type() const noexcept { return by_layer_line_type_; }
    Handle by_block_line_type() const noexcept { return by_block_line_type_; }
    std::optional<Handle> loft_reference_application() const noexcept { return loft_app_; }
    const HandleSet& written_handles() const noexcept { return written_; }
    const HandleHashMap<std::int16_t>& viewport_numbers() const noexcept { return viewport_numbers_; }
    const std::string* block_name(Handle h) const;
    const std::string* text_style_name(Handle h) const;
    void queue_sab_data(Handle entity, std::vector<std::uint8_t> bytes) {
        data_store_.emplace_back(entity, std::move(bytes));
    }

private:
    // The tables every writer of one file reads; a part writer shares its
    // file writer's.
    struct Tables {
        HandleHashMap<std::int16_t> viewport_numbers;
        HandleHashMap<std::int16_t> viewport_order;
        HandleSet written;
        HandleHashMap<std::string> text_style_names;
        HandleHashMap<std::string> block_names;
        // The materials with advanced values, by their extension
        // dictionary (the first of the drawing's order for each).
        HandleHashMap<const Material*> advanced_materials;
    };
    // A writer of one part of the model space, into its own encoder, with
    // the file writer's context and its handle counter at `counter`.
    SectionWriter(DxfStreamWriter& encoder, const SectionWriter& file, Handle counter);
    // The handles record i of a run hands out, and its writing by a writer.
    using PartHandles = std::function<std::uint64_t(std::size_t)>;
    using PartRecord = std::function<void(SectionWriter&, std::size_t)>;
    // The threads for a run of records: 1 writes them here, in turn.
    unsigned part_threads(std::size_t records) const;
    std::size_t part_size() const noexcept;
    // Records 0 .. records-1 of a run, written in parts on `threads`
    // threads and appended in order; stops at the first failed write.
    DxfResult<void> write_in_parts(std::size_t records, unsigned threads, const PartHandles& handles,
                                   const PartRecord& record);

    // The proxy data an unknown entity's DWG record gives, or why it gives
    // none.
    struct OpaqueProxy {
        std::int32_t object_type = 0;
        std::uint32_t drawing_format = 0;
        std::uint32_t maintenance = 0;
        OpaqueEntityData record;
    };
    DxfResult<OpaqueProxy> opaque_proxy_data(const UnknownEntity& entity) const;

    void build_context();
    void find_gap_handles(std::uint64_t needed);
    // The material whose advanced values the xrecord carries: one with
    // advanced values whose extension dictionary lists the xrecord as
    // "ADVMATERIAL"; none for any other xrecord.
    const Material* advanced_material(const XRecord& x) const;
    const EntityType* entity_at(Handle h) const;
    // The entity of a handle an owner lists: held, lent by the source, or
    // none.
    DxfResult<const EntityType*> listed_entity(Handle h, Handle owner) const;
    void write_special_header_variable(const header_fields::Field& field);
    DxfResult<void> write_block_entities(const BlockRecord& record);
    void order_paper_space_viewports(const BlockRecord& record);
    // The SEQEND record of `owner` on its kept handle, else a new one,
    // closed by its own extended data where it keeps some.
    DxfResult<void> write_seqend(const SeqendRecord& seqend, const EntityCommon& owner);

    StickyWriter w_;
    const CadDocument& doc_;
    DxfVersion version_;
    std::optional<Handle> loft_app_;
    std::vector<std::pair<Handle, std::vector<std::uint8_t>>> data_store_;
    std::unique_ptr<Tables> own_tables_;  // none in a part writer
    HandleHashMap<std::int16_t>& viewport_numbers_;
    HandleHashMap<std::int16_t>& viewport_order_;
    HandleSet& written_;
    HandleHashMap<std::string>& text_style_names_;
    HandleHashMap<std::string>& block_names_;
    HandleHashMap<const Material*>& advanced_materials_;
    // Counts the new handles, from above every handle the drawing holds.
    HandleAllocator counter_;
    std::shared_ptr<const std::vector<Handle>> gap_handles_;
    Handle handle_seed_{};
    Handle by_layer_line_type_{};
    Handle by_block_line_type_{};
    Handle model_space_{};
    Handle written_owner_{};  // the owner last found written: the records of one owner look it up once
    Handle fallback_root_{};
    Handle default_plot_style_{};
    DxfVersion source_version_ = DxfVersion::Unknown;
    std::uint8_t maintenance_release_ = 0;
    bool paper_space_ = false;
    // The drawing's attribute definitions (none in a part writer, which
    // writes no block).
    HandleSet attribute_definitions_;
    mutable std::size_t entity_hint_ = 0;
    ModelSpaceSource model_space_source_;
    RecordParts parts_;
    std::shared_ptr<const ApplicationNames> application_names_;
};

// Builds the context and writes every section through the encoder. AC1009
// is written with the AC1012 rules. The lists cut to what their count
// groups hold, and the proxies whose class the drawing does not hold, go
// to `cuts` when given, in the file's order, and the lines saying the
// applications whose names the file changes to `name_notes`.
DxfResult<void> write_prepared_dxf(DxfStreamWriter& encoder, const CadDocument& doc, DxfVersion version,
                                   ModelSpaceSource model_space_source = {}, RecordParts parts = {},
                                   std::vector<ListCut>* cuts = nullptr,
                                   std::vector<std::string>* name_notes = nullptr);

}  // namespace plotwerk::io::dxf::writer

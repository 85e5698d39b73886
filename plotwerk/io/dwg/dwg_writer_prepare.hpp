#pragma once
// The passes that make a drawing self-consistent for a DWG file before it
// is written: class lists, references between records, book colours and
// the down-conversion for older targets. They work on a view that borrows
// the caller's drawing until a pass has something to change, so the
// caller's drawing is never changed and an untouched one is never copied.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/database_references.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/record_tags.hpp"

namespace plotwerk::io::dwg::dwg_writer {

using plotwerk::DocumentView;
using plotwerk::prepare_active_viewport_elevation;
using plotwerk::prepare_database_references;
using plotwerk::prepare_table_keys;

// What the entity checks and passes below look for, found in one pass over
// a drawing's entities (block markers left out): most drawings hold none of
// it, and on a drawing of millions of entities each pass is a trip to memory
// for every one, so the passes that would find nothing are not run.
struct EntityFindings {
    bool surfaces = false;
    // A colour name or colour-book object, on an entity or an attribute.
    bool named_colors = false;
    // Entities the model does not decode (unknown and extended ones).
    bool undecoded = false;
    // A line weight no DWG file holds (see say_line_weights_fitted), of an
    // entity, an attribute or a polyface mesh's vertex or face.
    bool odd_line_weights = false;
    // Every kind of entity the drawing holds, block markers included, for
    // the passes that look at a few kinds only.
    EntityKindSet kinds;
};
EntityFindings find_in_entities(const CadDocument& document);
// Calls f with each line weight a DWG record of the entity holds: its own,
// its attributes', a polyface mesh's vertices' and faces', and the own
// weight of any other vertex that keeps fields of its own.
template <typename F>
void for_each_line_weight(const EntityType& e, F&& f) {
    f(e.common().line_weight);
    const auto own_weights = [&](const auto& vertices) {
        for (const auto& v : vertices)
            if (const VertexFields* own = v.record.own.get()) f(own->line_weight);
    };
    if (const Insert* insert = e.get_if<Insert>()) {
        for (const AttributeEntity& a : insert->attributes) f(a.common.line_weight);
    } else if (const PolyfaceMesh* m = e.get_if<PolyfaceMesh>()) {
        for (const PolyfaceVertex& v : m->vertices) f(v.common.line_weight);
        for (const PolyfaceFace& face : m->faces) f(face.common.line_weight);
    } else if (const Polyline2D* p2 = e.get_if<Polyline2D>()) {
        own_weights(p2->vertices);
    } else if (const Polyline3D* p3 = e.get_if<Polyline3D>()) {
        own_weights(p3->vertices);
    } else if (const PolygonMesh* pm = e.get_if<PolygonMesh>()) {
        own_weights(pm->vertices);
    }
}
// A colour name or a colour-book object on the entity.
bool has_named_color(const EntityCommon& common);

// ---- class lists ----
// The name an entity registers its class under; nothing for block markers.
std::optional<std::string> entity_class_name(const EntityType& entity);
// The class names the objects section writer numbers an object by; none for
// kinds written with a fixed type code.
std::vector<std::string> object_class_names(const ObjectType& object);
std::vector<std::pair<Handle, const ObjectType*>> objects_in_handle_order(const OrderedHandleMap<ObjectType>& objects);
// For each object (in handle order) none of whose class names is listed,
// its names.
std::vector<std::vector<std::string>> missing_object_class_names(const CadDocument& document);
// Whether a missing name is one of the default classes.
bool has_missing_object_classes(const CadDocument& document);
void add_missing_object_classes(CadDocument& document);
// A class for every surface kind the entities use.
void prepare_surface_classes(DocumentView& view);
// The class list reduced to what pre-R2004 files know, plus the classes
// the drawing's records use.
void prepare_legacy_classes(CadDocument& document);

// ---- repeated handles ----
// Every record the objects section holds keeps a handle no other record
// holds. The tables' own handles and the block records' with their begin
// and end entities stay; of the other records (table records, entities with
// the records they are written with, objects), in that order, the first
// keeps a handle and each later one that repeats it gets a new one, with a
// notification in the drawing and in `notes` when given. A renumbered
// entity is listed in its block under the new handle.
DxfResult<void> prepare_repeated_handles(DocumentView& view, NotificationCollection* notes);

// ---- book colours and legacy targets ----
// Named colours become DBCOLOR objects the entities refer to; refused for
// targets before AC1018.
DxfResult<void> prepare_book_colors(DocumentView& view);
// An external reference's or overlay's block is written empty: what names
// an entity its record lists (a sort table, a group) names nothing in the
// file, so those references are dropped.
void prepare_reference_blocks(DocumentView& view);
// From AC1024 on, the round-trip xrecords that a write to an older format
// left on table styles and visual styles are removed; a table style's cell
// style map stays.
void prepare_roundtrip_records(DocumentView& view);
// VX records for R13/R14 viewports; root dictionary entries an older
// target cannot carry are removed with what they own.
void prepare_legacy_document(CadDocument& document);
// Whether a root dictionary entry is one that target cannot carry (the
// table and multileader style dictionaries before R2004).
bool removed_root_entry(const CadDocument& document, const DictionaryEntry& entry);
// The objects that removal takes out: those dictionaries and their members.
std::vector<Handle> objects_left_out_by_version(const CadDocument& document);

// ---- what the file holds short of the records ----
// A note in `notes` for each text the write cut and each application's
// extended data it left out, naming the record's kind and handle; the
// records counted by kind and part in `parts`, entities first, each sorted
// by name. Either may be null.
void report_shortened(std::span<const ShortenedRecord> records, NotificationCollection* notes,
                      std::vector<LeftOutKind>* parts);
// The texts of the sections without records that the write cut: the
// header variables', the classes' names and the SummaryInfo's texts, and
// how many characters of the hyperlink base a read takes back from the
// SummaryInfo (none when the file holds no copy there).
struct CutNames {
    std::span<const NamedCutText> header;
    std::span<const NamedCutText> classes;
    std::span<const NamedCutText> summary;
    std::optional<std::size_t> hyperlink_back;
};
// The same for those texts, "header $MENU: ...", "class NAME: ...",
// "summary $TITLE: ...", counted after the records; the header's line of
// the hyperlink base says what a read gives back.
void report_cut_names(const CutNames& cuts, NotificationCollection* notes, std::vector<LeftOutKind>* parts);
// One note of the line weights (of the header, the layers and the
// entities) written as the nearest standard weight, or by layer: "Wrote 3
// line weights that no DWG file holds as the nearest ones that do: 7 as 5,
// 1000 as 211, -4 as ByLayer"; nothing when there are none.
// The entities are walked only when `entities` (EntityFindings'
// odd_line_weights) says one has such a weight.
void say_line_weights_fitted(const CadDocument& document, bool entities, NotificationCollection* notes);
// One note of the layouts and page setups whose plot view names no view
// (from AC1018, where the record names the view by its handle): "Plot views
// that name no view of the drawing are left unset, ...: LAYOUT 1A "V"".
void say_plot_views_unnamed(const CadDocument& document, NotificationCollection* notes);
// The values of the header or the classes (`subject`) written as the
// nearest their fields hold, "header $MEASUREMENT: the value 2 is written
// as 1, ...", "class ACME_THING: the value 70000 of group 90 is written as
// 4464, ...", counted after the texts.
void report_fitted_values(std::span<const FittedValue> fitted, LeftOutSubject subject, NotificationCollection* notes,
                          std::vector<LeftOutKind>* parts);
// The custom properties past what a SummaryInfo holds, said and counted
// the same way (nothing when none is left out).
void report_custom_properties(std::size_t given, std::size_t left_out, NotificationCollection* notes,
                              std::vector<LeftOutKind>* parts);

}  // namespace plotwerk::io::dwg::dwg_writer

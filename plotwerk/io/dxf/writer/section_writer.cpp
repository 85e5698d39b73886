/*
 * Gathers from the drawing what the section writers look up while they run, then writes the
 * sections in file order. Handles tie it together: compute_max_handle finds where new ones start,
 * count_extra_handles foretells how many the writers will take, and take_handle deals them out
 * from one counter during the write. The foretold number and the handles taken have to agree, so a
 * change in how an entity's sub-records are written belongs in extra_handles too. A part writer
 * reads the file writer's tables by reference and goes on from a counter position given to it.
 */
#include "plotwerk/io/dxf/writer/section_writer.hpp"

#include <algorithm>
#include <vector>

#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dxf/writer/list_cut.hpp"
#include "plotwerk/entity_in_order.hpp"
#include "plotwerk/objects/small_objects.hpp"
#include "plotwerk/record_tags.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

using support::text::equals_ignore_ascii_case;

// a + b, at most the largest handle.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    // The room left is compared before adding, because the unsigned sum would wrap: UINT64_MAX - 2
    // plus 5 gives UINT64_MAX here, not 2.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Block records are not among these tables; build_context adds their handles in a loop of its own.
// The tables hold different record types, so f has to be a generic callable.
template <typename F>
void for_each_name_table(const CadDocument& doc, F&& f) {
    f(doc.layers);
    f(doc.line_types);
    f(doc.text_styles);
    f(doc.dim_styles);
    f(doc.app_ids);
    f(doc.views);
    f(doc.ucss);
    f(doc.vports);
}

// Null both for an entity that is no surface and for a surface of another kind.
const LoftedSurfaceData* loft_data(const EntityType& e) noexcept {
    const Surface* s = e.get_if<Surface>();
    return s ? std::get_if<LoftedSurfaceData>(&s->surface_data) : nullptr;
}

}  // namespace

bool polyline2d_needs_heavy_form(const Polyline2D& p) noexcept {
    // Of the low sixteen flag bits, 0x01 and 0x80 alone may be set in the light form: 0x81 &
    // 0xFF7E is 0 and passes, while 0x04 leaves a bit standing and forces the heavy form.
    if ((p.flags & 0xFF7E) != 0 || p.smooth_surface_type != 0) return true;
    // A light-weight polyline has no record of a vertex's own to carry its
    // extended data.
    return std::any_of(p.vertices.begin(), p.vertices.end(),
                       [](const Vertex2D& v) { return v.flags != 0 || !v.record.xdata.get().empty(); });
}

Handle compute_max_handle(const CadDocument& doc, HandleSet* attribute_definitions) {
    // The entities are walked just for this set; the handle returned does not depend on whether it
    // was asked for.
    if (attribute_definitions)
        for (const SharedEntity& e : doc.entities)
            if (e->get_if<AttributeDefinition>()) attribute_definitions->insert(e->handle());
    // Stored sub-record handles are written too, so the seed lies above
    // them as well.
    return Handle(std::max(doc.next_handle(), doc.above_held_handles()));
}

// Has to match, entity by entity, what the entity writer takes from the counter. write_in_parts
// adds these numbers up to place the start of a part, and where one is off, the parts behind it no
// longer start at the file's counter and are written a second time, in turn.
std::uint64_t extra_handles(const EntityType& entity, DxfVersion version) {
    std::uint64_t n = 0;
    auto add = [&n](std::uint64_t k) { n = saturating_add(n, k); };
    switch (entity.tag()) {
    // Vertices here count without a look at any kept handle, and the closing record adds one: 4
    // vertices need 5 handles.
    case entity_tag<Polyline>(): add(saturating_add(entity.get_if<Polyline>()->vertices.size(), 1)); break;
    case entity_tag<PolyfaceMesh>(): {
        // The writer keeps the first vertices and faces its 16-bit counts
        // hold; a handle is made only for a record it writes.
        const PolyfaceMesh& m = *entity.get_if<PolyfaceMesh>();
        const auto unnamed = [](const auto& records) {
            return static_cast<std::uint64_t>(std::count_if(
                records.begin(), records.begin() + std::min(records.size(), kMaxShortCount),
                [](const auto& r) { return r.common.handle.is_null(); }));
        };
        add(unnamed(m.vertices));
        add(unnamed(m.faces));
        if (writes_seqend_without_kept_handle(entity)) add(1);
        break;
    }
    case entity_tag<Polyline2D>():
        // The light-weight form writes no record of a vertex's own.
        if (version >= DxfVersion::AC1015 && !polyline2d_needs_heavy_form(*entity.get_if<Polyline2D>())) break;
        // A heavy polyline passes through the Insert case unharmed: the test there finds no Insert
        // in it, so it does not break, and control reaches the shared count below.
        [[fallthrough]];
    case entity_tag<Insert>():
        // An insert without attributes is written without a SEQEND.
        if (const Insert* i = entity.get_if<Insert>(); i && i->attributes.empty()) break;
        [[fallthrough]];
    case entity_tag<Polyline3D>():
    case entity_tag<PolygonMesh>():
        // Kept handles are reused, so null ones alone cost a new handle. Three null handles met
        // here and a SEQEND without a kept one make 4.
        for_each_sub_record_handle(entity, [&add](Handle h) {
            if (h.is_null()) add(1);
        });
        if (writes_seqend_without_kept_handle(entity)) add(1);
        break;
    default: break;
    }
    return n;
}

std::uint64_t count_extra_handles(const CadDocument& doc, DxfVersion version) {
    std::uint64_t n = 0;
    auto add = [&n](std::uint64_t k) { n = saturating_add(n, k); };
    for (const SharedEntity& e : doc.entities) add(extra_handles(*e, version));
    // The entries are counted whichever form the table is written in. One copied from its groups
    // leaves these handles unused, which merely puts the seed higher.
    for (const auto& [h, obj] : doc.objects)
        if (const SortEntitiesTable* t = obj.get_if<SortEntitiesTable>()) add(sort_table_written_entries(*t));
    for (const Layer& l : doc.layers)
        if (l.handle.is_null()) add(1);
    return n;
}

// Punctuation and non-ASCII bytes are dropped before the comparison, so
// "AcDbDynamicBlockPurgePreventer_V1" becomes "ACDBDYNAMICBLOCKPURGEPREVENTERV1" and matches,
// version suffix and all.
bool is_unrestorable_assoc_object(std::string_view name) {
    std::string reduced;
    reduced.reserve(name.size());
    for (char c : name) {
        if (c >= 'a' && c <= 'z') reduced.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) reduced.push_back(c);
    }
    return reduced.starts_with("ACDBDYNAMICBLOCKPURGEPREVENTER");
}

// Tests whole code points, not bytes: the second UTF-8 byte of U+00C0 is 0x80, which taken alone
// would look like a control character. "Wall 1/A" becomes "Wall1A". The result may be empty, and
// two different names may come out equal, so a caller that needs distinct names must see to that
// itself.
std::string sanitize_symbol_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        support::text::CodePoint cp = support::text::decode_at(name, pos);
        // A zero length still moves one byte on; otherwise the loop would never end.
        std::size_t len = cp.length == 0 ? 1 : cp.length;
        char32_t c = cp.value;
        // The test for c < 128 must come before the cast to char, which would cut U+012A down to
        // 0x2A, the asterisk, and drop a letter.
        bool drop = c < 32 || (c >= 127 && c <= 159) ||
                    (c < 128 && std::string_view(" *,/:;<=>?\\`|").find(static_cast<char>(c)) != std::string_view::npos);
        if (!drop) out.append(name.substr(pos, len));
        pos += len;
    }
    return out;
}

// The version is raised to AC1012 before build_context runs, because the handle count depends on
// it. own_tables_ must stay declared ahead of the references bound to its members, as members are
// initialized in declaration order.
SectionWriter::SectionWriter(DxfStreamWriter& encoder, const CadDocument& doc, DxfVersion version,
                             ModelSpaceSource model_space_source, RecordParts parts)
    : w_(encoder), doc_(doc), version_(version == DxfVersion::AC1009 ? DxfVersion::AC1012 : version),
      own_tables_(std::make_unique<Tables>()), viewport_numbers_(own_tables_->viewport_numbers),
      viewport_order_(own_tables_->viewport_order), written_(own_tables_->written),
      text_style_names_(own_tables_->text_style_names),
      block_names_(own_tables_->block_names), advanced_materials_(own_tables_->advanced_materials),
      model_space_source_(std::move(model_space_source)),
      parts_(std::move(parts)), application_names_(std::make_shared<const ApplicationNames>(dxf_application_names(doc))) {
    w_.set_application_names(&application_names_->xdata);
    build_context();
}

// Leaves own_tables_ null and binds to the file writer's tables, so that writer must outlive this
// one, and the tables must not change while parts run on several threads. build_context is not run
// again. parts_ and model_space_source_ stay empty, so a part is never divided further. The
// counter value is in the file counter's terms: a handle, or an index once gap handles are in use.
SectionWriter::SectionWriter(DxfStreamWriter& encoder, const SectionWriter& file, Handle counter)
    : w_(encoder), doc_(file.doc_), version_(file.version_), loft_app_(file.loft_app_),
      viewport_numbers_(file.viewport_numbers_), viewport_order_(file.viewport_order_), written_(file.written_),
      text_style_names_(file.text_style_names_),
      block_names_(file.block_names_), advanced_materials_(file.advanced_materials_),
      counter_(1, HandleAllocator::kTop, counter.value),
      gap_handles_(file.gap_handles_), handle_seed_(file.handle_seed_),
      by_layer_line_type_(file.by_layer_line_type_), by_block_line_type_(file.by_block_line_type_),
      model_space_(file.model_space_), fallback_root_(file.fallback_root_),
      default_plot_style_(file.default_plot_style_), source_version_(file.source_version_),
      maintenance_release_(file.maintenance_release_), paper_space_(file.paper_space_),
      application_names_(file.application_names_) {
    w_.set_application_names(&application_names_->xdata);
}

// The space above the drawing's handles is too small for the handles the
// file needs: an allocator of the writer's own, above the lent records
// (whose sub-records it cannot list), finds them in the gaps between the
// drawing's handles (each once), and the counter counts through them.
void SectionWriter::find_gap_handles(std::uint64_t needed) {
    std::uint64_t seed = 0;
    HandleAllocator allocator(model_space_source_ ? model_space_source_.next_handle : 1, HandleAllocator::kTop,
                              counter_.next());
    auto list = std::make_shared<std::vector<Handle>>();
    for (std::uint64_t k = 0; k < needed; ++k) {
        auto h = allocator.take(seed, 1,
                                [&](absl::FunctionRef<void(Handle)> visit) { doc_.for_each_held_handle(visit); },
                                HandleAllocator::From::Counter);
        // When the allocator finds no more, the list stays short, and take_handle returns the null
        // handle past its end.
        if (!h) break;
        list->push_back(*h);
    }
    gap_handles_ = std::move(list);
    // From here on the counter is an index into the list, no longer a handle, and so are the part
    // starts and ends worked out from it. The allocator above has to be built first, since it
    // reads the counter's old position.
    counter_.restart_at(0);
}

// The order of the steps matters. The counter is placed and any gap handles are found before the
// loft application takes a handle, and written_ is filled before a section asks is_written, which
// takes an empty set to hold everything.
void SectionWriter::build_context() {
    const CadDocument& doc = doc_;
    // Sized from the drawing in memory, not from file data.
    written_.reserve(doc.entity_index.size() + doc.objects.size() + 64);
    Handle max = compute_max_handle(doc, &attribute_definitions_);
    counter_.restart_at(max.value);
    const std::uint64_t extra = saturating_add(count_extra_handles(doc, version_), model_space_source_.extra_handles);
    // With max at 1280 and 20 extra handles the seed is 1301, above the handles counted for the
    // sub-records.
    handle_seed_ = Handle(saturating_add(saturating_add(max.value, extra), 1));
    // With the loft reference application the writer may reserve.
    const std::uint64_t needed = saturating_add(extra, 1);
    // The inner minimum keeps the subtraction from wrapping when max already lies above kTop; the
    // room is then 0. With max at kTop - 3 the room is 3, so needing 4 sends the writer to the
    // gaps.
    if (needed > HandleAllocator::kTop - std::min(max.value, HandleAllocator::kTop)) find_gap_handles(needed);

    // Left-out objects stay out of written_, so that is_written can tell links to them from links
    // the file can resolve.
    const HandleSet left_out = left_out_objects(doc);
    for (const auto& [h, obj] : doc.objects) {
        if (!left_out.contains(h)) written_.insert(obj.handle());
        if (const Material* m = obj.get_if<Material>(); m && m->xdictionary_handle && objects::has_advanced_data(*m))
            advanced_materials_.try_emplace(*m->xdictionary_handle, m);
    }
    for (const BlockRecord& b : doc.block_records) {
        written_.insert(b.handle);
        block_names_.insert_or_assign(b.handle, b.name);
        if (b.is_model_space()) model_space_ = b.handle;
        // Listed handles go in without a look at the entity, so those lent by the model space
        // source count as well.
        for (Handle h : b.entity_handles) written_.insert(h);
    }
    // The attributes of every indexed insert are written too. The index is
    // walked in its own order, the entities in theirs: an entity reached
    // through the index's order would be a trip to memory for each.
    std::vector<bool> indexed(doc.entities.size());
    for (const auto& [h, index] : doc.entity_index) {
        written_.insert(h);
        // An index beyond the entity list is passed over here, though its handle still counts as
        // written.
        if (index < indexed.size()) indexed[index] = true;
    }
    for (std::size_t i = 0; i < indexed.size(); ++i)
        if (indexed[i])
            if (const Insert* ins = doc.entities[i]->get_if<Insert>())
                for (const AttributeEntity& a : ins->attributes) written_.insert(a.common.handle);
    for (const SharedEntity& e : doc.entities) {
        const LoftedSurfaceData* loft = loft_data(*e);
        if (!loft) continue;
        if (loft->cross_section_handles.empty() && loft->guide_handles.empty() && loft->path_handle.is_null())
            continue;
        // The first loft surface with references takes the handle, and loft_app_ being set stops
        // later ones from taking another. count_extra_handles knows nothing of this record, so the
        // seed is moved up by one to cover it.
        if (!loft_app_ && doc.app_ids.get("VORMALEX_LOFT_REFERENCES") == nullptr) {
            loft_app_ = take_handle();
            handle_seed_ = handle_seed_.next_saturating();
            written_.insert(*loft_app_);
        }
    }
    for_each_name_table(doc, [&](const auto& table) {
        for (const auto& r : table) written_.insert(r.handle);
    });
    for (const TextStyle& s : doc.text_styles) text_style_names_.insert_or_assign(s.handle, s.name);
    for (Handle h : {doc.layers.handle(), doc.line_types.handle(), doc.text_styles.handle(), doc.dim_styles.handle(),
                     doc.app_ids.handle(), doc.views.handle(), doc.ucss.handle(), doc.vports.handle(),
                     doc.block_records.handle()})
        written_.insert(h);

    // Among dictionaries without an owner the one with most entries wins, and a tie goes to the
    // higher handle, so the choice does not hang on the order of the objects: sizes 4, 9 and 9 at
    // handles 0xC, 0x20 and 0x31 give 0x31. found_root lets an empty dictionary be chosen too.
    // With no candidate the handle stays null.
    std::size_t most = 0;
    bool found_root = false;
    for (const auto& [h, obj] : doc.objects) {
        const Dictionary* d = obj.get_if<Dictionary>();
        if (!d || !d->owner_handle.is_null()) continue;
        if (!found_root || d->entries.size() > most || (d->entries.size() == most && d->handle > fallback_root_)) {
            found_root = true;
            most = d->entries.size();
            fallback_root_ = d->handle;
        }
    }
    for (const auto& [h, obj] : doc.objects) {
        const DictionaryWithDefault* d = obj.get_if<DictionaryWithDefault>();
        if (!d) continue;
        // The match is exact, case included. It is the dictionary's default entry that is kept,
        // not the handle listed under "Normal", and the first matching dictionary ends the search.
        if (std::any_of(d->entries.begin(), d->entries.end(), [](const DictionaryEntry& e) { return e.name == "Normal"; })) {
            default_plot_style_ = d->default_entry;
            break;
        }
    }
    if (const LineType* t = doc.line_types.get("BYLAYER")) by_layer_line_type_ = t->handle;
    if (const LineType* t = doc.line_types.get("BYBLOCK")) by_block_line_type_ = t->handle;
    // 255 is not cast to a version; the drawing's current version stands in for it.
    source_version_ = doc.source_version == 255 ? doc.version : static_cast<DxfVersion>(doc.source_version);
    maintenance_release_ = doc.maintenance_version;
}

// Null for a handle that names no block record. The pointer leads into the shared table, so it
// must not be kept beyond the file writer.
const std::string* SectionWriter::block_name(Handle h) const {
    auto it = block_names_.find(h);
    return it == block_names_.end() ? nullptr : &it->second;
}

const std::string* SectionWriter::text_style_name(Handle h) const {
    auto it = text_style_names_.find(h);
    return it == text_style_names_.end() ? nullptr : &it->second;
}

// The hint belongs to this writer alone, so part writers on different threads can look entities up
// at once without sharing it.
const EntityType* SectionWriter::entity_at(Handle h) const { return entity_in_order(doc_, h, entity_hint_); }

DxfResult<void> SectionWriter::write_classes() {
    StickyWriter& w = w_;
    w.write_string(0, "SECTION");
    w.write_string(2, "CLASSES");
    // Proxy records refer to a class by its place in this section, counted from 500, so leaving
    // out or reordering a class here would shift the numbers proxy_class_place gives.
    for (const DxfClass& c : doc_.classes) {
        w.write_string(0, "CLASS");
        w.write_string(1, c.dxf_name);
        w.write_string(2, c.object_class_name);
        w.write_string(3, c.application_name);
        w.write_i32(90, c.proxy_flags);
        if (at_least(DxfVersion::AC1018)) w.write_i32(91, c.instance_count);
        w.write_byte(280, c.was_a_zombie ? 1 : 0);
        w.write_byte(281, c.is_an_entity ? 1 : 0);
        // Ends the loop early after a failure; the ENDSEC call below still returns the first
        // error, which the sticky writer keeps.
        if (w.failed()) break;
    }
    return w.write_string(0, "ENDSEC");
}

DxfResult<void> SectionWriter::write_all() {
    using Section = DxfResult<void> (SectionWriter::*)();
    // HEADER goes out before the records that take handles, which is why the seed is foretold in
    // build_context instead of read from the counter afterwards. ACDSDATA follows the entity
    // sections, as they queue its data through queue_sab_data while they are written.
    for (Section section : {&SectionWriter::write_header, &SectionWriter::write_classes, &SectionWriter::write_tables,
                            &SectionWriter::write_blocks, &SectionWriter::write_entities, &SectionWriter::write_objects,
                            &SectionWriter::write_acdsdata})
        if (!(this->*section)()) return w_.status();
    return w_.write_string(0, "EOF");
}

DxfResult<void> write_prepared_dxf(DxfStreamWriter& encoder, const CadDocument& doc, DxfVersion version,
                                   ModelSpaceSource model_space_source, RecordParts parts,
                                   std::vector<ListCut>* cuts, std::vector<std::string>* name_notes) {
    SectionWriter context(encoder, doc, version, std::move(model_space_source), std::move(parts));
    DxfResult<void> r = context.write_all();
    // Cuts and notes are handed over even when the write failed, so the caller learns what was cut
    // up to that point.
    if (cuts) *cuts = context.take_list_cuts();
    if (name_notes) *name_notes = context.application_name_notes();
    return r;
}

}  // namespace plotwerk::io::dxf::writer

// Pass 2 in chunks: a run of records decoded into one chunk, each failed
// record undone (or, for auxiliary classes, kept as a raw object), then the
// chunk committed into the document in record order.

#include <new>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

// Records kept raw for the writer whatever the raw pass-through switch.
bool keeps_raw_copy(const DecodeContext& ctx, std::int16_t raw_type) {
    // Fields and geographic data of the fixed type codes.
    if (raw_type == 131 || raw_type == 138) return true;
    // The fixed codes are settled above; what is left is judged by its class name, so a type
    // number without a class entry is not kept.
    const std::string* name = ctx.classes->dxf_name(raw_type);
    if (!name) return false;
    // One match is enough. DIMASSOC is compared exactly, while the ACSH_ prefix is tested on an
    // upper-cased copy and so matches in any case.
    return *name == "DIMASSOC" || support::text::to_ascii_upper(*name).starts_with("ACSH_") ||
           is_associative_object_name(*name) || plotwerk::objects::is_associative_object_name(*name) ||
           is_dynamic_block_object_name(*name) || is_architecture_name(*name) ||
           object_reader::class_object::is_decoded_class_object_name(*name) ||
           object_reader::dgn_linestyle::is_dgn_line_style_name(*name) ||
           object_reader::data_objects::is_data_object_name(*name) ||
           support::text::equals_ignore_ascii_case(*name, "GEODATA") ||
           support::text::equals_ignore_ascii_case(*name, "FIELD") ||
           support::text::equals_ignore_ascii_case(*name, "ACDBFIELD") ||
           object_reader::context_data::body_of_class(support::text::to_ascii_upper(*name)).has_value() ||
           support::text::equals_ignore_ascii_case(*name, "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS");
}

template <typename Map>
void erase_key(Map& m, Handle h) {
    m.erase(h);
}

// What the chunk held before a record, for undoing it.
struct RecordMark {
    // The entities are a plain list, so its length is enough to undo additions: what lies past
    // this count came from the record.
    std::size_t entities = 0;
    // A single slot that a record may overwrite, so the value itself is kept rather than a count.
    std::optional<SectionViewStyleSummary> section_view_style;
};

// Everything a failed record added to the chunk, taken out again.
void undo_record(Pass2Chunk& c, Handle h, const RecordMark& before) {
    // With 40 entities before the record and 43 after it, the list is cut back to 40. The minimum
    // means this can only shorten the list, never pad it with empty slots.
    c.out.entities.resize(std::min(before.entities, c.out.entities.size()));
    c.out.section_view_style = before.section_view_style;
    erase_key(c.out.next_entity, h);
    c.out.objects.erase(h);
    erase_key(c.out.raw_xdata, h);
    c.out.entity_xdata.drop_last(h);
    erase_key(c.out.xdictionaries, h);
    // The reactors are a list of pairs and not a map, so the whole list is searched for the
    // handle.
    std::erase_if(c.out.reactors, [h](const auto& r) { return r.first == h; });
    erase_key(c.out.ds_binary, h);
    erase_key(c.out.context_scales, h);
    erase_key(c.out.block_representations, h);
    std::erase_if(c.out.notices, [h](const Pass2Notice& n) { return n.handle == h; });
    std::erase_if(c.pending.polylines, [h](const auto& p) { return p.first == h; });
    // Vertices are filed under their owner, not under their own handle, so each owner's list has
    // to be searched. A list emptied this way stays in the map.
    for (auto& [owner, list] : c.pending.vertices)
        std::erase_if(list, [h](const PendingVertex& v) { return pending_vertex_handle(v) == h; });
    // This map goes from owner to end marker; the failed record is the marker, so the match is on
    // the value and not on the key.
    absl::erase_if(c.pending.seqends, [h](const auto& e) { return e.second == h; });
    for (auto& [owner, list] : c.attributes)
        std::erase_if(list, [h](const AttributeEntity& a) { return a.common.handle == h; });
    // The raw copy is taken before decoding starts, so it goes too; otherwise the commit would
    // store raw bytes for a record reported as failed.
    std::erase_if(c.raw, [h](const RawCopy& r) { return r.handle == h; });
}

// A failed record of an auxiliary class kept as an unknown object, when it
// can be read again cleanly.
bool preserve_record(const DecodeContext& ctx, const CatalogEntry& e, Pass2Chunk& c) {
    // The record is framed anew from its offset, because the failed decode left the first reader
    // somewhere inside the record or in an error state.
    auto again = ctx.reader->read_record_at(e.offset);
    if (!again || static_cast<std::int16_t>(again->type_code) != e.raw_type) return false;
    DwgMergedReader& r = again->reader;
    // Reading the common data also brings the reader to the start of the class's own data. The
    // handle found there must be the catalogue's, or the bytes are not taken for this record.
    const NonEntityCommonData common = read_common_non_entity_data(*ctx.reader, r, e.type);
    if (common.common.handle != e.handle || any_stream_error(r)) return false;
    // For this one class the next handle is read as the scale link. A null handle or a stream
    // error leaves the link out, but the object is still kept.
    std::optional<Handle> scale;
    if (const std::string* name = ctx.classes->dxf_name(e.raw_type);
        name && support::text::equals_ignore_ascii_case(*name, "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS")) {
        const Handle h(r.read_handle());
        if (!any_stream_error(r) && !h.is_null()) scale = h;
    }
    const Handle h = e.handle;
    // Nothing is written to the chunk before this point, so the early false returns above leave
    // nothing to undo. An exception from here on can leave some entries behind, which the caller
    // removes.
    if (!common.common.extended_data.empty()) c.out.raw_xdata.insert_or_assign(h, raw_extended_data(common.common.extended_data));
    if (common.xdictionary) c.out.xdictionaries.insert_or_assign(h, *common.xdictionary);
    if (!common.reactors.empty()) c.out.reactors.emplace_back(h, common.reactors);
    if (common.has_ds_binary_data) c.out.ds_binary.insert(h);
    if (scale) c.out.context_scales.insert_or_assign(h, *scale);
    c.out.objects.insert_or_assign(h, unknown_object(ctx, {h, e.raw_type, e.type}, common, r));
    return true;
}

}  // namespace

// Decodes a run of records into a chunk of its own. The context is only read and the document is
// not touched, which lets helper threads run this side by side. A bad record does not end the run:
// it is undone, noted in the failures and passed over, and commit_chunk reports it later. Only
// exhausted memory leaves the function as an exception.
Pass2Chunk decode_chunk(const DecodeContext& ctx, std::span<const CatalogEntry> records) {
    Pass2Chunk c;
    c.out.entities.reserve(records.size());
    // Growing the chunk's objects would move each object made before.
    std::size_t objects = 0;
    for (const CatalogEntry& e : records) objects += is_entity_record(*ctx.classes, e.type) ? 0 : 1;
    c.out.objects.reserve(objects);
    c.out.reactors.reserve(objects);
    c.out.model_space = ctx.model_space;
    c.out.paper_space = ctx.paper_space;
    c.out.version = ctx.version;
    for (const CatalogEntry& e : records) {
        auto framed = ctx.reader->read_record_at(e.offset);
        // A record that cannot be framed has added nothing yet, so it is noted without an undo.
        if (!framed) {
            c.failures.push_back({fmt::format("Could not read record at handle {}, type_code={}: {}", hex_handle(e.handle),
                                              e.type, framed.error().to_string()),
                                  "record-read-failed", e.handle, e.offset, static_cast<std::uint16_t>(e.type), false});
            continue;
        }
        DwgMergedReader& r = framed->reader;
        // Copied before the decoder runs, with the type number as the file gives it, since
        // keeps_raw_copy looks classes up by that number.
        if (ctx.raw_all || (ctx.entity_records && keeps_raw_copy(ctx, e.raw_type)))
            c.raw.push_back({e.handle, e.raw_type, r.main().data(), r.handle_stream_size});
        // Must be taken before the decoder adds anything; a later mark would count part of the
        // record as older content.
        const RecordMark before{c.out.entities.size(), c.out.section_view_style};

        // Holds the message of an exception until the reader has been asked for its own error.
        std::optional<std::string> panic;
        try {
            process_pass2_record(ctx, {e.handle, e.raw_type, e.type}, r, c);
        } catch (const std::bad_alloc&) {
            throw;  // memory exhaustion ends the read: it is no damage of the record
        } catch (const std::exception& ex) {
            panic = unwind_message(&ex);
        } catch (...) {
            panic = unwind_message(nullptr);
        }
        std::string failure;
        // The reader's error is tested even when nothing was thrown, as a decoder can run past the
        // data and still return. It also wins over an exception's message. Only a record with
        // neither counts as decoded.
        if (auto err = r.check_error(); !err)
            failure = err.error().to_string();
        else if (panic)
            failure = std::move(*panic);
        else
            continue;

        const auto type = static_cast<std::uint16_t>(e.type);
        // Only class-defined objects qualify: a raw type of 131 is below 500 and is never
        // preserved, while 512 may be if it is no entity and is either a recoverable class or read
        // in failsafe mode.
        const bool candidate = e.raw_type >= 500 && !ctx.classes->entity_classes.contains(e.raw_type) &&
                               !is_entity_type_code(type) &&
                               (is_recoverable_auxiliary_class(*ctx.classes, e.raw_type, e.type) || ctx.failsafe);
        // Has to come before the second reading, which writes under the same handle: an undo after
        // it would remove the preserved object as well.
        undo_record(c, e.handle, before);
        bool preserved = false;
        if (candidate) {
            try {
                preserved = preserve_record(ctx, e, c);
            } catch (const std::bad_alloc&) {
                throw;  // memory exhaustion ends the read: it is no damage of the record
            } catch (const std::exception&) {
                // The same mark still holds, since preserving adds no entities; this takes out
                // whatever side entries were written before the exception.
                undo_record(c, e.handle, before);
                preserved = false;
            }
        }
        // The last field marks the record as preserved, and commit_chunk leaves such records out
        // of the failure count while still reporting them.
        if (preserved)
            c.failures.push_back({fmt::format("Preserved auxiliary object {} at handle {}, type_code={} as raw DWG data "
                                              "after decode failure: {}",
                                              unknown_object_type_name(*ctx.classes, e.raw_type), hex_handle(e.handle),
                                              e.raw_type, failure),
                                  "auxiliary-object-preserved", e.handle, e.offset, type, true});
        else
            c.failures.push_back({fmt::format("Invalid record at handle {}, type_code={}: {}", hex_handle(e.handle),
                                              e.type, failure),
                                  "record-decode-failed", e.handle, e.offset, type, false});
    }
    return c;
}

// Moves one decoded chunk into the document and the build state. It has to be called in chunk
// order on one thread: lists are appended to, and in the maps a later entry for a handle replaces
// an earlier one. The chunk's contents are moved from, so it cannot be committed twice.
void commit_chunk(BuildState& s, Pass2Chunk& c, bool raw_all) {
    CadDocument& doc = s.doc;
    // Done first, because the pending lists read here are moved away further down. The sorted
    // owners make the outcome independent of hash order if a handle is listed under two of them.
    if (raw_all) {
        for (const Handle owner : sorted_keys(c.pending.vertices))
            for (const PendingVertex& v : c.pending.vertices[owner])
                doc.raw_sub_entity_owners.insert_or_assign(pending_vertex_handle(v), owner);
        for (const Handle owner : sorted_keys(c.pending.seqends))
            doc.raw_sub_entity_owners.insert_or_assign(c.pending.seqends[owner], owner);
        for (const Handle owner : sorted_keys(c.attributes))
            for (const AttributeEntity& a : c.attributes[owner])
                doc.raw_sub_entity_owners.insert_or_assign(a.common.handle, owner);
    }
    for (RawCopy& raw : c.raw)
        doc.raw_records.insert_or_assign(raw.handle.value,
                                         StoredRawRecord{static_cast<std::uint16_t>(raw.raw_type), std::move(raw.bytes),
                                                         raw.handle_stream_bits, static_cast<std::uint8_t>(c.out.version)});
    // Counted before the visitor is asked, so entities it turns away are included.
    s.handled = saturating_add(s.handled, saturating_add(c.out.entities.size(), c.out.objects.size()));

    for (auto& [h, v] : c.out.raw_xdata) doc.object_raw_xdata.insert_or_assign(h, std::move(v));
    s.entity_xdata.append(std::move(c.out.entity_xdata));
    for (auto& [h, v] : c.out.xdictionaries) doc.extension_dictionaries.insert_or_assign(h, v);
    for (auto& [h, v] : c.out.reactors) doc.object_reactors.insert_or_assign(h, std::move(v));
    for (const Handle h : c.out.ds_binary) doc.ds_binary_handles.insert(h);
    for (auto& [h, v] : c.out.context_scales) doc.context_data_links.insert_or_assign(h, v);
    for (auto& [h, v] : c.out.block_representations) doc.block_representation_links.insert_or_assign(h, v);
    // The first chunk with a section view style gives the drawing's.
    if (!doc.section_view_style) doc.section_view_style = c.out.section_view_style;
    for (auto& [h, o] : c.out.objects) {
        // The side maps the drawing keeps beside some kinds, as the DXF
        // reader fills them: visibility parameters and field definitions.
        if (const BlockVisibilityParameter* p = o.get_if<BlockVisibilityParameter>())
            doc.block_visibility_parameters.insert_or_assign(h, *p);
        else if (const Field* f = o.get_if<Field>())
            doc.field_defs.insert_or_assign(h, FieldDef{f->evaluator_id, f->field_code, f->objects, h, f->owner_handle});
        // The move comes last, as the side maps above copy from the object while it is still
        // whole.
        doc.objects.insert_or_assign(h, std::move(o));
    }
    // Kept in the build state and not in the document: the ownership step walks these links once
    // all chunks are in.
    for (auto& [h, v] : c.out.next_entity) s.next_entity.insert_or_assign(h, v);

    // The chunk's objects and side maps are already in the document when the visitor is called. An
    // entity for which it returns nothing is dropped.
    if (s.visitor) {
        for (SharedEntity& shared : c.out.entities) {
            // An entity held elsewhere too is copied, since moving out of it would empty it for
            // the other holders.
            EntityType e = shared.use_count() > 1 ? EntityType(*shared) : std::move(*shared);
            if (auto kept = (*s.visitor)(doc, std::move(e))) (void)doc.add_loaded_entity(std::move(*kept));
        }
    } else if (!c.out.entities.empty()) {
        // An entity read without a handle takes the document's next one,
        // above the handles of those placed before it. The counter stands
        // at the seed from here on (the DXF writer counts its new handles
        // from it), unless the seed leaves no room above it.
        if (doc.header.handle_seed.value < HandleAllocator::kTop)
            doc.handle_allocator().raise_to(doc.header.handle_seed.value);
        // Handles are settled for the whole chunk before the second loop files the entities by
        // handle; indexing in this loop's place would need the final handle of each.
        for (SharedEntity& e : c.out.entities) {
            const Handle h = e->handle();
            if (!h.is_null()) {
                doc.claim_handle(h);
            } else if (const Handle given = doc.allocate_handle().value_or(Handle{}); !given.is_null()) {
                // The handle is set on a private copy when others share the entity, so theirs does
                // not change.
                if (e.use_count() > 1) e = std::make_shared<EntityType>(*e);
                e->set_handle(given);
            }
        }
        doc.entities.reserve(doc.entities.size() + c.out.entities.size());
        for (SharedEntity& e : c.out.entities) {
            // The size before the push is the position the entity is about to take: with 100
            // entities in the document, the chunk's first is indexed at 100. Swapping the two
            // lines would put every index one too high.
            doc.entity_index[e->handle()] = doc.entities.size();
            doc.entities.push_back(std::move(e));
        }
    }

    // The vertices of one polyline can fall into several chunks. Appending in commit order keeps
    // them in record order: 300 from one chunk and 200 from the next give one list of 500.
    for (auto& [owner, list] : c.pending.vertices) {
        auto& into = s.pending.vertices[owner];
        if (into.empty())
            into = std::move(list);
        else
            into.insert(into.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
    for (auto& [owner, h] : c.pending.seqends) s.pending.seqends.insert_or_assign(owner, h);
    // These lists are keyed by the handle of the record that names its children and arrive whole,
    // so they are assigned rather than appended to.
    for (auto& [h, list] : c.pending.owned_vertices) s.pending.owned_vertices.insert_or_assign(h, std::move(list));
    for (auto& [h, list] : c.pending.owned_attributes)
        s.pending.owned_attributes.insert_or_assign(h, std::move(list));
    s.pending.polylines.insert(s.pending.polylines.end(), std::make_move_iterator(c.pending.polylines.begin()),
                               std::make_move_iterator(c.pending.polylines.end()));
    for (auto& [owner, list] : c.attributes) {
        auto& into = s.attributes[owner];
        into.insert(into.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
    // Adds up by name over the chunks: 3 in one and 4 in the next give 7 for the summary at the
    // end of pass 2.
    for (const auto& [name, n] : c.undecoded) s.undecoded[name] = saturating_add(s.undecoded[name], n);

    // Reported here rather than while decoding, so the order follows the records whichever thread
    // decoded them.
    for (RecordFailure& f : c.failures) {
        if (!f.preserved) ++s.pass2_failures;
        s.report_record(f.code, std::move(f.message), f.handle, f.offset, static_cast<std::int16_t>(f.type));
    }
    // The notification has to come first, because the text is moved into the diagnostic right
    // after it.
    for (Pass2Notice& n : c.out.notices) {
        s.notifications.notify(kNotificationInfo, n.text);
        ReadDiagnostic d =
            ReadDiagnostic::make(n.code, std::move(n.text), static_cast<std::uint8_t>(ReadStage::Records));
        d.handle = n.handle.value;
        d.section = "AcDb:AcDbObjects";
        push_read_diagnostic(s.diagnostics, std::move(d));
    }
}

}  // namespace plotwerk::io::dwg::builder

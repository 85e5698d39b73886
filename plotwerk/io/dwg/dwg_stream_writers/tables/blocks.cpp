// Block records with their block-begin and block-end entities and the
// entities of each block, in order and linked.

#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/drawing_extents.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "plotwerk/block_flags.hpp"
#include "plotwerk/entity_in_order.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tables = object_reader::tables;

namespace {

// Plain range tests, so the result does not depend on the locale and a negative char is harmless.
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "*U12" is written as "*U": the number of an anonymous block is dropped.
std::string anonymous_name(const BlockRecord& b, std::string_view name) {
    // Only a record flagged anonymous whose name starts with an asterisk is shortened; a user's
    // own name passes unchanged.
    if (!b.anonymous || name.empty() || name.front() != '*') return std::string(name);
    std::size_t i = 1;
    while (i < name.size() && is_ascii_letter(name[i])) ++i;
    // What follows the letters must be digits to the end. For "*U12" the letters stop at i = 2 and
    // "*U" is returned; "*U12x" meets the x and is kept whole.
    for (std::size_t k = i; k < name.size(); ++k)
        if (!is_ascii_digit(name[k])) return std::string(name);
    return std::string(name.substr(0, i));
}

}  // namespace

// A name set in names_apart for this handle wins over the one derived from the record.
std::string DwgObjectWriter::dwg_block_name(const BlockRecord& b) const {
    if (const auto it = names_apart->find(b.handle); it != names_apart->end()) return it->second.written;
    return held_block_name(b);
}

// The block that paper_space_block names is written as "*Paper_Space" whatever it is called.
// Another paper space block already holding that name takes the active block's name in exchange,
// so the two do not collide: active "*Paper_Space0" and inactive "*Paper_Space" are written with
// their names swapped. If the active record is not found, the name falls through to the ordinary
// rule.
std::string DwgObjectWriter::held_block_name(const BlockRecord& b) const {
    if (b.is_paper_space()) {
        if (b.handle == paper_space_block) return "*Paper_Space";
        if (support::text::equals_ignore_ascii_case(b.name, "*Paper_Space"))
            if (const BlockRecord* active = document->block_records.with_handle(paper_space_block)) return active->name;
    }
    return anonymous_name(b, b.name);
}

// Joins two sources in first-seen order: the record's own references, kept only if the entity
// index still knows them, then those gathered in insert_references. A handle in both appears once,
// at its earlier place.
std::vector<Handle> DwgObjectWriter::block_insert_handles(const BlockRecord& b) const {
    std::vector<Handle> out;
    // A block may be inserted a million times: the handles seen are kept
    // in a set rather than searched for in the list.
    HandleSet seen;
    auto add = [&](Handle h) {
        if (seen.insert(h).second) out.push_back(h);
    };
    for (Handle h : b.block_references)
        if (document->entity_index.contains(h)) add(h);
    if (auto it = insert_references->find(b.handle); it != insert_references->end())
        for (Handle h : it->second) add(h);
    return out;
}

// Looks up and judges each listed entity once, so that later steps can test a mark instead of the
// entity. Slot i of held and marks belongs to b.entity_handles[i]; a handle without an entity gets
// null and no marks.
DwgObjectWriter::BlockListing DwgObjectWriter::list_block(const BlockRecord& b) const {
    BlockListing out;
    const std::span<const Handle> listed = b.entity_handles;
    out.size = listed.size();
    // Each part fills its own stretch, so the room is not set up beforehand.
    out.held = std::make_unique_for_overwrite<const EntityType*[]>(out.size);
    out.marks = std::make_unique_for_overwrite<std::uint8_t[]>(out.size);
    // These two values note the state the judgement was made under, for a later check of whether
    // the listing still holds.
    out.judged_excluded = raw_excluded.get();
    out.judged_overrides = owner_overrides.size();
    struct Nothing {};
    (void)scan_in_parts<Nothing>(out.size, [&](std::size_t from, std::size_t to, Nothing&) {
        // The hint carries from one lookup to the next and is local to the part, so parts share no
        // changing state.
        std::size_t hint = 0;
        for (std::size_t i = from; i < to; ++i) {
            const EntityType* e = entity_in_order(*document, listed[i], hint);
            // The arrays start uninitialised, so both slots must be written for every index, also
            // when no entity was found.
            out.held[i] = e;
            std::uint8_t marks = 0;
            if (e) {
                const EntityCommon& common = e->common();
                if (common.handle == listed[i]) marks |= kListedHandle;
                if (is_writable_entity(*e)) marks |= kWritable;
                if (encodes_alone(*e, common)) marks |= kEncodesAlone;
                if (e->get_if<AttributeDefinition>()) marks |= kAttributeDefinition;
                if (e->get_if<Block>()) marks |= kBlockBegin;
                if (e->get_if<BlockEnd>()) marks |= kBlockEnd;
            }
            out.marks[i] = marks;
        }
    }, listing_part);
    return out;
}

// Reduces the listing to what will be written, as three vectors that stay parallel. A reference
// block yields empty ones, so its record counts no entities and none are written for it.
DwgObjectWriter::BlockEntities DwgObjectWriter::block_entity_list(const BlockRecord& b,
                                                                  const BlockListing& listing) const {
    BlockEntities out;
    out.judged_overrides = listing.judged_overrides;
    if (is_reference_block(b)) return out;
    const std::span<const EntityType* const> held(listing.held.get(), listing.size);
    const std::span<const std::uint8_t> marks(listing.marks.get(), listing.size);
    // Mostly every listed entity is held and written: the lists are copied
    // whole.
    if (std::all_of(marks.begin(), marks.end(), [](std::uint8_t m) { return (m & kWritable) != 0; })) {
        // kWritable is set only on an entity that was found, so no null can be among these. An
        // empty block also takes this way.
        out.handles.assign(b.entity_handles.begin(), b.entity_handles.end());
        out.held.assign(held.begin(), held.end());
        out.marks.assign(marks.begin(), marks.end());
        return out;
    }
    out.handles.reserve(listing.size);
    out.held.reserve(listing.size);
    out.marks.reserve(listing.size);
    // With handles A, B and C listed, B not found and C not writable, only A remains when nothing
    // is lent. With lent entities B stays too, with a null pointer and marks of 0, to be fetched
    // when its turn comes.
    for (std::size_t i = 0; i < listing.size; ++i) {
        const EntityType* e = listing.held[i];
        // Entities that do not reach the file are left out everywhere, so
        // that no handle of the block names a record the file lacks. The
        // lent kinds all have encoders.
        if (e ? (listing.marks[i] & kWritable) != 0 : lent != nullptr) {
            out.handles.push_back(b.entity_handles[i]);
            out.held.push_back(e);
            out.marks.push_back(listing.marks[i]);
        }
    }
    return out;
}

// Gives the entity already held, else asks the lender. Without a lender the result is a null
// pointer and not an error, so the caller has to test for both.
DxfResult<const EntityType*> DwgObjectWriter::listed_entity(Handle handle, Handle owner, const EntityType* held) const {
    if (held) return held;
    if (!lent) return nullptr;
    return lent->entity(handle, owner);
}

void DwgObjectWriter::write_block_delimiter(const BlockRecord& b, Handle handle, bool begin) {
    const EntityType* e = document->get_entity(handle);
    EntityCommon common;
    // The stored entity's common data is used only if the handle leads to the right kind;
    // otherwise defaults serve, so a block gets its begin and end even when the document holds
    // neither. Handle and owner are set afterwards in either case.
    if (e && (begin ? e->get_if<Block>() != nullptr : e->get_if<BlockEnd>() != nullptr)) common = e->common();
    common.handle = handle;
    common.owner_handle = b.handle;
    write_common_entity_data(begin ? type_code::kBlock : type_code::kEndblk, common);
    if (begin) merged.text_stream().write_variable_text(dwg_block_name(b));
    (void)register_object(handle);
}

// Here entities is the filtered list, while listing covers every listed handle; the marks must be
// indexed by the latter.
void DwgObjectWriter::write_block_record(const BlockRecord& b, const std::vector<Handle>& entities,
                                         const BlockListing& listing) {
    const CadDocument& doc = *document;
    NonEntityOptions options;
    if (version <= DwgVersion::AC18) {
        bool units = b.insertion_units != 0;
        if (!units)
            if (auto existing = existing_xdata_values(doc, dxf_version, b.handle, "ACAD"))
                for (const XDataValue& v : *existing)
                    if (v.kind() == XDataValue::Kind::String && *v.as_text() == "DesignCenter Data") units = true;
        // Units of 0 are written only where the record's existing "ACAD" data already has the
        // "DesignCenter Data" string; nonzero units are always given.
        if (units) {
            ExtendedDataRecord r("ACAD");
            r.values = BlockRecord::design_center_units_values(b.insertion_units);
            if (auto block = encode_xdata_record(r)) options.extra_blocks.push_back(std::move(*block));
        }
    }
    write_common_non_entity_data(type_code::kBlockHeader, b.handle, doc.block_records.handle(), {},
                                 std::nullopt, options);
    merged.text_stream().write_variable_text(record_name(b.handle, b.name, held_block_name(b)));
    // The first flag bit as the authoring application sets it on every
    // block record before AC1021; the record keeps a dependent block's
    // external-reference state.
    write_xref_table_flags(tables::kRecordFlagBit, b.xref_resolved, b.xref_dependent);
    const bool xref = is_reference_block(b);
    tables::BlockHeaderData d;
    d.has_attributes = marks_attribute_definitions(
        b, [&](std::size_t i) { return i < listing.size && (listing.marks[i] & kAttributeDefinition) != 0; });
    d.base_point = {b.base_point.x, b.base_point.y, b.base_point.z};
    // The first block-begin entity in the list overrides the record's own base point. The mark
    // implies a held entity, so the pointer is not null here.
    for (std::size_t i = 0; i < listing.size; ++i)
        if (listing.marks[i] & kBlockBegin) {
            const Block* blk = listing.held[i]->get_if<Block>();
            d.base_point = {blk->base_point.x, blk->base_point.y, blk->base_point.z};
            break;
        }
    d.anonymous = b.anonymous, d.is_xref = b.is_xref, d.is_xref_overlay = b.is_overlay;
    d.loaded = b.is_loaded;
    // Counts the filtered list, the same one whose handles are stored below and whose entities
    // write_block_entities writes; the three must agree.
    d.owned_object_count = static_cast<std::int32_t>(entities.size());
    d.xref_path = b.xref_path;
    if (version >= DwgVersion::AC15) d.inserts = block_insert_handles(b);
    // One count byte per insert handle, so both lists have the same length; before AC15 both stay
    // empty.
    d.insert_count_bytes.assign(d.inserts.size(), 1);
    d.description = b.description;
    d.preview_size = static_cast<std::int32_t>(b.preview.size());
    d.preview = b.preview;
    d.insert_units = b.insertion_units, d.explodable = b.explodable;
    d.block_scaling = static_cast<std::uint8_t>(b.scale_uniformly ? 1 : 0);
    d.block_entity = b.block_entity_handle, d.end_block_entity = b.block_end_handle;
    if (!xref) {
        // Before AC1018 the first and last entity, from then on each one.
        d.first_entity = entities.empty() ? Handle{} : entities.front();
        d.last_entity = entities.empty() ? Handle{} : entities.back();
        if (version >= DwgVersion::AC18) d.owned_entities = entities;
    }
    d.layout = b.layout_handle;
    table_walk::write_body(merged, version, dxf_version, d);
    (void)register_object(b.handle);
}

// Writes each block as record, begin, entities and end. The list is filtered before the record is
// written, because the record already names the entities that follow. A failure to obtain an
// entity ends the whole run, before that block's end.
void DwgObjectWriter::write_block_entities() {
    const BlockRecord* model = document->block_records.get(kModelSpaceName);
    for (const BlockRecord& b : document->block_records) {
        // Model space was listed for its extents; the listing serves while
        // what it judged by stands.
        std::shared_ptr<const BlockListing> listing;
        // The exchange empties the member, so the kept listing is used at most once and released
        // after this block.
        if (&b == model) listing = std::exchange(model_space_listing, nullptr);
        if (!listing || !listing_holds(*listing)) listing = std::make_shared<const BlockListing>(list_block(b));
        const BlockEntities entities = block_entity_list(b, *listing);
        const std::vector<Handle>& handles = entities.handles;
        write_block_record(b, handles, *listing);
        write_block_delimiter(b, b.block_entity_handle, true);
        // With lent entities, model space's extents grow here over the
        // whole list, in its order, as write_model_space_extents does, and
        // as there only where the header's are not valid.
        const bool extents =
            lent && &b == model && !extents_valid(document->header.extmin, document->header.extmax);
        DrawingExtents growth(*document);
        const std::vector<Handle>& listed = b.entity_handles;
        // k walks the full list while the loop below walks the filtered one. With A, B and C
        // listed and B held but not written, reaching C first adds B, then C itself. Entities
        // passed over in a batch are caught up in the same way, and handles without a held entity
        // are skipped.
        std::size_t k = 0;
        auto grow_to = [&](std::optional<Handle> stop) {
            for (; k < listed.size() && listed[k] != stop; ++k)
                if (const EntityType* e = listing->held[k]) growth.add(*e);
        };
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // The result is the index after the last entity written as a batch. From i = 3 a
            // result of 7 means 3 to 6 are done; i becomes 6 and the loop steps to 7. A result not
            // above i leaves this entity to the code below.
            if (const std::size_t end = write_independent_entities(entities, i); end > i) {
                i = end - 1;
                continue;
            }
            // Neighbours come from the filtered list, so a link cannot name an entity that was
            // left out; the first and last have none on their outer side.
            previous_entity = i > 0 ? std::optional<Handle>(handles[i - 1]) : std::nullopt;
            next_entity = i + 1 < handles.size() ? std::optional<Handle>(handles[i + 1]) : std::nullopt;
            auto e = listed_entity(handles[i], b.handle, entities.held[i]);
            // A missing entity is an error here, since the record already written names its
            // handle. An earlier error is kept.
            if (!e || !*e) {
                if (!error_)
                    error_ = e ? DxfError::custom(fmt::format("no entity of handle {}", handles[i].to_string()))
                               : std::move(e.error());
                return;
            }
            if (extents) {
                grow_to(handles[i]);
                // Steps past the entity added on the next line, so that a later grow_to does not
                // add it again.
                if (k < listed.size()) ++k;
                growth.add(**e);
            }
            (void)write_entity(**e);
        }
        if (extents) {
            // No handle equals an empty optional, so this runs to the end of the list and takes in
            // what follows the last entity handled singly.
            grow_to(std::nullopt);
            model_space_extents = growth.box();
        }
        // Adds one for each written entity that is not a block begin or end; a lent one has marks
        // of 0 and so counts.
        if (entity_tally)
            for (const std::uint8_t m : entities.marks) *entity_tally += (m & (kBlockBegin | kBlockEnd)) == 0;
        // These members outlive the loop; cleared here, the last entity's neighbours do not carry
        // over to the block end or to the next block.
        previous_entity.reset();
        next_entity.reset();
        write_block_delimiter(b, b.block_end_handle, false);
    }
}

}  // namespace plotwerk::io::dwg

// Block records with their block-begin and block-end entities and the
// entities of each block, in order and linked.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

#include <fmt/format.h>

#include "plotwerk/entity_in_order.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {

namespace tables = object_reader::tables;

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "*U12" is written as "*U": the number of an anonymous block is dropped.
std::string anonymous_name(const BlockRecord& b, std::string_view name) {
    if (!b.anonymous || name.empty() || name.front() != '*') return std::string(name);
    std::size_t i = 1;
    while (i < name.size() && is_ascii_letter(name[i])) ++i;
    for (std::size_t k = i; k < name.size(); ++k)
        if (!is_ascii_digit(name[k])) return std::string(name);
    return std::string(name.substr(0, i));
}

}  // namespace

std::string DwgObjectWriter::dwg_block_name(const BlockRecord& b) const {
    if (b.is_paper_space()) {
        if (b.handle == paper_space_block) return "*Paper_Space";
        if (support::text::equals_ignore_ascii_case(b.name, "*Paper_Space"))
            for (const BlockRecord& other : document->block_records)
                if (other.handle == paper_space_block && !paper_space_block.is_null()) return other.name;
    }
    return anonymous_name(b, b.name);
}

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

std::vector<const EntityType*> DwgObjectWriter::held_entities(const BlockRecord& b) const {
    std::vector<const EntityType*> out;
    out.reserve(b.entity_handles.size());
    std::size_t hint = 0;
    for (Handle h : b.entity_handles) out.push_back(entity_in_order(*document, h, hint));
    return out;
}

std::vector<Handle> DwgObjectWriter::block_entity_list(const BlockRecord& b, std::span<const EntityType* const> held,
                                                       std::vector<const EntityType*>& entities) const {
    std::vector<Handle> out;
    entities.clear();
    if (b.is_xref || b.is_overlay) return out;
    for (std::size_t i = 0; i < b.entity_handles.size(); ++i) {
        const EntityType* e = held[i];
        // Entities that do not reach the file are left out everywhere, so
        // that no handle of the block names a record the file lacks. The
        // lent kinds all have encoders.
        if (e ? is_writable_entity(*e) : lent != nullptr) {
            out.push_back(b.entity_handles[i]);
            entities.push_back(e);
        }
    }
    return out;
}

DxfResult<const EntityType*> DwgObjectWriter::listed_entity(Handle handle, Handle owner, const EntityType* held) const {
    if (held) return held;
    if (!lent) return nullptr;
    return lent->entity(handle, owner);
}

void DwgObjectWriter::write_block_delimiter(const BlockRecord& b, Handle handle, bool begin) {
    const EntityType* e = document->get_entity(handle);
    EntityCommon common;
    if (e && (begin ? e->get_if<Block>() != nullptr : e->get_if<BlockEnd>() != nullptr)) common = e->common();
    common.handle = handle;
    common.owner_handle = b.handle;
    write_common_entity_data(begin ? type_code::kBlock : type_code::kEndblk, common);
    if (begin) merged.text_stream().write_variable_text(dwg_block_name(b));
    (void)register_object(handle);
}

void DwgObjectWriter::write_block_record(const BlockRecord& b, const std::vector<Handle>& entities,
                                         std::span<const EntityType* const> held) {
    const CadDocument& doc = *document;
    NonEntityOptions options;
    if (version <= DwgVersion::AC18) {
        bool units = b.insertion_units != 0;
        if (!units)
            if (auto existing = existing_xdata_values(doc, dxf_version, b.handle, "ACAD"))
                for (const XDataValue& v : *existing)
                    if (v.kind() == XDataValue::Kind::String && *v.as_text() == "DesignCenter Data") units = true;
        if (units) {
            ExtendedDataRecord r("ACAD");
            r.values = BlockRecord::design_center_units_values(b.insertion_units);
            if (auto block = encode_xdata_record(r)) options.extra_blocks.push_back(std::move(*block));
        }
    }
    write_common_non_entity_data(type_code::kBlockHeader, b.handle, doc.block_records.handle(), {},
                                 std::nullopt, options);
    merged.text_stream().write_variable_text(dwg_block_name(b));
    write_xref_table_flags(false, false, false);
    const bool xref = b.is_xref || b.is_overlay;
    tables::BlockHeaderData d;
    d.has_attributes = b.has_attribute_definitions;
    d.base_point = {b.base_point.x, b.base_point.y, b.base_point.z};
    bool base_found = false;
    for (const EntityType* e : held) {
        if (!e) continue;
        if (e->get_if<AttributeDefinition>()) d.has_attributes = true;
        if (const Block* blk = e->get_if<Block>(); blk && !base_found) {
            d.base_point = {blk->base_point.x, blk->base_point.y, blk->base_point.z};
            base_found = true;
        }
    }
    d.anonymous = b.anonymous, d.is_xref = b.is_xref, d.is_xref_overlay = b.is_overlay;
    d.loaded = true;
    d.owned_object_count = static_cast<std::int32_t>(entities.size());
    d.xref_path = b.xref_path;
    if (version >= DwgVersion::AC15) d.inserts = block_insert_handles(b);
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

void DwgObjectWriter::write_block_entities() {
    const BlockRecord* model = document->block_records.get(kModelSpaceName);
    std::vector<const EntityType*> held, kept;
    for (const BlockRecord& b : document->block_records) {
        if (&b == model && !model_space_held.empty()) {
            held = std::move(model_space_held);
            model_space_held = {};
        } else {
            held = held_entities(b);
        }
        const std::vector<Handle> entities = block_entity_list(b, held, kept);
        write_block_record(b, entities, held);
        write_block_delimiter(b, b.block_entity_handle, true);
        // With lent entities, model space's extents grow here over the
        // whole list, in its order, as write_model_space_extents does.
        const bool extents = lent && &b == model;
        const std::vector<Handle>& listed = b.entity_handles;
        std::size_t k = 0;
        auto grow_to = [&](std::optional<Handle> stop) {
            for (; k < listed.size() && listed[k] != stop; ++k)
                if (const EntityType* e = held[k]) grow_extents(model_space_extents, *e);
        };
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (const std::size_t end = write_independent_entities(entities, kept, i); end > i) {
                i = end - 1;
                continue;
            }
            previous_entity = i > 0 ? std::optional<Handle>(entities[i - 1]) : std::nullopt;
            next_entity = i + 1 < entities.size() ? std::optional<Handle>(entities[i + 1]) : std::nullopt;
            auto e = listed_entity(entities[i], b.handle, kept[i]);
            if (!e || !*e) {
                if (!error_)
                    error_ = e ? DxfError::custom(fmt::format("no entity of handle {}", entities[i].to_string()))
                               : std::move(e.error());
                return;
            }
            if (extents) {
                grow_to(entities[i]);
                if (k < listed.size()) ++k;
                grow_extents(model_space_extents, **e);
            }
            (void)write_entity(**e);
        }
        if (extents) grow_to(std::nullopt);
        previous_entity.reset();
        next_entity.reset();
        write_block_delimiter(b, b.block_end_handle, false);
    }
}

}  // namespace plotwerk::io::dwg

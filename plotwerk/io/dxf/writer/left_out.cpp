/*
 * Works out what a DXF file of the drawing will hold and what it will lack, and words the notes on
 * shortened records. The entity census goes in two passes: it walks the block lists that get
 * written and marks the position of each entity they name, then runs over the whole entity store
 * and takes the unmarked ones as left out. Objects are sorted by kind and reason instead, from the
 * set that left_out_objects returns.
 */
#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"

#include <cstddef>
#include <map>
#include <string_view>

#include <fmt/format.h>

#include "plotwerk/entity_in_order.hpp"
#include "plotwerk/io/dxf/writer/list_cut.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

std::string list_cut_note(const ListCut& c) {
    if (c.part == ListCut::Part::ProxyClass) {
        if (!c.class_number)
            return fmt::format("{} {:X}: it names no class of the drawing, so its 91 names none", c.kind,
                               c.handle.value);
        return fmt::format("{} {:X}: its class {} is not among the drawing's classes, so its 91 names none", c.kind,
                           c.handle.value, *c.class_number);
    }
    // Handles are printed in upper-case hexadecimal without a prefix, so the value 42 reads 2A.
    return fmt::format("{} {:X}: {} {} are cut to the first {}, as many as its DXF group counts", c.kind,
                       c.handle.value, c.count, c.what, c.kept);
}

// The active layout is known by its exact name, ASCII case aside: "*PAPER_SPACE" is refused here,
// while "*Paper_Space0" passes and keeps its entities in BLOCKS.
bool writes_block_entities(const BlockRecord& block) noexcept {
    return !is_reference_block(block) && !block.is_model_space() &&
           !support::text::equals_ignore_ascii_case(block.name, "*Paper_Space");
}

EntityCensus entity_census(const CadDocument& doc) {
    EntityCensus out;
    std::vector<bool> reached(doc.entities.size(), false);
    std::size_t hint = 0;
    const auto take = [&](const BlockRecord& block) {
        for (Handle h : block.entity_handles) {
            const std::size_t at = entity_position_in_order(doc, h, hint);
            // SIZE_MAX stands for a handle without a position, so it must be tested before the
            // value is used as an index.
            if (at == SIZE_MAX || is_block_marker(*doc.entities[at])) continue;
            reached[at] = true;
            ++out.written;
        }
    };
    // The lists the section writers write: model space and the active
    // layout in ENTITIES, the other blocks in BLOCKS.
    if (const BlockRecord* model = doc.block_records.get("*MODEL_SPACE"); model && !doc.entity_index.empty())
        take(*model);
    if (const BlockRecord* paper = doc.block_records.get("*PAPER_SPACE")) take(*paper);
    // The test turns down the two blocks taken above; without it their entities would be counted
    // twice.
    for (const BlockRecord& b : doc.block_records)
        if (writes_block_entities(b)) take(b);

    // An ordered map, because the list built from it promises owners in ascending order.
    std::map<std::uint64_t, std::uint64_t> owners;
    // A handle that another entity, one written, holds as well stays named.
    const auto leaves = [&](Handle h) {
        auto it = doc.entity_index.find(h);
        if (it == doc.entity_index.end() || it->second >= reached.size() || !reached[it->second]) out.left_out.insert(h);
    };
    for (std::size_t i = 0; i < doc.entities.size(); ++i) {
        const EntityType& e = *doc.entities[i];
        if (reached[i] || is_block_marker(e)) continue;
        // Only the entity itself raises its owner's count. The attributes of an insert add their
        // handles below but no number, as they are part of the insert's record.
        ++owners[e.common().owner_handle.value];
        leaves(e.handle());
        if (const Insert* insert = e.get_if<Insert>())
            for (const AttributeEntity& a : insert->attributes) leaves(a.common.handle);
    }
    out.left_out_by_owner.reserve(owners.size());
    for (const auto& [owner, count] : owners) out.left_out_by_owner.emplace_back(Handle(owner), count);
    return out;
}

std::vector<LeftOutObjects> left_out_object_kinds(const CadDocument& doc, const HandleSet& told) {
    const HandleSet left_out = left_out_objects(doc);
    // The reason in the key is a view, which is fine as long as each reason is a string literal;
    // the kind is copied into a string.
    std::map<std::pair<std::string, std::string_view>, std::uint64_t> found;
    for (const auto& [h, o] : doc.objects) {
        if (!left_out.contains(h) || told.contains(h)) continue;
        std::string_view reason;
        // The order of the tests matters: an object that is not itself of a skipped kind can only
        // be in the set through its owner, and the other two reasons divide the skipped ones.
        if (!is_skipped_object(o)) reason = "owned by an object left out";
        else if (is_unrestorable_assoc_object(o.dxf_name())) reason = "DXF has no record of this kind";
        else reason = "the read kept only the DWG record, which a DXF file cannot hold";
        const std::string_view kind = o.dxf_name();
        ++found[{kind.empty() ? std::string("unnamed") : std::string(kind), reason}];
    }
    std::vector<LeftOutObjects> out;
    out.reserve(found.size());
    for (const auto& [key, count] : found) out.push_back({key.first, std::string(key.second), count});
    return out;
}

}  // namespace plotwerk::io::dxf::writer

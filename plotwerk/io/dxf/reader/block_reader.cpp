#include "plotwerk/io/dxf/reader/block_reader.hpp"

#include <fmt/format.h>


#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"
#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

struct BlockHeader {
    Block block;
    std::string repeated_name;  // code 3, which repeats the name
    // The path and description belong to the block record, not its begin.
    std::string xref_path;
    std::string description;
    std::int16_t flags = 0;
};

// The name a block is filed under: "$MODEL_SPACE" and "$PAPER_SPACE" of old
// files go to the document's model- and paper-space records.
std::string block_name(const BlockHeader& h, const CadDocument& doc) {
    const std::string& name = h.block.name.empty() ? h.repeated_name : h.block.name;
    using support::text::equals_ignore_ascii_case;
    std::string_view canonical;
    if (name.size() == 12 && equals_ignore_ascii_case(name, "$MODEL_SPACE")) canonical = "*Model_Space";
    else if (name.size() == 12 && equals_ignore_ascii_case(name, "$PAPER_SPACE")) canonical = "*Paper_Space";
    if (canonical.empty()) return name;
    if (h.repeated_name.size() == 12 && equals_ignore_ascii_case(h.repeated_name, canonical) &&
        doc.block_records.get(h.repeated_name))
        return h.repeated_name;
    if (doc.block_records.get(canonical)) return std::string(canonical);
    return name;
}

DxfResult<BlockHeader> read_block_header(SectionReader& section) {
    BlockHeader h;
    PointBuilder base{10};
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        DxfCodePair& p = **pair;
        auto common = try_read_common_entity_code(section, p, h.block.common);
        if (!common) return std::unexpected(std::move(common.error()));
        if (*common) continue;
        if (p.code == 0) {
            section.stream.push_back(std::move(p));
            break;
        }
        if (base.take(p)) continue;
        switch (p.code) {
            case 2: h.block.name = std::move(p.value); break;
            case 3: h.repeated_name = std::move(p.value); break;
            case 1: h.xref_path = std::move(p.value); break;
            case 4: h.description = std::move(p.value); break;
            case 70:
                if (auto v = p.as_i16()) h.flags = *v;
                break;
            default: break;
        }
    }
    base.apply(h.block.base_point);
    return h;
}

}  // namespace

DxfResult<BlockEnd> read_block_end(SectionReader& section) {
    BlockEnd end;
    LentPair lent(section.stream);
    for (;;) {
        auto more = next_record_pair(section.stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return end;
        DxfCodePair& p = lent.get();
        if (p.code == 5) {
            if (auto h = parse_handle_text(p.value)) end.common.handle = *h;
        } else if (p.code == 8) {
            end.common.layer = InternedName(p.value);
        }
    }
}

namespace {

// One block as the file gives it: its header, the name it is filed under,
// its entities in file order and its end.
struct BlockDefinition {
    BlockHeader header;
    std::string name;
    std::vector<EntityType> entities;
    BlockEnd end;
};

// A block without a name (neither 2 nor 3) takes the name the file's frame
// decided for it (at: the block's BLOCK pair), said: that of the block
// record its owner (330) names, else an anonymous one no block or record of
// the file holds. A read without the frame asks for it. A block the frame
// never met (its walk ended early, at a file damaged past the pairs it
// passes over) takes the frame's next spare anonymous name.
void name_nameless_block(BlockHeader& h, SectionReader& section, CadDocument& doc, const DiagnosticContext& at) {
    const std::string place = place_of(at.line, at.byte_offset);
    const FileFrame* frame = section.frame ? section.frame->ask() : nullptr;
    if (!frame) return;  // the read starts again with the frame
    const BlockNaming* naming = frame->block_at(at.byte_offset.value_or(0));
    if (naming && naming->how == NamelessBlock::ByOwner) {
        // The record as the read holds it (the frame read its name before
        // the drawing's code page was known).
        const BlockRecord* r = doc.block_records.with_handle(naming->owner);
        h.block.name = r && !r->name.empty() ? r->name : naming->name;
        say_block_named(doc, place, h.block.name, NamelessBlock::ByOwner);
        return;
    }
    if (naming) {
        h.block.name = naming->name;
    } else {
        // A record the read met past the frame's end may hold the name.
        do h.block.name = frame->spare_block_name(section.frame->spare_from);
        while (doc.block_records.get(h.block.name));
    }
    h.flags = static_cast<std::int16_t>(h.flags | 1);  // anonymous
    say_block_named(doc, place, h.block.name, naming ? naming->how : NamelessBlock::NoRecord,
                    naming ? std::string_view(naming->owner_name) : std::string_view());
}

// Reads a block's header, entities and ENDBLK: nothing when the input ends
// first. A block whose ENDBLK is missing ends where its section does, or
// where the next BLOCK begins: its entities are kept, and the marker is
// handed back to the section.
DxfResult<std::optional<BlockDefinition>> read_block_definition(SectionReader& section, CadDocument& doc) {
    const DiagnosticContext at = section.stream.diagnostic_context();  // at the BLOCK pair
    auto header = read_block_header(section);
    if (!header) return std::unexpected(std::move(header.error()));
    BlockDefinition def{std::move(*header), {}, {}, {}};
    if (def.header.block.name.empty() && def.header.repeated_name.empty())
        name_nameless_block(def.header, section, doc, at);
    def.name = block_name(def.header, doc);
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return std::nullopt;  // no ENDBLK: the block is dropped
        DxfCodePair& p = **pair;
        if (p.code != 0) continue;
        if (p.value == "ENDSEC" || p.value == "BLOCK" || begins_next_section(p)) {
            const bool by_next_block = p.value == "BLOCK";
            section.stream.push_back(std::move(p));
            say_block_closed(doc, def.name, by_next_block);
            return def;
        }
        if (p.value == "ENDBLK") {
            auto e = read_block_end(section);
            if (!e) return std::unexpected(std::move(e.error()));
            def.end = std::move(*e);
            return def;
        }
        if (reads_outside_table(section, p.value)) {
            if (auto read = section.frame->read_outside_table(section, p.value); !read)
                return std::unexpected(std::move(read.error()));
            continue;
        }
        auto entity = read_entity_record(p.value, section, doc, EntityPlace::Block);
        if (!entity) return std::unexpected(std::move(entity.error()));
        if (*entity) def.entities.push_back(std::move(**entity));
    }
}

// Stores a block read whole. The two spaces gather their entities from
// every section and every definition, in file order: ENTITIES may come
// before BLOCKS. Another block keeps its first definition; a second one is
// left out whole (false).
DxfResult<bool> store_block(BlockDefinition&& def, SectionReader& section, CadDocument& doc, BlocksRead& blocks) {
    const std::string& name = def.name;
    const bool first = blocks.defined.insert(table_key(name)).second;
    BlockRecord* existing = doc.block_records.get_mut(name);
    const bool space = name.size() == 12 && (support::text::equals_ignore_ascii_case(name, "*Model_Space") ||
                                             support::text::equals_ignore_ascii_case(name, "*Paper_Space"));
    if (!first && !space) {
        blocks.notes.left_out_definition(DefinedKind::Block, name);
        return false;
    }
    Block& block = def.header.block;
    if (first) {
        // The block's begin and end hold their handles before its entities
        // and its record are given any.
        doc.claim_handle(block.common.handle);
        doc.claim_handle(def.end.common.handle);
    }
    const std::size_t listed = existing ? existing->entity_handles.size() : 0;
    std::vector<Handle> handles;
    handles.reserve(def.entities.size());
    // The block owns its entities, whatever owner they name: each is given
    // its block once the whole file is read.
    for (auto& e : def.entities) {
        Handle& owner = e.common_mut().owner_handle;
        section.mended_owners.count(owner, name, "BLOCKS");
        owner = Handle{};
        const bool held = section.held.for_entity(doc, e.handle());
        auto h = doc.add_loaded_entity(std::move(e), held);
        if (!h) return std::unexpected(std::move(h.error()));
        if (h->is_null()) doc.list_handle_less_entity(name, listed + handles.size());
        handles.push_back(*h);
    }
    if (!existing) {
        BlockRecord record = BlockRecord::make(name);
        auto h = doc.allocate_handle();
        if (!h) return std::unexpected(std::move(h.error()));
        record.handle = *h;
        doc.block_records.add_or_replace(std::move(record));
    }
    BlockRecord* record = doc.block_records.get_mut(name);
    record->entity_handles.insert(record->entity_handles.end(), handles.begin(), handles.end());
    // A space's later definition brings only its entities.
    if (!first) return true;
    const std::int16_t flags = def.header.flags;
    block.name = name;
    record->xref_path = std::move(def.header.xref_path);
    record->description = std::move(def.header.description);
    record->base_point = block.base_point;
    record->anonymous = flags & 1;
    record->has_attribute_definitions = flags & 2;
    record->is_xref = flags & 4;
    record->is_overlay = flags & 8;
    tables::set_xref_flags(*record, static_cast<std::uint8_t>(flags & 0xFF));
    record->block_entity_handle = block.common.handle;
    record->block_end_handle = def.end.common.handle;
    block.common.owner_handle = record->handle;
    auto begin = doc.add_loaded_entity(std::move(block));
    if (!begin) return std::unexpected(std::move(begin.error()));
    if (begin->is_null()) doc.list_handle_less_entity(name, CadDocument::WaitingRecord::kBlockBegin);
    return true;
}

}  // namespace

DxfResult<bool> read_block(SectionReader& section, CadDocument& doc, BlocksRead& blocks) {
    auto def = read_block_definition(section, doc);
    if (!def) return std::unexpected(std::move(def.error()));
    if (!*def) return false;
    return store_block(std::move(**def), section, doc, blocks);
}

DxfResult<void> read_blocks_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc, BlocksRead& blocks,
                                    std::uint64_t& records_read, std::uint64_t& records_skipped,
                                    std::vector<ReadDiagnostic>& diagnostics, HandlesMetSoFar& held,
                                    FrameUse& frame) {
    SectionReader section(stream, failsafe);
    section.held = std::move(held);
    section.frame = &frame;
    auto result = read_section_records(section, [&](const DxfCodePair& pair) -> DxfResult<void> {
        if (pair.value != "BLOCK") {
            section.notes.skipped_outside_blocks(pair.value);
            return {};
        }
        auto stored = read_block(section, doc, blocks);
        if (!stored) return std::unexpected(std::move(stored.error()));
        if (*stored) add_saturating(section.records_read, 1);
        return {};
    });
    held = std::move(section.held);
    blocks.owners.absorb(std::move(section.mended_owners));
    blocks.notes.absorb(std::move(section.notes));
    add_saturating(records_read, section.records_read);
    DxfReader::collect_section_recovery(section, doc, "BLOCKS", records_skipped, diagnostics);
    return result;
}

}  // namespace plotwerk::io::dxf::reader

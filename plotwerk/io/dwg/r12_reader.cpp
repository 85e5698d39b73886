/*
 * Turns the bytes of an AC1009 drawing into a CadDocument by way of DXF text built in memory.
 * Sections are cut into checked records that keep their file address, a walk follows the JUMPs and
 * sorts the records into block and entity lists, and each record then gets a handle. The lists are
 * written as DXF, parsed by DxfReader, and the document is completed with what the text could not
 * carry. Later stages find records by address, by table index or by handle, so table lists may
 * grow only at their end and handles must be final before the text is written. read_document holds
 * the order of the steps.
 */
#include "plotwerk/io/dwg/r12_reader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "plotwerk/io/dwg/r12_entities.hpp"
#include "plotwerk/io/dwg/r12_metadata.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

namespace plotwerk::io::dwg::r12 {

namespace {

// The void default lets functions without a result value call fail without naming a type.
template <typename T = void>
DxfResult<T> fail(std::string message) {
    return std::unexpected(format_error(std::move(message)));
}

// The position is 64 bits wide so that a sum of two 32-bit section values plus 16 cannot wrap and
// pass the bounds test.
bool sentinel_at(std::span<const std::byte> file, std::uint64_t at, const Sentinel& s) {
    return at + 16 <= file.size() && std::memcmp(file.data() + at, s.data(), 16) == 0;
}

// The list a walked record ends in. It is fixed for a whole walk, even when a JUMP leads into the
// extras section.
enum class Owner : std::uint8_t { Entity, Block };

}  // namespace

// ---- sections -------------------------------------------------------------------

DxfResult<SectionRecords> section_records(std::span<const std::byte> file, std::uint32_t start, std::uint32_t size,
                                          std::uint32_t prelude, std::size_t sentinel, const EntityTables& tables,
                                          const LegacyEncoding& encoding, const TableLocator* vx) {
    // Steps through the section by each record's own length word and checks bounds and CRC before
    // decoding. One bad record fails the whole section, because the place of the next record is
    // known only through the length of this one.
    SectionRecords out;
    out.start = start;
    out.size = size;
    // An empty section returns before the sentinel checks, so its start may hold any value.
    if (size == 0) return out;
    if (start < prelude) return fail<SectionRecords>("AC1009 section starts before file");
    // The extra 16 bytes are the end sentinel, which stands right after the content.
    if (std::uint64_t{start} + size + 16 > file.size()) return fail<SectionRecords>("AC1009 section exceeds file bounds");
    bool begin_ok = start >= 16 && sentinel_at(file, start - 16u, begin_sentinel(sentinel));
    // The VX table may lie between the begin sentinel and the first record. This holds only if the
    // table ends exactly at start and the sentinel stands right before the table. With the table
    // at 0x1000 and two records of 40 bytes it ends at 0x1050, so start must be 0x1050 and the
    // sentinel must be at 0xFF0.
    if (!begin_ok && vx && vx->address >= 16 && vx->address <= file.size()) {
        const std::uint64_t vx_end = std::uint64_t{vx->address} + std::uint64_t{vx->record_size} * vx->record_count;
        begin_ok = vx_end <= 0xFFFFFFFFull && vx_end == start &&
                   sentinel_at(file, vx->address - 16u, begin_sentinel(sentinel));
    }
    if (!begin_ok || !sentinel_at(file, std::uint64_t{start} + size, end_sentinel(sentinel)))
        return fail<SectionRecords>(fmt::format(
            "Invalid AC1009 section sentinels at field_start={:#x}, content_size={:#x}, prelude={}, section_len={}",
            start, size, prelude, std::uint64_t{prelude} + size + 16));
    // With the end of the section inside 32 bits, the sum of start and at below cannot wrap.
    if (std::uint64_t{start} + size > 0xFFFFFFFFull) return fail<SectionRecords>("R12 entity section address overflow");
    const auto section = file.subspan(start, size);
    std::uint32_t at = 0;
    while (at < size) {
        // Four bytes are needed to reach the length word, which lies at bytes 2 and 3 of a record.
        if (size - at < 4) return fail<SectionRecords>("Truncated R12 entity header");
        const auto type = std::to_integer<std::uint8_t>(section[at]);
        std::uint16_t length;
        // Copied bytewise because a record can start at an odd offset.
        std::memcpy(&length, section.data() + at + 2, 2);
        // The length counts the whole record: at least the four header bytes and the two CRC
        // bytes. The minimum also makes the loop move forward on every pass.
        if (length < 6) return fail<SectionRecords>("Invalid R12 entity length");
        if (std::uint64_t{at} + length > size) return fail<SectionRecords>("R12 entity exceeds section bounds");
        // The 0x80 bit is masked off, so a JUMP that has it set is still followed.
        const bool jump = (type & 0x7F) == entities::kJump;
        // The number of bytes the CRC covers, which is also where the CRC is stored. A JUMP has 4
        // header bytes and a 4-byte target, so its CRC is at 8 whatever its length says. Other
        // records keep it in their last two bytes: a length of 40 gives 38.
        const std::size_t span = jump ? 8 : length - 2u;
        // Can fail only for a JUMP shorter than 10 bytes. It keeps both the CRC and the target
        // read inside the record.
        if (span + 2 > length) return fail<SectionRecords>("Invalid R12 entity length");
        const auto bytes = section.subspan(at, length);
        std::uint16_t stored;
        std::memcpy(&stored, bytes.data() + span, 2);
        if (crc(bytes.first(span)) != stored)
            return fail<SectionRecords>(fmt::format("R12 entity CRC mismatch at section offset {}", at));
        if (std::uint64_t{start} + at > 0xFFFFFFFFull) return fail<SectionRecords>("R12 entity address overflow");
        PositionedRecord p;
        p.offset = at;
        p.address = start + at;
        p.length = length;
        if (jump) {
            std::uint32_t target;
            std::memcpy(&target, bytes.data() + 4, 4);
            EntityRecord r("JUMP");
            // The walk acts on jump_target before it looks at the record, so this record does not
            // reach the output lists.
            r.put_int(90, target);
            r.address = p.address;
            p.record = std::move(r);
            p.jump_target = target;
        } else if (!(type & 0x80)) {
            // Reached only with the 0x80 bit clear. A record with the bit set is checked and kept
            // by position but gets no decoded content; leaving it out would open a gap in the
            // offsets and could take away the target of a JUMP.
            auto decoded = entities::decode_record(bytes.first(span), tables, encoding);
            if (!decoded)
                return fail<SectionRecords>(fmt::format("R12 entity type {} at file offset {:#x}: {}", type & 0x7F,
                                                        p.address, decoded.error().to_string()));
            decoded->record.address = p.address;
            p.record = std::move(decoded->record);
            p.owner_address = decoded->owner;
        }
        out.records.push_back(std::move(p));
        at += length;
    }
    return out;
}

// Checks that the records of each section tile it: the first starts at 0, each next one where the
// last ended, and the lengths add up to the size. Lengths 20 and 30 need offsets 0 and 20 and a
// size of 50. The walk's binary search relies on the rising offsets this proves. An empty section
// passes.
DxfResult<void> reassemble_sections(const std::array<const SectionRecords*, 3>& sections) {
    for (const SectionRecords* s : sections) {
        std::uint64_t running = 0;
        for (const PositionedRecord& p : s->records) {
            if (std::uint64_t{s->start} + running > 0xFFFFFFFFull) return fail("AC1009 record address overflow");
            if (p.offset != running || p.address != s->start + running)
                return fail("AC1009 positioned records are not contiguous");
            running += p.length;
            if (running > 0xFFFFFFFFull) return fail("AC1009 section size overflow");
        }
        if (running != s->size) return fail("AC1009 positioned records do not cover section");
    }
    return {};
}

// ---- ownership walk -------------------------------------------------------------

namespace {

// Follows records in drawing order through the three sections and copies them to the output lists.
// The marks are shared by all walks of one read, so a record is taken once at most.
struct Walker {
    // Index 0 is entities, 1 is blocks and 2 is extras. The methods use these numbers directly.
    std::array<const SectionRecords*, 3> sections;
    // Parallel to the records of each section. It must be sized before the first walk, which
    // indexes it without a check.
    std::array<std::vector<std::optional<Owner>>, 3> marks;
    WalkResult out;

    // The open INSERT with attributes or POLYLINE. Until its SEQEND, the walk accepts records of
    // the member kind and no others that have decoded content.
    struct Compound {
        std::string_view member;
        std::uint32_t opener;
        std::size_t section;
        std::uint32_t offset;
    };

    // The owner word of a SEQEND may give its opener as a file address or as an offset into the
    // section that holds it, with flag bits for blocks and extras. For an opener at 0x5200 in a
    // blocks section that starts at 0x5000, both 0x5200 and 0x40000200 match.
    bool seqend_names(const Compound& c, std::uint32_t owner) const {
        if (owner == c.opener) return true;
        const std::array<std::uint32_t, 3> flags = {0, 0x40000000u, 0x80000000u};
        for (std::size_t s = 0; s < 3; ++s) {
            const SectionRecords& sec = *sections[s];
            if (c.opener < sec.start) continue;
            const std::uint64_t offset = std::uint64_t{c.opener} - sec.start;
            if (offset > sec.size) continue;
            if (s == 0 ? owner == offset : owner == flags[s] + offset) return true;
        }
        return false;
    }

    // Where a JUMP target word leads: section and offset.
    DxfResult<std::pair<std::size_t, std::uint32_t>> resolve(std::uint32_t word) const {
        // The top byte picks the section: 0x40000120 is offset 0x120 in blocks, 0x80000120 the
        // same offset in extras. With a zero top byte the word is either a file address or an
        // offset into entities. The offset is not checked against the section here; walk does
        // that.
        const std::uint32_t flag = word >> 24;
        const std::uint32_t low = word & 0x00FFFFFFu;
        if (flag == 0x40) return std::pair<std::size_t, std::uint32_t>{1, low};
        if (flag == 0x80) return std::pair<std::size_t, std::uint32_t>{2, low};
        if (flag != 0x00) return fail<std::pair<std::size_t, std::uint32_t>>(fmt::format("Invalid AC1009 JUMP section flag {:#x}", flag));
        // The end counts as inside, because a JUMP to the end of a section is how a chain may
        // finish.
        auto within = [word](const SectionRecords& s) {
            const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{s.start} + s.size, 0xFFFFFFFFull);
            return word >= s.start && word <= end;
        };
        // The address reading is tried first. With entities at 0x1000 and size 0x800, the word
        // 0x1200 gives offset 0x200. The word 0x200 lies below that range, so unless blocks
        // contain it, it falls through to the last return and is taken as offset 0x200.
        if (within(*sections[0])) return std::pair<std::size_t, std::uint32_t>{0, word - sections[0]->start};
        if (sections[1]->size != 0 && within(*sections[1]))
            return std::pair<std::size_t, std::uint32_t>{1, word - sections[1]->start};
        return std::pair<std::size_t, std::uint32_t>{0, word};
    }

    DxfResult<void> walk(std::size_t section, std::size_t index, Owner owner) {
        // Runs from one record to the next and through JUMPs until a section ends, an error occurs
        // or a JUMP points at a section's end. The in_block and compound states live across JUMPs,
        // so a block or polyline may go on in another section.
        std::vector<EntityRecord>& list = owner == Owner::Block ? out.blocks : out.entities;
        bool in_block = false;
        std::optional<Compound> compound;
        // Every step marks one record, so the walk ends after at most as many
        // steps as there are records.
        while (true) {
            const SectionRecords& sec = *sections[section];
            if (index >= sec.records.size()) break;
            const PositionedRecord& p = sec.records[index];
            auto& mark = marks[section][index];
            // A record can be met twice through a loop of JUMPs or by running into records an
            // earlier walk took. Both fail; the message tells whether the earlier walk had the
            // same owner.
            if (mark)
                return fail(fmt::format("AC1009 JUMP {} at {:#x}",
                                        *mark != owner ? "duplicate entity/block ownership"
                                                       : "cycle or duplicate record ownership",
                                        p.address));
            mark = owner;
            if (p.jump_target) {
                auto target = resolve(*p.jump_target);
                if (!target) return std::unexpected(target.error());
                const auto [to, offset] = *target;
                // Both owners may jump into extras and within their own section, but not into each
                // other's.
                if ((owner == Owner::Entity && to == 1) || (owner == Owner::Block && to == 0))
                    return fail("AC1009 JUMP crosses entity/block ownership");
                const SectionRecords& dest = *sections[to];
                // This has to come before the search, since no record starts at the end offset and
                // the target would be refused.
                if (offset == dest.size) break;
                if (offset > dest.size)
                    return fail(fmt::format("AC1009 JUMP target {:#x} exceeds section bounds", *p.jump_target));
                // The target must be the exact start of a record; a target in the middle of one
                // fails below.
                auto it = std::lower_bound(dest.records.begin(), dest.records.end(), offset,
                                           [](const PositionedRecord& r, std::uint32_t o) { return r.offset < o; });
                if (it == dest.records.end() || it->offset != offset)
                    return fail(fmt::format("AC1009 JUMP target {:#x} is not a record boundary", *p.jump_target));
                section = to;
                index = static_cast<std::size_t>(it - dest.records.begin());
                continue;
            }
            // The index moves on before the record is looked at; p still refers to the current
            // one.
            ++index;
            // A record without decoded content is marked and passed over, so it does not interrupt
            // an open polyline or insert.
            if (!p.record) continue;
            const EntityRecord& r = *p.record;
            const std::string& kind = r.kind;
            if (kind == "BLOCK") {
                // Blocks cannot nest, and a BLOCK met in an entity walk is an error.
                if (owner != Owner::Block || in_block || compound) return fail("Invalid AC1009 BLOCK ownership");
                in_block = true;
            } else if (kind == "ENDBLK") {
                // An entity walk never sets in_block, so an ENDBLK there fails too.
                if (!in_block || compound) return fail("Invalid AC1009 ENDBLK ownership");
                in_block = false;
            } else if (kind == "VERTEX" || kind == "ATTRIB") {
                // The member has to fit the opener: a VERTEX after an INSERT is refused just like
                // one with no opener.
                if (!compound || compound->member != kind)
                    return fail(fmt::format("Orphan AC1009 {} at {:#x}", kind, p.address));
            } else if (kind == "SEQEND") {
                if (!compound) return fail(fmt::format("Orphan AC1009 SEQEND at {:#x}", p.address));
                if (!p.owner_address || !seqend_names(*compound, *p.owner_address))
                    return fail(fmt::format("AC1009 SEQEND at {:#x} names owner {}, expected {:#x}", p.address,
                                            p.owner_address ? fmt::format("Some({})", *p.owner_address) : "None",
                                            compound->opener));
                compound.reset();
            } else if (compound) {
                // Another INSERT or POLYLINE ends up here as well while a compound is open, so the
                // assignment of compound below cannot overwrite an open one.
                return fail(fmt::format("AC1009 compound entity interrupted by {} at {:#x}", kind, p.address));
            } else if (owner == Owner::Block && !in_block) {
                // In the blocks list nothing but a BLOCK may follow an ENDBLK.
                return fail("AC1009 block entity appears outside BLOCK/ENDBLK");
            }
            // An INSERT opens a compound only if its code 66 is present and not zero. Otherwise no
            // SEQEND is expected after it.
            if (kind == "INSERT" && r.integer(66, 0) != 0) compound = Compound{"ATTRIB", p.address, section, p.offset};
            else if (kind == "POLYLINE") compound = Compound{"VERTEX", p.address, section, p.offset};
            list.push_back(r);
        }
        // Both states must be closed wherever the walk stopped, since the next walk starts with
        // fresh ones.
        if (compound) return fail("AC1009 compound entity has no SEQEND");
        if (in_block) return fail("AC1009 BLOCK has no ENDBLK");
        return {};
    }
};

}  // namespace

// Starts a walk at each record no earlier walk has taken. Extras must come last: those reached by
// a JUMP already have the owner of that walk, and the ones left over count as entities. Records
// that a JUMP skipped inside a section get a walk of their own later and so follow at the end of
// the list.
DxfResult<WalkResult> walk_sections(const SectionRecords& entities, const SectionRecords& blocks,
                                    const SectionRecords& extras) {
    Walker w{{&entities, &blocks, &extras}, {}, {}};
    for (std::size_t s = 0; s < 3; ++s) w.marks[s].resize(w.sections[s]->records.size());
    for (std::size_t s = 0; s < 3; ++s) {
        for (std::size_t i = 0; i < w.sections[s]->records.size(); ++i) {
            if (w.marks[s][i]) continue;
            if (auto r = w.walk(s, i, s == 1 ? Owner::Block : Owner::Entity); !r) return std::unexpected(r.error());
        }
    }
    // The move is spelled out because a member is not moved on return by itself.
    return std::move(w.out);
}

// Gives an empty table one name, so that index 0 finds something. A list that already has names is
// left alone, even if the default is not among them.
EntityTables ensure_table_defaults(EntityTables t) {
    auto fill = [](std::vector<std::string>& v, const char* name) {
        if (v.empty()) v.emplace_back(name);
    };
    fill(t.layers, "0");
    fill(t.linetypes, "CONTINUOUS");
    fill(t.styles, "STANDARD");
    fill(t.blocks, "*MODEL_SPACE");
    fill(t.dimstyles, "STANDARD");
    fill(t.appids, "ACAD");
    return t;
}

// Writes the opener's handle as code 330 on its members and its SEQEND: after a POLYLINE with
// handle 2F, its vertices and SEQEND get 330 with 2F. It must run after ImportHandles::assign,
// which may still give the opener a new handle.
void assign_compound_owners(std::vector<EntityRecord>& records) {
    std::optional<std::string> owner;
    for (EntityRecord& r : records) {
        if (r.kind == "POLYLINE" || (r.kind == "INSERT" && r.integer(66, 0) != 0)) {
            owner = r.text(5);
        } else if ((r.kind == "VERTEX" || r.kind == "ATTRIB" || r.kind == "SEQEND") && owner) {
            r.put(330, *owner);
            if (r.kind == "SEQEND") owner.reset();
        }
    }
}

// ---- handles --------------------------------------------------------------------

namespace {

DxfError handle_overflow() { return format_error("AC1009 import handle overflow"); }

// In a DIMSTYLE record DXF uses code 5 for an arrow block name, so the handle goes under 105.
std::int32_t handle_code(const EntityRecord& r) { return r.kind == "DIMSTYLE" ? 105 : 5; }

void set_handle(EntityRecord& r, std::int32_t code, std::uint64_t handle) { r.set(code, hex(handle)); }

}  // namespace

// Gives handles to table records, then to block and entity records. Offsets below 114 from base
// are fixed places, and the rest are counted from base + 114 or from above the file's largest
// handle. With a seed of 256 the first layer gets 339 and counting starts at 370 or higher.
DxfResult<ImportHandles> ImportHandles::assign(tables::TableLists& lists, std::vector<EntityRecord>& blocks,
                                               std::vector<EntityRecord>& entities,
                                               const absl::flat_hash_map<std::uint32_t, std::size_t>& address_order,
                                               std::uint64_t handle_seed, const FontMapper& font_mapper) {
    ImportHandles h;
    // A seed of 0 or 1 gives base 1, so the table written at base + 0 does not get the null
    // handle.
    h.base = handle_seed > 1 ? handle_seed : 1;
    // Tested by subtraction, before the sum is formed, so that base + 114 cannot wrap.
    if (h.base > std::numeric_limits<std::uint64_t>::max() - 114) return std::unexpected(handle_overflow());
    h.allocator.restart_at(h.base + 114);
    // Handles the file gives its records stay theirs, so new handles start
    // above the largest of them.
    for (const auto* list : {&blocks, &entities})
        for (const EntityRecord& r : *list)
            if (auto own = parse_handle_text(r.text(5))) {
                if (own->value == HandleAllocator::kTop) return std::unexpected(handle_overflow());
                h.allocator.raise_to(own->value + 1);
            }
    auto next = [&h]() -> DxfResult<std::uint64_t> {
        if (h.allocator.next() == HandleAllocator::kTop) return std::unexpected(handle_overflow());
        return h.allocator.count().value;
    };
    // Fixed places of the first records of some tables.
    auto fixed = [](std::size_t table, std::size_t pos) -> std::optional<std::uint64_t> {
        // Places go by position, not by name. The list of defaults further down uses the same
        // offsets and treats a record that holds the handle as present, so no second record is
        // added at that number.
        if (table == kLayer && pos == 0) return 83;
        if (table == kStyle && pos < 2) return pos == 0 ? 84 : 88;
        if (table == kLtype && pos == 0) return 91;
        if (table == kAppid && pos == 0) return 85;
        if (table == kDimstyle && pos < 2) return pos == 0 ? 86 : 87;
        return std::nullopt;
    };
    // The order of the tables decides which number each record gets. Changing it would shift the
    // handles of every counted record after the change.
    for (std::size_t table : {kBlock, kStyle, kLtype, kView, kUcs, kVport, kAppid, kDimstyle, kVx, kLayer}) {
        for (std::size_t pos = 0; pos < lists[table].size(); ++pos) {
            EntityRecord& r = lists[table][pos];
            std::uint64_t handle;
            if (auto f = fixed(table, pos)) {
                handle = h.base + *f;
            } else {
                auto n = next();
                if (!n) return std::unexpected(n.error());
                handle = *n;
            }
            set_handle(r, handle_code(r), handle);
            // The flags are already on the BLOCK records, put there by post_walk, which therefore
            // has to run before this.
            if (table == kBlock) r.remove(70);
        }
    }
    if (h.allocator.next() > std::numeric_limits<std::uint64_t>::max() - 5) return std::unexpected(handle_overflow());
    // Start of five numbers in a row. If it is 400, the paper space block gets 400 and 401, the
    // model space block 402 and 403, and a viewport made here 404. apply_layouts relies on the
    // first four.
    h.reserved = h.allocator.next();
    // An *ACTIVE record with the 0x80 bit set does not count, so one is added next to it.
    const bool has_active = std::any_of(lists[kVport].begin(), lists[kVport].end(), [](const EntityRecord& r) {
        return iequals(r.text(2), "*ACTIVE") && (r.integer(70, 0) & 0x80) == 0;
    });
    // The four handles of the space blocks' begins and ends, and that of the
    // active viewport when the file has none.
    h.allocator.raise_to(h.reserved + 4);
    if (!has_active) {
        EntityRecord active("VPORT");
        active.put(2, "*Active");
        active.put(5, hex(h.allocator.count().value));
        lists[kVport].push_back(std::move(active));
    }

    // Pointers into both lists, so neither list may grow or shrink while order is in use.
    std::vector<EntityRecord*> order;
    for (auto& r : blocks) order.push_back(&r);
    for (auto& r : entities) order.push_back(&r);
    // The place of a record in the file, looked up by address. Records without a known address
    // share the highest value, and the stable sort keeps them at the end in list order.
    auto ordinal = [&](const EntityRecord* r) {
        if (!r->address) return std::numeric_limits<std::size_t>::max();
        auto it = address_order.find(*r->address);
        return it == address_order.end() ? std::numeric_limits<std::size_t>::max() : it->second;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const EntityRecord* a, const EntityRecord* b) { return ordinal(a) < ordinal(b); });
    std::set<std::pair<std::string, std::string>> fonts;
    // Holds only handles that came from the file. New ones need no entry, because the allocator
    // was raised above the largest of these at the start.
    absl::flat_hash_set<std::uint64_t> taken;
    // Without a mapper, names that differ only in case count as the same font. Empty names skip
    // the mapper.
    auto font_key = [&](std::string value) {
        if (value.empty()) return value;
        if (font_mapper && *font_mapper) return (*font_mapper)(value);
        return upper(value);
    };
    for (EntityRecord* r : order) {
        if (r->kind == "REPEAT") continue;
        const std::string* own = r->find(5);
        const auto value = own ? parse_handle_text(*own) : std::nullopt;
        // A handle the file gives twice is kept by its first record only.
        if (!own || own->empty() || *own == "0" || (value && !taken.insert(value->value).second)) {
            auto n = next();
            if (!n) return std::unexpected(n.error());
            set_handle(*r, 5, *n);
        }
        if (r->kind == "TEXT" || r->kind == "ATTRIB" || r->kind == "ATTDEF") {
            const std::string style = r->has(7) ? r->text(7) : std::string("STANDARD");
            auto it = std::find_if(lists[kStyle].begin(), lists[kStyle].end(),
                                   [&](const EntityRecord& s) { return iequals(s.text(2), style); });
            if (it == lists[kStyle].end()) continue;
            // The first use of each font pair draws a number that no record receives, so the
            // records after it move up by one. If a TEXT with a new font pair gets 500, then 501
            // is left out and the next record that needs a handle gets 502.
            if (fonts.emplace(font_key(it->text(3)), font_key(it->text(4))).second) {
                auto n = next();
                if (!n) return std::unexpected(n.error());
            }
        }
    }
    // These two records are added after the tables were numbered, so they use fixed places only.
    // Code 340 names the layout handle, base + 113 for model and base + 109 for paper, onto which
    // apply_layouts later moves the layouts.
    auto space = [&](const char* name, std::uint64_t handle, std::uint64_t layout) {
        EntityRecord r("BLOCK_RECORD");
        r.put(2, name);
        set_handle(r, 5, h.base + handle);
        set_handle(r, 340, h.base + layout);
        lists[kBlock].push_back(std::move(r));
    };
    space("*Model_Space", 110, 113);
    space("*Paper_Space", 106, 109);
    struct Default {
        std::size_t table;
        const char* name;
        std::uint64_t offset;
    };
    static constexpr Default kDefaults[] = {{kLayer, "0", 83},           {kStyle, "STANDARD", 84},
                                            {kLtype, "ByBlock", 89},     {kLtype, "ByLayer", 90},
                                            {kLtype, "CONTINUOUS", 91},  {kAppid, "AcadAnnotative", 92},
                                            {kAppid, "ACAD", 85},        {kDimstyle, "STANDARD", 86}};
    for (const Default& d : kDefaults) {
        const std::int32_t code = d.table == kDimstyle ? 105 : 5;
        const std::uint64_t want = h.base + d.offset;
        // A default counts as present if its name or its fixed handle is already in the table. The
        // handle test keeps two records of one table from sharing a number.
        const bool found = std::any_of(lists[d.table].begin(), lists[d.table].end(), [&](const EntityRecord& r) {
            if (iequals(r.text(2), d.name)) return true;
            const std::string* v = r.find(code);
            return v && parse_handle_text(*v) == Handle(want);
        });
        if (found) continue;
        EntityRecord r(d.table == kBlock ? "BLOCK_RECORD" : std::string(kTableNames[d.table]));
        r.put(2, d.name);
        r.put(code, hex(want));
        lists[d.table].push_back(std::move(r));
    }
    return h;
}

// ---- DXF text -------------------------------------------------------------------

namespace {

// Writes the text as it is, so it is only for literals, numbers and hex handles. Values from the
// drawing go through value_line.
void line(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back('\n');
}

// Values never split into extra lines: line breaks and carets travel as
// caret sequences, which the DXF reader turns back.
void value_line(std::vector<std::uint8_t>& out, std::string_view text) {
    // The caret itself must be changed too: a drawing text with the two characters ^J becomes ^ J
    // and so is not read back as a line break. Other bytes pass unchanged.
    for (char c : text) {
        switch (c) {
        case '\n': out.push_back('^'); out.push_back('J'); break;
        case '\r': out.push_back('^'); out.push_back('M'); break;
        case '^': out.push_back('^'); out.push_back(' '); break;
        default: out.push_back(static_cast<std::uint8_t>(c));
        }
    }
    out.push_back('\n');
}

// Only the kind and the pairs travel through the text. The extra, table and flag words of a record
// stay behind and are put on the document after the parse.
void write_record(std::vector<std::uint8_t>& out, const EntityRecord& r) {
    line(out, "0");
    value_line(out, r.kind);
    for (const auto& [code, value] : r.pairs) {
        line(out, std::to_string(code));
        value_line(out, value);
    }
}

void write_record_section(std::vector<std::uint8_t>& out, std::string_view name,
                          const std::vector<EntityRecord>& records) {
    for (const char* t : {"0", "SECTION", "2"}) line(out, t);
    line(out, name);
    for (const EntityRecord& r : records) write_record(out, r);
    line(out, "0");
    line(out, "ENDSEC");
}

// Indexed by table number. Offset 3 is left out, so the fourth table gets base + 4 and the tenth
// base + 10, well below the first fixed record at 83.
constexpr std::array<std::uint64_t, 10> kTableOffsets = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

// Builds the smallest DXF the reader needs. The header has only the version, since the variables
// are set on the document afterwards. Empty tables and an empty BLOCKS section are left out, while
// ENTITIES is written even without records.
std::vector<std::uint8_t> records_to_dxf(const std::vector<EntityRecord>& entities,
                                         const std::vector<EntityRecord>& blocks, const tables::TableLists& lists,
                                         std::uint64_t base) {
    std::vector<std::uint8_t> out;
    for (const char* t : {"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC", "0",
                          "SECTION", "2", "TABLES"})
        line(out, t);
    for (std::size_t t = 0; t < 10; ++t) {
        if (lists[t].empty()) continue;
        line(out, "0");
        line(out, "TABLE");
        line(out, "2");
        line(out, t == kBlock ? std::string_view("BLOCK_RECORD") : kTableNames[t]);
        line(out, "5");
        line(out, hex(base + kTableOffsets[t]));
        line(out, "70");
        line(out, std::to_string(lists[t].size()));
        for (const EntityRecord& r : lists[t]) write_record(out, r);
        line(out, "0");
        line(out, "ENDTAB");
    }
    line(out, "0");
    line(out, "ENDSEC");
    if (!blocks.empty()) write_record_section(out, "BLOCKS", blocks);
    write_record_section(out, "ENTITIES", entities);
    line(out, "0");
    line(out, "EOF");
    return out;
}

// ---- the whole read -------------------------------------------------------------

namespace {

// Gives no value both when the code is absent and when its text is not a handle.
std::optional<std::uint64_t> record_hex(const EntityRecord& r, std::int32_t code) {
    const std::string* v = r.find(code);
    if (!v) return std::nullopt;
    return parse_handle_text(*v).transform([](Handle h) { return h.value; });
}

// The names are derived from the lists, and records find them by index. Code that renames a list
// record must build the names again.
struct TableRead {
    tables::TableLists lists;
    EntityTables names;
};

// Reads the tables twice. Decoding needs the line type names by index, and they are known only
// once the names of all tables have been collected.
DxfResult<TableRead> read_tables(std::span<const std::byte> file, const R12Header& header, std::string_view code_page) {
    TableRead out;
    // First the names alone, for the line types layers refer to.
    tables::TableLists first;
    for (std::size_t t = 0; t < 10; ++t) {
        const TableLocator& loc = header.tables[t];
        auto payload = tables::table_payload(file, loc, t);
        if (!payload) return std::unexpected(payload.error());
        // A table without records may have any record size, even 0.
        if (loc.record_count != 0 && loc.record_size <= 36)
            return fail<TableRead>(fmt::format("Invalid AC1009 {} record size", kTableNames[t]));
        // At least 1, so that the loop below moves forward when the record size is 0.
        const std::size_t size = std::max<std::size_t>(loc.record_size, 1);
        const LegacyEncoding enc = record_encoding(code_page);
        for (std::size_t at = 0; at + size <= payload->size(); at += size) {
            EntityRecord r{std::string(kTableNames[t])};
            // The name starts after the first byte and ends at the first zero byte. A name that
            // fills its 32 bytes has no zero and is taken whole.
            auto name = payload->subspan(at + 1, std::min<std::size_t>(32, size - 1));
            std::size_t len = 0;
            while (len < name.size() && name[len] != std::byte{0}) ++len;
            r.put(2, decode_text(name.first(len), enc, false));
            first[t].push_back(std::move(r));
        }
    }
    const EntityTables first_names = tables::entity_tables(first);
    for (std::size_t t = 0; t < 10; ++t) {
        const TableLocator& loc = header.tables[t];
        auto payload = tables::table_payload(file, loc, t);
        if (!payload) return std::unexpected(payload.error());
        auto records = tables::decode_table(kTableNames[t], *payload, loc.record_size, loc.record_count,
                                            first_names.linetypes, code_page);
        if (!records) return std::unexpected(records.error());
        out.lists[t] = std::move(*records);
    }
    out.names = ensure_table_defaults(tables::entity_tables(out.lists));
    return out;
}

// Gives BLOCK table records that share a name the name of their block.
void repair_block_names(TableRead& t, const SectionRecords& blocks) {
    // Finds the block a table record points to and takes its name if no other table record uses
    // it. If two records are called A and the second points to a BLOCK named B, the second becomes
    // B; one whose BLOCK is also named A stays.
    absl::flat_hash_map<std::string, std::size_t> counts;
    absl::flat_hash_set<std::string> used;
    for (const EntityRecord& r : t.lists[kBlock]) {
        ++counts[upper(r.text(2))];
        used.insert(upper(r.text(2)));
    }
    bool changed = false;
    for (EntityRecord& r : t.lists[kBlock]) {
        const std::string own = upper(r.text(2));
        if (counts[own] < 2) continue;
        // Code 90 is an offset into the blocks section whose two top bits are flags. The value
        // 0x40000120 in a section that starts at 0x5000 leads to address 0x5120.
        const std::uint64_t address =
            std::uint64_t{blocks.start} + (static_cast<std::uint32_t>(r.integer(90, 0)) & 0x3FFFFFFFu);
        if (address > 0xFFFFFFFFull) continue;
        for (const PositionedRecord& p : blocks.records) {
            if (p.address != address || !p.record || p.record->kind != "BLOCK") continue;
            const std::string name = p.record->text(2);
            // The counts are not lowered after a rename, so each record of a shared name is looked
            // at. The used set keeps two of them from taking the same new name.
            if (upper(name) != own && !used.contains(upper(name))) {
                r.remove(2);
                r.pairs.insert(r.pairs.begin(), {2, name});
                used.insert(upper(name));
                changed = true;
            }
            break;
        }
    }
    // Names are looked up by index when entities are decoded, so a stale list would give the old
    // names again.
    if (changed) t.names = ensure_table_defaults(tables::entity_tables(t.lists));
}

void post_walk(WalkResult& walk, const TableRead& t, const SectionRecords& blocks) {
    // Adds to the walked records what only the tables know: the paper space mark, missing block
    // names and block flags.
    const auto& vx = t.lists[kVx];
    for (EntityRecord& r : walk.entities) {
        bool paper = r.kind == "VIEWPORT";
        // The extra word serves as an index into the VX records. The entity is in paper space if
        // that record has a code 90 other than 65535. An index past the table or a record without
        // code 90 leaves the entity unmarked.
        if (!paper && r.extra_word && *r.extra_word < vx.size())
            paper = vx[*r.extra_word].integer(90, 65535) != 65535;
        if (paper && !r.has(67)) r.put(67, "1");
    }
    for (EntityRecord& r : walk.blocks) {
        if (r.kind != "BLOCK") continue;
        // A nameless BLOCK gets its name from the table record that points to its address. This
        // has to happen before the flags are copied, because they are matched by name.
        if (r.text(2).empty() && r.address) {
            for (const EntityRecord& b : t.lists[kBlock]) {
                const std::uint64_t at =
                    std::uint64_t{blocks.start} + (static_cast<std::uint32_t>(b.integer(90, 0)) & 0x3FFFFFFFu);
                if (at == *r.address) {
                    r.set(2, b.text(2));
                    break;
                }
            }
        }
        for (const EntityRecord& b : t.lists[kBlock]) {
            if (!iequals(b.text(2), r.text(2))) continue;
            r.put_int(70, b.integer(70, 0));
            break;
        }
    }
}

void apply_header_references(CadDocument& doc, const R12Header& header, const tables::TableLists& lists) {
    // Header references are indexes in file order. They still fit the lists because the handle
    // step only appends records. A negative or too large index gives no name, and the document
    // keeps its value.
    auto name_at = [&](std::size_t table, std::int16_t index) -> std::optional<std::string> {
        if (index < 0 || static_cast<std::size_t>(index) >= lists[table].size()) return std::nullopt;
        return lists[table][static_cast<std::size_t>(index)].text(2);
    };
    const HeaderReferences& refs = header.references;
    if (auto name = name_at(kLayer, refs.layer)) {
        // The handle comes from the parsed document, found by name, so that header and table
        // agree.
        if (const Layer* l = doc.layers.get(*name)) {
            doc.header.current_layer_handle = l->handle;
            doc.header.clayer = l->name;
        }
    }
    if (auto name = name_at(kStyle, refs.text_style)) {
        if (const TextStyle* s = doc.text_styles.get(*name)) {
            doc.header.current_text_style_handle = s->handle;
            doc.header.textstyle = s->name;
        }
    }
    std::optional<std::string> linetype;
    // Read as unsigned so that -2 and -1 become 65534 and 65535. These special values must be
    // tested first, since name_at would refuse the negative ones.
    const auto lt = static_cast<std::uint16_t>(refs.linetype);
    if (lt == 32766 || lt == 65534) linetype = "ByBlock";
    else if (lt == 32767 || lt == 65535) linetype = "ByLayer";
    else linetype = name_at(kLtype, refs.linetype);
    if (linetype) {
        if (const LineType* l = doc.line_types.get(*linetype)) {
            doc.header.current_line_type_handle = l->handle;
            doc.header.celtype = l->name;
        }
    }
    if (auto name = name_at(kUcs, refs.ucs)) doc.header.ucsname = *name;
    if (auto name = name_at(kUcs, refs.paper_ucs)) doc.header.pucsname = *name;
}

void apply_vx_table(CadDocument& doc, const WalkResult& walk, const tables::TableLists& lists, std::uint64_t base) {
    // Starts from an empty table with its own handle. It needs the parsed document, because
    // viewports are looked up there by the handles given to the walked records.
    doc.vx_table = Table<VxTableRecord>();
    doc.vx_table.set_handle(Handle(base + 10));
    const auto& vx = lists[kVx];
    for (const EntityRecord& r : vx) {
        VxTableRecord v = VxTableRecord::make(r.text(2));
        v.handle = Handle(record_hex(r, 5).value_or(0));
        v.flags = static_cast<std::int16_t>(r.integer(70, 0));
        v.on = (v.flags & 1) != 0;
        const auto address = static_cast<std::uint16_t>(r.integer(90, 0));
        v.viewport_address = address;
        v.value_91 = static_cast<std::int16_t>(r.integer(91, 0));
        v.value_92 = static_cast<std::int16_t>(r.integer(92, 0));
        for (const auto* list : {&walk.entities, &walk.blocks}) {
            auto it = std::find_if(list->begin(), list->end(), [&](const EntityRecord& e) {
                return e.kind == "VIEWPORT" && e.address && *e.address == address;
            });
            if (it != list->end()) {
                v.viewport_entity_handle = Handle(record_hex(*it, 5).value_or(0));
                break;
            }
        }
        const auto prev = static_cast<std::int16_t>(r.integer(92, -1));
        // Index 0 and negative values mean no previous entry, as does a missing code 92, which
        // reads as -1.
        if (prev > 0 && static_cast<std::size_t>(prev) < vx.size())
            v.prev_entry_handle = Handle(record_hex(vx[static_cast<std::size_t>(prev)], 5).value_or(0));
        if (v.viewport_entity_handle) {
            if (EntityType* e = doc.get_entity_mut(v.viewport_entity_handle)) {
                if (auto* vp = e->get_if_mut<Viewport>()) {
                    // The status follows the on bit of the VX record: the viewport's own id if it
                    // is on, 0 if it is off.
                    vp->has_stored_status = true;
                    vp->stored_status = v.on ? vp->viewport_id : 0;
                }
            }
        }
        doc.vx_table.add_allow_duplicate(std::move(v));
    }
}

// Moves the space block records' entities and the two layouts onto the
// handles of the import scheme.
DxfResult<void> apply_layouts(CadDocument& doc, const ImportHandles& h) {
    // Uses the four numbers that ImportHandles::assign set aside: begin and end for paper space
    // first, then the same for model space.
    for (auto [name, first] : {std::pair{"*Paper_Space", h.reserved}, std::pair{"*Model_Space", h.reserved + 2}}) {
        for (BlockRecord& b : doc.block_records) {
            if (!iequals(b.name, name)) continue;
            b.block_entity_handle = Handle(first);
            b.block_end_handle = Handle(first + 1);
            break;
        }
    }
    // The offsets are the ones the two space block records name under code 340, so both places
    // must change together.
    for (auto [name, offset] : {std::pair{"Model", std::uint64_t{113}}, std::pair{"Layout1", std::uint64_t{109}}}) {
        const Handle target(h.base + offset);
        std::optional<Handle> old;
        for (const auto& [handle, object] : doc.objects) {
            const Layout* l = object.get_if<Layout>();
            if (l && l->name == name) {
                old = handle;
                break;
            }
        }
        // Nothing to move if the document has no such layout or if it is already in place.
        if (!old || *old == target) continue;
        // The target must be free, because insert_or_assign would replace an object that is
        // already there.
        if (doc.objects.contains(target) || doc.entity_index.contains(target))
            return fail("AC1009 imported layout handle collision");
        // The handle is both the key in the map and a field of the layout, so the layout is taken
        // out, changed and put back under the new key.
        auto layout = doc.objects.erase(*old);
        layout->get_if_mut<Layout>()->handle = target;
        doc.objects.insert_or_assign(target, std::move(*layout));
        // The handles are collected first, and the dictionaries are changed only after the pass
        // over the map has ended.
        std::vector<Handle> dictionaries;
        for (const auto& [handle, object] : doc.objects)
            if (object.get_if<Dictionary>()) dictionaries.push_back(handle);
        for (Handle d : dictionaries)
            for (DictionaryEntry& e : doc.objects.find_mut(d)->get_if_mut<Dictionary>()->entries)
                if (e.handle == *old) e.handle = target;
        for (BlockRecord& b : doc.block_records)
            if (b.layout_handle == *old) b.layout_handle = target;
    }
    return {};
}

// The plot defaults of the two layouts every AC1009 drawing has.
void apply_layout_defaults(CadDocument& doc) {
    // Collects the handles first and changes the layouts afterwards. Layouts with other names are
    // not touched.
    std::vector<Handle> layouts;
    for (const auto& [handle, object] : doc.objects)
        if (const Layout* l = object.get_if<Layout>(); l && (l->name == "Model" || l->name == "Layout1"))
            layouts.push_back(handle);
    for (Handle handle : layouts) {
        Layout& l = *doc.objects.find_mut(handle)->get_if_mut<Layout>();
        const bool model = l.name == "Model";
        PlotFlags& f = l.paper.plot_flags;
        f.use_standard_scale = f.plot_plot_styles = f.print_line_weights = f.draw_viewports_first = true;
        f.model_type = model;
        l.plot_type = model ? 0 : 5;
        l.standard_scale_type = model ? 0 : 16;
        l.shade_plot_resolution_level = 2;
    }
}

}  // namespace

// A given code page takes the place of the one in the header. Each step needs the one before it,
// and a failure in any of them ends the read with that step's error.
DxfResult<CadDocument> read_document(std::span<const std::byte> file, FontMapper font_mapper,
                                     std::optional<std::string> code_page) {
    auto header = read_header_with_code_page(file, code_page ? std::optional<std::string_view>(*code_page) : std::nullopt);
    if (!header) return std::unexpected(header.error());
    const std::string page = code_page ? *code_page : std::string(dwg_code_page_name(header->code_page_number));
    const LegacyEncoding encoding = [&] {
        if (code_page) {
            // A code page name without a known encoding falls back to the number in the header.
            if (auto e = encoding_from_code_page(*code_page)) return *e;
        }
        return encoding_from_dwg_code_page(header->code_page_number);
    }();
    auto tables_read = read_tables(file, *header, page);
    if (!tables_read) return std::unexpected(tables_read.error());
    TableRead& t = *tables_read;
    const SectionLayout& s = header->sections;
    // An end that lies before the start gives size 0, which reads as an empty section, instead of
    // a huge unsigned difference.
    const std::uint32_t entities_size = s.entities_end >= s.entities_start ? s.entities_end - s.entities_start : 0;
    const TableLocator* vx = &header->tables[kVx];
    if (s.blocks_size != 0) {
        // This first pass over the blocks only serves to repair the table names. The section is
        // decoded again below, because the records of this pass were decoded with the names from
        // before the repair.
        auto first = section_records(file, s.blocks_start, s.blocks_size, 16, kBlocksSentinel, t.names, encoding, vx);
        if (!first) return std::unexpected(first.error());
        repair_block_names(t, *first);
    }
    // No VX table is passed here or for extras; only the blocks section may have it behind its
    // begin sentinel.
    auto ents = section_records(file, s.entities_start, entities_size, 18, kEntitiesSentinel, t.names, encoding, nullptr);
    if (!ents) return std::unexpected(ents.error());
    auto blks = section_records(file, s.blocks_start, s.blocks_size, 16, kBlocksSentinel, t.names, encoding, vx);
    if (!blks) return std::unexpected(blks.error());
    auto extras = section_records(file, s.extras_start, s.extras_size, 16, kExtrasSentinel, t.names, encoding, nullptr);
    if (!extras) return std::unexpected(extras.error());
    if (auto r = reassemble_sections({&*ents, &*blks, &*extras}); !r) return std::unexpected(r.error());
    // File order for the numbering of handles: blocks first, then entities, then extras. JUMPs and
    // records without decoded content get no place.
    absl::flat_hash_map<std::uint32_t, std::size_t> order;
    for (const SectionRecords* sec : {&*blks, &*ents, &*extras})
        for (const PositionedRecord& p : sec->records)
            if (p.record && !p.jump_target) order.emplace(p.address, order.size());
    auto walk = walk_sections(*ents, *blks, *extras);
    if (!walk) return std::unexpected(walk.error());
    post_walk(*walk, t, *blks);

    // Kept for the writer before handles rewrite the table records.
    tables::TableLists lists = t.lists;
    auto handles = ImportHandles::assign(lists, walk->blocks, walk->entities, order, header->variables.handle_seed.value,
                                         font_mapper);
    if (!handles) return std::unexpected(handles.error());
    // The owners copy handles, so this stands after the handles are assigned and before the text
    // is written.
    assign_compound_owners(walk->entities);
    assign_compound_owners(walk->blocks);
    const auto text = records_to_dxf(walk->entities, walk->blocks, lists, handles->base);
    auto reader = dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(text)));
    if (!reader) return std::unexpected(reader.error());
    auto doc = std::move(*reader).read();
    if (!doc) return std::unexpected(doc.error());

    if (auto l = apply_layouts(*doc, *handles); !l) return std::unexpected(l.error());
    apply_layout_defaults(*doc);
    if (auto m = metadata::restore(*doc, walk->entities, walk->blocks, lists[kStyle]); !m)
        return std::unexpected(m.error());
    doc->version = DxfVersion::AC1009;
    doc->maintenance_version = header->byte_11;
    // Comes after the parse, because the text header holds nothing but the version.
    header->apply_variables(doc->header, code_page ? std::optional<std::string_view>(*code_page) : std::nullopt);
    apply_header_references(*doc, *header, lists);
    apply_vx_table(*doc, *walk, lists, handles->base);
    // The drawing counts on from where the read's numbering stopped, above
    // every handle its records hold.
    doc->handle_allocator().raise_to(handles->allocator.next());
    doc->synchronize_handle_allocator();
    doc->source_version = static_cast<std::uint8_t>(DxfVersion::AC1009);
    doc->r12_header_image = header->raw_header;
    // These words are keyed by handle, so they are read from the numbered lists. Records added
    // during numbering have no words unless they are set on them, and records without words add no
    // entry.
    for (std::size_t table = 0; table < 10; ++table) {
        for (const EntityRecord& r : lists[table]) {
            auto h = record_hex(r, handle_code(r));
            if (!h) continue;
            if (r.table_word) doc->r12_table_words[Handle(*h)] = *r.table_word;
            if (table == kBlock && r.block_flags) doc->r12_block_flags[Handle(*h)] = *r.block_flags;
        }
    }
    return std::move(*doc);
}

}  // namespace plotwerk::io::dwg::r12

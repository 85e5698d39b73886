#include "plotwerk/io/dxf/reader/acdsdata_reader.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/passes/handle_moves.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

void take_acis(AcisData& acis, const std::vector<std::uint8_t>& bytes) {
    acis.sab = bytes;
    acis.modeler_version = 2;
    acis.is_binary = true;
}

bool holds_acis(const EntityType& e) {
    return e.get_if<Solid3D>() || e.get_if<Region>() || e.get_if<Body>() || e.get_if<Surface>();
}

void apply_entry(EntityType& e, const std::vector<std::uint8_t>& bytes) {
    auto modeler = [&](ModelerGeometry& g) {
        take_acis(g.acis_data, bytes);
        if (auto c = g.acis_data.geometry_centre()) g.reference_point = *c;
        else if (auto o = g.acis_data.placement_origin()) g.reference_point = *o;
    };
    if (auto* s = e.get_if_mut<Solid3D>()) modeler(*s);
    else if (auto* r = e.get_if_mut<Region>()) modeler(*r);
    else if (auto* b = e.get_if_mut<Body>()) modeler(*b);
    else if (auto* f = e.get_if_mut<Surface>()) take_acis(f->acis_data, bytes);
}

}  // namespace

DxfResult<void> read_acdsdata_section(DxfStreamReader& stream, std::vector<AcisEntry>& entries) {
    std::vector<AcisEntry> read;
    bool asm_data = false;
    std::optional<std::uint64_t> handle;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        DxfCodePair& p = **pair;
        if (p.code == 0) {
            if (asm_data && handle && !bytes.empty()) read.push_back({Handle(*handle), std::move(bytes)});
            bytes.clear();
            if (ends_section(stream, p)) break;
            asm_data = false;
            handle.reset();
        } else if (p.code == 2) {
            asm_data = p.value == "ASM_Data";
        } else if (p.code == 320) {
            if (auto h = parse_handle_text(p.value)) handle = h->value;
        } else if (p.code == 310 && asm_data) {
            append_hex_bytes(bytes, trim_white_space(p.value));
        }
    }
    entries.insert(entries.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return {};
}

void apply_acis_entries(CadDocument& doc, const std::vector<AcisEntry>& entries, const passes::HandleMoves& moves) {
    if (entries.empty()) return;
    // The entities that moved off each handle, in the order moved.
    HandleHashMap<std::vector<Handle>> moved_off;
    for (const passes::HandleMove& m : moves.all())
        if (m.family == passes::RecordFamily::Entity && m.in.is_null()) moved_off[m.from].push_back(m.to);
    // Each handle's entities that hold ACIS data (the one standing under it,
    // then those that moved off it), found once, and the entries that named
    // it so far: several solids that shared a handle take one entry each,
    // in order, however many share it.
    struct Named {
        std::vector<Handle> holders;
        std::size_t entries = 0;
    };
    HandleHashMap<Named> named;
    std::vector<Handle> past;  // the handles named past their last holder, in the order first so
    for (const AcisEntry& entry : entries) {
        auto [it, fresh] = named.try_emplace(entry.entity);
        Named& at = it->second;
        if (fresh) {
            at.holders.push_back(entry.entity);
            if (auto m = moved_off.find(entry.entity); m != moved_off.end())
                at.holders.insert(at.holders.end(), m->second.begin(), m->second.end());
            std::erase_if(at.holders, [&](Handle h) {
                const EntityType* e = doc.get_entity(h);
                return !e || e->handle() != h || !holds_acis(*e);
            });
        }
        if (at.holders.empty()) continue;
        const std::size_t n = at.entries++;
        if (n < at.holders.size()) apply_entry(*doc.get_entity_mut(at.holders[n]), entry.bytes);
        else if (n == at.holders.size()) past.push_back(entry.entity);
    }
    // An entry past the last holds another's model, which none of them
    // takes in place of its own.
    for (Handle h : past) {
        const Named& at = named.find(h)->second;
        say_acis_entries_past_holders(doc, h, at.entries, at.holders.size());
    }
}

}  // namespace plotwerk::io::dxf::reader

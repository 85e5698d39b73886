#include "plotwerk/io/dxf/reader/acdsdata_reader.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/handle_map.hpp"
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
    // How many entries named each handle before: several solids that
    // shared a handle take one entry each, in order.
    HandleHashMap<std::size_t> named_before;
    for (const AcisEntry& entry : entries) {
        std::vector<Handle> at{entry.entity};
        if (auto it = moved_off.find(entry.entity); it != moved_off.end())
            at.insert(at.end(), it->second.begin(), it->second.end());
        std::erase_if(at, [&](Handle h) {
            const EntityType* e = doc.get_entity(h);
            return !e || e->handle() != h || !holds_acis(*e);
        });
        if (at.empty()) continue;
        const std::size_t n = named_before[entry.entity]++;
        apply_entry(*doc.get_entity_mut(at[std::min(n, at.size() - 1)]), entry.bytes);
    }
}

}  // namespace plotwerk::io::dxf::reader

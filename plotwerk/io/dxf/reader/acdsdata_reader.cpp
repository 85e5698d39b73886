#include "plotwerk/io/dxf/reader/acdsdata_reader.hpp"

#include <utility>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

void take_acis(AcisData& acis, const std::vector<std::uint8_t>& bytes) {
    acis.sab = bytes;
    acis.modeler_version = 2;
    acis.is_binary = true;
}

void apply_entry(CadDocument& doc, std::uint64_t handle, const std::vector<std::uint8_t>& bytes) {
    EntityType* e = doc.get_entity_mut(Handle(handle));
    if (!e) return;
    auto modeler = [&](ModelerGeometry& g) {
        take_acis(g.acis_data, bytes);
        if (auto c = g.acis_data.geometry_centre()) g.reference_point = *c;
        else if (auto o = g.acis_data.placement_origin()) g.reference_point = *o;
    };
    if (auto* s = e->get_if_mut<Solid3D>()) modeler(*s);
    else if (auto* r = e->get_if_mut<Region>()) modeler(*r);
    else if (auto* b = e->get_if_mut<Body>()) modeler(*b);
    else if (auto* f = e->get_if_mut<Surface>()) take_acis(f->acis_data, bytes);
}

}  // namespace

DxfResult<void> read_acdsdata_section(DxfStreamReader& stream, CadDocument& doc) {
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> entries;
    bool asm_data = false;
    std::optional<std::uint64_t> handle;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        DxfCodePair& p = **pair;
        if (p.code == 0) {
            if (asm_data && handle && !bytes.empty()) entries.emplace_back(*handle, std::move(bytes));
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
    for (const auto& [h, data] : entries) apply_entry(doc, h, data);
    return {};
}

}  // namespace plotwerk::io::dxf::reader

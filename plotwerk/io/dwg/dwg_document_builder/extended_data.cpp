// The extended data of every record decoded from its raw bytes: onto the
// entities themselves, and into the document's map for all other records.
// Then the list of solids whose modeler data lies in the data store.

#include <fmt/format.h>

#include "plotwerk/entities/legacy_viewport.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

struct Decoder {
    HandleHashMap<std::string> applications;
    HandleHashMap<std::string> layers;
    bool r2007 = false;

    // The records of the registered applications whose bytes decode.
    std::vector<ExtendedDataRecord> decode(const RawExtendedData& raw, const ExtendedData* existing) const {
        std::vector<ExtendedDataRecord> out;
        const eed_codec::LayerLookup lookup = [this](Handle h) -> std::optional<std::string> {
            auto it = layers.find(h);
            if (it == layers.end()) return std::nullopt;
            return it->second;
        };
        for (const auto& [app, bytes] : raw) {
            auto name = applications.find(app);
            if (name == applications.end()) continue;
            if (existing && existing->get_record(name->second)) continue;
            auto values = eed_codec::decode_values(std::span<const std::uint8_t>(bytes), r2007, lookup);
            if (!values) continue;
            ExtendedDataRecord record(name->second);
            record.values = std::move(*values);
            out.push_back(std::move(record));
        }
        return out;
    }
};

// R13 and R14 keep a viewport's view settings in its "ACAD" data, with
// the angles in degrees, and its number and on flag in the VX table.
void restore_legacy_viewports(BuildState& s) {
    CadDocument& doc = s.doc;
    const legacy_viewport::LayerLookup layer_named = [&doc](std::string_view name) -> std::optional<Handle> {
        for (const Layer& l : doc.layers)
            if (support::text::equals_ignore_ascii_case(l.name, name)) return l.handle;
        return std::nullopt;
    };
    HandleHashMap<const VxTableRecord*> vx_records;
    for (const VxTableRecord& v : doc.vx_table) vx_records.try_emplace(v.handle, &v);
    HandleHashMap<std::pair<std::int16_t, bool>> vx_index;
    for (std::size_t i = 0; i < s.vx_control_entries.size(); ++i)
        if (auto it = vx_records.find(s.vx_control_entries[i]); it != vx_records.end())
            vx_index.insert_or_assign(it->second->viewport_entity_handle,
                                      std::pair{support::saturating_cast<std::int16_t>(i), it->second->on});
    for (SharedEntity& slot : doc.entities) {
        if (!slot->get_if<Viewport>()) continue;
        const auto vx = vx_index.find(slot->handle());
        if (slot->common().extended_data().empty() && vx == vx_index.end()) continue;
        Viewport& v = *change_entity_slot(doc, slot).get_if_mut<Viewport>();
        legacy_viewport::restore_impl(v, layer_named, true);
        if (vx != vx_index.end()) {
            v.viewport_id = vx->second.first;
            v.status_flags.is_on = vx->second.second;
        }
    }
}

}  // namespace

void run_extended_data_pass(BuildState& s) {
    CadDocument& doc = s.doc;
    const auto start = Clock::now();
    if (!doc.app_ids.empty()) {
        Decoder decoder;
        decoder.r2007 = s.r2007_strings();
        for (const AppId& a : doc.app_ids) decoder.applications.insert_or_assign(a.handle, a.name);
        for (const Layer& l : doc.layers) decoder.layers.insert_or_assign(l.handle, l.name);

        for (SharedEntity& slot : doc.entities) {
            auto raw = doc.object_raw_xdata.find(slot->handle());
            if (raw == doc.object_raw_xdata.end()) continue;
            std::vector<ExtendedDataRecord> records = decoder.decode(raw->second, &slot->common().extended_data());
            // Bytes that all decoded are not read again: the entity holds
            // its data once.
            if (records.size() == raw->second.size()) doc.object_raw_xdata.erase(raw);
            if (records.empty()) continue;
            EntityType& e = change_entity_slot(doc, slot);
            for (ExtendedDataRecord& r : records) e.common_mut().extended_data_mut().add_record(std::move(r));
        }
        if (s.reader.dwg_version() == DwgVersion::AC12) restore_legacy_viewports(s);

        HandleHashMap<ExtendedData> decoded;
        for (const auto& [h, raw] : doc.object_raw_xdata) {
            if (doc.entity_index.contains(h)) continue;
            if (const ObjectType* o = doc.objects.find(h); o && o->get_if<Field>()) continue;
            std::vector<ExtendedDataRecord> records = decoder.decode(raw, nullptr);
            if (records.empty()) continue;
            ExtendedData data;
            for (ExtendedDataRecord& r : records) data.add_record(std::move(r));
            decoded.insert_or_assign(h, std::move(data));
        }
        doc.object_xdata = std::move(decoded);
    }
    s.perf_line(fmt::format("eed={:.1f}ms", millis_since(start)));
}

void run_acis_order_pass(BuildState& s) {
    const auto start = Clock::now();
    std::vector<Handle> order;
    for (const SharedEntity& e : s.doc.entities) {
        const bool modeler = e->get_if<Solid3D>() || e->get_if<Region>() || e->get_if<Body>() || e->get_if<Surface>();
        if (modeler && e->common().acis_in_data_section) order.push_back(e->handle());
    }
    std::sort(order.begin(), order.end());
    s.doc.acds_entity_handles = std::move(order);
    s.perf_line(fmt::format("acis-order={:.1f}ms", millis_since(start)));
}

}  // namespace plotwerk::io::dwg::builder

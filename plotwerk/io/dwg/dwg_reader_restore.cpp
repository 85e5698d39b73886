/*
 * Turns raw extended data into model values once the tables and objects are there to look names
 * and owners up in, and fingerprints SAB payloads. The two decoders take entries out of
 * object_raw_xdata as they understand them and leave the rest there, so an entry is not held both
 * raw and decoded. The fingerprints only read the document.
 */
#include "plotwerk/io/dwg/dwg_reader_restore.hpp"

#include <algorithm>
#include <cstring>

#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/hash.hpp"

namespace plotwerk::io::dwg::dwg_reader {
namespace {

// Unknown is excluded by name, since an ordered comparison alone could let it through.
bool r2007_strings(const CadDocument& doc) { return doc.version >= DxfVersion::AC1021 && doc.version != DxfVersion::Unknown; }

const AcisData* sab_of(const EntityType& e) {
    const AcisData* d = nullptr;
    if (const auto* s = e.get_if<Solid3D>()) d = &s->acis_data;
    else if (const auto* r = e.get_if<Region>()) d = &r->acis_data;
    else if (const auto* b = e.get_if<Body>()) d = &b->acis_data;
    else if (const auto* f = e.get_if<Surface>()) d = &f->acis_data;
    return d && !d->sab.empty() ? d : nullptr;
}

}  // namespace

void decode_field_xdata(CadDocument& doc) {
    std::vector<Handle> fields;
    for (const auto& [h, raw] : doc.object_raw_xdata)
        if (const ObjectType* o = doc.objects.find(h); o && o->get_if<Field>()) fields.push_back(h);
    // The handles are gathered first because the loop below erases from and inserts into the map
    // just walked; sorting makes the order of work independent of the map's.
    std::sort(fields.begin(), fields.end());
    const bool r2007 = r2007_strings(doc);
    for (Handle h : fields) {
        // The entries are moved out and the key erased, so that only what could not be decoded is
        // put back. Of three entries with one from an unknown application, two become records and
        // one stays raw.
        auto entries = std::move(doc.object_raw_xdata[h]);
        doc.object_raw_xdata.erase(h);
        ExtendedData decoded;
        std::vector<std::pair<Handle, std::vector<std::uint8_t>>> kept;
        for (auto& entry : entries) {
            const AppId* app = doc.app_ids.with_handle(entry.first);
            auto values = app ? eed_codec::decode_values(std::span<const std::uint8_t>(entry.second), r2007)
                              : std::nullopt;
            if (!values) {
                kept.push_back(std::move(entry));
                continue;
            }
            ExtendedDataRecord record(app->name);
            record.values = std::move(*values);
            decoded.add_record(std::move(record));
        }
        if (!kept.empty()) doc.object_raw_xdata.insert_or_assign(h, std::move(kept));
        // Set even when nothing was decoded, and replaces any extended data the object already
        // had.
        doc.object_xdata.insert_or_assign(h, std::move(decoded));
    }
}

void decode_block_units_xdata(CadDocument& doc) {
    if (r2007_strings(doc)) return;
    const AppId* acad = doc.app_ids.get("ACAD");
    if (!acad) return;
    const Handle app = acad->handle;
    for (BlockRecord& block : doc.block_records) {
        auto it = doc.object_raw_xdata.find(block.handle);
        if (it == doc.object_raw_xdata.end()) continue;
        auto& entries = it->second;
        std::erase_if(entries, [&](const std::pair<Handle, std::vector<std::uint8_t>>& entry) {
            if (entry.first != app) return false;
            auto values = eed_codec::decode_values(std::span<const std::uint8_t>(entry.second), false);
            if (!values || values->size() < 4) return false;
            const auto& v = *values;
            // The kind is tested before as_text is dereferenced. Of the third value only the type
            // counts; the fourth holds the units.
            const bool design_center = v[0].kind() == XDataValue::Kind::String && *v[0].as_text() == "DesignCenter Data" &&
                                       v[1].kind() == XDataValue::Kind::ControlString &&
                                       v[2].kind() == XDataValue::Kind::Integer16 &&
                                       v[3].kind() == XDataValue::Kind::Integer16;
            if (!design_center) return false;
            // Units already set win over the entry, which is consumed either way: a fourth value
            // of 4 gives units 4 only to a block that had 0.
            if (block.insertion_units == 0) block.insertion_units = static_cast<std::int16_t>(*v[3].as_integer());
            return true;
        });
        // An empty list is removed with its key; entries refers into it and must not be used
        // afterwards.
        if (entries.empty()) doc.object_raw_xdata.erase(it);
    }
}

SabFingerprint sab_fingerprint(Handle handle, std::span<const std::byte> sab) {
    const std::uint64_t length = sab.size();
    std::vector<std::byte> input(8 + sab.size());
    // The length goes in low byte first by shifting, so the hash does not depend on the host's
    // byte order: 300 gives 2C 01 and six zeros.
    for (int i = 0; i < 8; ++i) input[static_cast<std::size_t>(i)] = static_cast<std::byte>(length >> (8 * i));
    std::memcpy(input.data() + 8, sab.data(), sab.size());
    return {handle, length, support::hash::siphash13(0, 0, input)};
}

std::vector<SabFingerprint> sab_fingerprints(const CadDocument& doc) {
    std::vector<SabFingerprint> out;
    for (const SharedEntity& e : doc.entities)
        if (const AcisData* data = sab_of(*e)) out.push_back(sab_fingerprint(e->handle(), std::as_bytes(std::span(data->sab))));
    std::sort(out.begin(), out.end(), [](const SabFingerprint& a, const SabFingerprint& b) { return a.handle < b.handle; });
    return out;
}

}  // namespace plotwerk::io::dwg::dwg_reader

// Raw pass-through: the records kept from the DWG file a drawing was read
// from go into the new file unchanged, ahead of every encoded record, so
// the encoders that follow find their handles taken.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

// The comma-separated entries of PLOTWERK_RAW_EXCLUDE, trimmed and upper-cased.
std::vector<std::string> exclude_list() {
    // An unset variable or one that is not valid UTF-8 gives an empty list, so nothing is
    // excluded. The value " layer, 500 ,," gives LAYER and 500: pieces are trimmed and empty ones
    // dropped.
    const char* value = std::getenv("PLOTWERK_RAW_EXCLUDE");
    std::vector<std::string> out;
    if (!value || !support::text::is_valid_utf8(value)) return out;
    std::string_view rest(value);
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a comma the position is npos and substr takes the whole rest, so the last entry
        // needs no case of its own.
        const std::string_view piece = support::text::trim(rest.substr(0, comma));
        if (!piece.empty()) out.push_back(support::text::to_ascii_upper(piece));
        // Must come before the prefix is removed: npos + 1 wraps to 0, which would remove nothing
        // and repeat the last piece without end.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

const DxfClass* class_numbered(const CadDocument& doc, std::int32_t number) {
    // The range is checked before narrowing, as a number outside 16 bits would wrap and could find
    // an unrelated class.
    if (number < INT16_MIN || number > INT16_MAX) return nullptr;
    return doc.classes.get_by_number(static_cast<std::int16_t>(number));
}

// The names a record answers to in the exclude list.
std::vector<std::string> record_names(const CadDocument& doc, std::int32_t type) {
    // A record answers to its type number, its group and, for a class, its DXF name. Type 51 gives
    // "51" and "TABLES"; type 73 gives "73" and "OBJECTS".
    std::vector<std::string> names{std::to_string(type)};
    // Class numbers begin at 500; below that the type number alone decides the group.
    const DxfClass* c = type >= 500 ? class_numbered(doc, type) : nullptr;
    const bool entity = (type >= 1 && type <= 41) || (type >= 43 && type <= 47) || type == 74 || type == 77 ||
                        type == 78 || type == 498 || (c && c->is_an_entity);
    names.emplace_back(type >= 48 && type <= 71 ? "TABLES" : entity ? "ENTITIES" : "OBJECTS");
    if (c) names.push_back(support::text::to_ascii_upper(c->dxf_name));
    return names;
}

}  // namespace

void DwgObjectWriter::preregister_raw_records() {
    // The variable works by being set at all: its value is not looked at, so even "0" turns the
    // pass-through on.
    if (!std::getenv("PLOTWERK_RAW_ALL") || document->raw_records.empty()) return;
    const std::vector<std::string> exclude = exclude_list();
    std::vector<std::uint64_t> handles;
    handles.reserve(document->raw_records.size());
    for (const auto& [h, raw] : document->raw_records) handles.push_back(h);
    // Ascending handles make the order of registration independent of how the map iterates.
    std::sort(handles.begin(), handles.end());

    const auto own_version = static_cast<std::uint8_t>(dxf_version);
    // The first pass collects the excluded handles and the second registers the rest, so
    // raw_excluded is complete before the first record is registered.
    auto excluded = std::make_shared<HandleSet>();
    for (std::uint64_t h : handles) {
        const StoredRawRecord& raw = document->raw_records.at(h);
        // A record of another version is not entered as excluded; the second pass counts it as
        // skipped, whatever its names.
        if (raw.version != own_version) continue;
        const std::vector<std::string> names = record_names(*document, static_cast<std::int16_t>(raw.type_code));
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return std::find(exclude.begin(), exclude.end(), n) != exclude.end();
            }))
            excluded->insert(Handle(h));
    }
    raw_excluded = excluded;

    std::size_t registered = 0, skipped = 0, left = 0;
    for (std::uint64_t h : handles) {
        const StoredRawRecord& raw = document->raw_records.at(h);
        if (raw.version != own_version) {
            ++skipped;
            continue;
        }
        if (excluded->contains(Handle(h))) {
            ++left;
            continue;
        }
        // A record without bytes is passed on as an empty span. A negative handle-stream size is
        // raised to 0 first, since the cast to unsigned would turn -1 into an enormous size.
        const std::span<const std::byte> bytes = raw.bytes ? std::span<const std::byte>(*raw.bytes) : std::span<const std::byte>{};
        register_raw_object(Handle(h), bytes, static_cast<std::uint64_t>(std::max<std::int64_t>(0, raw.handle_stream_bits)));
        ++registered;
        // A solid's record from AC1027 on keeps its model in the data store.
        if (dxf_version == DxfVersion::AC1027 || dxf_version == DxfVersion::AC1032)
            if (const EntityType* e = document->get_entity(Handle(h)); e && is_modeler_kind(*e))
                queue_sab_entry(*this, *acis_data_of(*e), Handle(h));
    }
    std::string list;
    for (const std::string& e : exclude) list += (list.empty() ? "\"" : ", \"") + e + "\"";
    const std::string line = fmt::format("[plotwerk raw-all] registered={} excluded={} version-skipped={} exclude=[{}]\n",
                                         registered, left, skipped, list);
    // The line holds text from the environment, so it is printed with fputs, which does not read a
    // percent sign as a format.
    std::fputs(line.c_str(), stderr);
}

}  // namespace plotwerk::io::dwg

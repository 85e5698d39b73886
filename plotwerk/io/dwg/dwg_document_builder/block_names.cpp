// Pass 1, between reading and committing: every block record gets a
// usable, unique name. Anonymous dynamic-block instances take their
// definition's name from extended data, names that lack the number of
// their BLOCK entity or that are bare two-character prefixes are completed,
// and repeated names are made unique.

#include <new>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

using support::text::to_ascii_upper;

struct BlockRef {
    std::size_t position;
    Handle handle;
};

// The headers of the parsed list, in parsed order.
std::vector<BlockRef> block_headers(const std::vector<ParsedEntry>& parsed) {
    std::vector<BlockRef> out;
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (std::holds_alternative<tables::BlockHeaderData>(parsed[i].data)) out.push_back({i, parsed[i].handle});
    return out;
}

tables::BlockHeaderData& header_at(std::vector<ParsedEntry>& parsed, const BlockRef& b) {
    return std::get<tables::BlockHeaderData>(parsed[b.position].data);
}

// The name of a dynamic-block instance's definition, from the extended
// data of "AcDbDynamicBlockTrueName".
std::optional<std::string> true_name(const CadDocument& doc, Handle own, Handle app, bool r2007) {
    auto it = doc.object_raw_xdata.find(own);
    if (it == doc.object_raw_xdata.end()) return std::nullopt;
    for (const auto& [application, bytes] : it->second) {
        if (application != app) continue;
        auto values = eed_codec::decode_values(std::span<const std::uint8_t>(bytes), r2007);
        if (!values) return std::nullopt;
        for (const XDataValue& v : *values)
            if (const auto t = v.as_text(); t && v.kind() == XDataValue::Kind::String && !t->empty() &&
                                            t->front() != '*')
                return std::string(*t);
        return std::nullopt;
    }
    return std::nullopt;
}

// The name of a block's BLOCK entity, read again from its record.
std::optional<std::string> block_entity_name(BuildState& s, Handle block_entity) {
    const auto offset = s.reader.offset_of(block_entity);
    if (!offset || static_cast<std::int64_t>(*offset) < 0) return std::nullopt;
    auto record = s.reader.read_record_at(*offset);
    if (!record || record->type_code != 4) return std::nullopt;
    DwgMergedReader& r = record->reader;
    (void)read_common_entity_data(s.reader, r, 4);
    std::string name = object_reader::read_record_text(r);
    if (!r.check_error()) return std::nullopt;
    return name;
}

bool only_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void repair_block_names(BuildState& s) {
    std::vector<ParsedEntry>& parsed = s.parsed;
    const std::vector<BlockRef> blocks = block_headers(parsed);
    auto rename = [&](const BlockRef& b, std::string name) {
        s.names.blocks[b.handle] = name;
        header_at(parsed, b).name = std::move(name);
    };

    // 1. Dynamic-block true names.
    const ParsedEntry* app = nullptr;
    for (const ParsedEntry& e : parsed)
        if (auto* a = std::get_if<AppIdData>(&e.data); a && a->name == "AcDbDynamicBlockTrueName") {
            app = &e;
            break;
        }
    if (app) {
        const Handle app_handle = app->handle;
        // Upper-cased block names, each with the handles that carry it.
        absl::flat_hash_map<std::string, std::vector<Handle>> by_name;
        for (const BlockRef& b : blocks) by_name[to_ascii_upper(header_at(parsed, b).name)].push_back(b.handle);
        for (const BlockRef& b : blocks) {
            tables::BlockHeaderData& h = header_at(parsed, b);
            if (h.name.size() < 2 || h.name.compare(0, 2, "*U") != 0) continue;
            auto name = true_name(s.doc, b.handle, app_handle, s.r2007_strings());
            if (!name) continue;
            const std::string upper = to_ascii_upper(*name);
            bool taken = false;
            if (auto it = by_name.find(upper); it != by_name.end())
                for (Handle other : it->second) taken = taken || other != b.handle;
            if (taken) continue;
            auto& old = by_name[to_ascii_upper(h.name)];
            old.erase(std::remove(old.begin(), old.end(), b.handle), old.end());
            by_name[upper].push_back(b.handle);
            h.anonymous = false;
            rename(b, std::move(*name));
        }
    }

    // 2. Names completed from the BLOCK entity. A record that cannot be read
    // again keeps the name; one whose reading aborts is reported and the
    // build goes on.
    for (const BlockRef& b : blocks) {
        const tables::BlockHeaderData& h = header_at(parsed, b);
        if (h.name.empty() || h.name.front() != '*' || h.name.size() == 2) continue;
        std::optional<std::string> entity_name;
        try {
            entity_name = block_entity_name(s, h.block_entity);
        } catch (const std::bad_alloc&) {
            throw;  // memory exhaustion ends the read: it is no damage of the record
        } catch (const std::exception& ex) {
            s.report_record("record-decode-failed",
                            fmt::format("Could not read the BLOCK record at handle {} for the name of block {}: {}",
                                        hex_handle(h.block_entity), h.name, unwind_message(&ex)),
                            h.block_entity, s.reader.offset_of(h.block_entity), 4);
        }
        if (!entity_name || entity_name->size() <= h.name.size()) continue;
        if (!support::text::equals_ignore_ascii_case(std::string_view(*entity_name).substr(0, h.name.size()), h.name))
            continue;
        if (!only_digits(std::string_view(*entity_name).substr(h.name.size()))) continue;
        rename(b, std::move(*entity_name));
    }

    // 3. Two-character names numbered by their place in the block control.
    HandleHashMap<std::string> numbered;
    const std::vector<Handle>& listed = s.listed_by(type_code::kBlockControl);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Handle h = listed[i];
        const std::string* name = HandleMaps::find(s.names.blocks, h);
        if (!name || name->size() != 2 || name->front() != '*') continue;
        std::string new_name = fmt::format("{}{}", *name, i);
        s.names.blocks[h] = new_name;
        numbered[h] = std::move(new_name);
    }
    for (const BlockRef& b : blocks)
        if (auto it = numbered.find(b.handle); it != numbered.end()) header_at(parsed, b).name = it->second;

    // 4. Unique names: in each group of one upper-cased name one header
    // keeps it, the others take the name with the first free counter.
    std::vector<std::string> group_order;
    absl::flat_hash_map<std::string, std::vector<BlockRef>> groups;
    absl::flat_hash_set<std::string> used;
    for (const BlockRef& b : blocks) {
        std::string upper = to_ascii_upper(header_at(parsed, b).name);
        used.insert(upper);
        auto& g = groups[upper];
        if (g.empty()) group_order.push_back(upper);
        g.push_back(b);
    }
    for (const std::string& key : group_order) {
        const std::vector<BlockRef>& group = groups[key];
        if (group.size() < 2) continue;
        std::size_t keeper = 0;
        const Handle special = key == "*MODEL_SPACE"   ? s.doc.header.model_space_block_record
                               : key == "*PAPER_SPACE" ? s.doc.header.paper_space_block_record
                                                       : Handle{};
        if (!special.is_null())
            for (std::size_t i = 0; i < group.size(); ++i)
                if (group[i].handle == special) {
                    keeper = i;
                    break;
                }
        std::uint64_t counter = 0;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i == keeper) continue;
            const std::string base = header_at(parsed, group[i]).name;
            for (;;) {
                std::string candidate = fmt::format("{}{}", base, counter++);
                std::string upper = to_ascii_upper(candidate);
                if (used.contains(upper)) continue;
                used.insert(std::move(upper));
                rename(group[i], std::move(candidate));
                break;
            }
        }
    }

    // 5. The drawing's own space records replace the new document's.
    s.doc.block_records.remove("*Model_Space");
    s.doc.block_records.remove("*Paper_Space");
}

}  // namespace plotwerk::io::dwg::builder

#pragma once
// The collection of one object's pairs that the class-backed, registered
// class, context-data, data and geographic-data readers share: the handle
// (the first 5), the owner (the first 330 outside any 102 group), the
// reactors and the extension dictionary are taken; every other pair is kept
// as read for writing back and handed on with its subclass marker.

#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/objects/object.hpp"

namespace plotwerk::io::dxf::reader {

// Handle, owner, reactors and extension dictionary, as every object of
// these readers takes them.
struct CommonGroups {
    Handle handle{};
    Handle owner{};
    std::vector<Handle> reactors;
    std::optional<Handle> xdictionary;
    // Every pair but the handle and the owner, up to the extended data, as
    // read: what the object is written back from.
    PreservedPairs kept;
};

// Reads the object's pairs, taking the common ones and handing every other
// one to store with the subclass marker it stood under.
template <typename Store>
DxfResult<CommonGroups> collect_object_groups(DxfStreamReader& stream, Store&& store) {
    CommonGroups out;
    std::string marker;
    std::string open_group;
    bool owner_taken = false;
    bool in_xdata = false;
    LentPair lent(stream);
    for (;;) {
        auto more = next_record_pair(stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        DxfCodePair& pair = lent.get();
        in_xdata = in_xdata || pair.code == 1001;
        if (pair.code == 5 && out.handle.is_null()) {
            out.handle = parse_dxf_handle(pair.value);
            continue;
        }
        if (pair.code == 330 && open_group.empty() && !owner_taken) {
            out.owner = parse_dxf_handle(pair.value);
            owner_taken = true;
            continue;
        }
        if (!in_xdata) out.kept.emplace_back(pair.code, pair.value);
        switch (pair.code) {
        case 100: marker = pair.value; continue;
        case 102:
            if (pair.value == "}")
                open_group.clear();
            else
                open_group = pair.value;
            continue;
        case 330:
            if (open_group == "{ACAD_REACTORS") {
                out.reactors.push_back(parse_dxf_handle(pair.value));
                continue;
            }
            break;
        case 360:
            if (open_group == "{ACAD_XDICTIONARY") {
                out.xdictionary = parse_dxf_handle(pair.value);
                continue;
            }
            break;
        default: break;
        }
        store(marker, std::move(pair));
    }
    return out;
}

// The collection of the associative and dynamic-block readers, which keep
// every pair as read in `groups` (their writers put the objects back from
// them, extended data included). The handle (any 5) and the owner (the first
// 330 before any subclass marker and outside any 102 group) go into `common`
// only; the reactors and the extension dictionary go into `common` and stay
// in `groups`; every other pair but the 100 and 102 ones is handed to store
// with the subclass marker it stood under.
template <typename Store>
DxfResult<PreservedPairs> collect_kept_groups(DxfStreamReader& stream, ObjectCommonFields& common, Store&& store) {
    PreservedPairs groups;
    std::string marker;
    std::optional<std::string> group;  // the open 102 group
    bool owner_taken = false;
    LentPair lent(stream);
    for (;;) {
        auto more = next_record_pair(stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        DxfCodePair& p = lent.get();
        switch (p.code) {
        case 5: common.handle = parse_dxf_handle(p.value); continue;
        case 100: marker = p.value; break;
        case 102:
            if (p.value == "}")
                group.reset();
            else
                group = p.value;
            break;
        case 330:
            if (group && *group == "{ACAD_REACTORS") {
                common.reactors.push_back(parse_dxf_handle(p.value));
            } else if (!owner_taken && !group && marker.empty()) {
                // The writers put the owner back in the object's head.
                common.owner_handle = parse_dxf_handle(p.value);
                owner_taken = true;
                continue;
            } else {
                store(marker, p.code, p.value);
            }
            break;
        case 360:
            if (group && *group == "{ACAD_XDICTIONARY")
                common.xdictionary_handle = parse_dxf_handle(p.value);
            else
                store(marker, p.code, p.value);
            break;
        default: store(marker, p.code, p.value); break;
        }
        groups.emplace_back(p.code, std::move(p.value));
    }
    return groups;
}

// The common groups into a record that keeps its groups in data.pairs.
template <typename R>
void set_common(R& r, CommonGroups& c) {
    r.handle = c.handle;
    r.owner_handle = c.owner;
    r.reactors = std::move(c.reactors);
    r.xdictionary_handle = c.xdictionary;
    r.data.pairs = std::move(c.kept);
}

}  // namespace plotwerk::io::dxf::reader

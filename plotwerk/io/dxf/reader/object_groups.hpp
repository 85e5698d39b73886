#pragma once
// The collection of one object's pairs that the class-backed, registered
// class, context-data, data and geographic-data readers share: the handle
// (the first 5), the owner (the first 330 outside any 102 group), the
// reactors and the extension dictionary are taken; every other pair is kept
// as read for writing back and handed on with its subclass marker.

#include <optional>
#include <string>
#include <vector>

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
    for (;;) {
        auto next = stream.read_pair();
        if (!next) return std::unexpected(std::move(next.error()));
        if (!*next) break;
        DxfCodePair& pair = **next;
        if (pair.code == 0) {
            stream.push_back(std::move(pair));
            break;
        }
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

#include "plotwerk/passes/dim_header.hpp"

#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::passes {

namespace {

const BlockRecord* record_with(const Table<BlockRecord>& blocks, Handle h) {
    if (h.is_null()) return nullptr;
    for (const BlockRecord& b : blocks)
        if (b.handle == h) return &b;
    return nullptr;
}

std::string without_underscore(std::string_view name) {
    if (name.size() > 1 && name.front() == '_') name.remove_prefix(1);
    return std::string(name);
}

template <typename H>
auto slots(H& h) {
    return std::array{std::pair{&h.dimblk, &h.dimblk_handle}, std::pair{&h.dimblk1, &h.dimblk1_handle},
                      std::pair{&h.dimblk2, &h.dimblk2_handle}, std::pair{&h.dimldrblk, &h.dimldrblk_handle}};
}

}  // namespace

void resolve_arrow_slot(const Table<BlockRecord>& blocks, std::string& name, Handle& handle) {
    const std::string trimmed(support::text::trim(name));
    const bool named = !trimmed.empty() && trimmed != ".";
    if (!record_with(blocks, handle)) {
        const BlockRecord* b = nullptr;
        if (named) {
            b = blocks.get(trimmed);
            if (!b) b = trimmed.starts_with("_") ? blocks.get(trimmed.substr(1)) : blocks.get("_" + trimmed);
        }
        handle = b ? b->handle : Handle{};
    }
    if (named) name = trimmed;
    else if (const BlockRecord* b = record_with(blocks, handle)) name = without_underscore(b->name);
    else name.clear();
}

ArrowHeader resolve_dimension_arrow_header(const Table<BlockRecord>& blocks, const HeaderVariables& header) {
    ArrowHeader out;
    std::size_t i = 0;
    for (auto [name, handle] : slots(header)) {
        out.names[i] = *name;
        out.handles[i] = *handle;
        resolve_arrow_slot(blocks, out.names[i], out.handles[i]);
        ++i;
    }
    return out;
}

void sync_dimension_arrow_header(CadDocument& doc) {
    const ArrowHeader resolved = resolve_dimension_arrow_header(doc.block_records, doc.header);
    std::size_t i = 0;
    for (auto [name, handle] : slots(doc.header)) {
        *name = resolved.names[i];
        *handle = resolved.handles[i];
        ++i;
    }
}

std::string dimension_arrow_dxf_name(const Table<BlockRecord>& blocks, std::string_view name, Handle handle) {
    const std::string_view t = support::text::trim(name);
    if (!t.empty() && t != ".") return std::string(t);
    const BlockRecord* b = record_with(blocks, handle);
    return b && !b->name.empty() ? without_underscore(b->name) : std::string{};
}

}  // namespace plotwerk::passes

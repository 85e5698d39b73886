/*
 * Brings the arrow names and arrow handles of the header into agreement with the block records.
 * For each slot the handle is settled first, from itself or from the name, and the name is then
 * taken from the trimmed text or from the record the handle gives. Resolving works on copies,
 * which sync_dimension_arrow_header writes back to the document.
 */
#include "plotwerk/passes/dim_header.hpp"

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "support/text.hpp"

namespace plotwerk::passes {

namespace {

std::string without_underscore(std::string_view name) {
    // A lone "_" is kept, so a non-empty name never becomes empty.
    if (name.size() > 1 && name.front() == '_') name.remove_prefix(1);
    return std::string(name);
}

// The four arrows of the current records' table, in its order.
constexpr std::array<const CurrentRecord*, 4> arrows() {
    // A fifth arrow would make at() throw, which fails to compile in a constant expression; fewer
    // than four leave a null at the back for the assertion below.
    std::array<const CurrentRecord*, 4> out{};
    std::size_t i = 0;
    for (const CurrentRecord& r : current_records::all())
        if (r.naming == Naming::Arrow) out.at(i++) = &r;
    return out;
}
constexpr std::array<const CurrentRecord*, 4> kArrows = arrows();
static_assert(kArrows.back() != nullptr, "the header has four arrows");

}  // namespace

void resolve_arrow_slot(const Table<BlockRecord>& blocks, std::string& name, Handle& handle) {
    const std::string trimmed(support::text::trim(name));
    const bool named = !trimmed.empty() && trimmed != ".";
    if (!blocks.with_handle(handle)) {
        const BlockRecord* b = nullptr;
        if (named) {
            b = blocks.get(trimmed);
            // "_Dot" is tried next as "Dot", and "Dot" as "_Dot".
            if (!b) b = trimmed.starts_with("_") ? blocks.get(trimmed.substr(1)) : blocks.get("_" + trimmed);
        }
        handle = b ? b->handle : Handle{};
    }
    // This has to follow the settling of the handle, which the second branch reads.
    if (named) name = trimmed;
    else if (const BlockRecord* b = blocks.with_handle(handle)) name = without_underscore(b->name);
    else name.clear();
}

ArrowHeader resolve_dimension_arrow_header(const Table<BlockRecord>& blocks, const HeaderVariables& header) {
    ArrowHeader out;
    for (std::size_t i = 0; i < kArrows.size(); ++i) {
        out.names[i] = header.*kArrows[i]->name;
        out.handles[i] = header.*kArrows[i]->handle;
        resolve_arrow_slot(blocks, out.names[i], out.handles[i]);
    }
    return out;
}

void sync_dimension_arrow_header(CadDocument& doc) {
    const ArrowHeader resolved = resolve_dimension_arrow_header(doc.block_records, doc.header);
    for (std::size_t i = 0; i < kArrows.size(); ++i) {
        doc.header.*kArrows[i]->name = resolved.names[i];
        doc.header.*kArrows[i]->handle = resolved.handles[i];
    }
}

std::string dimension_arrow_dxf_name(const Table<BlockRecord>& blocks, std::string_view name, Handle handle) {
    const std::string_view t = support::text::trim(name);
    if (!t.empty() && t != ".") return std::string(t);
    const BlockRecord* b = blocks.with_handle(handle);
    return b && !b->name.empty() ? without_underscore(b->name) : std::string{};
}

}  // namespace plotwerk::passes

#include "plotwerk/io/dxf/reader/undeclared_names.hpp"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include <vector>

#include "plotwerk/table_key.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The names a drawing uses and its table lacks, each once, in the order of
// first use.
template <typename Table>
class Missing {
public:
    explicit Missing(const Table& table) : table_(table) {}

    void need(std::string_view name) {
        // Most records use the name of the one before them.
        if (name.empty() || name == last_) return;
        last_ = name;
        if (table_.get(name) || !seen_.insert(table_key(name)).second) return;
        names_.emplace_back(name);
    }
    const std::vector<std::string>& names() const noexcept { return names_; }

private:
    const Table& table_;
    std::string last_;
    absl::flat_hash_set<std::string> seen_;
    std::vector<std::string> names_;
};

// One note of the records made: "Made {what} {why}: {names}", what being
// `one` for a single record, else the count and `many`.
void say_made(CadDocument& doc, std::span<const std::string> names, std::string_view one,
              std::string_view many, std::string_view why) {
    const std::string what = names.size() == 1 ? std::string(one) : fmt::format("{} {}", names.size(), many);
    doc.notifications.notify_summary(fmt::format("Made {} {}: {}", what, why, quoted_names(names)));
}

}  // namespace

DxfResult<void> add_undeclared_line_types(CadDocument& doc) {
    Missing missing(doc.line_types);
    for (const Layer& layer : doc.layers) missing.need(layer.line_type);
    for (const SharedEntity& e : doc.entities) {
        missing.need(e->common().linetype.str());
        if (const Insert* insert = e->get_if<Insert>()) {
            for (const AttributeEntity& a : insert->attributes) missing.need(a.common.linetype.str());
        } else if (const PolyfaceMesh* f = e->get_if<PolyfaceMesh>()) {
            for (const PolyfaceVertex& v : f->vertices) missing.need(v.common.linetype.str());
            for (const PolyfaceFace& face : f->faces) missing.need(face.common.linetype.str());
        }
    }
    if (missing.names().empty()) return {};
    for (const std::string& name : missing.names()) {
        LineType t = LineType::make(name);
        auto h = doc.allocate_handle();
        if (!h) return std::unexpected(std::move(h.error()));
        t.handle = *h;
        if (auto added = doc.line_types.add(std::move(t)); !added) return added;
    }
    say_made(doc, missing.names(), "a line type", "line types",
             "that the file uses but does not define, without a pattern");
    return {};
}

DxfResult<void> add_undeclared_blocks(CadDocument& doc) {
    Missing missing(doc.block_records);
    for (const SharedEntity& e : doc.entities)
        if (const Insert* insert = e->get_if<Insert>()) missing.need(insert->block_name);
    if (missing.names().empty()) return {};
    for (const std::string& name : missing.names()) {
        // Its own handle and those of its begin and end, as every block has.
        BlockRecord b = BlockRecord::make(name);
        for (Handle* slot : {&b.handle, &b.block_entity_handle, &b.block_end_handle}) {
            auto h = doc.allocate_handle();
            if (!h) return std::unexpected(std::move(h.error()));
            *slot = *h;
        }
        if (auto added = doc.block_records.add(std::move(b)); !added) return added;
    }
    say_made(doc, missing.names(), "an empty block", "empty blocks",
             "for inserts of blocks that the file does not define");
    return {};
}

std::string quoted_names(std::span<const std::string> names) {
    constexpr std::size_t kShown = 16;
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i > 0) out += ", ";
        out += support::text::quoted(names[i]);
    }
    if (names.size() > kShown) out += fmt::format(" and {} more", names.size() - kShown);
    return out;
}

}  // namespace plotwerk::io::dxf::reader

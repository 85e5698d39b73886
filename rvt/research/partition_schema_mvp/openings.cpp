#include "rvt/research/partition_schema_mvp/openings.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::openings {

namespace {

bool is_candidate(const DecodedElement& e) {
    if (!e.id) return false;
    if (e.class_name == "CurtainWallPanel" || e.class_name == "CurtainWallMullion") return true;
    const auto* cls = first_of(e.fields, "m_revit_class", InstanceField::Kind::Text);
    return cls && cls->text == "FamilyInstance";
}

// The number after the stream name's last "/", or 0.
std::uint32_t partition_number(std::string_view stream) {
    const auto slash = stream.rfind('/');
    return mep::number_after(slash == std::string_view::npos ? stream : stream.substr(slash + 1), "").value_or(0);
}

}  // namespace

void attach_original_symbols(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists) {
    if (release < 2024) return;
    std::set<std::uint32_t> candidates;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (is_candidate(e)) candidates.insert(*e.id);
    if (candidates.empty()) return;
    const auto schema = file.memoised_schema_classes();
    if (!schema) return;
    const auto* graphics = (*schema)->find("GElement");
    if (!graphics) return;
    std::set<std::uint32_t> symbol_tags;
    for (const auto name : {"FamilySymbol", "SysMullionFamSym", "SysPanelFamSym"})
        if (const auto* c = (*schema)->find(name)) symbol_tags.insert(c->tag);

    std::set<std::uint32_t> symbols;
    std::map<std::uint32_t, std::map<std::uint32_t, std::set<std::uint32_t>>> found;  // element -> partition -> values
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
        if (!objects) continue;
        const auto bytes = (*inflated)->data();
        const std::uint32_t partition = partition_number(stream);
        for (const auto& [start, o] : **objects) {
            if (symbol_tags.contains(o.head)) {
                symbols.insert(o.id);
                continue;
            }
            if (o.head != graphics->tag || !candidates.contains(o.id) || start < 4) continue;
            // The symbol id stands in the four bytes just ahead of the object.
            if (const auto v = support::read_le_at<std::uint32_t>(bytes, start - 4)) found[o.id][partition].insert(*v);
        }
    }
    for (auto* list : lists)
        for (auto& e : *list) {
            if (!e.id) continue;
            const auto it = found.find(*e.id);
            if (it == found.end() || it->second.empty()) continue;
            const auto& values = it->second.rbegin()->second;
            if (values.size() != 1) continue;
            const std::uint32_t v = *values.begin();
            if (symbols.contains(v) || v == 0xFFFFFFFFu) push(e.fields, "m_original_symbol", element_ref(v));
        }
}

}  // namespace rvt::research::partition_schema_mvp::openings

/*
 * Finds the host and master symbol of each requested mullion and tells which mullions are plain on
 * both sides. One walk over the records fills two maps keyed by element id, one of plainness
 * verdicts and one of links. They are joined only after the walk, so the order in which mullions,
 * hosts and symbols arrive does not matter.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_mullion_hosts.hpp"

#include <limits>

namespace rvt::research::native_mullion_hosts {

namespace {

using namespace native_graph_reads;

enum class Plainness : std::uint8_t { NotPlain, Plain, Undecided };

struct Link {
    bool usable = false;
    std::optional<std::uint64_t> host, symbol;
};

// Gives none for classes that have no verdict, and Undecided where a symbol's data cannot be read.
// A symbol is plain only with a rectangular or quad profile object in its graph and a negative
// m_profileId: -1 passes, 12 does not.
std::optional<Plainness> plainness_of(const Record& r) {
    const auto& g = *r.graph;
    if (r.class_name == "ArcWall") return Plainness::NotPlain;
    if (r.class_name == "SWall")
        return has_class(g, "ExtrusionGStep") || has_class(g, "ArcWall") ? Plainness::NotPlain : Plainness::Plain;
    if (r.class_name != "SysMullionFamSym") return std::nullopt;
    const auto symbol = first_of_class(g, "SysMullionFamSym");
    if (!symbol) return Plainness::Undecided;
    const auto* own = g.objects[*symbol].value.as_obj();
    if (!own || own->values.empty()) return Plainness::Undecided;
    const auto profile = identifier(own->get("m_profileId"));
    if (!profile) return Plainness::Undecided;
    if (!has_class(g, "SysRectMullionProfile") && !has_class(g, "SysQuadMullionProfile")) return Plainness::NotPlain;
    return *profile < 0 ? Plainness::Plain : Plainness::NotPlain;
}

}  // namespace

// Objects without a readable id under this name are skipped, but the first readable one decides: a
// negative id ends the search with none.
std::optional<std::uint64_t> linked(std::span<const GraphObject> objects, std::string_view name) {
    for (const auto& o : objects) {
        const auto* m = o.value.as_obj();
        if (!m || m->values.empty()) continue;
        const auto* value = m->get(name);
        if (!value) continue;
        const auto id = integer(value->pointer("/m_id/m_id64"));
        if (!id) continue;
        if (*id < 0) return std::nullopt;
        return static_cast<std::uint64_t>(*id);
    }
    return std::nullopt;
}

std::expected<MullionHosts, rvt::error::Error> mullion_hosts(RevitFile& file, const Ids& mullions, const RecordWalk& walk) {
    std::map<std::uint64_t, Plainness> plainness;
    std::map<std::uint64_t, Link> links;
    auto options = walk_options(mullions, {2023, 2027});
    options.classes = {"ArcWall", "SWall", "SysMullionFamSym"};
    auto walked = walk(file, options, [&](Record r) {
        if (!r.class_name || !r.graph) return;
        const std::uint64_t id = r.element_id;
        if (const auto p = plainness_of(r)) {
            const auto [it, fresh] = plainness.try_emplace(id, *p);
            // Conflicting verdicts for one element settle on Undecided, and no later record can
            // lift that.
            if (!fresh && it->second != *p) it->second = Plainness::Undecided;
        }
        // Verdicts are taken before this filter because hosts and symbols need not be among the
        // mullions.
        if (!mullions.contains(id)) return;
        Link read{false, linked(r.graph->objects, field_names::hostId),
                  linked(r.graph->objects, "m_masterSymbolId")};
        read.usable = read.host && read.symbol;
        const auto [it, fresh] = links.try_emplace(id, read);
        // A repeated record must give the same host and symbol, or the link is dropped for good.
        if (!fresh && it->second.usable && !(read.usable && read.host == it->second.host && read.symbol == it->second.symbol))
            it->second.usable = false;
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    MullionHosts out;
    auto plain = [&](std::uint64_t id) {
        const auto it = plainness.find(id);
        return it != plainness.end() && it->second == Plainness::Plain;
    };
    for (const auto& [id, link] : links) {
        if (!link.usable) continue;
        out.host_walls.emplace(id, *link.host);
        out.master_symbols.emplace(id, *link.symbol);
        if (plain(*link.host) && plain(*link.symbol)) out.plain_hosted.insert(id);
    }
    return out;
}

}  // namespace rvt::research::native_mullion_hosts

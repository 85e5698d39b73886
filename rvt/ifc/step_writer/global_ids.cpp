/*
 * Derives GlobalIds by hashing a seed with a list of parts, checks stored ones against the
 * GlobalId form, and gives every Element of a model a candidate id. A valid stored id comes first,
 * then one derived from the stored id of an earlier element with the same tag, then one derived
 * from the model seed. The element pass depends on entity order, because its counters and tag
 * table fill up as it walks. The registry settles repeats by hashing the candidate again until the
 * result is new.
 */
#include "rvt/ifc/step_writer/global_ids.hpp"

#include <tuple>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "support/hash.hpp"
#include "support/ifc_guid.hpp"

namespace rvt::ifc::step_writer {

namespace {

template <typename Parts>
std::string stable_guid_of(std::string_view seed, const Parts& parts) {
    support::hash::Sha256 h;
    h.update(kGlobalIdNamespace);
    h.update(std::string_view("\0", 1));
    h.update(seed);
    for (const auto& part : parts) {
        // The separator keeps the parts "ab", "c" from hashing like "a", "bc"; an empty part still
        // adds its separator.
        h.update(std::string_view("\x1f", 1));
        h.update(std::string_view(part));
    }
    const support::hash::Sha256Digest d = h.finish();
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < 16; ++i) b[i] = d[i];
    // Sets version 8 and the variant bits: 0x3C becomes 0x8C here, and 0xFF becomes 0xBF in byte
    // 8.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x80);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return support::ifc_guid::compress_ifc_guid(b);
}

}  // namespace

std::string stable_guid(std::string_view seed, std::initializer_list<std::string_view> parts) {
    return stable_guid_of(seed, parts);
}

std::string stable_guid(std::string_view seed, const std::vector<std::string>& parts) {
    return stable_guid_of(seed, parts);
}

bool is_valid_global_id(std::string_view text) {
    if (text.size() != 22 || text[0] < '0' || text[0] > '3') return false;
    for (const char c : text) {
        if (support::ifc_guid::kIfcGuidAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::optional<std::string> usable_stored(const std::optional<std::string>& stored) {
    if (stored && is_valid_global_id(*stored)) return stored;
    return std::nullopt;
}

std::vector<std::optional<std::string>> element_global_ids(const IfcModel& model) {
    std::vector<std::optional<std::string>> out(model.entities.size());
    // (tagged, tag or class name, empty or name)
    using Key = std::tuple<bool, std::string, std::string>;
    absl::flat_hash_map<Key, std::uint64_t> counts;
    absl::flat_hash_map<std::string, std::string> tag_table;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const auto* e = model.entities[i].as<entities::Element>();
        if (!e) continue;
        Key key = e->tag ? Key{true, *e->tag, std::string()} : Key{false, e->class_name, e->name};
        // This reference must not outlive another insertion into counts, which may move the
        // entries.
        std::uint64_t& n = counts[key];
        const std::string count = fmt::format("{}", n);
        const auto stored = model.global_ids.elements.find(i);
        // A stored GlobalId that is empty or not of the GlobalId form counts
        // as absent: it comes from the file.
        if (stored != model.global_ids.elements.end() && is_valid_global_id(stored->second)) {
            // With tag "12" on three elements and a stored id on the first alone, the others hash
            // that id with "piece" and "1" or "2".
            if (e->tag && n == 0) tag_table.try_emplace(*e->tag, stored->second);
            out[i] = stored->second;
        } else if (const auto t = e->tag ? tag_table.find(*e->tag) : tag_table.end(); t != tag_table.end()) {
            out[i] = stable_guid(t->second, {"piece", count});
        } else if (e->tag) {
            out[i] = stable_guid(model.seed(), {"element", *e->tag, "", count});
        } else {
            out[i] = stable_guid(model.seed(), {"untagged-element", e->class_name, e->name, count});
        }
        ++n;
    }
    return out;
}

std::string GlobalIdRegistry::claim(std::string candidate) {
    if (used_.insert(candidate).second) return candidate;
    for (std::uint64_t k = 1;; ++k) {
        // Each try hashes the original candidate with the next k, so the result depends on the
        // order of claims.
        std::string next = stable_guid(candidate, {"repeat", fmt::format("{}", k)});
        if (used_.insert(next).second) return next;
    }
}

}  // namespace rvt::ifc::step_writer

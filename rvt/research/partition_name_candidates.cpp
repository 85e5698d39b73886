#include "rvt/research/partition_name_candidates.hpp"

#include <array>
#include <string>

#include "support/text.hpp"

namespace rvt::research::partition_name_candidates {

namespace {

bool contains(std::string_view w, std::string_view part) { return w.find(part) != std::string_view::npos; }

template <std::size_t N>
bool contains_any(std::string_view w, const std::array<std::string_view, N>& parts) {
    for (const auto p : parts)
        if (contains(w, p)) return true;
    return false;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool has_letter(std::string_view t) {
    // Nearly every name holds an ASCII letter: answer those without decoding.
    bool non_ascii = false;
    for (const char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
        non_ascii |= c >= 0x80;
    }
    if (!non_ascii) return false;
    for (const char32_t c : support::text::to_utf32(t)) {
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) return true;
        if (c > 0xA9 && support::text::is_alphabetic(c)) return true;
    }
    return false;
}

}  // namespace

std::optional<NameBucket> classify_name(std::string_view x) {
    const std::string_view t = support::text::trim(x);
    if (t.size() < 2 || t.size() > 80) return std::nullopt;
    if (contains(t, "://")) return std::nullopt;
    if (t.size() >= 9 && (t.starts_with("autodesk.") || t.starts_with("Uniformat") || t.starts_with("OmniClass")))
        return std::nullopt;
    std::size_t hex = 0;
    for (const char c : t) hex += is_hex(c) ? 1 : 0;
    if (hex >= 32 || !has_letter(t)) return std::nullopt;

    const std::string w = support::text::to_ascii_lower(x);
    static constexpr std::array<std::string_view, 11> kMaterials = {
        "concrete", "gypsum", "glass", "steel", "aluminum", "aluminium", "brick", "insulation", "hardwood", "masonry", "wood"};
    if (contains_any(w, kMaterials)) {
        if (contains(w, "mats/") || contains(w, "mats\\") || w.ends_with(".xml")) return std::nullopt;
        return NameBucket::Material;
    }
    if (w == "roof" || (w.size() >= 6 && w.starts_with("level ")) || w == "ground floor" || contains(w, "first floor") ||
        contains(w, "second floor"))
        return NameBucket::Level;
    static constexpr std::array<std::string_view, 5> kRooms = {"conference", "corridor", "lobby", "office", "classroom"};
    if (contains_any(w, kRooms)) {
        if (w.size() <= 48) return NameBucket::Room;
        return std::nullopt;
    }
    if (w.size() >= 6 && w.starts_with("space ") && w.size() <= 48) return NameBucket::Room;
    return std::nullopt;
}

bool is_building_storey_name(std::string_view x) {
    const std::string_view t = support::text::trim(x);
    if (t.empty()) return false;
    const std::string w = support::text::to_ascii_lower(t);
    static constexpr std::array<std::string_view, 5> kNot = {"head", "layout", "upgrade", "view", "plan"};
    if (contains_any(w, kNot)) return false;
    static constexpr std::array<std::string_view, 9> kNames = {"roof",        "podium",      "basement",
                                                               "mezzanine",   "groundfloor", "first floor",
                                                               "third floor", "ground floor", "second floor"};
    for (const auto n : kNames)
        if (w == n) return true;
    if (w.size() <= 6 || !w.starts_with("level ")) return false;
    for (const char32_t c : support::text::to_utf32(std::string_view(w).substr(6)))
        if (!(c >= U'0' && c <= U'9') && !support::text::is_white_space(c)) return false;
    return true;
}

std::set<std::pair<NameBucket, std::string>> collect_name_candidates(std::span<const std::string_view> texts) {
    std::set<std::pair<NameBucket, std::string>> out;
    for (const auto text : texts)
        if (const auto bucket = classify_name(text)) out.emplace(*bucket, std::string(support::text::trim(text)));
    return out;
}

}  // namespace rvt::research::partition_name_candidates

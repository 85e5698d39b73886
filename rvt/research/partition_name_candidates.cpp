/*
 * Sorts the texts of a project into material, level and room names by the keywords they hold, and
 * tests whether a text names a building storey. The string records of a file pass through
 * collect_name_candidates, which drops repeats and asks classify_name for a bucket; the result is
 * kept on the file for later calls. classify_name first refuses texts by length, shape and
 * content, then decides by keyword, with material before level before room. The storey test is
 * separate and stricter, since it matches the whole trimmed text.
 */
#include "rvt/research/partition_name_candidates.hpp"

#include <array>
#include <string>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "rvt/object_graph.hpp"
#include "rvt/reader.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_name_candidates {

namespace {

constexpr MemoKey<NameCandidates> kStringRecordCandidates;

bool contains(std::string_view w, std::string_view part) { return w.find(part) != std::string_view::npos; }

template <std::size_t N>
bool contains_any(std::string_view w, const std::array<std::string_view, N>& parts) {
    for (const auto p : parts)
        if (contains(w, p)) return true;
    return false;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Which keywords a lower-cased text holds: the material words ("concrete",
// "gypsum", "glass", "steel", "aluminum", "aluminium", "brick", "insulation",
// "hardwood", "masonry", "wood"), the room words ("conference", "corridor",
// "lobby", "office", "classroom") and the floors of a level ("first floor",
// "second floor"). Every text of a file is classified and nearly none holds
// one, so the text is passed over once, looking further only where a byte
// starts a keyword.
struct Keywords {
    bool material = false;
    bool room = false;
    bool floor = false;
};

// Expects lower-cased text and matches inside words, so "plywood" counts as material. The scan
// ends at the first material word, which can leave room and floor unset; classify_name therefore
// has to look at material first.
Keywords keywords_in(std::string_view w) {
    Keywords k;
    const auto at = [&](std::size_t i, std::string_view word) { return w.compare(i, word.size(), word) == 0; };
    for (std::size_t i = 0; i < w.size() && !k.material; ++i) {
        switch (w[i]) {
            case 'a': k.material = at(i, "aluminum") || at(i, "aluminium"); break;
            case 'b': k.material = at(i, "brick"); break;
            case 'c':
                // Plain assignment loses nothing, as the loop runs only while material is false;
                // room and floor must be or-ed to survive later bytes.
                k.material = at(i, "concrete");
                k.room = k.room || at(i, "conference") || at(i, "corridor") || at(i, "classroom");
                break;
            case 'f': k.floor = k.floor || at(i, "first floor"); break;
            case 'g': k.material = at(i, "gypsum") || at(i, "glass"); break;
            case 'h': k.material = at(i, "hardwood"); break;
            case 'i': k.material = at(i, "insulation"); break;
            case 'l': k.room = k.room || at(i, "lobby"); break;
            case 'm': k.material = at(i, "masonry"); break;
            case 'o': k.room = k.room || at(i, "office"); break;
            case 's':
                k.material = at(i, "steel");
                k.floor = k.floor || at(i, "second floor");
                break;
            case 'w': k.material = at(i, "wood"); break;
            default: break;
        }
    }
    return k;
}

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
        // No code point from 0x80 to 0xA9 is alphabetic, so the table lookup starts above them.
        if (c > 0xA9 && support::text::is_alphabetic(c)) return true;
    }
    return false;
}

}  // namespace

std::optional<NameBucket> classify_name(std::string_view x) {
    const std::string_view t = support::text::trim(x);
    // Sizes count bytes, not characters: 41 two-byte letters make 82 and are refused.
    if (t.size() < 2 || t.size() > 80) return std::nullopt;
    if (contains(t, "://")) return std::nullopt;
    if (t.size() >= 9 && (t.starts_with("autodesk.") || t.starts_with("Uniformat") || t.starts_with("OmniClass")))
        return std::nullopt;
    // Hex digits are counted wherever they stand, so a GUID is refused with or without its
    // hyphens.
    std::size_t hex = 0;
    for (const char c : t) hex += is_hex(c) ? 1 : 0;
    if (hex >= 32 || !has_letter(t)) return std::nullopt;

    // The whole text is lower-cased (its surrounding spaces too: " Roof" is
    // no level); short texts, nearly all of them, on the stack.
    std::array<char, 128> stack;
    std::string heap;
    std::string_view w;
    // The untrimmed text is measured here: 80 bytes of name with enough spaces around them can
    // exceed the stack buffer.
    if (x.size() <= stack.size()) {
        for (std::size_t i = 0; i < x.size(); ++i) stack[i] = ascii_lower(x[i]);
        w = std::string_view(stack.data(), x.size());
    } else {
        heap = support::text::to_ascii_lower(x);
        w = heap;
    }
    const Keywords k = keywords_in(w);
    if (k.material) {
        // A material word inside a path or XML file name, such as "mats/brick.png", gives no
        // bucket at all, even if a room word is present.
        if (contains(w, "mats/") || contains(w, "mats\\") || w.ends_with(".xml")) return std::nullopt;
        return NameBucket::Material;
    }
    // Tested before the room words, so "level 2 office" and "first floor corridor" are levels.
    if (w == "roof" || (w.size() >= 6 && w.starts_with("level ")) || w == "ground floor" || k.floor) return NameBucket::Level;
    if (k.room) {
        if (w.size() <= 48) return NameBucket::Room;
        return std::nullopt;
    }
    if (w.size() >= 6 && w.starts_with("space ") && w.size() <= 48) return NameBucket::Room;
    return std::nullopt;
}

// Trims before comparing, unlike the level test in classify_name, so " Roof" is accepted here.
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
    // After "level " just digits and white space may follow: "Level 02" passes, "Level 2A" does
    // not.
    for (const char32_t c : support::text::to_utf32(std::string_view(w).substr(6)))
        if (!(c >= U'0' && c <= U'9') && !support::text::is_white_space(c)) return false;
    return true;
}

NameCandidates collect_name_candidates(std::span<const std::string_view> texts) {
    NameCandidates out;
    // The same text recurs many times; it is classified once.
    absl::flat_hash_set<std::string_view> seen;
    for (const auto text : texts) {
        if (!seen.insert(text).second) continue;
        if (const auto bucket = classify_name(text)) out.emplace(*bucket, std::string(support::text::trim(text)));
    }
    return out;
}

std::shared_ptr<const NameCandidates> string_record_name_candidates(RevitFile& file) {
    if (auto kept = file.memos().get(kStringRecordCandidates)) return kept;
    auto records = file.partition_string_records();
    // Without records the empty result is returned but not kept, so a later call tries again.
    if (!records || !*records) return std::make_shared<const NameCandidates>();
    std::vector<std::string_view> texts;
    texts.reserve((*records)->size());
    for (const auto& r : **records) texts.push_back(r.text);
    // The chosen names are copied into strings, so the kept result does not depend on the records.
    auto out = std::make_shared<const NameCandidates>(collect_name_candidates(texts));
    file.memos().keep(kStringRecordCandidates, out);
    return out;
}

}  // namespace rvt::research::partition_name_candidates

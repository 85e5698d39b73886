/*
 * Turns DXF bytes, text or binary, into one flat list of group code and value pairs, and answers
 * questions about that list. Both forms end up as the same kind of pair with the value held as a
 * string, so the checks and look-ups need not know which form was read. Input that can't be split
 * into pairs gives an empty list, which the checker reports as a problem of its own. The checker
 * collects its findings as messages instead of stopping at the first, so an empty result means
 * that it found nothing wrong. No state is kept between calls.
 */
#include "dxf_checker.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <set>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "plotwerk/group_code_value.hpp"
#include "plotwerk/io/dxf/writer/binary_writer.hpp"

namespace plotwerk::io::dxf::writer::testing {

namespace {

std::vector<Pair> read_text(std::string_view s) {
    std::vector<Pair> out;
    std::size_t pos = 0;
    // Takes one line without its CR LF and moves pos past it. A last line with no CR LF counts as
    // a failure, and a bare LF does not end a line.
    auto line = [&](std::string& l) {
        std::size_t e = s.find("\r\n", pos);
        if (e == std::string_view::npos) return false;
        l.assign(s.substr(pos, e - pos));
        pos = e + 2;
        return true;
    };
    std::string code, value;
    while (pos < s.size()) {
        // The code line must be taken before the value line. A code with no value after it drops
        // the whole list, not just the last pair.
        if (!line(code) || !line(value)) return {};
        // Codes may be padded on the left, so "  0" reads as 0. Everything after the padding must
        // be digits (or a minus sign in front), so a trailing blank fails the test on p below.
        std::size_t first = code.find_first_not_of(' ');
        if (first == std::string::npos) return {};
        int c = 0;
        auto [p, ec] = std::from_chars(code.data() + first, code.data() + code.size(), c);
        if (ec != std::errc() || p != code.data() + code.size()) return {};
        out.emplace_back(c, value);
    }
    return out;
}

// A number of fixed width at pos, as text: integers as std::to_string
// writes them, reals in fmt's shortest form. False when the bytes run out.
template <typename T>
bool take_number(std::string_view s, std::size_t& pos, std::string& value) {
    if (pos + sizeof(T) > s.size()) return false;
    T v;
    // The bytes are copied because pos may fall at an address not aligned for T.
    std::memcpy(&v, s.data() + pos, sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
        value = fmt::format("{}", v);
    else
        value = std::to_string(v);
    pos += sizeof(T);
    return true;
}

std::vector<Pair> read_binary(std::string_view s) {
    std::vector<Pair> out;
    std::size_t pos = kBinaryDxfSentinel.size();
    auto need = [&](std::size_t n) { return pos + n <= s.size(); };
    while (pos < s.size()) {
        if (!need(2)) return {};
        // The code is stored low byte first: 0x4A 0x01 gives 0x014A, which is 330. The casts to
        // unsigned char keep bytes of 0x80 and above from being sign-extended into the other half.
        // Going through int16_t then lets negative codes come out negative.
        auto raw = static_cast<std::uint16_t>(static_cast<unsigned char>(s[pos]) | (static_cast<unsigned char>(s[pos + 1]) << 8));
        pos += 2;
        int code = static_cast<std::int16_t>(raw);
        std::string value;
        // The code alone decides how many bytes the value takes, so one misjudged type would shift
        // every pair after it.
        switch (GroupCodeValueType::from_raw_code(code)) {
        case GroupCodeValueType::Text:
        case GroupCodeValueType::Handle: {
            std::size_t e = s.find('\0', pos);
            if (e == std::string_view::npos) return {};
            value.assign(s.substr(pos, e - pos));
            pos = e + 1;
            break;
        }
        case GroupCodeValueType::Bool:
            if (!need(1)) return {};
            value = std::to_string(static_cast<unsigned char>(s[pos]));
            pos += 1;
            break;
        // Both kinds take two bytes here; only Bool is read as a single byte.
        case GroupCodeValueType::Byte:
        case GroupCodeValueType::Int16:
            if (!take_number<std::int16_t>(s, pos, value)) return {};
            break;
        case GroupCodeValueType::Int32:
            if (!take_number<std::int32_t>(s, pos, value)) return {};
            break;
        case GroupCodeValueType::Int64:
            if (!take_number<std::int64_t>(s, pos, value)) return {};
            break;
        case GroupCodeValueType::Double:
            if (!take_number<double>(s, pos, value)) return {};
            break;
        // One length byte, then that many bytes, written as upper-case hex: 02 0A FF becomes
        // "0AFF". A length of 0 gives an empty value.
        case GroupCodeValueType::Binary: {
            if (!need(1)) return {};
            std::size_t n = static_cast<unsigned char>(s[pos]);
            ++pos;
            if (!need(n)) return {};
            for (std::size_t i = 0; i < n; ++i) value += fmt::format("{:02X}", static_cast<unsigned char>(s[pos + i]));
            pos += n;
            break;
        }
        // Without a known width there is no way to find the next pair, so the read gives up.
        default: return {};
        }
        out.emplace_back(code, std::move(value));
    }
    return out;
}

// ok is true only if the whole string is hex digits and fits 64 bits; an empty string fails. Look
// at ok before using the result, since "1G" returns 1 with ok false.
std::uint64_t hex(const std::string& s, bool& ok) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    ok = ec == std::errc() && p == s.data() + s.size() && !s.empty();
    return v;
}

// Codes whose value is the handle of another record. A record's own handle (5 or 105) is not among
// them.
bool is_pointer_code(int code) { return (code >= 320 && code <= 369) || (code >= 390 && code <= 399); }

}  // namespace

std::vector<Pair> read_pairs(const std::vector<std::uint8_t>& bytes) {
    std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (s.starts_with(kBinaryDxfSentinel)) return read_binary(s);
    return read_text(s);
}

// Works in two passes: the first checks sections, 102 groups and handles and gathers the handles,
// the second resolves pointers against them.
std::vector<std::string> check_dxf(const std::vector<Pair>& pairs) {
    std::vector<std::string> problems;
    if (pairs.empty()) return {"no pairs"};
    if (pairs.back() != Pair{0, "EOF"}) problems.push_back("EOF is not last");
    bool in_section = false;
    std::string open_group;
    std::set<std::uint64_t> handles;
    std::uint64_t seed = 0;
    bool record_handle_seen = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        if (code == 0 && value == "SECTION") {
            if (in_section) problems.push_back(fmt::format("nested SECTION at pair {}", i));
            if (i + 1 >= pairs.size() || pairs[i + 1].first != 2) problems.push_back("SECTION without name");
            in_section = true;
        } else if (code == 0 && value == "ENDSEC") {
            if (!in_section) problems.push_back(fmt::format("ENDSEC outside a section at pair {}", i));
            in_section = false;
        } else if (code == 0 && value == "EOF") {
            if (in_section) problems.push_back("EOF inside a section");
            if (i + 1 != pairs.size()) problems.push_back("pairs after EOF");
        } else if (code == 0 && !in_section) {
            problems.push_back(fmt::format("record {} outside a section", value));
        }
        // A group may not run over into the next record. Clearing it here gives one message for
        // each unclosed group and lets the new record start afresh.
        if (code == 0 && !open_group.empty()) {
            problems.push_back(fmt::format("102 group {} not closed before pair {}", open_group, i));
            open_group.clear();
        }
        if (code == 102) {
            // Data of the drawing's own (an xrecord's) may close a group
            // with its name in front: "NAME}" closes "{NAME".
            if (value == "}" || (!open_group.empty() && value == open_group.substr(1) + "}")) {
                if (open_group.empty()) problems.push_back(fmt::format("stray 102 }} at pair {}", i));
                open_group.clear();
            } else if (value.starts_with("{")) {
                if (!open_group.empty()) problems.push_back(fmt::format("nested 102 group at pair {}", i));
                open_group = value;
            }
        }
        if (code == 9 && value == "$HANDSEED" && i + 1 < pairs.size()) {
            bool ok;
            seed = hex(pairs[i + 1].second, ok);
            if (!ok) problems.push_back("bad $HANDSEED");
        }
        // A record's own handle is its first 5 (or 105) group; later 5 groups
        // of the record are values (the sort handles of a draw-order table).
        if (code == 0) record_handle_seen = false;
        // The value of $HANDSEED also has code 5 but belongs to no record; counted as a handle, it
        // would always fail the comparison with the seed below.
        if ((code == 5 || code == 105) && !record_handle_seen && !(i > 0 && pairs[i - 1] == Pair{9, "$HANDSEED"})) {
            record_handle_seen = true;
            bool ok;
            std::uint64_t h = hex(value, ok);
            if (!ok || h == 0) problems.push_back(fmt::format("bad handle {} at pair {}", value, i));
            else if (!handles.insert(h).second) problems.push_back(fmt::format("handle {} repeated", value));
        }
    }
    if (in_section) problems.push_back("last section not closed");
    // The seed is the next free handle, so it must be above every one in use: with seed 2F, handle
    // 2E passes and 2F is reported. If no $HANDSEED was met, seed is still 0 and every handle is
    // reported.
    for (std::uint64_t h : handles)
        if (h >= seed) problems.push_back(fmt::format("handle {:X} not below $HANDSEED {:X}", h, seed));
    // This needs its own pass because a pointer may name a record that comes later in the file.
    // Handle 0 is the null pointer and needs no record.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        if (!is_pointer_code(code)) continue;
        bool ok;
        std::uint64_t h = hex(value, ok);
        if (!ok) problems.push_back(fmt::format("bad pointer {} {} at pair {}", code, value, i));
        else if (h != 0 && !handles.contains(h))
            problems.push_back(fmt::format("pointer {} {} at pair {} names no record", code, value, i));
    }
    return problems;
}

// Collects across every section of that name. The name pair itself counts as inside, so asking for
// code 2 returns the section's name as well.
std::vector<std::string> values_in(const std::vector<Pair>& pairs, std::string_view section, int code) {
    std::vector<std::string> out;
    bool inside = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] == Pair{0, "SECTION"} && i + 1 < pairs.size()) inside = pairs[i + 1].second == section;
        else if (pairs[i] == Pair{0, "ENDSEC"}) inside = false;
        else if (inside && pairs[i].first == code) out.push_back(pairs[i].second);
    }
    return out;
}

// Takes the first match and gathers pairs up to the next code 9 or 0, so a point yields its 10, 20
// and 30 pairs. A missing variable and one without values both give an empty list.
std::vector<Pair> header_variable(const std::vector<Pair>& pairs, std::string_view name) {
    std::vector<Pair> out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first != 9 || pairs[i].second != name) continue;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 9 && pairs[j].first != 0; ++j)
            out.push_back(pairs[j]);
        break;
    }
    return out;
}

// Keeps file order and any repeated names, which a map would lose. The first code 0 after the
// section name ends the header.
std::vector<std::pair<std::string, std::vector<Pair>>> header_variables(const std::vector<Pair>& pairs) {
    std::vector<std::pair<std::string, std::vector<Pair>>> out;
    bool in_header = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [code, value] = pairs[i];
        if (!in_header) {
            in_header = code == 2 && value == "HEADER" && i > 0 && pairs[i - 1] == Pair{0, "SECTION"};
        } else if (code == 0) {
            break;
        } else if (code == 9) {
            out.emplace_back(value, std::vector<Pair>{});
        } else if (!out.empty()) {
            out.back().second.push_back(pairs[i]);
        }
    }
    return out;
}

std::vector<Pair> read_other_writers_pairs(const std::vector<std::byte>& bytes) {
    std::vector<std::uint8_t> text;
    text.reserve(bytes.size());
    for (std::byte b : bytes) {
        // read_text splits only at CR LF, so a lone LF gets a CR in front: "0\nEOF\n" becomes
        // "0\r\nEOF\r\n". Lines that already end in CR LF are left as they are.
        if (b == std::byte{'\n'} && (text.empty() || text.back() != '\r')) text.push_back('\r');
        text.push_back(std::to_integer<std::uint8_t>(b));
    }
    return read_pairs(text);
}

// Returns the first such record without its leading 0 pair; the result is empty if there is none.
std::vector<Pair> record_of_type(const std::vector<Pair>& pairs, std::string_view type) {
    std::vector<Pair> out;
    auto it = std::find(pairs.begin(), pairs.end(), Pair{0, std::string(type)});
    if (it == pairs.end()) return out;
    for (++it; it != pairs.end() && it->first != 0; ++it) {
        out.push_back(*it);
        // Leading blanks go, so padded numbers compare equal to unpadded ones. For a value of
        // blanks only, find_first_not_of returns npos and the whole value is erased.
        out.back().second.erase(0, out.back().second.find_first_not_of(' '));
    }
    return out;
}

// GoogleTest takes only letters, digits and underscores in parameter names, so "a-1.dxf" becomes
// "a_1_dxf". Names must also stay unique within a suite, and "a-1" and "a.1" would both become
// "a_1".
std::string test_name_of(std::string_view file_name) {
    std::string n(file_name);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

}  // namespace plotwerk::io::dxf::writer::testing

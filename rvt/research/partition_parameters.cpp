/*
 * Reads parameter values out of the partition streams by searching for the parameter's id as eight
 * little-endian bytes and decoding what lies beside it. each_stream supplies the bytes with their
 * data objects, owning_object ties a hit to an element, and LatestCopy settles the copies of a
 * value by the stream's generation. The single-parameter scans search whole streams, while
 * scan_parameter_entries searches inside the wanted objects for several parameters in one pass.
 * find_parameter_definitions works the other way round, from a known text to the id of the object
 * that holds it.
 */
#include "rvt/research/partition_parameters.hpp"

#include <cmath>
#include <optional>

#include "rvt/reader.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_parameters {

namespace {

namespace pdo = partition_data_objects;
namespace pn = partition_needles;
using partition_room_parameters::LatestCopy;

// The bytes are a view that each_stream keeps alive only during the visit, so a visitor must copy
// what it wants to retain.
struct Stream {
    std::span<const std::byte> bytes;
    std::shared_ptr<const pdo::ObjectList> objects;
    std::uint32_t generation = 0;
};

// Every partition stream with its data objects; streams that cannot be read
// are skipped.
template <typename Visit>
void each_stream(RevitFile& file, Visit&& visit) {
    for (const auto& name : file.partition_stream_names()) {
        auto bytes = file.inflated_partition(name);
        if (!bytes) continue;
        auto objects = pdo::memoised_partition_data_objects(file, name);
        if (!objects) continue;
        visit(Stream{(*bytes)->data(), *objects, partition_room_parameters::partition_number_or_zero(name)});
    }
}

std::optional<std::string> text_after(std::span<const std::byte> b, std::uint64_t p) {
    // A zero count is a valid, empty text and not a failed read, so it is still offered as a copy.
    if (support::read_le_at<std::uint32_t>(b, p + 8) == 0u) return std::string();
    return pdo::utf16_entry(b, p + 8);
}

// p is the offset of the parameter id. Integers and texts follow it, but a number precedes it: for
// p at 100 the double fills 92 to 100, while an integer starts at 108.
std::optional<EntryValue> entry_at(std::span<const std::byte> b, std::uint64_t p, EntryKind kind) {
    switch (kind) {
        case EntryKind::Integer:
            if (const auto v = support::read_le_at<std::uint32_t>(b, p + 8)) return EntryValue{*v};
            return std::nullopt;
        case EntryKind::Text:
            if (auto t = text_after(b, p)) return EntryValue{std::move(*t)};
            return std::nullopt;
        case EntryKind::Number:
            if (p < 8) return std::nullopt;
            if (const auto v = support::read_le_at<double>(b, p - 8); v && std::isfinite(*v)) return EntryValue{*v};
            return std::nullopt;
    }
    return std::nullopt;
}

// Offers every owned hit of one parameter over the whole of each stream.
template <typename T, typename Decode>
std::map<std::uint32_t, T> scan_whole(RevitFile& file, const std::set<std::uint32_t>& elements, std::int64_t parameter,
                                      Decode&& decode) {
    LatestCopy<T> latest;
    const auto needle = pn::le_bytes_of(parameter);
    each_stream(file, [&](const Stream& s) {
        pn::for_each_hit(s.bytes, needle, needle.size(), [&](std::uint64_t p) {
            auto value = decode(s.bytes, p);
            // Returning true continues the search; a hit that cannot be decoded is taken as a
            // chance match and must not end the stream.
            if (!value) return true;
            const auto owner = pdo::owning_object(*s.objects, p);
            if (owner && elements.contains(owner->second.id)) latest.offer(owner->second.id, s.generation, std::move(*value));
            return true;
        });
    });
    return std::move(latest).into_values();
}

}  // namespace

std::map<std::uint32_t, std::string> scan_text_parameter(RevitFile& file, std::uint32_t release,
                                                         const std::set<std::uint32_t>& elements, std::int64_t parameter) {
    if (release < 2024 || elements.empty()) return {};
    auto texts = scan_whole<std::string>(file, elements, parameter, text_after);
    // Empty texts are removed only after the copies are settled, so an empty copy takes part in
    // that choice instead of being ignored.
    std::erase_if(texts, [](const auto& kv) { return kv.second.empty(); });
    return texts;
}

std::map<std::uint32_t, std::uint32_t> scan_integer_parameter(RevitFile& file, std::uint32_t release,
                                                              const std::set<std::uint32_t>& elements, std::int64_t parameter) {
    if (release < 2024 || elements.empty()) return {};
    return scan_whole<std::uint32_t>(file, elements, parameter, [](std::span<const std::byte> b, std::uint64_t p) {
        // The bits are returned unsigned, so a stored -1 arrives as 4294967295.
        return support::read_le_at<std::uint32_t>(b, p + 8);
    });
}

std::map<std::int64_t, std::map<std::uint32_t, EntryValue>> scan_parameter_entries(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& elements,
    const std::vector<std::pair<std::int64_t, EntryKind>>& parameters) {
    if (parameters.empty() || release < 2024 || elements.empty()) return {};
    std::vector<std::array<std::byte, 8>> needles;
    for (const auto& [id, kind] : parameters) needles.push_back(pn::le_bytes_of(id));
    // One collector for each parameter, matched to needles and parameters by index.
    std::vector<LatestCopy<EntryValue>> latest(parameters.size());
    each_stream(file, [&](const Stream& s) {
        for (const auto& [start, object] : *s.objects) {
            if (!elements.contains(object.id)) continue;
            const std::uint64_t from = start + 20;
            const auto range = s.bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(object.end - from));
            for (std::size_t k = 0; k < parameters.size(); ++k) {
                const EntryKind kind = parameters[k].second;
                pn::for_each_hit(range, needles[k], 8, [&](std::uint64_t rel) {
                    const std::uint64_t p = from + rel;
                    const auto owner = pdo::owning_object(*s.objects, p);
                    // A hit within this range can belong to another object; it is then left to
                    // that object's own turn, if wanted.
                    if (!owner || owner->second.id != object.id) return true;
                    // The search skips the object's first 20 bytes, and the double before the id
                    // must do so too. For an object at 1000, a hit at 1024 would read from 1016
                    // and is refused; 1028 is the first allowed.
                    if (kind == EntryKind::Number && p < start + 28) return true;
                    if (auto v = entry_at(s.bytes, p, kind)) latest[k].offer(object.id, s.generation, std::move(*v));
                    return true;
                });
            }
        }
    });
    std::map<std::int64_t, std::map<std::uint32_t, EntryValue>> out;
    // A parameter without any value still gets an empty map, and one listed twice keeps the result
    // of its last listing.
    for (std::size_t k = 0; k < parameters.size(); ++k) out.insert_or_assign(parameters[k].first, std::move(latest[k]).into_values());
    return out;
}

std::map<std::int64_t, std::map<std::uint32_t, std::uint32_t>> scan_integer_parameters(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& elements, const std::vector<std::int64_t>& parameters) {
    std::vector<std::pair<std::int64_t, EntryKind>> listed;
    for (const auto id : parameters) listed.emplace_back(id, EntryKind::Integer);
    std::map<std::int64_t, std::map<std::uint32_t, std::uint32_t>> out;
    for (auto& [id, values] : scan_parameter_entries(file, release, elements, listed)) {
        auto& ints = out[id];
        for (const auto& [element, v] : values)
            if (const auto* i = std::get_if<std::uint32_t>(&v)) ints.emplace(element, *i);
    }
    return out;
}

std::map<std::string, std::uint32_t> find_parameter_definitions(RevitFile& file, std::uint32_t release) {
    if (release < 2024) return {};
    // Built once, as UTF-16LE: a zero byte follows each ASCII character, so the 25 characters
    // become 50 bytes.
    static const auto needle = [] {
        std::vector<std::byte> n;
        for (char c : std::string_view("autodesk.parameter.group:")) {
            n.push_back(static_cast<std::byte>(c));
            n.push_back(std::byte{0});
        }
        return n;
    }();
    // name -> the owner's id, or none once two owners disagree
    std::map<std::string, std::optional<std::uint32_t>> found;
    each_stream(file, [&](const Stream& s) {
        pn::for_each_hit(s.bytes, needle, needle.size(), [&](std::uint64_t p) {
            if (p < 4 || !pdo::utf16_entry(s.bytes, p - 4)) return true;
            // The four bytes before the hit count the units of the whole group text, so q lies
            // just past it: with p at 1000 and 40 units, q is 1080.
            const std::uint64_t q = p + 2ull * *support::read_le_at<std::uint32_t>(s.bytes, p - 4);
            std::optional<std::string> name;
            // The name's exact distance from the group text is not assumed, so the first readable
            // text of at least two units within 64 offsets is taken.
            for (std::uint64_t j = 0; j < 64 && !name; ++j) {
                const auto n = support::read_le_at<std::uint32_t>(s.bytes, q + j);
                if (n && *n >= 2) name = pdo::utf16_entry(s.bytes, q + j);
            }
            if (!name) return true;
            const auto owner = pdo::owning_object(*s.objects, p);
            if (!owner) return true;
            const auto [it, fresh] = found.try_emplace(std::move(*name), owner->second.id);
            // Generations are not weighed here, so an older stream that gives the name another
            // owner also removes it.
            if (!fresh && it->second != owner->second.id) it->second.reset();
            return true;
        });
    });
    std::map<std::string, std::uint32_t> out;
    for (auto& [name, id] : found)
        if (id) out.emplace(name, *id);
    return out;
}

}  // namespace rvt::research::partition_parameters

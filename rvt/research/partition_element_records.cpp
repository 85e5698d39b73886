#include "rvt/research/partition_element_records.hpp"

#include <cstring>
#include <utility>

#include "support/byte_cursor.hpp"

namespace rvt::research::partition_element_records {

namespace {

constexpr std::uint32_t kMaxReferences = 1024;

constexpr std::pair<std::int64_t, std::string_view> kClasses[] = {
    {-2000011, "Wall"},
    {-2000014, "Window"},
    {-2000023, "Door"},
    {-2000032, "Floor"},
    {-2000035, "Roof"},
    {-2000038, "Ceiling"},
    {-2000080, "Furniture"},
    {-2000100, "Column"},
    {-2000120, "Stair"},
    {-2000123, "StairsStringer"},
    {-2000126, "Railing"},
    {-2000151, "GenericModel"},
    {-2000160, "Room"},
    {-2000170, "CurtainWallPanel"},
    {-2000171, "CurtainWallMullion"},
    {-2000180, "Ramp"},
    {-2000181, "WallSweep"},
    {-2000919, "StairsRun"},
    {-2000920, "StairsLanding"},
    {-2001000, "Casework"},
    {-2001036, "Hardscape"},
    {-2001040, "ElectricalEquipment"},
    {-2001043, "FoodServiceEquipment"},
    {-2001052, "VerticalCirculation"},
    {-2001060, "ElectricalFixture"},
    {-2001100, "FurnitureSystem"},
    {-2001120, "LightingFixture"},
    {-2001140, "MechanicalEquipment"},
    {-2001160, "PlumbingFixture"},
    {-2001180, "Parking"},
    {-2001263, "BuildingPad"},
    {-2001300, "StructuralFoundation"},
    {-2001320, "StructuralFraming"},
    {-2001330, "StructuralColumn"},
    {-2001350, "SpecialtyEquipment"},
    {-2001360, "Planting"},
    {-2001370, "Entourage"},
    {-2001391, "Gutter"},
    {-2001392, "SlabEdge"},
    {-2003400, "Mass"},
    {-2008000, "Duct"},
    {-2008010, "DuctFitting"},
    {-2008013, "DuctTerminal"},
    {-2008044, "Pipe"},
    {-2008049, "PipeFitting"},
    {-2008083, "DataDevice"},
    {-2008085, "FireAlarmDevice"},
    {-2008087, "LightingDevice"},
    {-2008128, "ConduitFitting"},
    {-2008132, "Conduit"},
};

}  // namespace

std::optional<std::string_view> recovered_class(std::int64_t category) {
    for (const auto& [c, name] : kClasses)
        if (c == category) return name;
    return std::nullopt;
}

std::optional<std::vector<std::uint64_t>> decode_reference_list(std::span<const std::byte> bytes, std::uint64_t pos) {
    const auto n = support::read_le_at<std::uint32_t>(bytes, pos);
    if (!n || *n == 0 || *n > kMaxReferences) return std::nullopt;
    if (bytes.size() - pos - 4 < 8ull * *n) return std::nullopt;
    std::vector<std::uint64_t> out;
    out.reserve(*n);
    for (std::uint32_t k = 0; k < *n; ++k) out.push_back(*support::read_le_at<std::uint64_t>(bytes, pos + 4 + 8ull * k));
    return out;
}

std::optional<std::vector<std::uint64_t>> decode_second_reference_list(std::span<const std::byte> bytes,
                                                                       std::uint64_t pos) {
    const auto first = decode_reference_list(bytes, pos);
    if (!first) return std::nullopt;
    return decode_reference_list(bytes, pos + 4 + 8ull * first->size());
}

std::optional<std::uint32_t> decode_owner_reference(std::span<const std::byte> bytes, std::uint64_t pos) {
    const auto second = decode_second_reference_list(bytes, pos);
    if (!second || second->empty()) return std::nullopt;
    const std::uint64_t last = second->back();
    if (last < 1 || last > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(last);
}

std::optional<std::uint32_t> slot_before(std::span<const std::uint64_t> list, std::uint32_t id) {
    for (std::size_t k = list.size(); k-- > 0;) {
        if (list[k] != id) continue;
        if (k == 0) return std::nullopt;
        const std::uint64_t before = list[k - 1];
        if (before < 1 || before > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<std::uint32_t>(before);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> find_subslice(std::span<const std::byte> haystack, std::span<const std::byte> needle) {
    if (needle.size() > haystack.size()) return std::nullopt;
    if (needle.empty()) return 0;
    // The first byte by memchr, the rest compared in place: unlike memmem this
    // reads no further than the hit, which keeps repeated searches through a
    // large stream linear.
    const auto* base = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto* tail = reinterpret_cast<const unsigned char*>(needle.data()) + 1;
    const std::size_t last = haystack.size() - needle.size();
    const int first = std::to_integer<int>(needle[0]);
    std::size_t from = 0;
    while (from <= last) {
        const void* hit = std::memchr(base + from, first, last - from + 1);
        if (!hit) return std::nullopt;
        const auto pos = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - base);
        if (std::memcmp(base + pos + 1, tail, needle.size() - 1) == 0) return pos;
        from = pos + 1;
    }
    return std::nullopt;
}

}  // namespace rvt::research::partition_element_records

#pragma once
// Materials of a project read from the partition streams: their names (one
// reader per id width of the format), their shading (colour, transparency,
// shininess), and the default material of a category.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "rvt/reader.hpp"

namespace rvt::research::native_document {
struct Record;
}

namespace rvt::research::partition_materials {

using MaterialNames = std::map<std::uint32_t, std::string>;

// `count` (1..=256) UTF-16 units at the offset, each in 0x20..=0xFFFD, with
// no lone surrogate.
std::optional<std::string> utf16_name(std::span<const std::byte> bytes, std::uint64_t offset, std::uint32_t count);
// The counted string (u32 count c, then c units) that ends exactly at `end`,
// with its count field at or after `lowest`, for the first c in lo..=hi.
struct TerminatedName {
    std::string text;
    std::uint32_t count = 0;
};
std::optional<TerminatedName> terminated_name(std::span<const std::byte> bytes, std::uint64_t end, std::uint64_t lowest,
                                              std::uint32_t lo, std::uint32_t hi);

// The class tag of Material in the 32-bit layouts (2008 to 2023) and the
// 64-bit ones (2024 to 2027).
std::optional<std::uint16_t> material_tag(std::uint32_t release);

// Releases 2008 to 2023: the materials found and the names read for them,
// kept on the file per wanted set.
struct Materials32 {
    std::set<std::uint32_t> found;
    MaterialNames names;
};
Materials32 scan_materials_32(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);

// Releases 2024 to 2027, kept on the file per wanted set.
MaterialNames scan_material_names(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);

// The name of the 64-bit Material object whose window (from its id on) is given.
std::optional<std::string> name_at(std::span<const std::byte> window, std::uint32_t release);
// The name of the 32-bit Material object whose window (after its tag) is given.
std::optional<std::string> name_32(std::span<const std::byte> window, std::uint32_t release);

// The walk's record rule: a record's Material object and its m_name.
void native_material_names(const native_document::Record& record, MaterialNames& names);

// ---- Appearances ----------------------------------------------------------------

struct MaterialAppearance {
    float transparency = 0;        // 0..=1
    std::int32_t shininess = 0;
    std::uint32_t colour = 0;      // red + 256 green + 65536 blue
    bool operator==(const MaterialAppearance&) const = default;
};
using Appearances = std::map<std::uint32_t, MaterialAppearance>;

// Releases 2008 to 2027, kept on the file per wanted set.
Appearances scan_material_appearances(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);
Appearances scan_material_appearances_2023(RevitFile& file, std::uint16_t material_tag, std::uint32_t pattern_slots,
                                           std::uint32_t shading_ids, const std::set<std::uint32_t>& wanted);

// The one material a category takes by default, or none.
std::optional<std::uint32_t> scan_category_material(RevitFile& file, std::uint32_t release, std::int64_t category);

using CategoryStyles = std::map<std::int64_t, std::set<std::uint32_t>>;
// The walk's record rule: the materials of a category's graphics styles.
void category_style_materials(const native_document::Record& record, CategoryStyles& styles);

// What the file keeps of a name or appearance scan: the result with the set
// it was asked for, in the slot of the release and the set's fingerprint. A
// kept result counts only for that very set.
template <typename T>
struct KeptScan {
    std::set<std::uint32_t> wanted;
    T result;
};
using ScanSlot = std::pair<std::uint32_t, std::uint64_t>;
template <typename T>
using ScanMemoKey = MemoKey<KeptScan<T>, ScanSlot>;
ScanSlot scan_slot(std::uint32_t release, const std::set<std::uint32_t>& wanted);

// The result kept under `key` for the release and that very set, else what
// `scan` gives, kept in its slot.
template <typename T, typename Scan>
T scan_once(RevitFile& file, const ScanMemoKey<T>& key, std::uint32_t release, const std::set<std::uint32_t>& wanted,
            Scan&& scan) {
    const ScanSlot slot = scan_slot(release, wanted);
    if (const auto kept = file.memos().get(key, slot); kept && kept->wanted == wanted) return kept->result;
    T out = std::forward<Scan>(scan)();
    file.memos().keep(key, slot, std::make_shared<const KeptScan<T>>(KeptScan<T>{wanted, out}));
    return out;
}

// The material names scan_material_names keeps.
inline constexpr ScanMemoKey<MaterialNames> kMaterialNames;

}  // namespace rvt::research::partition_materials

#pragma once
// Stair types read by byte anchors: run types (depths, thicknesses, nosing
// and the shape flags) and stair, landing and support types (family, name,
// component types); the rule by which per-partition findings agree; and the
// side outline and riser lines of a straight run.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/copy_agreement.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_stairs {

struct RunType {
    std::optional<std::string> name;
    double structural_depth = 0, tread_thickness = 0, riser_thickness = 0, nosing_length = 0;
    bool monolithic = false, has_treads = false, has_risers = false, slanted_risers = false, tread_under_riser = false;
    bool operator==(const RunType&) const = default;
};

enum class ComponentKind : std::uint8_t { Stair = 0, Landing = 1, Support = 2 };

struct ComponentType {
    std::string name;
    std::optional<std::string> family;
    std::set<std::uint32_t> component_types;
    bool operator==(const ComponentType&) const = default;
};

// A u32 count 1..=256, then that many UTF-16LE units (strict).
std::optional<std::string> utf16_at(std::span<const std::byte> bytes, std::uint64_t offset);
// Up to 16 parameter entries, then the counted name.
std::optional<std::string> stair_type_name(std::span<const std::byte> bytes, std::uint64_t offset);

// The object at P (the offset of its id) read as a run type or a component type.
std::optional<RunType> run_type_at(std::span<const std::byte> bytes, std::uint64_t p);
std::optional<ComponentType> component_type_at(std::span<const std::byte> bytes, std::uint64_t p, ComponentKind kind);

std::expected<std::map<std::uint32_t, RunType>, rvt::error::Error> scan_run_types(RevitFile& file,
                                                                                 const std::set<std::uint32_t>& wanted);
std::expected<std::map<std::uint32_t, ComponentType>, rvt::error::Error> scan_component_types(
    RevitFile& file, ComponentKind kind, const std::set<std::uint32_t>& wanted);

// Findings of several copies: an id keeps a value only while every copy agrees.
template <typename T>
void merge(std::map<std::uint32_t, std::optional<T>>& findings, std::uint32_t id, T value) {
    copy_agreement::merge(findings, id, std::move(value));
}
template <typename T>
std::map<std::uint32_t, T> settled(std::map<std::uint32_t, std::optional<T>> findings) {
    return copy_agreement::settled(std::move(findings));
}

// ---- Run geometry -------------------------------------------------------------

struct RunSketch {
    std::vector<double> riser_positions;  // ascending, along the run
    std::optional<double> floor_cut_level;
};

using SidePoint = std::array<double, 2>;  // (along the run, height)
using SidePiece = std::vector<SidePoint>;
// ends_with_riser: 0 false, 1 true, 2 absent.
std::optional<std::vector<SidePiece>> run_side_pieces(const RunSketch& sketch, const RunType& type, std::uint8_t ends_with_riser,
                                                      double riser_height);

}  // namespace rvt::research::partition_stairs

#pragma once
// PartAtom: the Atom-style XML stream with a Revit file's title, id, update
// time, categories (among them an OmniClass number) and taxonomies.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {

struct PartAtomCategory {
    std::string term;
    std::optional<std::string> scheme;
    bool operator==(const PartAtomCategory&) const = default;
};

struct PartAtomTaxonomy {
    std::string term;
    std::string label;
    bool operator==(const PartAtomTaxonomy&) const = default;
};

struct PartAtom {
    std::vector<PartAtomTaxonomy> taxonomies;
    std::vector<PartAtomCategory> categories;
    std::string text;
    std::optional<std::string> title;
    std::optional<std::string> entry_title;
    std::optional<std::string> id;
    std::optional<std::string> updated;
    std::optional<std::string> omniclass;

    static std::expected<PartAtom, rvt::error::Error> from_bytes(std::span<const std::byte> bytes);
};

}  // namespace rvt

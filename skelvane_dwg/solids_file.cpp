#include "skelvane_dwg/solids_file.hpp"

#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/file.hpp"

namespace skelvane_dwg {

std::filesystem::path solids_file_path(const std::filesystem::path& output) {
    return std::filesystem::path(output.native() + ".solids.json");
}

std::string solids_json(const plotwerk::acis_step::Solids& solids) {
    // The object's members are kept sorted by key, so "empty" comes first;
    // text that is not UTF-8 is written with replacement characters.
    nlohmann::json root = nlohmann::json::object();
    root["steps"] = solids.steps;
    root["empty"] = solids.empty;
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<bool, std::string> write_solids_file(const std::filesystem::path& output,
                                                   const plotwerk::acis_step::Solids& solids,
                                                   const std::filesystem::path& input) {
    if (solids.steps.empty() && solids.empty.empty()) return false;
    const std::string text = solids_json(solids);
    const std::filesystem::path path = solids_file_path(output);
    if (auto r = support::file::write_file_safely(path, std::as_bytes(std::span(text)), &input); !r)
        return std::unexpected(fmt::format("cannot write the solids: {}: {}", path.string(), r.error().message));
    return true;
}

}  // namespace skelvane_dwg

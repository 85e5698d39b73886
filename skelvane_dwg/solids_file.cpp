/*
 * Writes a drawing's solids as JSON to a side file next to the output. write_solids_partial
 * derives the path, checks it, opens a partial file and fills it with the text from solids_json.
 * It stops short of the commit, which is left to the caller. Its failures all pass through
 * solids_write_failure and so share one wording.
 */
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

std::string solids_write_failure(const std::filesystem::path& side, const support::file::IoError& error) {
    return fmt::format("cannot write the solids: {}: {}", side.string(), error.message);
}

std::expected<std::optional<support::file::PartialFile>, std::string> write_solids_partial(
    const std::filesystem::path& output, const plotwerk::acis_step::Solids& solids,
    const std::filesystem::path& input) {
    // Tested before the path is checked, so a drawing without solids succeeds even where the side
    // file could not be written.
    if (solids.steps.empty() && solids.empty.empty()) return std::nullopt;
    const std::filesystem::path path = solids_file_path(output);
    if (auto r = support::file::check_output(path, std::span(&input, 1)); !r)
        return std::unexpected(solids_write_failure(path, r.error()));
    auto file = support::file::PartialFile::create(path);
    if (!file) return std::unexpected(solids_write_failure(path, file.error()));
    const std::string text = solids_json(solids);
    if (auto r = file->writer().write(text); !r) return std::unexpected(solids_write_failure(path, r.error()));
    // Ownership moves to the caller along with the written but uncommitted file.
    return std::optional<support::file::PartialFile>(std::move(*file));
}

}  // namespace skelvane_dwg

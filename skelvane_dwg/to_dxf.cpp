#include "skelvane_dwg/to_dxf.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plotwerk/notification.hpp"
#include "plotwerk/reference_blocks.hpp"
#include "plotwerk/entities/solid_passes.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader_acds_fill.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"
#include "skelvane_dwg/damage.hpp"
#include "skelvane_dwg/entry.hpp"
#include "skelvane_dwg/solids_file.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace skelvane_dwg {
namespace {

constexpr std::uint64_t kDrawingLimit = 536870912;  // 512 MiB

using plotwerk::CadDocument;
using plotwerk::DxfResult;
using plotwerk::io::dwg::dwg_reader::DwgReader;
using plotwerk::io::dwg::dwg_reader::DwgReadOptions;

DxfResult<plotwerk::ReadOutcome> read_once(const std::filesystem::path& input, bool failsafe) {
    DwgReadOptions options;
    options.failsafe = failsafe;
    // The DXF writer never reuses a record as read: none is held.
    options.entity_records = false;
    auto reader = DwgReader::from_file_with_options(input, options);
    if (!reader) return std::unexpected(std::move(reader.error()));
    return reader->read_drawing();
}

// A file cut or written to while it was read is no damaged drawing: a
// failsafe read would only read another file.
bool changed_while_read(const plotwerk::DxfError& error) {
    return error.kind() == plotwerk::DxfError::Kind::Io && error.io_error().message == support::file::kChangedWhileRead;
}

// A read that could not find the file header, or that built no record of
// the objects section, holds nothing of the drawing: writing it would turn
// an unreadable file into an empty drawing. A completed AC1009 read holds
// its tables even without entities.
bool holds_nothing(const plotwerk::ReadStats& stats, std::string_view version) {
    const bool completed = stats.reader_flags[3] != 0;
    return !completed || (stats.reader_counts[2] == 0 && version != "AC1009");
}

// The owners a line names of the entities whose block is not in the file.
constexpr std::size_t kOwnersNamed = 10;

// The entities of blocks the file does not hold, by owner, in one line:
// "left out 28 entities owned by 1F3: their block is not in the file", or
// for several owners "left out 31 entities owned by 1F3 (28) and 2A0 (3):
// their blocks are not in the file", the first ten named, then "and 4
// other handles".
std::string missing_blocks_line(std::span<const std::pair<plotwerk::Handle, std::uint64_t>> owners) {
    std::uint64_t total = 0;
    for (const auto& [owner, count] : owners) total = plotwerk::saturating_add(total, count);
    const char* noun = total == 1 ? "entity" : "entities";
    if (owners.size() == 1)
        return fmt::format("left out {} {} owned by {:X}: {} block is not in the file", total, noun,
                           owners[0].first.value, total == 1 ? "its" : "their");
    std::vector<std::string> named;
    for (std::size_t i = 0; i < owners.size() && i < kOwnersNamed; ++i)
        named.push_back(fmt::format("{:X} ({})", owners[i].first.value, owners[i].second));
    std::string list = named.size() == 2 ? named[0] + " and " + named[1] : fmt::format("{}", fmt::join(named, ", "));
    if (owners.size() > kOwnersNamed) list += fmt::format(" and {} other handles", owners.size() - kOwnersNamed);
    return fmt::format("left out {} {} owned by {}: their blocks are not in the file", total, noun, list);
}

// The blocks a count line stands for past the bound of named ones.
struct BlocksPastTheBound {
    std::uint64_t entities = 0;
    std::uint64_t blocks = 0;
};

// The DXF and the side file, both written before either is put in place,
// the side file first (its refusals come before the long write); a side
// file of an earlier run that this drawing has no solids for goes when the
// DXF replaces that run's. The DXF goes straight into its partial file
// (holding it whole would cost several times the drawing), and the writer
// prepares the drawing itself rather than a copy: it is not needed
// afterwards.
std::expected<void, std::string> write_outputs(CadDocument& doc, const std::filesystem::path& input,
                                               const std::filesystem::path& output,
                                               const plotwerk::acis_step::Solids& solids,
                                               std::vector<plotwerk::io::dxf::writer::ListCut>& cuts,
                                               std::vector<std::string>& names) {
    if (auto r = support::file::check_output(output, std::span(&input, 1)); !r)
        return std::unexpected(fmt::format("cannot write {}: {}", output.string(), r.error().message));
    auto side = write_solids_partial(output, solids, input);
    if (!side) return std::unexpected(std::move(side.error()));
    plotwerk::io::dxf::writer::DxfWriter writer{doc};
    writer.given = &doc;
    writer.list_cuts = &cuts;
    writer.name_notes = &names;
    auto dxf = writer.write_to_partial(output.native());
    if (!dxf) return std::unexpected(write_failure("cannot write DXF", output, dxf.error()));
    std::vector<support::file::PartialFile*> files = {&*dxf};
    std::vector<std::filesystem::path> stale;
    const std::filesystem::path side_path = solids_file_path(output);
    // A file of the side file's name goes only where this run could have
    // written it: never the input, whatever its name.
    if (*side) files.push_back(&**side);
    else if (support::file::check_output(side_path, std::span(&input, 1))) stale.push_back(side_path);
    if (auto r = support::file::PartialFile::commit_together(files, stale); !r) {
        if (r.error().target != output) return std::unexpected(solids_write_failure(r.error().target, r.error().error));
        return std::unexpected(write_failure("cannot write DXF", output, plotwerk::DxfError::io(r.error().error)));
    }
    return {};
}

}  // namespace

std::uint64_t recovered_count(const plotwerk::NotificationCollection& notifications) {
    // The errors the list keeps, not those it dropped past its cap.
    const auto& kept = notifications.notifications();
    const auto errors =
        std::count_if(kept.begin(), kept.end(), [](const auto& n) { return n.kind == plotwerk::kNotificationError; });
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(errors), 1);
}

std::string left_out_lines(const CadDocument& doc, const plotwerk::io::dxf::writer::EntityCensus& census,
                           const plotwerk::ReadStats& stats) {
    std::vector<std::pair<plotwerk::Handle, std::uint64_t>> missing;
    std::string blocks;
    // A line per block up to the bound of a note's kind, then one line for
    // the further references and one for the further blocks: a file of
    // many such blocks must not flood the screen.
    std::size_t listed = 0;
    std::array<BlocksPastTheBound, 2> further{};  // external references, other blocks
    for (const auto& [owner, count] : census.left_out_by_owner) {
        const plotwerk::BlockRecord* b = doc.block_records.with_handle(owner);
        if (!b) {
            missing.emplace_back(owner, count);
            continue;
        }
        const bool reference = plotwerk::is_reference_block(*b);
        if (listed == plotwerk::NotificationCollection::kMaxNotifications) {
            BlocksPastTheBound& f = further[reference ? 0 : 1];
            f.entities = plotwerk::saturating_add(f.entities, count);
            ++f.blocks;
            continue;
        }
        ++listed;
        const char* noun = count == 1 ? "entity" : "entities";
        if (reference)
            blocks += fmt::format("left out {} {} of the external reference {}: DXF holds a reference's block empty\n",
                                  count, noun, support::text::quoted(b->name));
        else
            blocks += fmt::format("left out {} {} owned by the block {}: its list of entities does not name {}\n",
                                  count, noun, support::text::quoted(b->name), count == 1 ? "it" : "them");
    }
    if (further[0].blocks != 0)
        blocks += fmt::format("left out {} more {} of {} external {}: DXF holds a reference's block empty\n",
                              further[0].entities, further[0].entities == 1 ? "entity" : "entities",
                              further[0].blocks, further[0].blocks == 1 ? "reference" : "references");
    if (further[1].blocks != 0)
        blocks += fmt::format("left out {} more {} owned by {} {}: {} of entities {} not name them\n",
                              further[1].entities, further[1].entities == 1 ? "entity" : "entities",
                              further[1].blocks, further[1].blocks == 1 ? "block" : "blocks",
                              further[1].blocks == 1 ? "its list" : "their lists",
                              further[1].blocks == 1 ? "does" : "do");
    std::string out = missing.empty() ? std::string() : missing_blocks_line(missing) + "\n";
    out += blocks;
    plotwerk::HandleSet told;
    for (const plotwerk::ReadDiagnostic& d : stats.diagnostics)
        if (d.handle && (d.code == "auxiliary-object-preserved" || plotwerk::io::dwg::is_record_failure(d.code)))
            told.insert(plotwerk::Handle(*d.handle));
    for (const auto& k : plotwerk::io::dxf::writer::left_out_object_kinds(doc, told))
        out += plotwerk::io::dwg::dwg_writer::left_out_kind_line(
            {k.kind, false, k.count, k.reason, {}, plotwerk::io::dwg::dwg_writer::LeftOutSubject::Record, {}, 0}) +
               "\n";
    return out;
}

std::expected<void, std::string> to_dxf(const std::filesystem::path& input, const std::filesystem::path& output) {
    if (auto r = check_size_at_most(input, kDrawingLimit); !r) return r;
    auto head = support::file::read_file_prefix(input, 6);
    if (!head) return std::unexpected(fmt::format("cannot read {}: {}", input.string(), head.error().message));
    if (head->size() < 6) return std::unexpected(fmt::format("cannot read {}: unexpected end of file", input.string()));
    const std::string version = support::text::utf8_lossy(std::span<const std::byte>(*head));
    if (!version.starts_with("AC10")) return std::unexpected(fmt::format("{}: this is no DWG file", input.string()));

    // A strict read first; when it fails, one failsafe read. A strict read
    // that passed over a damaged section (it reads on without one) or kept
    // nothing of the drawing has failed too.
    std::uint64_t recovered = 0;
    auto outcome = read_once(input, false);
    std::string first;
    if (outcome && !outcome->stats.diagnostics.empty() &&
        (holds_nothing(outcome->stats, version) || damage_line(input, outcome->stats, outcome->document)))
        outcome = std::unexpected(plotwerk::DxfError::parse(outcome->stats.diagnostics.front().message));
    const auto changed = [&] {
        return std::unexpected(fmt::format("cannot read {}: {}", input.string(), support::file::kChangedWhileRead));
    };
    if (!outcome) {
        if (changed_while_read(outcome.error())) return changed();
        first = outcome.error().to_string();
        outcome = read_once(input, true);
        if (!outcome && changed_while_read(outcome.error())) return changed();
        if (!outcome) return std::unexpected(fmt::format("cannot read the DWG ({}): {}: {}", version, input.string(), first));
        recovered = recovered_count(outcome->document.notifications);
    }
    if (holds_nothing(outcome->stats, version)) {
        // Even a strict read passes over missing handle and object sections;
        // the first thing it passed over says why nothing was read.
        if (first.empty() && !outcome->stats.diagnostics.empty()) first = outcome->stats.diagnostics.front().message;
        if (first.empty()) first = "no drawing records found";
        return std::unexpected(fmt::format("cannot read the DWG ({}): {}: {}", version, input.string(), first));
    }
    CadDocument* doc = &outcome->document;

    // The solid passes: ACIS data from the data store, regions as curves,
    // architectural records without a DXF body as lines, and the solids as
    // STEP text for the side file.
    const auto [stored, still_missing] = plotwerk::io::dwg::acds::fill(input, *doc);
    const std::uint64_t regions = plotwerk::regions::outline(*doc);
    const auto [aec_entities, aec_objects] = plotwerk::arch::strip(*doc);
    const plotwerk::acis_step::Solids solids = plotwerk::acis_step::solids(doc->entities);

    // The entities counted are those written; what the file leaves out of
    // the drawing is said instead.
    const auto census = plotwerk::io::dxf::writer::entity_census(*doc);
    const std::uint64_t entities = census.written;
    const std::string left_out = left_out_lines(*doc, census, outcome->stats);

    // What the damage took, said once the output is written (the writer
    // below changes the drawing). A "recovered" count never goes
    // unexplained, and neither do the records a strict read kept only as
    // read because their decoder failed on them (the auxiliary classes it
    // forgives).
    std::optional<std::string> damage;
    if (recovered != 0)
        damage = recovered_damage_line(input, outcome->stats, *doc, first);
    else
        damage = damage_line(input, outcome->stats, *doc, true);

    // What the read kept for writing a DWG file again (the data-storage
    // section, records as read, extended data no application decodes)
    // goes before the DXF is written: the DXF writer reads none of it.
    // The heap's free pages go back too, those the read and the passes
    // left between the drawing's blocks: the writer's own work would
    // otherwise come on top of them.
    doc->acds_data.reset();
    decltype(doc->raw_records)().swap(doc->raw_records);
    decltype(doc->object_raw_xdata)().swap(doc->object_raw_xdata);
#if defined(__GLIBC__)
    malloc_trim(0);
#endif

    std::vector<plotwerk::io::dxf::writer::ListCut> cuts;
    std::vector<std::string> names;
    if (auto r = write_outputs(*doc, input, output, solids, cuts, names); !r) return r;

    // The format first, as on every run; then the counts that only some
    // drawings give.
    std::string lines = fmt::format("format {} {}\nentities {}\n", version, release(version), entities);
    if (!solids.converted.empty() || solids.unreadable != 0)
        lines += fmt::format("solids {} {} {}\n", solids.converted.size(), solids.unreadable, solids.faces_left_out);
    if (regions != 0) lines += fmt::format("regions {}\n", regions);
    if (aec_entities != 0 || aec_objects != 0) lines += fmt::format("aec {} {}\n", aec_entities, aec_objects);
    if (stored != 0 || still_missing != 0) lines += fmt::format("stored {} {}\n", stored, still_missing);
    if (recovered != 0) lines += fmt::format("recovered {}\n", recovered);
    if (damage) {
        *damage += '\n';
        std::fwrite(damage->data(), 1, damage->size(), stderr);
    }
    print_notes(doc->notifications, true);
    print_list_cuts(cuts, names);
    std::fwrite(left_out.data(), 1, left_out.size(), stderr);
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    return {};
}

}  // namespace skelvane_dwg

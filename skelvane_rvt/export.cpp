#include "skelvane_rvt/export.hpp"

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "rvt/error.hpp"
#include "rvt/ifc/export_decisions.hpp"
#include "rvt/ifc/step_writer.hpp"
#include "skelvane_rvt/stand_ins.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace skelvane_rvt {

namespace fs = std::filesystem;
using rvt::ifc::entities::Element;
using rvt::ifc::entities::PropertyValue;
using Kind = rvt::ifc::entities::PropertyValue::Kind;

namespace {

// A command that ends with one line on standard error and no output.
Outcome failed(std::string line, int status = 1) {
    Outcome out;
    out.status = status;
    out.error_line = std::move(line);
    return out;
}

std::string lossy(const fs::path& p) { return support::text::utf8_lossy(std::string_view(p.native())); }

rvt::error::Error io_error(support::file::IoError::Kind kind, int err, std::string message) {
    return rvt::error::Error::io(support::file::IoError{kind, err, std::move(message)});
}

// The pointer refers into the element's own property set, so it must not outlive the element. When
// a name occurs twice the first entry wins, whatever its kind; null means no property set or no
// such name.
const PropertyValue* first_property(const Element& e, std::string_view name) {
    if (!e.property_set) return nullptr;
    for (const auto& p : e.property_set->properties)
        if (p.name == name) return &p.value;
    return nullptr;
}

// Takes null so that it can wrap first_property directly. Text, Label and Identifier values are
// accepted; a value of another kind counts as absent rather than being converted.
const std::string* as_text(const PropertyValue* v) {
    if (!v) return nullptr;
    return v->kind == Kind::Text || v->kind == Kind::Label || v->kind == Kind::Identifier ? &v->text : nullptr;
}

// Unlike first_property, this passes over an entry of the right name that is not Boolean and goes
// on looking. An absent flag reads as false.
bool profile_resolved(const Element& e) {
    if (!e.property_set) return false;
    for (const auto& p : e.property_set->properties)
        if (p.name == "ProfileResolved" && p.value.kind == Kind::Boolean) return p.value.flag;
    return false;
}

}  // namespace

rvt::OpenLimits open_limits(bool rerun) {
    // The first limit is 2 GiB in both runs. The rerun raises the second from 256 MiB to 2 GiB and
    // the third from 256 MiB to 8 GiB.
    if (rerun) return rvt::OpenLimits{2'147'483'648ull, 2'147'483'648ull, 8'589'934'592ull};
    return rvt::OpenLimits{2'147'483'648ull, 268'435'456ull, 268'435'456ull};
}

rvt::ifc::ExportLimits export_limits(bool rerun) {
    rvt::ifc::ExportLimits limits;
    // A first run keeps the default scan bound of ExportLimits; only a rerun sets it, to 8 GiB.
    if (rerun) limits.max_scan_bytes = 8'589'934'592ull;
    return limits;
}

// Gives the last path component for messages: "/a/b.rvt/" yields the parts "", "a", "b.rvt" and
// "", and the empty ones are skipped, leaving "b.rvt". A path that ends in "..", or holds nothing
// but "." or slashes, has no usable name and is shown whole.
std::string name(const fs::path& path) {
    const std::string& s = path.native();
    std::optional<std::string_view> last;
    std::size_t pos = 0;
    // The bound includes s.size() so that an empty path or a trailing slash gives one last empty
    // part; pos then becomes size + 1 and the loop ends.
    while (pos <= s.size()) {
        std::size_t end = s.find('/', pos);
        if (end == std::string::npos) end = s.size();
        const std::string_view part(s.data() + pos, end - pos);
        if (!part.empty() && part != ".") last = part;
        else if (part == "." && pos == 0) last = part;  // a leading "." is the current directory, not a name
        pos = end + 1;
    }
    if (!last || *last == "." || *last == "..") return lossy(path);
    return support::text::utf8_lossy(*last);
}

// The default exporter. Directories, special files and oversized files are refused from the stat
// alone, before anything is read. Failures up to opening the file say "cannot read"; those of the
// export itself say "cannot convert".
std::expected<rvt::ifc::ExportRun, std::string> export_(const fs::path& path, bool rerun) {
    const std::string shown = name(path);
    auto cannot_read = [&](const rvt::error::Error& e) { return std::unexpected(fmt::format("cannot read {}: {}", shown, e.text())); };

    const auto info = support::file::stat_file(path);
    if (!info) return cannot_read(rvt::error::Error::io(info.error()));
    if (info->is_directory)
        return cannot_read(io_error(support::file::IoError::Kind::IsDirectory, EISDIR,
                                    fmt::format("{}: is a directory, not a .rvt / .rfa / .rte / .rft file", lossy(path))));
    if (!info->is_regular)
        return cannot_read(io_error(support::file::IoError::Kind::Io, 0,
                                    fmt::format("{}: is not a regular file, not a .rvt / .rfa / .rte / .rft file", lossy(path))));
    // The same bound is passed to read_file below, since the file can grow between this check and
    // the read.
    if (info->size > kMaxInputBytes) return cannot_read(rvt::error::Error::too_large("the file", info->size, kMaxInputBytes));

    // Read whole rather than mapped: a mapped file that is cut short while
    // the export runs (saved over, synced) ends the process when a lost page
    // is touched, whereas the read sees the cut and fails with one line.
    auto bytes = support::file::read_file(path, kMaxInputBytes);
    if (!bytes) return cannot_read(rvt::error::Error::io(bytes.error()));

    auto file = rvt::RevitFile::open_bytes_with_limits(std::move(*bytes), open_limits(rerun));
    if (!file) return cannot_read(rvt::error::in_file(std::move(file.error()), lossy(path)));

    auto run = rvt::ifc::run_export_with_limits(*file, rvt::ifc::ExportOptions{}, export_limits(rerun));
    if (!run) return std::unexpected(fmt::format("cannot convert {}: {}", shown, run.error().text()));
    return std::move(*run);
}

// Counts elements that have a location, a property set and a profile but no solid, and whose
// BodySource text is_record_box_body accepts. An element with a solid is not counted, whatever its
// BodySource says.
std::uint64_t count_record_boxes(const std::vector<rvt::ifc::entities::IfcEntity>& entities) {
    std::uint64_t count = 0;
    for (const auto& entity : entities) {
        const Element* e = entity.as<Element>();
        if (!e || !e->location || !e->property_set || !e->profile || e->solid) continue;
        const std::string* source = as_text(first_property(*e, "BodySource"));
        if (!source) continue;
        if (rvt::ifc::is_record_box_body(*source, profile_resolved(*e))) ++count;
    }
    return count;
}

std::expected<void, std::string> write_model(const rvt::ifc::IfcModel& model, const fs::path& output) {
    auto partial = support::file::PartialFile::create(output, 8192);
    if (!partial) return std::unexpected(partial.error().message);
    rvt::ifc::step_writer::BufferedWriterSink sink(partial->writer());
    rvt::ifc::step_writer::StepWriter writer(&sink, 1, 0, false);
    writer.emit_header(model);
    writer.emit_data(model);
    // The emit calls above return nothing that is checked, so this is where a write error shows.
    // It must come before the commit: a failed finish abandons the partial file instead of putting
    // it in place.
    if (auto finished = std::move(writer).finish_to_sink(); !finished) {
        partial->abandon();
        return std::unexpected(finished.error().message);
    }
    if (auto committed = partial->commit(); !committed) return std::unexpected(committed.error().message);
    return {};
}

// Returns an empty string when no stream is damaged, as unread streams alone are no damage. At
// most three are named in the order given: with five damaged, the line says "5 streams", names
// three and ends with "and 2 more".
std::string damage_line(const fs::path& input, std::span<const rvt::UnreadStream> unread) {
    std::vector<const rvt::UnreadStream*> damaged;
    for (const auto& u : unread)
        if (u.damaged()) damaged.push_back(&u);
    if (damaged.empty()) return {};
    std::string line = fmt::format("{} is damaged: {} {} read in part or not at all: ", name(input), damaged.size(),
                                   damaged.size() == 1 ? "stream" : "streams");
    constexpr std::size_t kNamed = 3;
    for (std::size_t i = 0; i < damaged.size() && i < kNamed; ++i) {
        if (i > 0) line += ", ";
        line += fmt::format("{} ({})", support::text::quoted(damaged[i]->stream), damaged[i]->damage);
    }
    if (damaged.size() > kNamed) line += fmt::format(" and {} more", damaged.size() - kNamed);
    return line;
}

// Only the first row with the unknown-layout reason is told; a row without a detail shows its
// marker as "unread". Empty when there is no such row.
std::string layout_line(const fs::path& input, const rvt::ifc::ExportDiagnostics& diagnostics) {
    for (const auto& row : diagnostics.skipped)
        if (row.reason == rvt::ifc::kUnknownLayoutReason)
            return fmt::format("{} has its element records in a layout this reader does not know (record marker {})",
                               name(input), row.detail.value_or("unread"));
    return {};
}

std::string family_line(const fs::path& input, std::span<const rvt::ifc::ExportNote> notes) {
    for (const auto& note : notes)
        if (const auto* failed = std::get_if<rvt::ifc::ExportNote::FamilyRevolutionsFailed>(&note.value))
            return fmt::format("{} exports none of its family forms: {}", name(input), failed->error);
    return {};
}

namespace {

Outcome convert(const fs::path& input, const fs::path& output, const ExportFn& exporter) {
    // The output's refusals come before the input is read: one that names
    // the input, and one that is not a regular file.
    if (auto checked = support::file::check_output(output, std::span(&input, 1)); !checked) {
        if (checked.error().kind == support::file::IoError::Kind::SameAsInput)
            return failed(fmt::format("refusing to write over {}", name(input)));
        return failed(fmt::format("cannot write {}: {}", lossy(output), checked.error().message));
    }

    auto run = exporter(input, false);
    if (!run) return failed(std::move(run.error()));
    if (run->diagnostics.cut_by_a_limit()) {
        // A first run cut by a limit is never written: the rerun's result,
        // partial or not, replaces it, and a failed rerun fails the command.
        // Damage alone is no reason to rerun: larger limits read no more.
        auto rerun = exporter(input, true);
        if (!rerun) return failed(std::move(rerun.error()));
        // Until this assignment the first result is still held, so both models are in memory while
        // the rerun works.
        run = std::move(rerun);
    }
    // Damage that left no element at all: an empty model would pass for the
    // file's content, so the command fails and names the first damaged
    // stream instead.
    if (run->diagnostics.exported.placed_elements == 0) {
        for (const auto& unread : run->unread_streams)
            if (unread.damaged())
                return failed(fmt::format("cannot read {}: stream {} is damaged ({})", name(input),
                                           support::text::quoted(unread.stream), unread.damage));
    }

    // Takes the entities by reference ahead of the box count and the write, so both see the model
    // as this step leaves it.
    const std::uint64_t stand_ins = attach_stand_ins(run->model.entities);
    const std::uint64_t boxes = count_record_boxes(run->model.entities);
    if (auto written = write_model(run->model, output); !written)
        return failed(fmt::format("cannot write {}: {}", lossy(output), written.error()));

    Outcome out;
    out.damage_line = damage_line(input, run->unread_streams);
    out.layout_line = layout_line(input, run->diagnostics);
    out.family_line = family_line(input, run->notes);
    // The format line is dropped when the release year is unknown, while the three counts below
    // are printed even when zero.
    if (run->diagnostics.release_year) out.out_lines.push_back(fmt::format("format Revit {}", *run->diagnostics.release_year));
    out.out_lines.push_back(fmt::format("elements {}", run->diagnostics.exported.placed_elements));
    out.out_lines.push_back(fmt::format("boxes {}", boxes));
    out.out_lines.push_back(fmt::format("stand-ins {}", stand_ins));
    if (run->diagnostics.is_partial()) out.out_lines.emplace_back("partial");
    return out;
}

}  // namespace

// Other exception types pass through to the caller.
Outcome to_ifc(const fs::path& input, const fs::path& output, const ExportFn& exporter) {
    // Running out of memory ends the command like any failure: one line and
    // status 1. The partial file, if one was made, is gone by then.
    try {
        return convert(input, output, exporter);
    } catch (const std::bad_alloc&) {
        return failed(fmt::format("cannot convert {}: not enough memory", name(input)));
    } catch (const std::system_error& e) {
        // A thread that could not be started, say.
        return failed(fmt::format("cannot convert {}: {}", name(input), support::file::os_message(e.code().value())));
    }
}

Outcome run(std::span<const std::string> args) {
    // The size is tested first, so args[1] is not touched in a short list. Bad usage ends with
    // status 2, a failed conversion with 1.
    if (args.size() != 4 || args[1] != "to-ifc") return failed(std::string(kUsage), 2);
    return to_ifc(fs::path(args[2]), fs::path(args[3]), export_);
}

}  // namespace skelvane_rvt

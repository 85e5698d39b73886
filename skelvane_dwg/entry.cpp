#include "skelvane_dwg/entry.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/history_bodies.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/damage.hpp"
#include "skelvane_dwg/exchange.hpp"
#include "skelvane_dwg/export.hpp"
#include "skelvane_dwg/to_dxf.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace skelvane_dwg {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDrawingLimit = 536870912;  // 512 MiB
constexpr std::uint64_t kJsonLimit = 1073741824;    // 1 GiB

// The output's refusals, made before the input is read: the output is the
// input, or the output is not a regular file.
std::expected<void, std::string> check_output(const fs::path& input, const fs::path& output) {
    if (auto r = support::file::check_output(output, std::span(&input, 1)); !r)
        return std::unexpected(fmt::format("cannot write {}: {}", output.string(), r.error().message));
    return {};
}

// The input must be a regular file: a FIFO or a device would block the read
// or feed it without end.
std::expected<void, std::string> check_input(const fs::path& input) {
    if (auto r = support::file::check_input(input); !r)
        return std::unexpected(fmt::format("cannot read {}: {}", input.string(), r.error().message));
    return {};
}

// Gives the pages of freed memory back to the system. The read of a large
// exchange file leaves most of its parse freed but spread over the heap,
// where the writer's buffers would otherwise come on top of it.
void give_back_freed_memory() {
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}

// Takes blocks of 128 KiB and more from the system and gives them back when
// freed, whatever sizes were freed before. By default the threshold rises to
// the largest block freed, and the read of a large exchange file frees big
// ones: the writer's buffers would then stay in the heap once freed and
// come on top of each other.
void large_blocks_from_the_system() {
#if defined(__GLIBC__)
    (void)::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// The checks every mode makes before it reads: the output's refusals, the
// size gate and the input's kind.
std::expected<void, std::string> before_reading(const fs::path& input, const fs::path& output, std::uint64_t limit) {
    if (auto r = check_output(input, output); !r) return r;
    if (auto r = check_size_at_most(input, limit); !r) return r;
    return check_input(input);
}

// A message about the input's content, led by the input's path unless it
// names the file already ("cannot read {input}: ...").
std::string about_input(const fs::path& input, const std::string& message) {
    if (message.starts_with("cannot read " + input.string() + ": ")) return message;
    return fmt::format("{}: {}", input.string(), message);
}

// The exchange JSON through the drawing builder into DXF or DWG. Model
// space's records are converted as they are read and made again as they are
// written, and the DXF goes straight to the partial file rather than through
// a copy in memory.
std::expected<void, std::string> from_json(const fs::path& input, const fs::path& output, OutputFormat format) {
    if (auto r = before_reading(input, output, kJsonLimit); !r) return r;
    large_blocks_from_the_system();
    // Model space's plain entities are made again while they are written
    // rather than all held.
    export_::Builder builder(true);
    std::optional<export_::Built> built;
    std::vector<std::string> moved;  // for standard error once the output is there
    {
        auto document = exchange::read_file(input, kJsonLimit, builder);
        if (!document) return std::unexpected(about_input(input, document.error()));
        moved = document->moved_to_layer_0.lines();
        auto made = builder.finish(std::move(*document));
        if (!made) return std::unexpected(about_input(input, made.error()));
        built.emplace(std::move(*made));
    }
    give_back_freed_memory();
    plotwerk::NotificationCollection written;
    std::vector<plotwerk::io::dxf::writer::ListCut> cuts;
    std::vector<std::string> names;
    if (format == OutputFormat::Dwg) {
        const auto source = builder.model_space_source(built->document);
        if (auto r = plotwerk::io::dwg::dwg_writer::write_to_file(built->document, output, &input, &source, &written); !r)
            return std::unexpected(write_failure("cannot write the DWG", output, r.error()));
    } else {
        plotwerk::io::dxf::writer::DxfWriter writer{built->document};
        writer.model_space_source = builder.model_space_source(built->document);
        writer.list_cuts = &cuts;
        writer.name_notes = &names;
        if (auto r = writer.write_to_file(output.native()); !r)
            return std::unexpected(write_failure("cannot write the DXF", output, r.error()));
    }
    for (const std::string& text : moved) {
        const std::string line = text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    print_notes(written, false);
    print_list_cuts(cuts, names);
    const std::string line = built->summary.text() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return {};
}

// A text or binary DXF file as an AC1032 DWG file, written through a
// partial file beside the output.
std::expected<void, std::string> to_dwg(const fs::path& input, const fs::path& output) {
    std::optional<plotwerk::CadDocument> document;
    std::optional<std::string> damage;
    {
        auto bytes = support::file::read_file(input, kDrawingLimit);
        if (!bytes) return std::unexpected(fmt::format("cannot read {}: {}", input.string(), bytes.error().message));
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(*bytes);
        if (!reader) return std::unexpected(fmt::format("cannot read the DXF: {}: {}", input.string(), reader.error().to_string()));
        auto read = std::move(*reader).read_with_stats();
        if (!read) return std::unexpected(fmt::format("cannot read the DXF: {}: {}", input.string(), read.error().to_string()));
        // Values the strict read took though they were not of their
        // group's type.
        damage = damage_line(input, read->stats, read->document);
        document.emplace(std::move(read->document));
    }
    plotwerk::io::dwg::decode_history_bodies(*document);
    document->version = plotwerk::DxfVersion::AC1032;
    plotwerk::NotificationCollection written;
    std::vector<plotwerk::io::dwg::dwg_writer::LeftOutKind> parts_left_out;
    if (auto r = plotwerk::io::dwg::dwg_writer::write_to_file(*document, output, &input, nullptr, &written,
                                                               &parts_left_out);
        !r)
        return std::unexpected(write_failure("cannot write DWG", output, r.error()));
    if (damage) {
        *damage += '\n';
        std::fwrite(damage->data(), 1, damage->size(), stderr);
    }
    // A record the read gave a new handle (another held its own) is
    // written under it, as one the writer renumbers; what the read mended or
    // left out is said with it.
    print_notes(document->notifications, true);
    print_notes(written, false);
    // Say what the file could not carry rather than drop it silently.
    const auto kinds = plotwerk::io::dwg::dwg_writer::left_out_kinds(*document, parts_left_out);
    for (const std::string& text : plotwerk::io::dwg::dwg_writer::left_out_kind_lines(kinds)) {
        const std::string line = text + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return {};
}

}  // namespace

std::string write_failure(std::string_view what, const std::filesystem::path& output, const plotwerk::DxfError& error) {
    if (error.kind() == plotwerk::DxfError::Kind::Io)
        return fmt::format("cannot write {}: {}", output.string(), error.io_error().message);
    return fmt::format("{}: {}: {}", what, output.string(), error.to_string());
}

std::string converter_failure(std::span<const std::string> args, std::string_view what) {
    const std::string about = args.size() == 3 ? args[1] + ": " : "";
    return fmt::format("the converter failed: {}{}", about, what);
}

std::string shape_error_line(std::string_view message) {
    std::string out;
    out.reserve(std::min<std::size_t>(message.size(), 2048));
    std::size_t chars = 0;
    for (const support::text::CodePoint cp : support::text::code_points(message)) {
        if (chars == 500) {
            out += "\u2026";
            return out;
        }
        const bool control = cp.value < 0x20 || (cp.value >= 0x7F && cp.value <= 0x9F);
        support::text::append_utf8(out, control ? U' ' : cp.value);
        ++chars;
    }
    return out;
}

std::expected<void, std::string> check_size_at_most(const std::filesystem::path& path, std::uint64_t limit) {
    auto info = support::file::stat_file(path);
    if (!info) return std::unexpected(fmt::format("cannot read {}: {}", path.string(), info.error().message));
    if (info->size > limit) return std::unexpected(fmt::format("{} is larger than {} MB", path.string(), limit / 1048576));
    return {};
}

std::expected<OutputFormat, std::string> output_format(const std::filesystem::path& output) {
    auto fail = [&] {
        return std::unexpected(fmt::format("{}: the output must end in .dwg or .dxf", output.string()));
    };
    auto name = output.filename().string();
    if (name.empty() || name == "." || name == "..") return fail();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return fail();
    std::string ext = name.substr(dot + 1);
    if (!support::text::is_valid_utf8(ext)) return fail();
    for (auto& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "dwg") return OutputFormat::Dwg;
    if (ext == "dxf") return OutputFormat::Dxf;
    return fail();
}

namespace {

// The line that counts the notes of a subject past the collection's bound,
// naming their kind, so that it reads right wherever it stands.
std::string unlisted_notes_line(plotwerk::NoteSubject subject, std::uint64_t n, std::string_view written) {
    struct Kind {
        std::string one;
        std::string many;
    };
    const Kind kind =
        subject == plotwerk::NoteSubject::new_handle
            ? Kind{"a record put under a new handle", "records put under a new handle"}
        : subject == plotwerk::NoteSubject::mended ? Kind{"a part of the file mended", "parts of the file mended"}
        : subject == plotwerk::NoteSubject::shortened
            ? Kind{fmt::format("a part of a record the {} could not hold", written),
                   fmt::format("parts of records the {} could not hold", written)}
            : Kind{"the read", "the read"};
    return n == 1 ? fmt::format("1 more note of {} is not listed\n", kind.one)
                  : fmt::format("{} more notes of {} are not listed\n", n, kind.many);
}

}  // namespace

void print_notes(const plotwerk::NotificationCollection& notes, bool only_told, std::string_view written) {
    const auto& listed = notes.notifications();
    // Past the collection's bound the notes of a subject are only counted:
    // the count follows the last one listed of that subject, so that no
    // list ends as if it were whole.
    std::array<std::size_t, plotwerk::kNoteSubjects> last{};
    last.fill(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) last[static_cast<std::size_t>(listed[i].subject)] = i;
    auto count_line = [&](plotwerk::NoteSubject subject) {
        if (const std::uint64_t rest = notes.dropped_of(subject); rest > 0) {
            const std::string line = unlisted_notes_line(subject, rest, written);
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
    };
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const plotwerk::Notification& n = listed[i];
        if (only_told && n.subject == plotwerk::NoteSubject::reading) continue;
        const std::string line = n.message + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        if (last[static_cast<std::size_t>(n.subject)] == i) count_line(n.subject);
    }
    // A subject none of whose notes is listed (its counts came from
    // elsewhere) is counted last.
    for (std::size_t s = 0; s < plotwerk::kNoteSubjects; ++s) {
        const auto subject = static_cast<plotwerk::NoteSubject>(s);
        if (last[s] == listed.size() && !(only_told && subject == plotwerk::NoteSubject::reading)) count_line(subject);
    }
}

void print_list_cuts(std::span<const plotwerk::io::dxf::writer::ListCut> cuts, std::span<const std::string> names) {
    if (cuts.empty() && names.empty()) return;
    plotwerk::NotificationCollection notes;
    for (const std::string& n : names) notes.notify_shortened(n);
    // Each record once per kind of what is cut, entities before objects,
    // by kind.
    using Part = plotwerk::io::dxf::writer::ListCut::Part;
    std::map<std::tuple<Part, bool, std::string>, std::set<std::uint64_t>> records;
    for (const plotwerk::io::dxf::writer::ListCut& c : cuts) {
        notes.notify_shortened(plotwerk::io::dxf::writer::list_cut_note(c));
        records[{c.part, !c.entity, c.kind}].insert(c.handle.value);
    }
    print_notes(notes, false, "DXF");
    for (const auto& [key, handles] : records) {
        namespace dwg_writer = plotwerk::io::dwg::dwg_writer;
        const auto& [part, object, kind] = key;
        const bool list = part == Part::List;
        const std::string_view reason = list ? "longer than its DXF count holds" : "not among the drawing's classes";
        const std::string_view what = list ? "the end of a list" : "the class";
        const std::string line =
            dwg_writer::left_out_kind_line({kind, !object, handles.size(), std::string(reason), std::string(what),
                                            dwg_writer::LeftOutSubject::Record, {}}) +
            "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

std::string_view release(std::string_view v) {
    if (v.size() != 6) return "unknown";
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"AC1009", "R12"},  {"AC1012", "R13"},  {"AC1014", "R14"},  {"AC1015", "2000"}, {"AC1018", "2004"},
        {"AC1021", "2007"}, {"AC1024", "2010"}, {"AC1027", "2013"}, {"AC1032", "2018"},
    };
    for (auto& [k, label] : table)
        if (k == v) return label;
    return "unknown";
}

std::expected<void, std::string> run(std::span<const std::string> args) {
    if (args.size() != 3) return std::unexpected(std::string(kUsage));
    for (const auto& a : args)
        if (!support::text::is_valid_utf8(a)) return std::unexpected(std::string(kUsage));
    const std::string& mode = args[0];
    const fs::path input = args[1];
    const fs::path output = args[2];
    if (mode == "to-dxf" || mode == "to-dwg") {
        if (auto r = before_reading(input, output, kDrawingLimit); !r) return r;
        return mode == "to-dxf" ? to_dxf(input, output) : to_dwg(input, output);
    }
    if (mode == "from-json") {
        auto format = output_format(output);
        if (!format) return std::unexpected(format.error());
        return from_json(input, output, *format);
    }
    return std::unexpected(std::string(kUsage));
}

}  // namespace skelvane_dwg

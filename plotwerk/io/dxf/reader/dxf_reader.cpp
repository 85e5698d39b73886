#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/document_constraints.hpp"
#include "plotwerk/io/dxf/reader/acdsdata_reader.hpp"
#include "plotwerk/io/dxf/reader/binary_reader.hpp"
#include "plotwerk/io/dxf/reader/block_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"
#include "plotwerk/io/dxf/reader/header_reader.hpp"
#include "plotwerk/io/dxf/reader/object_reader.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/read_repairs.hpp"
#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/tables_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/io/dxf/reader/undeclared_names.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/passes/resolve_references.hpp"
#include "plotwerk/passes/roundtrip_fills.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"
#include "plotwerk/passes/visual_style_roundtrip.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

constexpr std::string_view kBinaryMagic = kBinarySentinel.substr(0, 18);

// Reads up to out.size() bytes, fewer only at the end of the data.
std::expected<std::size_t, support::file::IoError> read_up_to(ByteSource& source, std::span<std::byte> out) {
    std::size_t got = 0;
    while (got < out.size()) {
        auto n = source.read(out.subspan(got));
        if (!n) return std::unexpected(std::move(n.error()));
        if (*n == 0) break;
        got += *n;
    }
    return got;
}

// Whether the first line of a text file (its first bytes; whole: all of
// them) ends in a carriage return that no line feed follows: the file's
// lines end so, as older programs wrote them. A line with a NUL (UTF-16
// text, or damage) is refused as it reads.
bool first_line_ends_in_cr(std::span<const std::byte> head, bool whole) {
    const auto end = std::ranges::find_if(
        head, [](std::byte b) { return b == std::byte{'\r'} || b == std::byte{'\n'} || b == std::byte{0}; });
    if (end == head.end() || *end != std::byte{'\r'}) return false;
    if (end + 1 == head.end()) return whole;
    return end[1] != std::byte{'\n'};
}

// What the read says when a pair it expects does not come: the read
// failed (with its error after the message), or the stream ended.
struct PairExpected {
    const char* read_failed_code;
    const char* read_failed_message;
    const char* ended_code;
    const char* ended_message;
    const char* ended_error;
    std::uint8_t kind;
};
constexpr PairExpected kRecordExpected{"stream-read-failed",
                                       "Error reading drawing stream",
                                       "stream-ended-early",
                                       "Drawing stream ended before the EOF marker",
                                       "drawing stream ended before the EOF marker",
                                       kDiagnosticStream};
constexpr PairExpected kSectionNameExpected{"section-name-read-failed",
                                            "Error reading section name",
                                            "section-name-missing",
                                            "Drawing stream ended before the section name",
                                            "drawing stream ended before the section name",
                                            kDiagnosticSection};

// How many pairs that tell nothing a section whose name is missing may
// hold before its first record: past them, nothing tells.
constexpr int kMaxUntold = 64;

constexpr const char* kNoSection = "drawing stream holds no section to read";
constexpr const char* kNoSectionNote = "Drawing stream holds no section to read";

// The state of one read, beside the document.
struct ReadState {
    std::vector<ReadDiagnostic> diagnostics;
    std::uint64_t sections_read = 0;
    std::uint64_t records_seen = 0;
    std::uint64_t records_read = 0;
    std::uint64_t records_skipped = 0;
    bool eof_marker_seen = false;
    bool any_section_read = false;
    bool known_section_seen = false;  // any section of a known name, HEADER and CLASSES included
    BlocksRead blocks;
    std::uint64_t stray_attributes = 0;  // ATTRIB records of ENTITIES that follow no insert
    passes::FileRecords file;
    MendedOwners owners;  // the owners the entities of ENTITIES named
    passes::FiledApart filed_for_objects;  // see SectionReader::filed_for_objects
    ReadNotes notes;                       // what the sections skipped or left out
    // See SectionReader::defined_records.
    absl::flat_hash_set<std::pair<const void*, std::string>> defined_records;
    HandlesMetSoFar held;  // see SectionReader::held
    PlacedInTables placed_in;  // see SectionReader::placed_in
};

// The name of the code page that decodes the bytes of a text read as UTF-8
// that are not: the drawing's, or ANSI_1252 where it names UTF-8 or a code
// page the read does not know.
std::string_view fallback_code_page_name(std::string_view name) {
    if (try_encoding_from_code_page(name)) return support::text::trim(name);
    return "ANSI_1252";
}

// Whether the stream ended right after a section's end, where "EOF" would
// stand: a file whose sections are all there but which lacks the marker,
// unlike one cut inside a section.
bool ended_after_a_section(const DxfStreamReader& stream) {
    return stream.diagnostic_context().record_type == std::optional<std::string>("ENDSEC");
}

// Whether the section just read ended without its ENDSEC, where the next
// section begins (true) or at the EOF marker (false): its reader handed
// that marker back, so the last code-0 pair the file gave is the marker
// and the next pair to read. (A section that gave no code-0 pair at all
// still names its own SECTION there, with no pair after it.)
std::optional<bool> closed_without_endsec(DxfStreamReader& stream) {
    const std::optional<std::string> marker = stream.diagnostic_context().record_type;
    if (marker != std::string_view("SECTION") && marker != std::string_view("EOF")) return std::nullopt;
    auto next = stream.peek_code();
    if (!next || *next != std::optional<std::int32_t>(0)) return std::nullopt;
    return *marker == "SECTION";
}

// Whether a pair outside any section begins a record: a code-0 pair other
// than the markers that close a part, or a header variable.
bool begins_a_record(const DxfCodePair& pair) {
    if (pair.code == 9) return true;
    if (pair.code != 0) return false;
    const std::string_view v = pair.value;
    return v != "ENDSEC" && v != "ENDTAB" && v != "ENDBLK" && v != "SEQEND";
}

// The section that a record tells, for a part of the file whose name is
// missing: a header variable, a class, a table, a block, an entity, an
// object.
std::optional<std::string_view> section_told_by(const DxfCodePair& pair) {
    if (pair.code == 9) return "HEADER";
    if (pair.code != 0) return std::nullopt;
    const std::string_view v = pair.value;
    if (v == "CLASS") return "CLASSES";
    if (v == "TABLE") return "TABLES";
    if (v == "BLOCK") return "BLOCKS";
    if (reads_entity_type(v)) return "ENTITIES";
    if (reads_object_type(v)) return "OBJECTS";
    return std::nullopt;
}

// The ENTITIES section: each code-0 record goes to the entity dispatch. An
// ATTRIB that reaches it follows no insert (an insert takes those after
// it), belongs to nothing and is left out, counted.
DxfResult<void> read_entities_section(SectionReader& section, CadDocument& doc, std::uint64_t& stray_attributes) {
    auto read = read_section_records(section, [&](const DxfCodePair& pair) -> DxfResult<void> {
        if (std::string_view(pair.value) == "ATTRIB") {
            add_saturating(stray_attributes, 1);
            return skip_record(section.stream);
        }
        const std::size_t before = doc.entities.size();
        if (auto done = read_entity(pair.value, section, doc); !done) return done;
        add_saturating(section.records_read, doc.entities.size() > before ? doc.entities.size() - before : 0);
        return {};
    });
    return read;
}

// What the TABLES sections took from the file in the places a new drawing
// fills: the controls as each section ends, the records once all are read.
void take_file_controls(const SectionReader& section, passes::FileRecords& file) {
    file.controls.insert(file.controls.end(), section.controls.begin(), section.controls.end());
}
void take_file_records(const HandlesMetSoFar& held, passes::FileRecords& file) {
    for (const auto& [h, record] : held.table_records) file.records.emplace_back(record.first, record.second, h);
}

// Once the whole file is read, the records that waited for their handles
// take them in one step, in the order of their kinds: the objects (their
// stand-ins, unless a record read after their section brings one), then
// the table records, table by table, then the entities, above every handle
// the file holds (the allocator rose above them once the sections were
// read, and has given every handle since). Each that brought a handle
// another record holds is said, and added to the moves.
DxfResult<void> give_waiting_records_their_handles(CadDocument& doc, passes::HandleMoves& moves) {
    if (!doc.waiting_records) return {};
    std::vector<CadDocument::WaitingRecord> waiting = std::move(*doc.waiting_records);
    doc.waiting_records.reset();
    if (auto placed = give_waiting_objects_their_handles(doc, waiting, moves); !placed) return placed;
    passes::give_table_records_their_handles(doc, waiting, moves);
    passes::give_handle_less_records_their_handles(doc, waiting, moves);
    return {};
}

// The steps of a read once every section is read, in order. Only a drawing
// whose handles ran out fails (a failsafe read keeps such entities on the
// layers it has).
DxfResult<void> settle_read_drawing(CadDocument& doc, ReadState& st, bool failsafe) {
    // The records of the file that gave up a handle another record holds:
    // what the file meant for each follows it once all stand where they
    // stay (settle_handles).
    passes::HandleMoves moves;
    // 0. The links between the objects, once for every OBJECTS section.
    if (st.held.object_links_due) repair_object_links(doc);
    // 1. The owners the sections mended are said.
    st.owners.notify(doc);
    st.blocks.owners.notify(doc);
    take_file_records(st.held, st.file);
    // 2. The allocator rises above every handle the file holds, and the new
    //    drawing's own records that the file did not give (and the block
    //    records the read made for blocks no table declares) make way for
    //    the file's.
    doc.synchronize_handle_allocator();
    passes::make_way_for_the_file(doc, st.file);
    // 3. Layers, line types and blocks that entities name and no table
    //    declares are made (and every other name no table defines); what
    //    the sections skipped or left out is said.
    if (auto made = add_undeclared_names(doc); !made && !failsafe) return std::unexpected(std::move(made.error()));
    ReadNotes notes = std::move(st.blocks.notes);
    notes.absorb(std::move(st.notes));
    notes.tell(doc);
    say_stray_attributes_left_out(doc, st.stray_attributes);
    // 4. The records that waited for their handles take them, each move
    //    said.
    if (auto placed = give_waiting_records_their_handles(doc, moves); !placed)
        return std::unexpected(std::move(placed.error()));
    // 5. What still collides moves, said; every reference to a handle a
    //    record moved off names the record the file meant; owners and
    //    spaces from where the sections put the entities, raster image
    //    paths, book colours, xrecord-backed names and properties, the
    //    handle seed (settle_handles).
    passes::settle_handles(doc, moves, st.filed_for_objects);
    // 6. What the file left dangling, and the round-trip data of other
    //    writers.
    repoint_dangling_text_styles(doc);
    rewire_dangling_layout_block_records(doc);
    take_layout_owners_from_reactors(doc);
    doc.ensure_model_layout();
    // Files up to AC1015 have no groups of their own for gradients and
    // MTEXT backgrounds; other writers leave them as round-trip data.
    if (doc.version <= DxfVersion::AC1015) {
        passes::recover_roundtrip_gradients(doc);
        passes::recover_mtext_bg_roundtrip(doc);
    }
    restore_constraint_vertex_ids(doc);
    passes::sync_dimension_arrow_header(doc);
    passes::restore_visual_style_roundtrip(doc);
    restore_table_style_roundtrip(doc);
    restore_r12_viewports(doc);
    passes::settle_dangling_references(doc);
    return {};
}

// The values that showed damage, each an error
// notification and a diagnostic; past the first 999, one more line counts
// the rest.
void report_bad_values(BadValues bad, CadDocument& doc, std::vector<ReadDiagnostic>& diagnostics) {
    for (BadValue& v : bad.first) {
        std::string text = fmt::format("Invalid value for group code {} at line {}: {}", v.code, v.line.value_or(0),
                                       support::text::quoted(v.text));
        doc.notifications.notify(kNotificationError, text);
        ReadDiagnostic d = ReadDiagnostic::make("value-parse-failed", std::move(text), kDiagnosticStream);
        d.offset = v.byte_offset;
        d.line = v.line;
        d.offset_unit = "file-byte";
        push_read_diagnostic(diagnostics, std::move(d));
    }
    if (bad.count > bad.first.size()) {
        std::string text = fmt::format("{} more values show damage",
                                       bad.count - bad.first.size());
        doc.notifications.notify(kNotificationError, text);
        push_read_diagnostic(diagnostics, ReadDiagnostic::make("value-parse-failed", std::move(text), kDiagnosticStream));
    }
}

// The values that do not read as their group's type, noted in either mode
// (the readers took them as they do): each an error notification and a
// diagnostic with its place, group code and text; past the first 999, one
// more line counts the rest (the list is full by then, so the limit marker
// takes its place).
void report_mistyped_values(BadValues mistyped, CadDocument& doc, std::vector<ReadDiagnostic>& diagnostics) {
    for (BadValue& v : mistyped.first) {
        const std::string place = v.line ? fmt::format("line {}", *v.line) : fmt::format("byte {}", v.byte_offset);
        std::string text = fmt::format("Value of group code {} at {} does not read as its group's type: {}{}", v.code,
                                       place, support::text::quoted(v.text), v.cut ? "\u2026" : "");
        doc.notifications.notify(kNotificationError, text);
        ReadDiagnostic d = ReadDiagnostic::make(kValueTypeMismatchCode, std::move(text), kDiagnosticStream);
        d.offset = v.byte_offset;
        d.line = v.line;
        d.offset_unit = "file-byte";
        d.group_code = v.code;
        d.value = std::move(v.text);
        if (v.cut) *d.value += "\u2026";
        push_read_diagnostic(diagnostics, std::move(d));
    }
    if (mistyped.count > mistyped.first.size()) {
        std::string text =
            fmt::format("{} more values do not read as their group's type", mistyped.count - mistyped.first.size());
        doc.notifications.notify(kNotificationError, text);
        push_read_diagnostic(diagnostics, ReadDiagnostic::make(kValueTypeMismatchCode, std::move(text), kDiagnosticStream));
    }
}

}  // namespace

DxfResult<DxfReader> DxfReader::from_reader(std::unique_ptr<ByteSource> source,
                                            std::optional<std::uint64_t> length) {
    const std::uint64_t hint = length ? std::max<std::uint64_t>(*length / 300, 16) : 16;
    // The binary sentinel and the first code after it; in a text file, its
    // first line.
    std::byte head[256];
    constexpr std::size_t kBinaryHead = kBinarySentinel.size() + 2;
    auto got = read_up_to(*source, head);
    if (!got) return std::unexpected(DxfError::io(std::move(got.error())));
    if (auto s = source->seek(0); !s) return std::unexpected(DxfError::io(std::move(s.error())));
    const bool binary = *got >= kBinaryMagic.size() &&
                        std::memcmp(head, kBinaryMagic.data(), kBinaryMagic.size()) == 0;
    std::unique_ptr<DxfStreamReader> inner;
    if (binary) {
        const auto short_input = [] {
            return std::unexpected(DxfError::io(
                support::file::IoError{support::file::IoError::Kind::Io, 0, "unexpected end of file"}));
        };
        // The whole sentinel must be there before it is compared.
        if (*got < kBinarySentinel.size()) return short_input();
        auto reader = std::make_unique<DxfBinaryReader>(std::move(source));
        // Checks the sentinel, then that the first code follows it, and
        // stands after the sentinel.
        if (auto r = reader->reset(); !r) return std::unexpected(std::move(r.error()));
        if (*got < kBinaryHead) return short_input();
        const auto first = static_cast<std::uint8_t>(head[kBinarySentinel.size()]);
        const auto second = static_cast<std::uint8_t>(head[kBinarySentinel.size() + 1]);
        reader->set_one_byte_codes(first == 0x00 && second >= 0x20 && second <= 0x7E);
        inner = std::move(reader);
    } else {
        if (first_line_ends_in_cr(std::span(head, *got), *got < sizeof head))
            source = std::make_unique<CrLineEndSource>(std::move(source));
        auto reader = std::make_unique<DxfTextReader>(std::move(source));
        // A UTF-8 byte-order mark that some writers put before the first
        // code is no part of it.
        static constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
        if (*got >= sizeof kUtf8Mark && std::memcmp(head, kUtf8Mark, sizeof kUtf8Mark) == 0)
            reader->start_at(sizeof kUtf8Mark);
        inner = std::move(reader);
    }
    return DxfReader(std::make_unique<XDataRecorder>(std::move(inner)), hint);
}

DxfResult<DxfReader> DxfReader::from_bytes(std::span<const std::byte> bytes) {
    return from_reader(std::make_unique<MemorySource>(bytes), bytes.size());
}

ReadDiagnostic DxfReader::read_diagnostic(const DxfStreamReader& stream, std::string code,
                                          std::uint8_t kind, std::string message) {
    DiagnosticContext ctx = stream.diagnostic_context();
    ReadDiagnostic d = ReadDiagnostic::make(std::move(code), std::move(message), kind);
    d.offset = ctx.byte_offset;
    d.line = ctx.line;
    if (ctx.handle) d.position = ctx.handle->value;
    d.context = std::move(ctx.record_type);
    d.offset_unit = "file-byte";
    return d;
}

void DxfReader::collect_section_recovery(SectionReader& section, CadDocument& doc,
                                         std::string_view section_name, std::uint64_t& records_skipped,
                                         std::vector<ReadDiagnostic>& diagnostics) {
    add_saturating(records_skipped, section.records_recovered);
    section.records_recovered = 0;
    auto errors = std::move(section.recovery_errors);
    section.recovery_errors.clear();
    for (auto& e : errors) {
        std::string text = fmt::format("Error reading {} record: {}", section_name, e.message);
        doc.notifications.notify(kNotificationError, text);
        ReadDiagnostic d = ReadDiagnostic::make("record-read-failed", std::move(text), kDiagnosticStream);
        d.section = std::string(section_name);
        d.offset_unit = "file-byte";
        d.offset = e.context.byte_offset;
        d.line = e.context.line;
        if (e.context.handle) d.position = e.context.handle->value;
        d.context = std::move(e.context.record_type);
        push_read_diagnostic(diagnostics, std::move(d));
    }
}

DxfResult<CadDocument> DxfReader::read() && {
    auto outcome = std::move(*this).read_with_stats();
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return std::move(outcome->document);
}

DxfResult<ReadOutcome> DxfReader::read_with_stats() && {
    DxfStreamReader& stream = *stream_;
    if (code_page_) {
        if (auto enc = encoding_from_code_page(*code_page_)) stream.set_encoding(*enc);
    }
    stream.keep_bad_values(failsafe_);
    // A read with the HEADER's code page taken first always ends.
    for (bool header_taken = false;; header_taken = true) {
        auto outcome = read_sections(header_taken);
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        if (*outcome) return std::move(**outcome);
        // The code page a late HEADER names decodes the texts of the
        // sections before it too: the read starts again with it taken
        // first. Only a file whose texts before it are not all ASCII is
        // read twice.
        if (auto r = stream.reset(); !r) return std::unexpected(std::move(r.error()));
        if (auto r = take_encoding_from_header(stream); !r) return std::unexpected(std::move(r.error()));
    }
}

DxfResult<std::optional<ReadOutcome>> DxfReader::read_sections(bool header_taken) {
    DxfStreamReader& stream = *stream_;
    CadDocument doc;
    const auto reserve = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_hint_, 1u << 24));
    doc.entities.reserve(reserve);
    doc.entity_index.reserve(reserve);
    // Records without a handle, or with one a record read before holds,
    // take theirs once the whole file is read.
    doc.waiting_records.emplace();

    ReadState st;
    st.placed_in = tables_before_the_read(doc);
    // A problem that ends the loop in failsafe mode.
    auto fail_loop = [&](std::string code, std::uint8_t kind, std::string message) {
        doc.notifications.notify(kNotificationError, message);
        push_read_diagnostic(st.diagnostics, read_diagnostic(stream, std::move(code), kind, std::move(message)));
    };
    // The next pair. A read that fails, or finds the stream at its end, is
    // an error, or in failsafe mode a diagnostic and no pair (the loop ends).
    auto next_pair = [&](const PairExpected& e) -> DxfResult<std::optional<DxfCodePair>> {
        auto pair = stream.read_pair();
        if (!pair) {
            if (!failsafe_) return std::unexpected(std::move(pair.error()));
            fail_loop(e.read_failed_code, e.kind, fmt::format("{}: {}", e.read_failed_message, pair.error()));
            return std::nullopt;
        }
        if (!*pair) {
            if (&e == &kRecordExpected && st.known_section_seen && ended_after_a_section(stream)) {
                say_no_eof_marker(doc);
                return std::nullopt;
            }
            if (!failsafe_) return std::unexpected(DxfError::parse(e.ended_error));
            fail_loop(e.ended_code, e.kind, e.ended_message);
        }
        return std::move(*pair);
    };

    // Whether a section other than HEADER was read before.
    bool after_other_sections = false;
    for (;;) {
        auto pair = next_pair(kRecordExpected);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        if (is_code0(**pair, "EOF")) {
            st.eof_marker_seen = true;
            break;
        }
        // A part of the file whose name is missing is read as the section
        // its first record tells, said; where nothing tells, refused.
        const DiagnosticContext at = stream.diagnostic_context();
        const auto refuse = [&](bool outside) -> DxfResult<bool> {
            const std::string text = unnamed_section_error(place_of(at.line, at.byte_offset), outside);
            if (!failsafe_) return std::unexpected(DxfError::parse(text));
            fail_loop("section-name-untold", kDiagnosticSection, as_note(text));
            (void)skip_section(stream);
            return false;
        };
        std::string name;
        bool outside = false;
        if (!is_code0(**pair, "SECTION")) {
            // Records outside any section; the markers that close a part
            // and every other pair are dropped.
            if (!begins_a_record((**pair))) continue;
            const std::optional<std::string_view> told = section_told_by(**pair);
            if (!told) {
                auto r = refuse(true);
                if (!r) return std::unexpected(std::move(r.error()));
                continue;
            }
            name = *told;
            outside = true;
            stream.push_back(std::move(**pair));
            say_section_named_by_contents(doc, place_of(at.line, at.byte_offset), name, true);
        } else {
            auto name_pair = next_pair(kSectionNameExpected);
            if (!name_pair) return std::unexpected(std::move(name_pair.error()));
            if (!*name_pair) break;
            DxfCodePair& named = **name_pair;
            // Pairs that tell nothing (a name under another group code)
            // stand before the first record, which tells; the section's
            // reader would drop them as it drops every pair between records.
            for (int skipped = 0; named.code != 0 && named.code != 2 && named.code != 9 && skipped < kMaxUntold;
                 ++skipped) {
                auto next = stream.read_pair();
                if (!next) return std::unexpected(std::move(next.error()));
                if (!*next) break;
                named = std::move(**next);
            }
            if (named.code == 2) {
                name = std::move(named.value);
                trim_structural_word(name);
                fold_section_name(name);
            } else if (begins_next_section(named)) {
                // A SECTION right before the EOF marker holds nothing.
                if (is_code0(named, "SECTION")) say_section_name_is_next_section(doc, place_of(at.line, at.byte_offset));
                stream.push_back(std::move(named));
                continue;
            } else if (const std::optional<std::string_view> told = section_told_by(named)) {
                name = *told;
                stream.push_back(std::move(named));
                say_section_named_by_contents(doc, place_of(at.line, at.byte_offset), name, false);
            } else if (is_code0(named, "ENDSEC")) {
                continue;  // an empty section: nothing to read
            } else {
                stream.push_back(std::move(named));
                auto r = refuse(false);
                if (!r) return std::unexpected(std::move(r.error()));
                continue;
            }
        }

        const std::uint64_t read_before = st.records_read;
        bool counted = true;
        DxfResult<void> result;
        if (name == "HEADER") {
            counted = false;
            const bool decoded_before = stream.decodes_by_code_page();
            result = read_header(stream, doc);
            if (after_other_sections && !header_taken && stream.read_text_outside_ascii() &&
                (decoded_before || stream.decodes_by_code_page()))
                return std::optional<ReadOutcome>();
        } else if (name == "CLASSES") {
            counted = false;
            result = read_classes(stream, doc);
        } else if (name == "TABLES" || name == "ENTITIES") {
            SectionReader section(stream, failsafe_);
            section.defined_records = std::move(st.defined_records);
            section.held = std::move(st.held);
            section.placed_in = std::move(st.placed_in);
            result = name == "ENTITIES" ? read_entities_section(section, doc, st.stray_attributes)
                                        : read_tables(section, doc);
            st.defined_records = std::move(section.defined_records);
            st.held = std::move(section.held);
            st.placed_in = std::move(section.placed_in);
            st.notes.absorb(std::move(section.notes));
            if (name == "TABLES") {
                take_file_controls(section, st.file);
                for (auto& [h, filed] : section.filed_for_objects)
                    st.filed_for_objects.try_emplace(h, std::move(filed));
            }
            st.owners.absorb(std::move(section.mended_owners));
            add_saturating(st.records_read, section.records_read);
            collect_section_recovery(section, doc, name, st.records_skipped, st.diagnostics);
        } else if (name == "BLOCKS") {
            result = read_blocks_section(stream, failsafe_, doc, st.blocks, st.records_read, st.records_skipped,
                                         st.diagnostics, st.held);
        } else if (name == "OBJECTS") {
            // The first OBJECTS section starts from no objects; a later one
            // adds its objects to those read before.
            if (!st.file.objects) st.filed_for_objects.clear();
            st.file.objects = true;
            result = read_objects_section(stream, failsafe_, doc, st.records_read, st.records_skipped,
                                          st.diagnostics, st.held, st.notes);
        } else if (name == "ACDSDATA") {
            result = read_acdsdata_section(stream, doc);
        } else if (name == "THUMBNAILIMAGE") {
            counted = false;
            st.notes.skipped_thumbnail();
            result = skip_section(stream);
        } else {
            counted = false;
            st.notes.skipped_section(name);
            result = skip_section(stream);
        }
        after_other_sections = after_other_sections || name != "HEADER";
        st.known_section_seen = st.known_section_seen || counted || name == "HEADER" || name == "CLASSES";
        if (counted) {
            add_saturating(st.sections_read, 1);
            add_saturating(st.records_seen, st.records_read - read_before);
            st.any_section_read = true;
        }
        if (result) {
            if (const auto by_next_section = outside ? std::nullopt : closed_without_endsec(stream))
                say_section_closed(doc, name, *by_next_section);
        } else {
            if (!failsafe_) return std::unexpected(std::move(result.error()));
            std::string text = fmt::format("Error reading {} section: {}", name, result.error());
            doc.notifications.notify(kNotificationError, text);
            ReadDiagnostic d = read_diagnostic(stream, "section-read-failed", kDiagnosticSection, std::move(text));
            d.section = name;
            push_read_diagnostic(st.diagnostics, std::move(d));
            add_saturating(st.records_skipped, 1);
            (void)skip_section(stream);
        }
    }

    order_tables_as_read(doc, st.placed_in);
    // Never an empty drawing for a file whose sections were all missed. A
    // failsafe read that ended early has said why already.
    if (!st.known_section_seen) {
        if (!failsafe_) return std::unexpected(DxfError::parse(kNoSection));
        if (st.eof_marker_seen) fail_loop("no-section-read", kDiagnosticSection, kNoSectionNote);
    }
    // Texts read as UTF-8 (from AC1021, or where the code page is UTF-8,
    // not known or not named): the code page matters only where one was not.
    if (const std::uint64_t fell_back = stream.texts_fell_back()) {
        if (!knows_code_page(doc.header.dwgcodepage)) say_unknown_code_page(doc, doc.header.dwgcodepage);
        say_texts_not_utf8(doc, fell_back, fallback_code_page_name(doc.header.dwgcodepage));
    }
    report_bad_values(stream.take_bad_values(), doc, st.diagnostics);
    report_mistyped_values(stream.take_mistyped_values(), doc, st.diagnostics);
    if (auto settled = settle_read_drawing(doc, st, failsafe_); !settled)
        return std::unexpected(std::move(settled.error()));
    add_saturating(st.records_seen, st.records_skipped);
    const std::array<std::uint64_t, 4> counts{st.sections_read, st.records_seen, st.records_read,
                                              st.records_skipped};
    const std::array<std::uint8_t, 4> flags{static_cast<std::uint8_t>(failsafe_),
                                            static_cast<std::uint8_t>(st.eof_marker_seen),
                                            static_cast<std::uint8_t>(st.any_section_read), 1};
    ReadStats stats = ReadStats::from_document(doc, std::move(st.diagnostics), counts, flags);
    doc.source_path = std::move(source_path_);
    return ReadOutcome::make(std::move(doc), std::move(stats));
}

}  // namespace plotwerk::io::dxf::reader

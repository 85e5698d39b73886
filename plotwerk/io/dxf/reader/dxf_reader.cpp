#include "plotwerk/io/dxf/reader/dxf_reader.hpp"

#include <algorithm>
#include <cstring>
#include <variant>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/document_constraints.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/io/dxf/reader/acdsdata_reader.hpp"
#include "plotwerk/io/dxf/reader/binary_reader.hpp"
#include "plotwerk/io/dxf/reader/block_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_dispatch.hpp"
#include "plotwerk/io/dxf/reader/file_frame.hpp"
#include "plotwerk/io/dxf/reader/header_reader.hpp"
#include "plotwerk/io/dxf/reader/object_reader.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/read_repairs.hpp"
#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/section_head.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/tables_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/io/dxf/reader/undeclared_names.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/passes/handle_moves.hpp"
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
    passes::FiledApart filed_for_controls;  // see SectionReader::filed_for_controls
    ReadNotes notes;                       // what the sections skipped or left out
    // See SectionReader::defined_records.
    absl::flat_hash_set<std::pair<const void*, std::string>> defined_records;
    HandlesMetSoFar held;  // see SectionReader::held
    PlacedInTables placed_in;  // see SectionReader::placed_in
    std::vector<AcisEntry> acis;  // what ACDSDATA stores, put on its entities once they stand
    std::vector<std::string> file_classes;  // the CLASSES' DXF names in file order (see read_classes)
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
    // 2. The allocator rises above every handle the file holds or names
    //    (a reference that named no record names none after the read),
    //    and the new drawing's own records that the file did not give (and
    //    the block records the read made for blocks no table declares)
    //    make way for the file's.
    doc.synchronize_handle_allocator();
    const std::uint64_t counter_held = doc.next_handle();
    const std::uint64_t seed_held = doc.header.handle_seed.value;
    const std::uint64_t above_named = passes::above_referenced_handles(doc);
    doc.handle_allocator().raise_to(above_named);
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
    passes::settle_handles(doc, moves, st.filed_for_objects, &st.filed_for_controls);
    //    What names the later handle of a table given again under another
    //    control handle names its control, where it stands now that every
    //    record stands where it stays (a control may move as the handles
    //    settle; the record that keeps its first handle keeps what names
    //    that).
    if (!st.held.joined_controls.empty()) {
        passes::HandleMoves joined;
        for (const auto& [table, later] : st.held.joined_controls)
            for_each_table(doc, [&](const auto& t) {
                if (&t == table) joined.add(later, t.handle(), passes::RecordFamily::TableRecord);
            });
        passes::follow_moves(doc, joined);
    }
    // The ACIS data the file stores apart goes to the entities it names;
    // a viewport that took its handle only now is listed in its layout.
    apply_acis_entries(doc, st.acis, moves);
    if (!moves.empty()) list_layout_viewports(doc);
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
    // Where the read gave no handle above what the file holds, the counter
    // and the seed stand where the file left them.
    if (above_named > counter_held && doc.next_handle() == above_named) {
        doc.handle_allocator().restart_at(counter_held);
        doc.header.handle_seed.value = seed_held;
        doc.handle_allocator().synchronized(counter_held, doc.header.handle_seed.value);
    }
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
    // A read starts again at most twice: once with the frame, once with the
    // HEADER's code page taken first.
    bool header_taken = false;
    std::optional<FileFrame> frame;
    for (;;) {
        auto outcome = read_sections(header_taken, frame ? &*frame : nullptr);
        if (!outcome) return std::unexpected(std::move(outcome.error()));
        if (auto* done = std::get_if<ReadOutcome>(&*outcome)) return std::move(*done);
        if (auto r = stream.reset(); !r) return std::unexpected(std::move(r.error()));
        if (std::get<Restart>(*outcome) == Restart::Header) {
            // The code page a late HEADER names decodes the texts of the
            // sections before it too: the read starts again with it taken
            // first. Only a file whose texts before it are not all ASCII is
            // read twice.
            if (auto r = take_encoding_from_header(stream); !r) return std::unexpected(std::move(r.error()));
            header_taken = true;
            if (!frame) continue;
        }
        // The read met a part whose name is missing: the frame of the whole
        // file decides it (made again in the HEADER's code page when the read
        // starts again for it), and the read starts again.
        frame = frame_file(stream);
        if (auto r = stream.reset(); !r) return std::unexpected(std::move(r.error()));
    }
}

namespace {

// One read of the sections, and what the read makes of them once all are
// read.
class ReadPass {
public:
    ReadPass(DxfStreamReader& stream, bool failsafe, const FileFrame* frame, std::uint64_t capacity_hint)
        : stream_(stream), failsafe_(failsafe) {
        const auto reserve = static_cast<std::size_t>(std::min<std::uint64_t>(capacity_hint, 1u << 24));
        doc_.entities.reserve(reserve);
        doc_.entity_index.reserve(reserve);
        // Records without a handle, or with one a record read before holds,
        // take theirs once the whole file is read.
        doc_.waiting_records.emplace();
        st_.placed_in = tables_before_the_read(doc_);
        frame_.frame = frame;
        frame_.read_outside_table = [this](SectionReader& section, std::string_view type) {
            return read_outside_table(section, type);
        };
    }

    // The part of the file that a pair between sections begins, and how it
    // is read.
    struct Part {
        enum class What : std::uint8_t { Read, Next, End, Frame } what = What::Next;
        std::string name;
        bool outside = false;  // records that stand outside any section

        static Part just(What what) {
            Part p;
            p.what = what;
            return p;
        }
    };

    // The next pair. A read that fails, or finds the stream at its end, is
    // an error, or in failsafe mode a diagnostic and no pair (the loop ends).
    DxfResult<std::optional<DxfCodePair>> next_pair(const PairExpected& e);
    DxfResult<Part> name_part(DxfCodePair first);
    // Reads the part. False when a HEADER after other sections names a code
    // page their texts need (unless header_taken).
    DxfResult<bool> read_part(const Part& part, bool header_taken);
    bool frame_wanted() const noexcept { return frame_.wanted; }
    void eof_marker_seen() noexcept { st_.eof_marker_seen = true; }
    DxfResult<ReadOutcome> finish(std::optional<std::string> source_path);

private:
    // A problem that ends the loop in failsafe mode.
    void fail_loop(std::string code, std::uint8_t kind, std::string message) {
        doc_.notifications.notify(kNotificationError, message);
        push_read_diagnostic(st_.diagnostics,
                             DxfReader::read_diagnostic(stream_, std::move(code), kind, std::move(message)));
    }
    // A part whose name is missing and which nothing tells: refused, or in
    // failsafe mode said and skipped.
    DxfResult<Part> refuse(const DiagnosticContext& at, bool outside, bool name_empty) {
        const std::string text = unnamed_section_error(place_of(at.line, at.byte_offset), outside, name_empty);
        if (!failsafe_) return std::unexpected(DxfError::parse(text));
        fail_loop("section-name-untold", kDiagnosticSection, as_note(text));
        (void)skip_section(stream_);
        return Part{};
    }
    // A part whose name is missing (its first record pushed back), read as
    // the file's frame decides.
    DxfResult<Part> part_told_by_frame(const DiagnosticContext& at, bool outside, bool name_empty);
    DxfResult<void> read_table_or_entities(std::string_view name);
    // A table record that stands outside any table in the section that
    // section reads (BLOCKS, ENTITIES, OBJECTS: not TABLES), its code-0
    // pair read: read into its table as a TABLES section reads it, with
    // the handles the section carries and what the read knows of the
    // tables.
    DxfResult<void> read_outside_table(SectionReader& section, std::string_view type);

    DxfStreamReader& stream_;
    bool failsafe_;
    CadDocument doc_;
    ReadState st_;
    FrameUse frame_;
    bool after_other_sections_ = false;  // a section other than HEADER was read before
    std::string_view reading_;           // the name of the section being read
};

DxfResult<std::optional<DxfCodePair>> ReadPass::next_pair(const PairExpected& e) {
    auto pair = stream_.read_pair();
    if (!pair) {
        if (!failsafe_) return std::unexpected(std::move(pair.error()));
        fail_loop(e.read_failed_code, e.kind, fmt::format("{}: {}", e.read_failed_message, pair.error()));
        return std::nullopt;
    }
    if (!*pair) {
        if (&e == &kRecordExpected && st_.known_section_seen && ended_after_a_section(stream_)) {
            say_no_eof_marker(doc_);
            return std::nullopt;
        }
        if (!failsafe_) return std::unexpected(DxfError::parse(e.ended_error));
        fail_loop(e.ended_code, e.kind, e.ended_message);
    }
    return std::move(*pair);
}

DxfResult<ReadPass::Part> ReadPass::part_told_by_frame(const DiagnosticContext& at, bool outside, bool name_empty) {
    const FileFrame* frame = frame_.ask();
    if (!frame) return Part::just(Part::What::Frame);
    const PartDecision* decision = frame->section_at(at.byte_offset.value_or(0));
    const std::string place = place_of(at.line, at.byte_offset);
    if (decision && decision->how == PartDecision::How::EndMarkers) {
        // Nothing to read: passed over to its end.
        say_part_holds_no_record(doc_, FramePart::Section, place, name_empty);
        if (auto skipped = skip_section(stream_); !skipped) return std::unexpected(std::move(skipped.error()));
        return Part{};
    }
    if (!decision || decision->how != PartDecision::How::ByRecords) return refuse(at, outside, name_empty);
    say_section_named_by_contents(doc_, place, decision->name, outside, name_empty);
    say_left_out_of_part(doc_, outside ? FramePart::Outside : FramePart::Section, place, decision->name,
                         decision->left_out);
    Part part = Part::just(Part::What::Read);
    part.name = decision->name;
    part.outside = outside;
    return part;
}

// Names the part that `first` begins: a SECTION and its name, or records
// outside any section. A part whose name is missing (or empty) is read as
// what its records tell; where nothing tells, refused.
DxfResult<ReadPass::Part> ReadPass::name_part(DxfCodePair first) {
    const DiagnosticContext at = stream_.diagnostic_context();
    if (!is_code0(first, "SECTION")) {
        // Records outside any section; the markers that close a part and
        // every other pair are dropped.
        if (!begins_a_record(first)) return Part{};
        stream_.push_back(std::move(first));
        return part_told_by_frame(at, true, false);
    }
    auto name_pair = next_pair(kSectionNameExpected);
    if (!name_pair) return std::unexpected(std::move(name_pair.error()));
    if (!*name_pair) return Part::just(Part::What::End);
    DxfCodePair& named = **name_pair;
    auto head = read_section_head(named, [this](DxfCodePair& into) { return stream_.read_pair_into(into); });
    if (!head) return std::unexpected(std::move(head.error()));
    using Is = SectionHead::Is;
    switch (head->is) {
    case Is::Named: {
        Part part = Part::just(Part::What::Read);
        part.name = std::move(named.value);
        return part;
    }
    case Is::Empty:
    case Is::NextSection:
        // Nothing to read: an empty section, a SECTION right before the
        // EOF marker, a SECTION where the name belongs (which begins the
        // next section), said; or pairs that tell nothing (a preview's) up
        // to the end, said as past the few a head may hold.
        if (head->passed_pairs) say_section_holds_no_record(doc_, place_of(at.line, at.byte_offset), head->name_empty);
        else if (is_code0(named, "SECTION")) say_section_name_is_next_section(doc_, place_of(at.line, at.byte_offset));
        if (head->is == Is::NextSection) stream_.push_back(std::move(named));
        return Part{};
    case Is::Nameless: stream_.push_back(std::move(named)); return part_told_by_frame(at, false, head->name_empty);
    case Is::Untold: break;
    }
    // More pairs that tell nothing than a head may hold: where they run to
    // the section's end (a preview's pairs), it holds no record and is
    // passed over; a record after them is refused as untold.
    bool more = true;
    while (more && named.code != 0 && named.code != 9) {
        auto next = stream_.read_pair_into(named);
        if (!next) return std::unexpected(std::move(next.error()));
        more = *next;
    }
    if (more && (is_code0(named, "ENDSEC") || begins_next_section(named))) {
        say_section_holds_no_record(doc_, place_of(at.line, at.byte_offset), head->name_empty);
        if (!is_code0(named, "ENDSEC")) stream_.push_back(std::move(named));
        return Part{};
    }
    stream_.push_back(std::move(named));
    return refuse(at, false, head->name_empty);
}

// What a section that reads table records gives the read: the tables as
// the file gave them so far, and what was filed apart.
void take_table_state(SectionReader& section, ReadState& st) {
    st.defined_records = std::move(section.defined_records);
    st.placed_in = std::move(section.placed_in);
    for (auto& [h, filed] : section.filed_for_objects) st.filed_for_objects.try_emplace(h, std::move(filed));
    for (auto& [h, filed] : section.filed_for_controls) st.filed_for_controls.try_emplace(h, std::move(filed));
    section.filed_for_objects.clear();
    section.filed_for_controls.clear();
}

DxfResult<void> ReadPass::read_table_or_entities(std::string_view name) {
    SectionReader section(stream_, failsafe_);
    section.frame = &frame_;
    section.held = std::move(st_.held);
    const bool tables = name == "TABLES";
    if (tables) {
        section.defined_records = std::move(st_.defined_records);
        section.placed_in = std::move(st_.placed_in);
    }
    auto result = tables ? read_tables(section, doc_) : read_entities_section(section, doc_, st_.stray_attributes);
    st_.held = std::move(section.held);
    st_.notes.absorb(std::move(section.notes));
    if (tables) {
        take_table_state(section, st_);
        take_file_controls(section, st_.file);
    }
    st_.owners.absorb(std::move(section.mended_owners));
    add_saturating(st_.records_read, section.records_read);
    DxfReader::collect_section_recovery(section, doc_, name, st_.records_skipped, st_.diagnostics);
    return result;
}

DxfResult<void> ReadPass::read_outside_table(SectionReader& section, std::string_view type) {
    SectionReader tables(stream_, failsafe_);
    tables.frame = &frame_;
    tables.held = std::move(section.held);
    tables.defined_records = std::move(st_.defined_records);
    tables.placed_in = std::move(st_.placed_in);
    auto read = read_record_outside_table(type, reading_, tables, doc_);
    section.held = std::move(tables.held);
    take_table_state(tables, st_);
    section.notes.absorb(std::move(tables.notes));
    add_saturating(section.records_read, tables.records_read);
    return read;
}

DxfResult<bool> ReadPass::read_part(const Part& part, bool header_taken) {
    const std::string& name = part.name;
    reading_ = name;
    const std::uint64_t read_before = st_.records_read;
    bool counted = true;
    DxfResult<void> result;
    if (name == "HEADER") {
        counted = false;
        const bool decoded_before = stream_.decodes_by_code_page();
        result = read_header(stream_, doc_, &frame_);
        if (after_other_sections_ && !header_taken && stream_.read_text_outside_ascii() &&
            (decoded_before || stream_.decodes_by_code_page()))
            return false;
    } else if (name == "CLASSES") {
        counted = false;
        result = read_classes(stream_, doc_, &st_.file_classes);
    } else if (name == "TABLES" || name == "ENTITIES") {
        result = read_table_or_entities(name);
    } else if (name == "BLOCKS") {
        result = read_blocks_section(stream_, failsafe_, doc_, st_.blocks, st_.records_read, st_.records_skipped,
                                     st_.diagnostics, st_.held, frame_);
    } else if (name == "OBJECTS") {
        // The first OBJECTS section starts from no objects; a later one adds
        // its objects to those read before.
        if (!st_.file.objects) st_.filed_for_objects.clear();
        st_.file.objects = true;
        result = read_objects_section(stream_, failsafe_, doc_, st_.records_read, st_.records_skipped,
                                      st_.diagnostics, st_.held, st_.notes, &frame_);
    } else if (name == "ACDSDATA") {
        result = read_acdsdata_section(stream_, st_.acis);
    } else if (name == "THUMBNAILIMAGE") {
        counted = false;
        st_.notes.skipped_thumbnail();
        result = skip_section(stream_);
    } else {
        counted = false;
        st_.notes.skipped_section(name);
        result = skip_section(stream_);
    }
    if (frame_.wanted) return true;  // the read starts again with the frame
    after_other_sections_ = after_other_sections_ || name != "HEADER";
    st_.known_section_seen = st_.known_section_seen || counted || name == "HEADER" || name == "CLASSES";
    if (counted) {
        add_saturating(st_.sections_read, 1);
        add_saturating(st_.records_seen, st_.records_read - read_before);
        st_.any_section_read = true;
    }
    if (result) {
        if (const auto by_next_section = part.outside ? std::nullopt : closed_without_endsec(stream_))
            say_section_closed(doc_, name, *by_next_section);
        return true;
    }
    if (!failsafe_) return std::unexpected(std::move(result.error()));
    std::string text = fmt::format("Error reading {} section: {}", name, result.error());
    doc_.notifications.notify(kNotificationError, text);
    ReadDiagnostic d = DxfReader::read_diagnostic(stream_, "section-read-failed", kDiagnosticSection, std::move(text));
    d.section = name;
    push_read_diagnostic(st_.diagnostics, std::move(d));
    add_saturating(st_.records_skipped, 1);
    (void)skip_section(stream_);
    return true;
}

DxfResult<ReadOutcome> ReadPass::finish(std::optional<std::string> source_path) {
    order_tables_as_read(doc_, st_.placed_in);
    // Never an empty drawing for a file whose sections were all missed. A
    // failsafe read that ended early has said why already.
    if (!st_.known_section_seen) {
        if (!failsafe_) return std::unexpected(DxfError::parse(kNoSection));
        if (st_.eof_marker_seen) fail_loop("no-section-read", kDiagnosticSection, kNoSectionNote);
    }
    // Texts read as UTF-8 (from AC1021, or where the code page is UTF-8,
    // not known or not named): the code page matters only where one was not.
    if (const std::uint64_t fell_back = stream_.texts_fell_back()) {
        if (!knows_code_page(doc_.header.dwgcodepage)) say_unknown_code_page(doc_, doc_.header.dwgcodepage);
        say_texts_not_utf8(doc_, fell_back, fallback_code_page_name(doc_.header.dwgcodepage));
    }
    report_bad_values(stream_.take_bad_values(), doc_, st_.diagnostics);
    report_mistyped_values(stream_.take_mistyped_values(), doc_, st_.diagnostics);
    say_classes_left_unnumbered(doc_);
    number_proxy_classes(doc_, st_.file_classes);
    if (auto settled = settle_read_drawing(doc_, st_, failsafe_); !settled)
        return std::unexpected(std::move(settled.error()));
    add_saturating(st_.records_seen, st_.records_skipped);
    const std::array<std::uint64_t, 4> counts{st_.sections_read, st_.records_seen, st_.records_read,
                                              st_.records_skipped};
    const std::array<std::uint8_t, 4> flags{static_cast<std::uint8_t>(failsafe_),
                                            static_cast<std::uint8_t>(st_.eof_marker_seen),
                                            static_cast<std::uint8_t>(st_.any_section_read), 1};
    ReadStats stats = ReadStats::from_document(doc_, std::move(st_.diagnostics), counts, flags);
    doc_.source_path = std::move(source_path);
    return ReadOutcome::make(std::move(doc_), std::move(stats));
}

}  // namespace

DxfResult<std::variant<ReadOutcome, DxfReader::Restart>> DxfReader::read_sections(bool header_taken,
                                                                                   const FileFrame* frame) {
    ReadPass pass(*stream_, failsafe_, frame, capacity_hint_);
    for (;;) {
        auto pair = pass.next_pair(kRecordExpected);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        if (is_code0(**pair, "EOF")) {
            pass.eof_marker_seen();
            break;
        }
        auto part = pass.name_part(std::move(**pair));
        if (!part) return std::unexpected(std::move(part.error()));
        using What = ReadPass::Part::What;
        if (part->what == What::Frame) return Restart::Frame;
        if (part->what == What::End) break;
        if (part->what == What::Next) continue;
        auto read = pass.read_part(*part, header_taken);
        // A part inside the section asked for the frame: its error is no
        // error of the read that has it.
        if (pass.frame_wanted()) return Restart::Frame;
        if (!read) return std::unexpected(std::move(read.error()));
        if (!*read) return Restart::Header;
    }
    auto outcome = pass.finish(std::move(source_path_));
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return std::move(*outcome);
}

}  // namespace plotwerk::io::dxf::reader

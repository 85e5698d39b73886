#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/r12_reader.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "plotwerk/document_constraints.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_reader_restore.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"
#include "plotwerk/io/dwg/modeler_kinds.hpp"
#include "plotwerk/io/dwg/preview.hpp"
#include "plotwerk/io/dwg/small_sections.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/passes/visual_style_roundtrip.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_reader {
namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point start) {
    const auto d = Clock::now() - start;
    return d.count() < 0 ? 0.0 : std::chrono::duration<double, std::milli>(d).count();
}

std::uint64_t entity_count(const CadDocument& doc) {
    std::uint64_t n = 0;
    for (const auto& e : doc.entities)
        if (!is_block_marker(*e)) ++n;
    return n;
}

// The picture block at the file header's preview address: a start sentinel,
// a size and the data. A block that does not fit the file, carries another
// sentinel or a size out of range is passed over.
std::optional<std::vector<std::uint8_t>> read_preview(std::span<const std::byte> file, std::int32_t address) {
    static constexpr std::uint8_t kStart[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
    if (address <= 0) return std::nullopt;
    const auto at = static_cast<std::uint64_t>(address);
    if (at > file.size() || file.size() - at < 20) return std::nullopt;
    if (std::memcmp(file.data() + at, kStart, 16) != 0) return std::nullopt;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= std::uint32_t(std::to_integer<std::uint8_t>(file[at + 16 + i])) << (8 * i);
    if (size == 0 || size > 0x3FFFFFF) return std::nullopt;
    // A block cut by the end of the file reads as zeros past it.
    std::vector<std::byte> block(std::size_t{size} + 36);
    const std::uint64_t have = std::min<std::uint64_t>(block.size(), file.size() - at);
    std::memcpy(block.data(), file.data() + at, have);
    auto image = preview::parse_preview(block, at);
    if (!image || image->bytes.empty()) return std::nullopt;
    return std::move(image->bytes);
}

// The CRC of the header or classes section envelope. A section too short to
// hold one is left to its decoder, which refuses it.
DxfResult<void> check_envelope(DwgContainerReader& container, const char* name, std::span<const std::byte> bytes,
                               DxfVersion version, std::uint8_t maintenance_version) {
    const auto crc = section_crc(bytes, version, maintenance_version);
    if (!crc || crc->stored == crc->computed) return {};
    return container.check_value_failed(name, std::nullopt, fmt::format("section '{}'", name),
                                        DxfError::checksum_mismatch(crc->stored, crc->computed));
}

// The object map's chunks that fail their CRC, and an end before its final
// chunk (the handles past it are lost).
DxfResult<void> check_handle_map(DwgContainerReader& container, const dwg_stream_readers::handle_reader::HandleMapFaults& faults) {
    for (const auto& chunk : faults.bad_chunks) {
        if (auto r = container.check_value_failed("AcDb:Handles", std::nullopt,
                                                  fmt::format("object map chunk at byte {}", chunk.offset),
                                                  DxfError::checksum_mismatch(chunk.stored, chunk.computed));
            !r)
            return r;
    }
    if (faults.ended_early_at)
        return container.report_damage("handles-ended-early", "AcDb:Handles", std::nullopt,
                                       fmt::format("The object map ends at byte {} without its final chunk",
                                                   *faults.ended_early_at));
    return {};
}

}  // namespace

void report_read_error(NotificationCollection& notifications, std::vector<ReadDiagnostic>& diagnostics,
                       std::string code, std::uint8_t kind, std::optional<std::string> section, std::string message) {
    notifications.notify(3, message);
    ReadDiagnostic d = ReadDiagnostic::make(std::move(code), std::move(message), kind);
    d.section = std::move(section);
    push_read_diagnostic(diagnostics, std::move(d));
}

DxfError strict_record_error(const std::vector<ReadDiagnostic>& diagnostics) {
    // Notices come before failures when an earlier record gave one; the
    // error names what failed.
    for (const ReadDiagnostic& d : diagnostics)
        if (is_record_failure(d.code)) return DxfError::parse(d.message);
    return DxfError::parse("Invalid DWG object records");
}

DxfResult<DwgReader> DwgReader::from_file_with_options(const std::filesystem::path& path, DwgReadOptions options) {
    auto bytes = support::file::read_file(path, std::numeric_limits<std::uint64_t>::max());
    if (!bytes) return std::unexpected(DxfError::io(std::move(bytes.error())));
    auto file = std::make_shared<const std::vector<std::byte>>(std::move(*bytes));
    return DwgReader(std::move(file), support::text::utf8_lossy(std::string_view(path.native())), options);
}

DwgReader DwgReader::from_bytes(std::vector<std::byte> bytes, DwgReadOptions options) {
    return DwgReader(std::make_shared<const std::vector<std::byte>>(std::move(bytes)), std::nullopt, options);
}

void DwgReader::progress(std::uint16_t value) const {
    if (progress_ && *progress_) (*progress_)(value);
}

DxfResult<CadDocument> DwgReader::read() && {
    auto outcome = read_drawing();
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return std::move(outcome->document);
}

// The outcome of a failsafe read that could not read the drawing at all (a
// failed file header or AC1009 read): an empty drawing with the reader's
// notifications and statistics whose completed flag is clear.
ReadOutcome DwgReader::failed_outcome(std::vector<ReadDiagnostic> diagnostics, bool legacy) {
    CadDocument doc;
    doc.notifications.extend(std::move(notifications_));
    notifications_ = NotificationCollection();
    const std::uint64_t sections = legacy ? 1 : 0;
    ReadStats stats = ReadStats::from_document(doc, std::move(diagnostics), {sections, 0, 0, sections},
                                               {0, static_cast<std::uint8_t>(sections), 1, 0});
    return ReadOutcome::make(std::move(doc), std::move(stats));
}

namespace {

// What the steps of a read share: the container with its file header, the
// drawing's version and encoding, and where failures go.
struct SectionRead {
    DwgContainerReader& container;
    const DwgFileHeaderInfo& info;
    DxfVersion version;
    LegacyEncoding encoding;
    NotificationCollection& notifications;
    std::vector<ReadDiagnostic>& diagnostics;
    bool failsafe;

    DxfResult<std::vector<std::byte>> section(std::string_view name) {
        return container.get_section_buffer(name, info);
    }
    void report(const char* code, std::uint8_t kind, const char* name, std::string message) {
        report_read_error(notifications, diagnostics, code, kind, std::string(name), std::move(message));
    }
    // The section's bytes, when it could be extracted, after its envelope
    // check (whose failure fails the read).
    DxfResult<DxfResult<std::vector<std::byte>>> checked_section(const char* name) {
        auto bytes = section(name);
        if (bytes)
            if (auto r = check_envelope(container, name, *bytes, version, info.maintenance_version); !r)
                return std::unexpected(std::move(r.error()));
        return bytes;
    }
};

// Classes: failures are diagnostics in both modes, a damaged check value
// only in failsafe mode. Gives whether the section was damaged.
DxfResult<bool> read_classes_section(SectionRead& s, CadDocument& doc) {
    const std::size_t before_classes = s.container.diagnostics().size();
    auto classes_bytes = s.checked_section("AcDb:Classes");
    if (!classes_bytes) return std::unexpected(std::move(classes_bytes.error()));
    bool classes_damaged = s.container.diagnostics().size() != before_classes;
    if (auto& bytes = *classes_bytes; !bytes) {
        s.report("classes-extract-failed", 1, "AcDb:Classes",
                 fmt::format("Failed to extract classes section: {}", bytes.error().to_string()));
        return true;
    } else if (auto classes = dwg_stream_readers::classes_reader::read_classes_with_encoding(
                   *bytes, s.version, s.info.maintenance_version, s.encoding);
               !classes) {
        s.report("classes-decode-failed", 1, "AcDb:Classes",
                 fmt::format("Failed to read classes: {}", classes.error().to_string()));
        return true;
    } else {
        doc.classes = DxfClassCollection();
        for (DxfClass& c : classes->classes) {
            // A damaged section gives classes without a name: they declare
            // nothing and would be written as records of no name.
            if (classes_damaged && c.dxf_name.empty()) {
                s.report("class-dropped", 1, "AcDb:Classes",
                         fmt::format("Class number {} of the damaged classes section has no name and is left out",
                                     c.class_number));
                continue;
            }
            const std::string name = c.dxf_name;
            if (!doc.classes.add_as_read(std::move(c)))
                s.report("class-dropped", 1, "AcDb:Classes",
                         fmt::format("Class {} has no number and none is left for it; it is left out",
                                     support::text::quoted(name)));
        }
    }
    return classes_damaged;
}

// The header variables, the code page and the measurement of the template.
DxfResult<void> read_header_sections(SectionRead& s, CadDocument& doc) {
    auto header_bytes = s.checked_section("AcDb:Header");
    if (!header_bytes) return std::unexpected(std::move(header_bytes.error()));
    if (auto& bytes = *header_bytes; !bytes) {
        s.report("header-extract-failed", 2, "AcDb:Header",
                 fmt::format("Failed to extract header section: {}", bytes.error().to_string()));
    } else if (auto header = dwg_stream_readers::header_reader::read_header_with_encoding(
                   *bytes, s.version, s.info.maintenance_version, s.encoding);
               !header) {
        if (!s.failsafe) return std::unexpected(std::move(header.error()));
        s.report("header-decode-failed", 2, "AcDb:Header",
                 fmt::format("Failed to read header: {}", header.error().to_string()));
    } else {
        doc.header = std::move(*header);
    }
    doc.header.dwgcodepage = std::string(dwg_code_page_name(s.info.code_page));

    if (auto bytes = s.section("AcDb:Template")) {
        auto measurement = parse_template(*bytes, s.version);
        if (measurement) {
            doc.header.measurement = *measurement;
        } else {
            if (!s.failsafe) return std::unexpected(std::move(measurement.error()));
            s.report("template-decode-failed", 2, "AcDb:Template", measurement.error().to_string());
        }
    }
    return {};
}

// The handle map, as offsets into the objects section; counts the section
// when it could be extracted.
DxfResult<DwgObjectReader::HandleOffsets> read_handle_offsets(SectionRead& s, std::uint64_t& sections_read) {
    DwgObjectReader::HandleOffsets offsets;
    if (auto bytes = s.section("AcDb:Handles"); !bytes) {
        s.report("handles-extract-failed", 3, "AcDb:Handles",
                 fmt::format("Failed to extract handles section: {}", bytes.error().to_string()));
    } else {
        sections_read = 1;
        // The R13 to R2000 map counts from the start of the file, the
        // paged layouts from the start of the objects section.
        const std::int64_t base = s.info.r2007 || s.info.ac18_layout ? 0 : s.info.objects_start;
        dwg_stream_readers::handle_reader::HandleMapFaults faults;
        const auto locations = dwg_stream_readers::handle_reader::read_handles(*bytes, &faults);
        offsets.reserve(locations.size());
        for (const auto& [h, location] : locations) offsets[h] = static_cast<std::uint64_t>(location - base);
        if (auto r = check_handle_map(s.container, faults); !r) return std::unexpected(std::move(r.error()));
    }
    return offsets;
}

// What the read takes from the file after the objects, taken out of it
// before they are built so that the file can go first: the data-storage
// and summary sections and the preview picture. The sections come out in
// the order they always did, so their diagnostics keep theirs.
struct LateSections {
    DxfResult<std::vector<std::byte>> data_storage;
    DxfResult<std::vector<std::byte>> summary;
    std::optional<std::vector<std::uint8_t>> preview;
};

LateSections take_late_sections(SectionRead& s, std::span<const std::byte> file) {
    LateSections late{s.section("AcDb:AcDsPrototype_1b"), s.section("AcDb:SummaryInfo"), std::nullopt};
    late.preview = read_preview(file, static_cast<std::int32_t>(s.info.preview_address));
    return late;
}

// The modeler data kept in the data-storage section.
void read_data_storage(SectionRead& s, DxfResult<std::vector<std::byte>> bytes, CadDocument& doc) {
    if (!bytes) return;
    const std::span<const std::byte> data(*bytes);
    HandleSet flagged;
    for (const auto& e : doc.entities)
        if (is_modeler_kind(*e) && e->common().acis_in_data_section) flagged.insert(e->handle());
    std::size_t attached = 0;
    if (auto records = extract_acds_record_blobs(data, flagged); !records.empty()) {
        attached = attach_acds_record_blobs(doc, records);
    } else if (auto blobs = extract_acds_sab_blobs(data); !blobs.empty()) {
        attached = attach_acds_sab_blobs(doc, blobs);
    }
    doc.sab_fingerprints = sab_fingerprints(doc);
    std::vector<std::uint8_t> kept(bytes->size());
    std::memcpy(kept.data(), bytes->data(), bytes->size());
    doc.acds_data = std::make_shared<const std::vector<std::uint8_t>>(std::move(kept));
    if (attached > 0) s.notifications.notify(2, fmt::format("AcDs: attached {} SAB blob(s) to modeler entities", attached));
}

// What the drawing takes from the decoded values once every record is in:
// field and block-unit data, the round-trip forms of styles, gradients and
// backgrounds, the summary and the constraint vertices.
void complete_document(SectionRead& s, const DxfResult<std::vector<std::byte>>& summary, CadDocument& doc) {
    decode_field_xdata(doc);
    decode_block_units_xdata(doc);
    plotwerk::passes::restore_visual_style_roundtrip(doc);
    plotwerk::io::dxf::restore_table_style_roundtrip(doc);
    if (const auto& bytes = summary) {
        const bool utf16 = s.version >= DxfVersion::AC1021 || s.version == DxfVersion::Unknown;
        doc.summary_info = parse_summary_info(*bytes, utf16, s.encoding);
    }
    if (s.version != DxfVersion::Unknown && s.version < DxfVersion::AC1018) {
        recover_roundtrip_gradients(doc);
        recover_mtext_bg_roundtrip(doc);
    }
}

// The records of the objects section, built into the drawing; none when
// the object reader cannot start (which is reported).
std::optional<DwgBuildOutcome> build_objects(SectionRead& s, std::vector<std::byte> bytes,
                                             DwgObjectReader::HandleOffsets offsets, bool classes_damaged,
                                             const DwgReadOptions& options, const DwgProgressCallback& progress,
                                             CadDocument& doc) {
    auto reader = DwgObjectReader::with_encoding(std::move(bytes), s.version, std::move(offsets), s.encoding);
    if (!reader) {
        s.report("objects-init-failed", 4, "AcDb:AcDbObjects",
                 fmt::format("Failed to init object reader: {}", reader.error().to_string()));
        return std::nullopt;
    }
    MeshFaceBudget budget = MeshFaceBudget::from_system();
    if (options.max_mesh_faces) budget.faces = *options.max_mesh_faces;
    if (options.max_mesh_face_indices) budget.indices = *options.max_mesh_face_indices;
    reader->set_mesh_face_budget(budget);
    DwgDocumentBuilder builder(std::move(*reader), options.failsafe);
    if (classes_damaged) builder.set_classes_damaged();
    if (!options.entity_records) builder.drop_entity_records();
    builder.set_decode_threads(options.decode_threads, options.decode_chunk);
    if (progress) builder.set_progress_callback(progress);
    DwgBuildOutcome built = std::move(builder).build_with_optional_visitor(doc, nullptr);
    return built;
}

void print_perf(const std::string& line) { std::fputs(line.c_str(), stderr); }

}  // namespace

// AC1009 files are read as a whole: the first damaged section or record
// fails the read, and a failsafe read then gives an empty drawing with one
// diagnostic.
DxfResult<ReadOutcome> DwgReader::read_legacy_drawing(std::vector<ReadDiagnostic> diagnostics) {
    auto doc = r12::read_document(*file_);
    if (!doc) {
        if (!options_.failsafe) return std::unexpected(std::move(doc.error()));
        report_read_error(notifications_, diagnostics, "legacy-read-failed", 5, std::nullopt,
                          fmt::format("Failsafe: legacy AC1009 read failed: {}", doc.error().to_string()));
        return failed_outcome(std::move(diagnostics), true);
    }
    progress(1000);
    // The header names its arrow blocks; their handles follow the blocks read.
    passes::sync_dimension_arrow_header(*doc);
    const std::uint64_t entities = entity_count(*doc);
    ReadStats stats = ReadStats::from_document(*doc, std::move(diagnostics), {1, entities, entities, 0}, {0, 1, 0, 1});
    return ReadOutcome::make(std::move(*doc), std::move(stats));
}

DxfResult<ReadOutcome> DwgReader::read_drawing() {
    const bool perf = std::getenv("PERF") != nullptr;
    const Clock::time_point total_start = Clock::now();
    std::vector<ReadDiagnostic> diagnostics;
    const bool failsafe = options_.failsafe;
    // The file goes once its sections are out (see below): a reader reads once.
    if (!file_) return std::unexpected(DxfError::parse("The DWG file was read already"));
    progress(0);

    if (file_->size() < 6) return std::unexpected(DxfError::io_errno(EIO));
    const std::string_view magic(reinterpret_cast<const char*>(file_->data()), 6);
    if (magic == "AC1009" || magic == "AD1009") return read_legacy_drawing(std::move(diagnostics));

    const Clock::time_point header_start = Clock::now();
    DwgContainerReader container(file_, failsafe);
    auto info = container.read_file_header();
    if (!info) {
        if (!failsafe) return std::unexpected(std::move(info.error()));
        report_read_error(notifications_, diagnostics, "file-header-read-failed", 0, std::nullopt,
                          fmt::format("Failsafe: file header read failed, returning partial document: {}",
                                      info.error().to_string()));
        return failed_outcome(std::move(diagnostics), false);
    }
    if (perf)
        print_perf(fmt::format("[perf] dwg-read header={:.1f}ms sections={} pages={}\n", elapsed_ms(header_start),
                               info->sections.size(), info->page_map.size()));

    const DxfVersion version = parse_dxf_version(info->version_text).value_or(DxfVersion::Unknown);
    progress(20);
    CadDocument doc;
    doc.version = version;
    doc.source_version = static_cast<std::uint8_t>(version);
    doc.maintenance_version = info->maintenance_version;
    SectionRead s{container, *info, version, encoding_from_dwg_code_page(info->code_page), notifications_,
                  diagnostics, failsafe};

    auto classes_damaged = read_classes_section(s, doc);
    if (!classes_damaged) return std::unexpected(std::move(classes_damaged.error()));
    progress(30);
    if (auto r = read_header_sections(s, doc); !r) return std::unexpected(std::move(r.error()));

    progress(40);
    std::uint64_t sections_read = 0;
    auto offsets = read_handle_offsets(s, sections_read);
    if (!offsets) return std::unexpected(std::move(offsets.error()));
    const std::uint64_t handle_count = offsets->size();

    progress(50);
    const Clock::time_point objects_start = Clock::now();
    DwgBuildOutcome built;
    bool objects_flag = false;
    std::optional<std::vector<std::byte>> objects;
    if (!offsets->empty()) {
        if (auto bytes = s.section("AcDb:AcDbObjects"); !bytes) {
            s.report("objects-extract-failed", 4, "AcDb:AcDbObjects",
                     fmt::format("Failed to extract objects section: {}", bytes.error().to_string()));
        } else {
            ++sections_read;
            objects = std::move(*bytes);
        }
    }
    // Every section is out of the file now: it is not held while the
    // records are built.
    LateSections late = take_late_sections(s, *file_);
    container.release_file();
    file_.reset();
    if (objects) {
        if (auto b = build_objects(s, std::move(*objects), std::move(*offsets), *classes_damaged, options_, progress_,
                                   doc)) {
            objects_flag = true;
            built = std::move(*b);
            if (!failsafe && built.failed != 0) return std::unexpected(strict_record_error(built.diagnostics));
            for (ReadDiagnostic& d : built.diagnostics) push_read_diagnostic(diagnostics, std::move(d));
            notifications_.extend(std::move(built.notifications));
        }
    }
    progress(930);
    if (perf)
        print_perf(fmt::format("[perf] dwg-read objects={:.1f}ms handles={} entities={} objects={}\n",
                               elapsed_ms(objects_start), handle_count, entity_count(doc), doc.objects.size()));

    read_data_storage(s, std::move(late.data_storage), doc);
    progress(970);
    if (late.preview) doc.preview = std::move(*late.preview);
    doc.source_path = name_;
    complete_document(s, late.summary, doc);
    notifications_.extend(std::move(container.notifications()));
    doc.notifications.extend(std::move(notifications_));
    notifications_ = NotificationCollection();
    restore_constraint_vertex_ids(doc);
    if (perf)
        print_perf(fmt::format("[perf] dwg-read total={:.1f}ms entities={} objects={} classes={}\n",
                               elapsed_ms(total_start), entity_count(doc), doc.objects.size(), doc.classes.size()));
    progress(1000);

    // A damaged section that the read passed over (the optional ones are
    // read only when they are there) still fails a strict read.
    if (!failsafe && container.first_damage()) return std::unexpected(*container.first_damage());
    std::vector<ReadDiagnostic>& from_sections = container.diagnostics();
    for (ReadDiagnostic& d : section_diagnostics_) push_read_diagnostic(diagnostics, std::move(d));
    for (ReadDiagnostic& d : from_sections) push_read_diagnostic(diagnostics, std::move(d));
    section_diagnostics_.clear();
    ReadStats stats = ReadStats::from_document(doc, std::move(diagnostics), {sections_read, handle_count, built.records, built.failed},
                                               {0, objects_flag, failsafe, 1});
    return ReadOutcome::make(std::move(doc), std::move(stats));
}

}  // namespace plotwerk::io::dwg::dwg_reader

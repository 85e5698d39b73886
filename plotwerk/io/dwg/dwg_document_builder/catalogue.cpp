// The record catalogue: every handle of the objects section with its
// offset and type code, read without decoding a record, and the class maps
// that turn class numbers into fixed type codes and names.

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/type_codes.hpp"
#include "plotwerk/parallel_chunks.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {

ClassMaps build_class_maps(const DxfClassCollection& classes) {
    ClassMaps m;
    // A later class with the same number replaces the earlier one.
    for (const DxfClass& c : classes) {
        const std::int16_t number = c.class_number;
        if (number >= 500) {
            if (auto code = object_reader::dxf_name_to_type_code(c.dxf_name))
                m.type_codes[number] = static_cast<std::int16_t>(*code);
            if (c.is_an_entity) m.entity_classes.insert(number);
        }
        // A class without a name declares nothing (a damaged section gives
        // such), so its records are of an undeclared class.
        if (c.dxf_name.empty()) continue;
        m.names[number] = c.object_class_name;
        m.dxf_names[number] = c.dxf_name;
    }
    return m;
}

std::string unknown_object_type_name(const ClassMaps& maps, std::int16_t type_code) {
    if (const std::string* name = maps.dxf_name(type_code)) return *name;
    return fmt::format("DWG_OBJ_{}", type_code);
}

bool is_recoverable_auxiliary_class(const ClassMaps& maps, std::int16_t raw_type, std::int16_t type) {
    const std::string* name = maps.dxf_name(raw_type);
    if (!name) name = maps.dxf_name(type);
    if (!name) return false;
    static constexpr std::string_view kRecoverable[] = {
        "LSDEFINITION",          "LSSTROKEPATTERNCOMPONENT",   "ASSOCGEOMDEPENDENCY",
        "ACDBASSOCGEOMDEPENDENCY", "ASSOCEDGEACTIONPARAM",     "ACDBASSOCEDGEACTIONPARAM",
        "ASSOC2DCONSTRAINTGROUP", "ACDBASSOC2DCONSTRAINTGROUP", "ACDBASSOCARRAYACTIONBODY",
        "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS",
    };
    const std::string upper = support::text::to_ascii_upper(*name);
    for (std::string_view n : kRecoverable)
        if (upper == n) return true;
    return false;
}

namespace {

// What the catalogue reads of one handle's record: its offset, type code
// and CRC. Reading it only reads the section, so any thread may.
struct Probe {
    std::optional<std::uint64_t> offset;
    std::optional<std::uint16_t> code;
    std::optional<DwgObjectReader::RecordCrc> crc;
};

Probe probe(const DwgObjectReader& reader, std::uint64_t offset) {
    Probe p;
    p.offset = offset;
    if (static_cast<std::int64_t>(offset) < 0) return p;
    auto code = reader.type_code_at(*p.offset);
    if (!code) return p;
    p.code = *code;
    p.crc = reader.record_crc_at(*p.offset);
    return p;
}

// Handles per run of probes (unless the records per decoded chunk are
// given), and the handles from which the probes (each framing a record and
// checking its CRC) are shared out over helper threads.
constexpr std::size_t kProbeRun = 1024;
constexpr std::size_t kAloneRun = 64;
constexpr std::size_t kParallelProbes = 4096;

// The catalogue's entry for one probed handle, or its failure reported.
void catalogue_one(BuildState& s, Handle h, const Probe& p) {
    if (!p.offset) {
        s.catalogue_failures = saturating_add(s.catalogue_failures, 1);
        s.report_record("record-catalog-failed", fmt::format("No source offset for handle {}", hex_handle(h)), h,
                        std::nullopt, std::nullopt);
        return;
    }
    const std::uint64_t offset = *p.offset;
    if (static_cast<std::int64_t>(offset) < 0) {
        s.catalogue_failures = saturating_add(s.catalogue_failures, 1);
        s.report_record("record-catalog-failed",
                        fmt::format("Negative source offset {} for handle {}", static_cast<std::int64_t>(offset),
                                    hex_handle(h)),
                        h, std::nullopt, std::nullopt);
        return;
    }
    if (!p.code) {
        s.catalogue_failures = saturating_add(s.catalogue_failures, 1);
        s.report_record("record-catalog-failed", fmt::format("Could not read record type at handle {}", hex_handle(h)),
                        h, offset, std::nullopt);
        return;
    }
    const std::uint16_t code = *p.code;
    // A record whose CRC does not match is damaged: a strict read ends,
    // a failsafe one keeps the record as read and says so.
    if (p.crc && p.crc->stored != p.crc->computed) {
        s.catalogue_failures = saturating_add(s.catalogue_failures, 1);
        s.report_record("record-check-failed",
                        fmt::format("Record at handle {} fails its CRC: {}", hex_handle(h),
                                    DxfError::checksum_mismatch(p.crc->stored, p.crc->computed).to_string()),
                        h, offset, static_cast<std::int16_t>(code));
    }
    CatalogEntry e;
    e.handle = h;
    e.offset = offset;
    e.raw_type = static_cast<std::int16_t>(code);
    e.type = e.raw_type;
    if (p.crc) e.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(p.crc->end - offset, UINT32_MAX));
    if (e.raw_type >= 500)
        if (auto it = s.classes.type_codes.find(e.raw_type); it != s.classes.type_codes.end()) e.type = it->second;
    // A class number that the damaged classes section does not give:
    // the record can only be kept as read.
    if (s.classes_damaged && e.raw_type >= 500 && !s.classes.dxf_name(e.raw_type)) {
        s.catalogue_failures = saturating_add(s.catalogue_failures, 1);
        s.report_record("record-class-undeclared",
                        fmt::format("Record at handle {} is of class number {}, which the file does not declare",
                                    hex_handle(h), e.raw_type),
                        h, offset, e.raw_type);
    }
    s.catalogue.push_back(e);
}

}  // namespace

void build_catalogue(BuildState& s) {
    // The offsets come with the handles, in handle order: no look-up per
    // handle.
    const std::vector<std::pair<Handle, std::uint64_t>> offsets = s.reader.sorted_offsets();
    s.handles.clear();
    s.handles.reserve(offsets.size());
    for (const auto& [h, offset] : offsets) s.handles.push_back(h);
    s.report_progress(55);
    s.classes = build_class_maps(s.doc.classes);

    const auto start = Clock::now();
    s.catalogue.reserve(s.handles.size());
    // The probes are made in runs, ahead on helper threads for a large
    // drawing; each run is catalogued here in handle order, so the entries
    // and reports are those of one thread.
    // On one thread the runs are short: the probes held are a few.
    const bool alone = s.decode_threads == 0 && s.handles.size() < kParallelProbes;
    const std::size_t run_size = s.decode_chunk != 0 ? s.decode_chunk : alone ? kAloneRun : kProbeRun;
    const std::size_t runs = (s.handles.size() + run_size - 1) / run_size;
    const unsigned threads = alone ? 1u : chunk_threads(runs, s.decode_threads);
    const std::span<const Handle> handles(s.handles);
    const auto run_of = [&](std::size_t k) {
        return handles.subspan(k * run_size, std::min(run_size, handles.size() - k * run_size));
    };
    run_chunks_in_order<std::vector<Probe>>(
        runs, threads,
        [&](std::size_t k, std::vector<Probe>& probes) {
            probes.clear();
            for (std::size_t i = k * run_size, end = i + run_of(k).size(); i < end; ++i)
                probes.push_back(probe(s.reader, offsets[i].second));
        },
        [&](std::size_t k, std::vector<Probe>& probes) {
            const std::span<const Handle> run = run_of(k);
            for (std::size_t i = 0; i < run.size(); ++i) catalogue_one(s, run[i], probes[i]);
            return true;
        });
    s.report_progress(75);
    s.perf_line(fmt::format("catalog={:.1f}ms records={} threads={}", millis_since(start), s.catalogue.size(), threads));
}

}  // namespace plotwerk::io::dwg::builder

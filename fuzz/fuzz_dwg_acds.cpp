// The DWG data store ("AcDb:AcDsPrototype_1b") over arbitrary bytes: the
// payload ranges, the payloads of the data segments' records for a few
// candidate handles, and each payload made into SAB data.
#include "fuzz/dwg_section_input.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzz_dwg::section_input(data, size);
    if (!in) return 0;
    using namespace plotwerk::io::dwg::dwg_reader;
    (void)extract_acds_sab_blob_ranges(in->section);
    plotwerk::HandleSet candidates;
    for (std::uint64_t h = 1; h <= in->maintenance % 16; ++h) candidates.insert(plotwerk::Handle(h * 0x10 + 0x200));
    for (const auto& [handle, payload] : extract_acds_record_blobs(in->section, candidates)) {
        plotwerk::AcisData acis;
        acds_fill(acis, payload);
    }
    for (const auto& payload : extract_acds_sab_blobs(in->section)) {
        plotwerk::AcisData acis;
        acds_fill(acis, payload);
    }
    return 0;
}

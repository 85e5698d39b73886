// The whole to-ifc export over a small synthesised Revit file: element
// intake, the field readers, record geometry, units, GlobalIds and the
// post-passes, under small limits, then the stand-ins and the STEP writer
// into memory, as the command line runs them.
#include <cstddef>
#include <cstdint>

#include "fuzz/rvt_input.hpp"
#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/step_writer.hpp"
#include "rvt/reader.hpp"
#include "skelvane_rvt/stand_ins.hpp"

namespace {

class CountingSink final : public rvt::ifc::step_writer::ByteSink {
public:
    std::expected<void, rvt::ifc::step_writer::WriteError> write_all(std::span<const std::byte> bytes) override {
        written += bytes.size();
        return {};
    }
    std::size_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = rvt::RevitFile::open_bytes_with_limits(fuzz_rvt::synthesise({data, size}), {1u << 22, 1u << 20, 1u << 22});
    if (!file) return 0;
    rvt::ifc::ExportLimits limits;
    limits.max_scan_bytes = 1u << 20;
    limits.max_candidates = 1000;
    limits.max_trial_offsets = 100'000;
    limits.max_per_record_decode_bytes = 65536;
    limits.max_counted_items = 100;
    auto run = rvt::ifc::run_export_with_limits(*file, rvt::ifc::ExportOptions{}, limits);
    if (!run) return 0;
    (void)skelvane_rvt::attach_stand_ins(run->model.entities);
    CountingSink sink;
    rvt::ifc::step_writer::StepWriter writer(&sink, 1, 0, false);
    writer.emit_header(run->model);
    writer.emit_data(run->model);
    (void)std::move(writer).finish_to_sink();
    return 0;
}

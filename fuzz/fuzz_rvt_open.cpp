// Opens arbitrary bytes as a Revit file and reads everything it offers:
// stream names, every stream, BasicFileInfo, PartAtom, the element table and
// the inflated partitions, under small limits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rvt/basic_file_info.hpp"
#include "rvt/compression.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size);
    // The raw bytes as a stream too: page stripping, member scan, inflation.
    (void)rvt::compression::diagnose_formats_latest_integrity(bytes);
    (void)rvt::compression::inflate_at_auto_with_limits(bytes, 1 << 20);
    (void)rvt::BasicFileInfo::from_bytes(bytes);
    (void)rvt::PartAtom::from_bytes(bytes);
    auto f = rvt::RevitFile::open_bytes_with_limits(std::move(bytes), {1u << 26, 1u << 24, 1u << 24});
    if (!f) return 0;
    for (const auto& name : f->stream_names()) (void)f->read_stream(name);
    (void)f->basic_file_info();
    (void)rvt::elem_table::parse_records(*f);
    for (const auto& p : f->partition_stream_names()) (void)f->inflated_partition(p);
    return 0;
}

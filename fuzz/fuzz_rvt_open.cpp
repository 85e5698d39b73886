// Opens a Revit file and reads everything it offers: stream names, every
// stream, BasicFileInfo, PartAtom, the element table and the inflated
// partitions, under small limits. An input whose first byte is odd is taken
// as the file's bytes (the container reader's own inputs); any other is a
// small synthesised file (fuzz/rvt_input.hpp), which reaches the stream
// readers quickly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/rvt_input.hpp"
#include "rvt/basic_file_info.hpp"
#include "rvt/compression.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::byte> bytes = data[0] & 1 ? std::vector<std::byte>(reinterpret_cast<const std::byte*>(data + 1),
                                                                        reinterpret_cast<const std::byte*>(data) + size)
                                               : fuzz_rvt::synthesise({data + 1, size - 1});
    // The raw bytes as a stream too: page stripping, member scan, inflation.
    (void)rvt::compression::diagnose_formats_latest_integrity(bytes);
    (void)rvt::compression::inflate_at_auto_with_limits(bytes, 1 << 20);
    (void)rvt::BasicFileInfo::from_bytes(bytes);
    (void)rvt::PartAtom::from_bytes(bytes);
    auto f = rvt::RevitFile::open_bytes_with_limits(std::move(bytes), {1u << 22, 1u << 20, 1u << 22});
    if (!f) return 0;
    for (const auto& name : f->stream_names()) (void)f->read_stream(name);
    (void)f->basic_file_info();
    (void)rvt::elem_table::parse_records(*f);
    for (const auto& p : f->partition_stream_names()) (void)f->inflated_partition(p);
    return 0;
}

// Reads arbitrary bytes as a DWG file: version, file header of the layout,
// then every section the header names, strictly and in failsafe mode. Half
// of the inputs are laid over a valid R2004-style file written here, so the
// page and section maps are reached too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/file_headers/file_header_ac18.hpp"

using namespace plotwerk::io::dwg;

namespace {

const std::vector<std::byte>& base_file() {
    static const std::vector<std::byte> file = [] {
        DwgFileHeaderWriterAC18 w("AC1018", 30, 0);
        OutputCursor out;
        out.write(std::vector<std::byte>(0x100));
        std::vector<std::byte> data(3000);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>(i % 13);
        (void)w.add_section(out, "AcDb:Header", data, true, 0x7400);
        (void)w.add_section(out, "AcDb:AppInfo", std::span(data).first(300), false, 0x80);
        (void)w.write_file(out);
        return out.take();
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::byte> bytes;
    if (data[0] & 1) {
        // Overwrite the valid file at a position chosen by the input.
        bytes = base_file();
        if (size >= 3) {
            const std::size_t at = (std::size_t{data[1]} << 8 | data[2]) % bytes.size();
            for (std::size_t i = 3; i < size && at + i - 3 < bytes.size(); ++i) bytes[at + i - 3] = std::byte{data[i]};
        }
    } else {
        bytes.assign(reinterpret_cast<const std::byte*>(data + 1), reinterpret_cast<const std::byte*>(data + size));
    }
    const auto shared = std::make_shared<const std::vector<std::byte>>(std::move(bytes));
    for (bool failsafe : {false, true}) {
        DwgContainerReader reader(shared, failsafe);
        auto info = reader.read_file_header();
        if (!info) continue;
        for (const auto& [name, loc] : info->locators) (void)reader.get_section_buffer(name, *info);
        for (const auto& s : info->sections) (void)reader.get_section_buffer(s.name, *info);
    }
    return 0;
}

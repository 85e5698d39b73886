// Builds a drawing from arbitrary bytes taken as an objects section: the
// first byte picks the drawing version, the second the number of handles
// (up to 255), then four bytes per handle give its record offset (the
// handles are 1, 2, ...); the rest is the section. A few classes of each
// road (class-backed entities, auxiliary objects, plain objects) are
// declared so that class numbers from 500 on reach their branches.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"

using namespace plotwerk;
using namespace plotwerk::io::dwg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static constexpr std::array<DxfVersion, 7> kVersions{DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                                         DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1027,
                                                         DxfVersion::AC1032};
    const DxfVersion version = kVersions[data[0] % kVersions.size()];
    const std::size_t handles = data[1];
    std::size_t at = 2;
    DwgObjectReader::HandleOffsets offsets;
    for (std::size_t i = 0; i < handles && at + 4 <= size; ++i, at += 4) {
        const std::uint64_t offset = std::uint64_t{data[at]} | std::uint64_t{data[at + 1]} << 8 |
                                     std::uint64_t{data[at + 2]} << 16 | std::uint64_t{data[at + 3]} << 24;
        offsets.emplace(Handle(i + 1), offset);
    }
    std::vector<std::byte> section(size - at);
    for (std::size_t i = at; i < size; ++i) section[i - at] = std::byte(data[i]);
    auto reader = DwgObjectReader::create(std::move(section), version, std::move(offsets));
    if (!reader) return 0;

    CadDocument doc;
    doc.version = version;
    doc.classes = DxfClassCollection();
    const std::array<std::pair<const char*, const char*>, 6> classes{{
        {"IMAGE", "AcDbRasterImage"},
        {"MULTILEADER", "AcDbMLeader"},
        {"ACAD_TABLE", "AcDbTable"},
        {"LSDEFINITION", "AcDbLSDefinition"},
        {"LAYOUT", "AcDbLayout"},
        {"DICTIONARYVAR", "AcDbDictionaryVar"},
    }};
    std::int16_t number = 500;
    for (const auto& [dxf, cls] : classes) {
        DxfClass c = DxfClass::make(dxf, cls);
        c.class_number = number++;
        c.is_an_entity = number <= 503;
        doc.classes.add_or_update(std::move(c));
    }
    (void)DwgDocumentBuilder(std::move(*reader), (data[0] & 0x80) != 0).build(doc);
    return 0;
}

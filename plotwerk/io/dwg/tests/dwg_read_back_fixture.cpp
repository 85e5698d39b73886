// The bodies of the read-back and writer fixtures, compiled once rather
// than in every test file that includes their headers.

#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg::testing {

// Decodes in a fixed order: the version from the file header steers how the header, classes and
// objects are read, and the handle offsets must exist before the object reader is made. Each
// result is unwrapped with value(), so a section that fails to read throws here and no partial
// drawing reaches the test.
CadDocument read_drawing(const std::vector<std::byte>& bytes) {
    DwgContainerReader reader(std::make_shared<const std::vector<std::byte>>(bytes), false);
    const DwgFileHeaderInfo info = reader.read_file_header().value();
    const DxfVersion v = parse_dxf_version(info.version_text).value();
    CadDocument doc;
    doc.version = v;
    doc.source_version = static_cast<std::uint8_t>(v);
    doc.header =
        dwg_stream_readers::header_reader::read_header_with_encoding(
            reader.get_section_buffer("AcDb:Header", info).value(), v, info.maintenance_version, std::nullopt)
            .value();
    doc.classes = {};
    const auto classes = dwg_stream_readers::classes_reader::read_classes_with_encoding(
                             reader.get_section_buffer("AcDb:Classes", info).value(), v,
                             info.maintenance_version, std::nullopt)
                             .value();
    for (const DxfClass& c : classes.classes) doc.classes.add_or_update(c);
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, at] : dwg_stream_readers::handle_reader::read_handles(
             reader.get_section_buffer("AcDb:Handles", info).value()))
        offsets.emplace(h, static_cast<std::uint64_t>(at));
    // Before AC1018 the object map counts from the start of the file, so the whole file serves as
    // the object buffer and the offsets need no shift. From AC1018 on they count within the
    // objects section.
    std::vector<std::byte> objects =
        v >= DxfVersion::AC1018 ? reader.get_section_buffer("AcDb:AcDbObjects", info).value() : bytes;
    DwgDocumentBuilder builder(DwgObjectReader::create(std::move(objects), v, std::move(offsets)).value(),
                               false);
    const DwgBuildOutcome outcome = std::move(builder).build(doc);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // failed record marks the calling test as failed, yet the drawing is still returned.
    EXPECT_EQ(outcome.failed, 0u);
    return doc;
}

ReadBack write_and_read_twice(const CadDocument& doc) {
    const std::vector<std::byte> bytes = dwg_writer::write_to_vec(doc).value();
    // Output that depended on anything but the drawing's content would differ between these two
    // writes.
    EXPECT_EQ(dwg_writer::write_to_vec(doc).value(), bytes);
    ReadBack out;
    out.first = read_drawing(bytes);
    // Written from the drawing just read, not from `doc`, so a difference between `first` and
    // `second` points at something the cycle itself changes.
    out.second = read_drawing(dwg_writer::write_to_vec(out.first).value());
    return out;
}

WriterFixture writer_fixture(DxfVersion v) {
    WriterFixture f;
    CadDocument& doc = f.doc;
    doc.version = v;
    Layer walls = Layer::make("Walls");
    walls.color = Color::index(3);
    // Refers by name to the line type that is added further down.
    walls.line_type = "Dashed";
    walls.description = "outer walls";
    walls.handle = doc.allocate_handle().value();
    f.walls = walls.handle;
    doc.layers.add(walls).value();
    LineType dashed = LineType::make("Dashed", "- - -");
    dashed.handle = doc.allocate_handle().value();
    // The sum of the element lengths without their signs: 1.0 for the dash and 0.5 for the gap.
    dashed.pattern_length = 1.5;
    LineTypeElement dash;
    dash.length = 1.0;
    LineTypeElement gap;
    gap.length = -0.5;
    gap.embedded = LineTypeElement::Embedded::Text;
    gap.text = "GAS";
    // The style is referred to by handle, so a new document must already hold "Standard"; the
    // lookup is dereferenced unchecked.
    gap.style_handle = doc.text_styles.get("Standard")->handle;
    dashed.elements = {dash, gap};
    doc.line_types.add(dashed).value();

    BlockRecord a = BlockRecord::make("A");
    // A block takes three handles: its record's own, then those of its begin and end entities.
    a.handle = doc.allocate_handle().value();
    a.block_entity_handle = doc.allocate_handle().value();
    a.block_end_handle = doc.allocate_handle().value();
    f.block = a.handle;
    doc.block_records.add(a).value();

    Line line = Line::make();
    line.start = {1, 2, 0};
    line.end = {3, 2, 0};
    line.common.layer = InternedName("Walls");
    f.model_line = doc.add_entity(line).value();
    Arc arc = Arc::make();
    arc.center = {5, 5, 0};
    arc.radius = 2;
    f.arc = doc.add_entity(arc).value();
    Circle circle = Circle::make();
    circle.center = {-1, 0, 4};
    circle.radius = 0.5;
    f.circle = doc.add_entity(circle).value();
    Point point = Point::make();
    point.location = {7, 8, 9};
    f.point = doc.add_entity(point).value();
    Line in_block = Line::make();
    in_block.start = {0, 0, 0};
    in_block.end = {0, 0, 5};
    // Set before the line is added, so that it belongs to block A; the four entities above leave
    // their owner unset.
    in_block.common.owner_handle = f.block;
    f.block_line = doc.add_entity(in_block).value();
    return f;
}

}  // namespace plotwerk::io::dwg::testing

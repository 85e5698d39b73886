// The ACDSDATA section: the data store of binary ACIS data.

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/try.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Adds four records to the data schema just written. Ids 2 to 5 name the same attributes as the
// four schemas that write_acdsdata numbers 2 to 5, so the two tables have to stay in step. Rows 2
// and 3 refer to the owning schema by its index in group 95, while rows 4 and 5 name the
// AcDbDs::ID column in group 1.
DxfResult<void> write_schema_records(DxfStreamWriter& w, std::int32_t index) {
    struct Row {
        bool with_index;
        std::int32_t id;
        const char* attribute;
        std::uint8_t type;
        bool handle_attribute;
    } rows[] = {
        {true, 2, "AcDbDs::TreatedAsObjectData", 1, false},
        {true, 3, "AcDbDs::Legacy", 1, false},
        {false, 4, "AcDs:Indexable", 1, false},
        {false, 5, "AcDbDs::HandleAttribute", 7, true},
    };
    for (const Row& r : rows) {
        TRY(w.write_string(101, "ACDSRECORD"));
        if (r.with_index) TRY(w.write_i32(95, index));
        else TRY(w.write_string(1, "AcDbDs::ID"));
        TRY(w.write_i32(90, r.id));
        TRY(w.write_string(2, r.attribute));
        TRY(w.write_byte(280, r.type));
        if (r.handle_attribute) TRY(w.write_i16(282, 1));
        else TRY(w.write_bool(291, true));
    }
    return {};
}

// Declares two columns, the id with type 10 and the data with type 15. The records at the end of
// write_acdsdata repeat those two type codes, so a change here needs the same change there.
DxfResult<void> write_data_schema(DxfStreamWriter& w, std::int32_t index, const char* name, const char* data) {
    TRY(w.write_string(0, "ACDSSCHEMA"));
    TRY(w.write_i32(90, index));
    TRY(w.write_string(1, name));
    TRY(w.write_string(2, "AcDbDs::ID"));
    TRY(w.write_byte(280, 10));
    TRY(w.write_i32(91, 8));
    TRY(w.write_string(2, data));
    TRY(w.write_byte(280, 15));
    TRY(w.write_i32(91, 0));
    return write_schema_records(w, index);
}

}  // namespace

DxfResult<void> SectionWriter::write_acdsdata() {
    if (data_store_.empty()) return {};
    // The queue is emptied before the first write, so a second call finds nothing and writes no
    // second section, even when this one stops at an error. The clear() is needed because a
    // moved-from container is not guaranteed to be empty.
    auto records = std::move(data_store_);
    data_store_.clear();
    DxfStreamWriter& w = w_;
    TRY(w.write_string(0, "SECTION"));
    TRY(w.write_string(2, "ACDSDATA"));
    TRY(w.write_i16(70, 2));
    TRY(w.write_i16(71, 2));
    TRY(write_data_schema(w, 0, "AcDb_Thumbnail_Schema", "Thumbnail_Data"));
    // The body records below carry 1 in group 90 to select this schema, so it must keep index 1.
    TRY(write_data_schema(w, 1, "AcDb3DSolid_ASM_Data", "ASM_Data"));
    struct Infra {
        const char* schema;
        const char* attribute;
        std::uint8_t type;
        std::int32_t count;
    } infra[] = {
        {"AcDbDs::TreatedAsObjectDataSchema", "AcDbDs::TreatedAsObjectData", 1, 0},
        {"AcDbDs::LegacySchema", "AcDbDs::Legacy", 1, 0},
        {"AcDbDs::IndexedPropertySchema", "AcDs:Indexable", 1, 0},
        {"AcDbDs::HandleAttributeSchema", "AcDbDs::HandleAttribute", 7, 1},
    };
    std::int32_t index = 2;
    for (const Infra& s : infra) {
        TRY(w.write_string(0, "ACDSSCHEMA"));
        TRY(w.write_i32(90, index));
        TRY(w.write_string(1, s.schema));
        TRY(w.write_string(2, s.attribute));
        TRY(w.write_byte(280, s.type));
        TRY(w.write_i32(91, s.count));
        // Index 5 is the fourth row (2 + 3), the handle attribute schema. A row inserted before it
        // would move group 284 to another schema.
        if (index == 5) TRY(w.write_i16(284, 1));
        ++index;
    }
    for (const auto& [handle, bytes] : records) {
        TRY(w.write_string(0, "ACDSRECORD"));
        TRY(w.write_i32(90, 1));
        TRY(w.write_string(2, "AcDbDs::ID"));
        TRY(w.write_byte(280, 10));
        TRY(w.write_handle(320, handle));
        TRY(w.write_string(2, "ASM_Data"));
        TRY(w.write_byte(280, 15));
        TRY(w.write_i32(94, static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX))));
        TRY(write_binary_chunks(w, 310, bytes));
    }
    return w.write_string(0, "ENDSEC");
}

}  // namespace plotwerk::io::dxf::writer

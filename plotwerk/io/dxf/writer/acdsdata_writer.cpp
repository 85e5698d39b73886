// The ACDSDATA section: the data store of binary ACIS data.

#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// No write is checked on its own here; the function reads w.status() once at the end. That works
// only because the writer keeps an earlier failure, so a writer without that memory could not be
// used in this style.
DxfResult<void> write_acds_schema_records(StickyWriter& w, std::int32_t index) {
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
        w.write_string(101, "ACDSRECORD");
        if (r.with_index) w.write_i32(95, index);
        else w.write_string(1, "AcDbDs::ID");
        w.write_i32(90, r.id);
        w.write_string(2, r.attribute);
        w.write_byte(280, r.type);
        // The handle attribute row, id 5, gets group 282 in place of the flag in 291 that the
        // other three rows get.
        if (r.handle_attribute) w.write_i16(282, 1);
        else w.write_bool(291, true);
    }
    return w.status();
}

// The schema's groups come first and its four records follow, both carrying the same index: for
// index 1, group 90 here and group 95 in the first two records are both 1.
DxfResult<void> write_data_schema(StickyWriter& w, std::int32_t index, const char* name, const char* data) {
    w.write_string(0, "ACDSSCHEMA");
    w.write_i32(90, index);
    w.write_string(1, name);
    w.write_string(2, "AcDbDs::ID");
    w.write_byte(280, 10);
    w.write_i32(91, 8);
    w.write_string(2, data);
    w.write_byte(280, 15);
    w.write_i32(91, 0);
    return write_acds_schema_records(w, index);
}

// The schema of index 1, the one the ACIS records use.
DxfResult<void> write_acds_asm_schema(StickyWriter& w) {
    return write_data_schema(w, 1, "AcDb3DSolid_ASM_Data", "ASM_Data");
}

// The schemas of indices 2 to 5: one attribute each.
DxfResult<void> write_acds_infrastructure_schemas(StickyWriter& w) {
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
        w.write_string(0, "ACDSSCHEMA");
        w.write_i32(90, index);
        w.write_string(1, s.schema);
        w.write_string(2, s.attribute);
        w.write_byte(280, s.type);
        w.write_i32(91, s.count);
        // The test goes by position, not by name: counting starts at 2, so the fourth row is 5.
        // Reordering the table would give group 284 to a different schema.
        if (index == 5) w.write_i16(284, 1);
        ++index;
    }
    return w.status();
}

}  // namespace

DxfResult<void> SectionWriter::write_acdsdata() {
    // An empty queue leaves the section out altogether, but the writer's status is still returned
    // so that a failure from before this call is not lost.
    if (data_store_.empty()) return w_.status();
    // Takes the queue over so that each body is written once. Bodies queued after this point are
    // not in this section, so the entities must be written first.
    auto records = std::move(data_store_);
    data_store_.clear();
    StickyWriter& w = w_;
    w.write_string(0, "SECTION");
    w.write_string(2, "ACDSDATA");
    w.write_i16(70, 2);
    w.write_i16(71, 2);
    write_data_schema(w, 0, "AcDb_Thumbnail_Schema", "Thumbnail_Data");
    write_acds_asm_schema(w);
    write_acds_infrastructure_schemas(w);
    for (const auto& [handle, bytes] : records) {
        w.write_string(0, "ACDSRECORD");
        // Selects the schema written by write_acds_asm_schema; the column names and the types 10
        // and 15 that follow repeat its definition.
        w.write_i32(90, 1);
        w.write_string(2, "AcDbDs::ID");
        w.write_byte(280, 10);
        w.write_handle(320, handle);
        w.write_string(2, "ASM_Data");
        w.write_byte(280, 15);
        // The length is capped before the cast so that it cannot turn negative: 3,000,000,000
        // bytes would give 2147483647.
        w.write_i32(94, static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
        write_binary_chunks(w, 310, bytes);
    }
    return w.write_string(0, "ENDSEC");
}

}  // namespace plotwerk::io::dxf::writer

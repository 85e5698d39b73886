#pragma once
// DXF fixtures built from (code, value) pairs: text and binary files, a
// pair stream over them, and a whole read.

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/group_code_value.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace plotwerk::io::dxf::reader::fixtures {

using Pairs = std::vector<std::pair<int, std::string>>;

inline std::string text_dxf(const Pairs& pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// The same pairs in the binary form with two-byte codes; each value is
// written as its code's type wants it.
inline std::string binary_dxf(const Pairs& pairs) {
    std::string out("AutoCAD Binary DXF\r\n\x1A\0", 22);
    auto put = [&out](auto v) {
        char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out.append(b, sizeof v);
    };
    for (const auto& [code, value] : pairs) {
        put(static_cast<std::int16_t>(code));
        switch (GroupCodeValueType::from_raw_code(code)) {
        case GroupCodeValueType::Bool: out += static_cast<char>(std::stoi(value) != 0); break;
        case GroupCodeValueType::Byte:
        case GroupCodeValueType::Int16: put(static_cast<std::int16_t>(std::stoi(value))); break;
        case GroupCodeValueType::Int32: put(static_cast<std::int32_t>(std::stoll(value))); break;
        case GroupCodeValueType::Int64: put(static_cast<std::int64_t>(std::stoll(value))); break;
        case GroupCodeValueType::Double: put(std::stod(value)); break;
        case GroupCodeValueType::Binary: {
            // A chunk of at most 255 bytes, given as hexadecimal text.
            std::vector<std::uint8_t> bytes;
            append_hex_bytes(bytes, value);
            out += static_cast<char>(bytes.size());
            out.append(bytes.begin(), bytes.end());
            break;
        }
        default:
            out += value;
            out += '\0';
        }
    }
    return out;
}

// A pair stream over the text form, wrapped in the extended-data recorder
// as the reader wraps it.
inline std::unique_ptr<DxfStreamReader> pair_stream(const Pairs& pairs) {
    const std::string text = text_dxf(pairs);
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return std::make_unique<XDataRecorder>(
        std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(std::move(bytes))));
}

inline DxfResult<ReadOutcome> read_drawing(const std::string& file, bool failsafe) {
    std::vector<std::byte> bytes(file.size());
    std::memcpy(bytes.data(), file.data(), file.size());
    auto reader = DxfReader::from_reader(std::make_unique<MemorySource>(std::move(bytes)), file.size());
    if (!reader) return std::unexpected(reader.error());
    reader->set_failsafe(failsafe);
    return std::move(*reader).read_with_stats();
}

// The drawing as the DXF writer writes it in the version (a DxfVersion
// value or the writer's own choice) and form, read back.
inline DxfResult<ReadOutcome> write_and_read(const CadDocument& doc, std::uint8_t version, bool binary) {
    auto bytes = writer::DxfWriter{doc, version, binary}.write_to_vec();
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return read_drawing(std::string(bytes->begin(), bytes->end()), false);
}
inline DxfResult<ReadOutcome> write_and_read(const CadDocument& doc, DxfVersion version, bool binary) {
    return write_and_read(doc, static_cast<std::uint8_t>(version), binary);
}

// A drawing with a TABLES section holding these pairs.
inline Pairs tables_file(const Pairs& body) {
    Pairs out{{0, "SECTION"}, {2, "TABLES"}};
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return out;
}

// One table of the given name holding the pairs of its records.
inline Pairs table(const std::string& name, const Pairs& records) {
    Pairs out{{0, "TABLE"}, {2, name}};
    out.insert(out.end(), records.begin(), records.end());
    out.push_back({0, "ENDTAB"});
    return out;
}

inline Pairs concat(std::initializer_list<Pairs> parts) {
    Pairs out;
    for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A bookkeeping object of the kind and class with a new handle of the
// drawing, owned by its root dictionary (which it names as its reactor):
// for the test to fill and add.
inline DataObject root_data_object(CadDocument& doc, std::uint8_t kind, std::string class_name) {
    const Handle root = doc.header.named_objects_dictionary;
    DataObject o;
    o.handle = *doc.allocate_handle();
    o.owner_handle = root;
    o.reactors = {root};
    o.kind = kind;
    o.data.class_name = std::move(class_name);
    return o;
}

}  // namespace plotwerk::io::dxf::reader::fixtures

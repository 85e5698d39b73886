#pragma once
// The class grammar a Revit file declares in "Formats/Latest" (inflated):
// a strict reader (schema_classes) and, separately, a forgiving byte scan
// for the instance walker (parse_schema_with_scan_limit) with the field
// type classification both the scan and the field reader use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rvt::formats {

// ---- Strict grammar ---------------------------------------------------------

struct SchemaClass {
    std::string name;
    std::optional<std::uint16_t> parent;
    std::uint32_t version = 0;
    std::uint32_t field_count = 0;
    std::uint16_t tag = 0;
};

struct SchemaClasses {
    std::vector<SchemaClass> classes;  // sorted by tag
    std::optional<std::string> error;
    std::uint64_t consumed = 0;

    // The first class of that exact name, in tag order.
    const SchemaClass* find(std::string_view name) const noexcept;
};

SchemaClasses schema_classes(std::span<const std::byte> bytes);
SchemaClasses schema_classes_in(std::span<const std::byte> bytes, bool guid_lists);

// ---- Field types ------------------------------------------------------------

struct FieldType;
using FieldTypePtr = std::shared_ptr<const FieldType>;

struct FieldType {
    enum class Kind : std::uint8_t {
        Primitive,
        Text,
        Guid,
        ElementIdRef,
        ClassRef,
        Pointer,
        Array,
        Container,
        Opaque,
        Wrapped,
        CountedRef,
        ModifiedRef,
    };
    Kind kind = Kind::Opaque;
    std::uint8_t base = 0;       // Primitive, Array, Container: the kind byte
    std::uint8_t size = 0;       // Primitive: bytes
    std::uint8_t modifier = 0;   // Pointer, CountedRef, ModifiedRef
    std::uint8_t flags = 0;      // Wrapped
    std::uint16_t tag = 0;       // ClassRef
    std::uint32_t value = 0;     // CountedRef
    std::vector<std::byte> raw;  // Array payload, Container raw, Opaque bytes
    std::optional<std::string> type_name;  // Container
    FieldTypePtr inner;                    // Wrapped

    static FieldType decode(std::span<const std::byte> bytes);
    bool operator==(const FieldType& o) const;
};

// A kind-14 container whose name is the first embedded type text.
FieldType extract_container(std::span<const std::byte> payload);

// ---- Heuristic scan ---------------------------------------------------------

struct FieldEntry {
    std::string name;
    std::optional<std::string> type_name;
    std::optional<FieldType> field_type;
};

struct ClassEntry {
    std::string name;
    std::vector<FieldEntry> fields;
    std::optional<std::string> parent;
    std::optional<std::uint32_t> declared_field_count;
    std::uint64_t offset = 0;
    std::optional<std::uint16_t> tag;
    std::optional<std::uint16_t> parent_tag;
    bool placeholder = false;
};

struct SchemaTable {
    std::vector<ClassEntry> classes;
    std::vector<std::string> type_names;
    std::uint64_t skipped = 0;
    std::uint64_t scanned_bytes = 0;
    std::uint64_t total_bytes = 0;
    bool truncated = false;
};

SchemaTable parse_schema_with_scan_limit(std::span<const std::byte> bytes, std::uint64_t scan_limit = UINT64_MAX);

}  // namespace rvt::formats

#pragma once
// Dictionaries and xrecords: the two container objects of a drawing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "plotwerk/objects/reference_kind.hpp"
#include "plotwerk/objects/xrecord_value.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk {

struct DictionaryEntry {
    std::string name;
    Handle handle{};
    friend bool operator==(const DictionaryEntry&, const DictionaryEntry&) = default;
};

struct Dictionary {
    std::optional<Handle> xdictionary_handle;
    std::vector<DictionaryEntry> entries;  // insertion order; names may repeat
    std::vector<std::string> hard_owner_names;
    std::vector<Handle> reactors;
    Handle handle{};
    Handle owner_handle{};
    std::uint16_t cloning_flag = 1;     // 281
    std::uint8_t hard_owner_flag = 0;   // 280

    static Dictionary make(Handle handle, Handle owner) {
        Dictionary d;
        d.handle = handle;
        d.owner_handle = owner;
        return d;
    }
    void add_entry(std::string name, Handle h) { entries.push_back({std::move(name), h}); }
    // The first entry whose name matches ignoring ASCII case.
    std::optional<Handle> get(std::string_view name) const noexcept;
    bool is_entry_hard_owner(std::string_view name) const noexcept;
    void set_entry_hard_owner(std::string_view name, bool flag);
    // "ACAD_FIELD" in any ASCII case.
    static bool is_canonical_hard_owner_key(std::string_view key) noexcept;
    // Hard-owned: a hard-owner name, the hard-owner flag, or the canonical key.
    bool entry_is_owned_hard(std::string_view name) const noexcept {
        return hard_owner_flag != 0 || is_entry_hard_owner(name) || is_canonical_hard_owner_key(name);
    }
    friend bool operator==(const Dictionary&, const Dictionary&) = default;
};

// A dictionary with a default entry ("ACAD_PLOTSTYLENAME" of a new drawing).
struct DictionaryWithDefault {
    std::optional<Handle> xdictionary_handle;
    std::vector<DictionaryEntry> entries;
    std::vector<Handle> reactors;
    Handle handle{};
    Handle owner_handle{};
    std::uint16_t cloning_flag = 1;
    std::uint8_t hard_owner_flag = 0;  // 280
    Handle default_entry{};
    std::optional<Handle> get(std::string_view name) const noexcept;
    friend bool operator==(const DictionaryWithDefault&, const DictionaryWithDefault&) = default;
};

// The value kind a group code calls for inside an xrecord.
enum class XRecordValueType : std::uint8_t {
    Text = 0,
    Point3D = 1,
    Double = 2,
    Int8 = 3,
    Int16 = 4,
    Int32 = 5,
    Int64 = 6,
    Handle = 7,
    ObjectReference = 8,
    Boolean = 9,
    Binary = 10,
    Invalid = 11,
};
XRecordValueType xrecord_value_type_from_code(std::int32_t code) noexcept;

using XRecordReal = XRecordPacked<double>;
using XRecordInt64 = XRecordPacked<std::int64_t>;
using XRecordHandle = XRecordPacked<Handle>;
using XRecordPoint = XRecordBox<Vector3>;
using XRecordBytes = XRecordBox<std::vector<std::uint8_t>>;
using XRecordValue = std::variant<XRecordText, XRecordReal, std::int16_t, std::int32_t, XRecordInt64, std::uint8_t, bool,
                                  XRecordHandle, XRecordPoint, XRecordBytes>;

struct XRecordEntry {
    std::int32_t code = 0;
    XRecordValue value;
    friend bool operator==(const XRecordEntry&, const XRecordEntry&) = default;
};
static_assert(sizeof(XRecordEntry) <= 16);

// A reference of the record's data: none when its kind is not known (the
// kind of its group then decides).
struct XRecordReference {
    Handle handle{};
    ReferenceKind kind = ReferenceKind::None;
    friend bool operator==(const XRecordReference&, const XRecordReference&) = default;
};

struct XRecord {
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    std::string name;
    std::vector<XRecordEntry> entries;
    std::vector<XRecordReference> references;
    // The packed data as read. A record read from DWG keeps it inside
    // raw_record (raw_data_size bytes from bit raw_data_bit) rather than a
    // second time here; data_bytes() gives it either way.
    std::vector<std::uint8_t> raw_data;
    std::optional<std::vector<std::uint8_t>> raw_record;
    std::uint64_t raw_record_size = 0;
    std::uint64_t raw_data_bit = 0;
    std::uint32_t raw_data_size = 0;
    Handle handle{};
    Handle owner_handle{};
    bool references_flag = false;
    bool entries_authoritative = true;
    std::uint8_t cloning_flag = 1;
    std::uint8_t source_version = 255;

    // raw_data, or the packed data held in raw_record; empty when neither.
    std::vector<std::uint8_t> data_bytes() const;
    // Handle-valued entries and the reference list, ascending, each once.
    std::vector<Handle> get_references() const;
    // Rebuilds the reference list from the entries with codes 330-369.
    void synchronize_object_references();
    friend bool operator==(const XRecord&, const XRecord&) = default;
};

}  // namespace plotwerk

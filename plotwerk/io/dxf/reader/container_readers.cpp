// The records that carry the drawing's ownership tree and free-form data:
// placeholders, objects kept as their raw groups, dictionaries and xrecords.

#include <algorithm>

#include <absl/container/flat_hash_set.h>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

using tables::read_record_pairs;
using tables::record_handle;
using tables::set_if;
using tables::switch_value;

DxfResult<PlaceHolder> read_stub_object(DxfStreamReader& stream) {
    PlaceHolder stub;
    auto read = read_record_pairs(stream, [&](const DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 5) set_if(stub.handle, record_handle(p));
        else if (p.code == 330) set_if(stub.owner_handle, record_handle(p));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return stub;
}

DxfResult<UnknownObjectGroups> read_unknown_object_full(DxfStreamReader& stream) {
    UnknownObjectGroups out;
    bool in_group = false;  // inside a "{..." 102 group (reactors and the like)
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 102) {
            const std::string_view marker = trim_white_space(p.value);
            if (marker.starts_with("{")) in_group = true;
            else if (marker == "}") in_group = false;
        }
        if (p.code == 5) {
            set_if(out.handle, record_handle(p));
        } else if (p.code == 330 && out.owner_handle.is_null() && !in_group) {
            // The first non-zero 330 outside the 102 groups is the owner; a
            // reactor stays in its group, so that writing the groups back
            // keeps both.
            out.owner_handle = record_handle(p).value_or(Handle{});
        } else {
            out.groups.emplace_back(p.code, std::move(p.value));
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return out;
}

namespace {

// The hard-owner names a dictionary keeps when the names are set one after
// another: one for each name in any ASCII case, spelled as it was set last,
// in the order of those last settings. Made in one pass from the end, as a
// search of the list at each setting makes a dictionary of thousands of
// entries quadratic.
std::vector<std::string> last_settings(std::vector<std::string> names) {
    if (names.size() < 2) return names;
    absl::flat_hash_set<std::string> seen;
    std::vector<std::string> out;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (seen.insert(support::text::to_ascii_upper(*it)).second) out.push_back(std::move(*it));
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

DxfResult<Dictionary> read_dictionary(DxfStreamReader& stream) {
    Dictionary d;
    std::vector<std::string> hard_owned;  // in the order they are met
    std::optional<std::string> pending;  // the last 3 not yet given a handle
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        switch (p.code) {
        case 5: set_if(d.handle, record_handle(p)); break;
        case 3: pending = std::move(p.value); break;
        case 350:
        case 360: {
            if (!pending) break;
            const auto h = record_handle(p);
            if (h) {
                if (p.code == 360 || d.hard_owner_flag != 0 || Dictionary::is_canonical_hard_owner_key(*pending))
                    hard_owned.push_back(*pending);
                d.add_entry(std::move(*pending), *h);
            }
            pending.reset();
            break;
        }
        case 281:
            if (auto v = p.as_i16()) d.cloning_flag = static_cast<std::uint16_t>(*v);
            break;
        case 280:
            if (auto f = switch_value(p)) d.hard_owner_flag = *f ? 1 : 0;
            break;
        case 330: set_if(d.owner_handle, record_handle(p)); break;
        case 102: {
            auto owner = read_owner_group(stream, p, d);
            if (!owner) return std::unexpected(std::move(owner.error()));
            if (!*owner && trim_white_space(p.value).starts_with("{"))
                if (auto skipped = skip_defined_group(stream); !skipped) return skipped;
            break;
        }
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    d.hard_owner_names = last_settings(std::move(hard_owned));
    return d;
}

DxfResult<DictionaryWithDefault> read_dictionary_with_default(DxfStreamReader& stream) {
    DictionaryWithDefault d;
    std::optional<std::string> pending;
    bool default_taken = false;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        switch (p.code) {
        case 5: set_if(d.handle, record_handle(p)); break;
        case 330: set_if(d.owner_handle, record_handle(p)); break;
        case 3: pending = std::move(p.value); break;
        case 350:
        case 360:
            if (!pending) break;
            if (auto h = record_handle(p)) d.entries.push_back({std::move(*pending), *h});
            pending.reset();
            break;
        case 340:
            // The first non-zero default outside a pending entry wins.
            if (!pending && !default_taken)
                if (auto h = record_handle(p)) {
                    d.default_entry = *h;
                    default_taken = !h->is_null();
                }
            break;
        case 281:
            if (auto v = p.as_i16()) d.cloning_flag = static_cast<std::uint16_t>(*v);
            break;
        case 280:
            // Anything but a non-zero flag value clears it.
            d.hard_owner_flag = switch_value(p).value_or(false) ? 1 : 0;
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return d;
}

// ---- xrecords ----

namespace {

// The text as an integer entry of type T, when it is one in T's range.
template <typename T>
std::optional<XRecordValue> integer_value(std::string_view text) noexcept {
    if (auto v = parse_decimal_integer<T>(text)) return XRecordValue(*v);
    return std::nullopt;
}

// The entry value of a group whose kind is neither a point nor a binary
// chunk; a numeric text that does not parse stays text, untrimmed.
XRecordValue scalar_value(XRecordValueType kind, std::string& text) {
    std::optional<XRecordValue> integer;
    switch (kind) {
    case XRecordValueType::Double:
        if (auto v = parse_decimal_double(text)) return *v;
        break;
    case XRecordValueType::Int8:
        if (!trim_white_space(text).starts_with('-')) integer = integer_value<std::uint8_t>(text);
        break;
    case XRecordValueType::Int16: integer = integer_value<std::int16_t>(text); break;
    case XRecordValueType::Int32: integer = integer_value<std::int32_t>(text); break;
    case XRecordValueType::Int64: integer = integer_value<std::int64_t>(text); break;
    case XRecordValueType::Boolean:
        if (auto v = parse_decimal_integer<std::int32_t>(text)) return *v != 0;
        break;
    case XRecordValueType::Handle:
    case XRecordValueType::ObjectReference:
        if (auto h = parse_handle_text(text)) return *h;
        break;
    default: break;
    }
    if (integer) return std::move(*integer);
    return std::move(text);
}

enum class OpenGroup : std::uint8_t { None, Reactors, XDictionary };

}  // namespace

DxfResult<XRecord> read_xrecord(DxfStreamReader& stream) {
    XRecord x;
    x.cloning_flag = 0;
    bool cloning_read = false;
    bool owner_read = false;
    OpenGroup open = OpenGroup::None;

    // A point entry: x from this group, y and z from the next groups when
    // their codes are this code plus 10 and plus 20.
    auto read_point = [&](std::int32_t code, std::string_view text) -> DxfResult<Vector3> {
        Vector3 point{parse_double_or_zero(text), 0.0, 0.0};
        for (int axis = 1; axis <= 2; ++axis) {
            auto next = stream.read_pair();
            if (!next) return std::unexpected(std::move(next.error()));
            if (!*next) break;
            if ((*next)->code != code + 10 * axis) {
                stream.push_back(std::move(**next));
                break;
            }
            const double v = parse_double_or_zero((*next)->value);
            if (axis == 1) point.y = v;
            else point.z = v;
        }
        return point;
    };

    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        switch (p.code) {
        case 5: set_if(x.handle, record_handle(p)); return {};
        case 100:
            if (p.value == "AcDbXrecord") return {};
            break;
        case 102:
            if (p.value == "{ACAD_REACTORS") {
                open = OpenGroup::Reactors;
                return {};
            }
            if (p.value == "{ACAD_XDICTIONARY") {
                open = OpenGroup::XDictionary;
                return {};
            }
            if (p.value == "}" && open != OpenGroup::None) {
                open = OpenGroup::None;
                return {};
            }
            break;
        case 330:
            if (open == OpenGroup::Reactors) {
                x.reactors.push_back(parse_dxf_handle(p.value));
                return {};
            }
            if (open == OpenGroup::None && !owner_read) {
                x.owner_handle = parse_dxf_handle(p.value);
                owner_read = true;
                return {};
            }
            break;
        case 360:
            if (open == OpenGroup::XDictionary) {
                x.xdictionary_handle = parse_dxf_handle(p.value);
                return {};
            }
            break;
        case 280:
            if (!cloning_read) {
                cloning_read = true;
                if (auto v = p.as_i16()) {
                    const auto u = static_cast<std::uint16_t>(*v);
                    x.cloning_flag = u <= 5 ? static_cast<std::uint8_t>(u) : 0;
                }
                return {};
            }
            break;
        default: break;
        }

        const XRecordValueType kind = xrecord_value_type_from_code(p.code);
        XRecordEntry entry{p.code, std::string()};
        if (kind == XRecordValueType::Point3D) {
            auto point = read_point(p.code, p.value);
            if (!point) return std::unexpected(std::move(point.error()));
            entry.value = *point;
        } else if (kind == XRecordValueType::Binary) {
            // The chunk lives in its entry only: raw data is the packed data of a
            // DWG record, which a DWG writer would copy as it stands.
            std::vector<std::uint8_t> bytes;
            append_hex_bytes(bytes, p.value);
            entry.value = std::move(bytes);
        } else {
            if (kind == XRecordValueType::Invalid) x.entries_authoritative = false;
            entry.value = scalar_value(kind, p.value);
            if (const XRecordHandle* h = std::get_if<XRecordHandle>(&entry.value); h && p.code >= 330 && p.code <= 369)
                x.references.push_back({*h, reference_kind_of_handle_group(p.code)});
        }
        x.entries.push_back(std::move(entry));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return x;
}

}  // namespace plotwerk::io::dxf::reader

// FIELD objects and the drawing's field list. A field's layout puts its
// lists behind counts and changes with the file version, so its groups are
// collected first and then walked with a cursor; they are also kept as
// read (extended data included) for writing back.

#include <algorithm>
#include <span>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Child, object and data-set counts and a field list's length.
constexpr std::int64_t kFieldCountCap = 20000;

// An unsigned decimal, capped; anything else gives 0.
std::int64_t field_count(std::string_view text) noexcept {
    return std::clamp<std::int64_t>(parse_integer_or_zero<std::int64_t>(text), 0, kFieldCountCap);
}

// The codes whose text is kept as read; every other text is trimmed.
bool keeps_text_as_read(std::int32_t code) noexcept {
    return (code >= 1 && code <= 9) || (code >= 300 && code <= 309);
}

using Entries = std::vector<std::pair<std::int32_t, std::string>>;

// The walk over the collected groups: a find moves to the next entry of
// its code and takes it, or to the end when there is none.
struct Cursor {
    std::span<const std::pair<std::int32_t, std::string>> entries;
    std::size_t at = 0;

    bool at_end() const noexcept { return at >= entries.size(); }
    const std::string* find(std::int32_t code) noexcept {
        while (at < entries.size() && entries[at].first != code) ++at;
        if (at >= entries.size()) return nullptr;
        return &entries[at++].second;
    }
    // The entry at the cursor when it has this code (taken).
    const std::string* take(std::int32_t code) noexcept {
        if (!is(code)) return nullptr;
        return &entries[at++].second;
    }
    bool is(std::int32_t code) const noexcept { return at < entries.size() && entries[at].first == code; }
    bool next_is(std::int32_t code) const noexcept { return at + 1 < entries.size() && entries[at + 1].first == code; }
};

// The handles of the entries of this code that follow directly, at most n.
std::vector<Handle> following_handles(Cursor& c, std::int32_t code, std::int64_t n) {
    std::vector<Handle> out;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string* e = c.take(code);
        if (!e) break;
        out.push_back(parse_dxf_handle(*e));
    }
    return out;
}

// The groups the walk reads: the kept ones without the subclass markers and
// the extended data, texts trimmed except those of codes 1 to 9 and 300 to
// 309.
Entries entries_of(const PreservedPairs& kept) {
    Entries out;
    bool in_xdata = false;
    for (const auto& [code, text] : kept) {
        in_xdata = code >= 1000 && (in_xdata || code == 1001);
        if (in_xdata || code == 100) continue;
        out.emplace_back(code, keeps_text_as_read(code) ? text : std::string(trim_white_space(text)));
    }
    return out;
}

// The second phase: the field's values from its collected groups.
void walk_field(const Entries& entries, DxfVersion version, Field& f, FieldValues& v) {
    const bool before_ac1021 = version < DxfVersion::AC1021;
    Cursor c{entries};
    const std::string* evaluator = c.find(1);
    if (!evaluator) return;
    f.evaluator_id = *evaluator;
    for (;;) {
        const std::string* part = c.take(2);
        if (!part) part = c.take(3);
        if (!part) break;
        f.field_code += *part;
    }
    if (before_ac1021)
        if (const std::string* t = c.take(4)) v.format_text = *t;
    if (const std::string* n = c.find(90)) f.child_fields = following_handles(c, 360, field_count(*n));
    if (const std::string* n = c.find(97)) f.objects = following_handles(c, 331, field_count(*n));
    if (before_ac1021)
        if (const std::string* t = c.take(4)) v.format_text = *t;
    for (auto [code, target] : {std::pair{91, &v.evaluation_options}, std::pair{92, &v.filing_options},
                                std::pair{94, &v.state}, std::pair{95, &v.evaluation_status},
                                std::pair{96, &v.error_code}}) {
        const std::string* t = c.find(code);
        if (!t) return;
        *target = parse_integer_or_zero<std::int32_t>(*t);
    }
    const std::string* message = c.find(300);
    if (!message) return;
    v.error_message = *message;
    bool direct = false;
    if (before_ac1021 ? c.is(90) : c.is(93) && c.next_is(90)) {
        v.value = read_field_cell_value_dxf(entries, c.at, version);
        direct = true;
    }
    if (const std::string* n = c.take(93)) {
        // Every item is appended, so there are always as many as the count.
        const std::int64_t count = field_count(*n);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string* key = c.find(6);
            CellValue item = read_field_cell_value_dxf(entries, c.at, version);
            v.data_set.emplace_back(key ? *key : std::string(), std::move(item));
        }
    }
    if (!direct && c.take(7)) v.value = read_field_cell_value_dxf(entries, c.at, version);
    if (const std::string* t = c.take(301)) v.format_string = *t;
    if (const std::string* t = c.take(98)) v.format_string_length = parse_integer_or_zero<std::int32_t>(*t);
}

}  // namespace

CellValue read_field_cell_value_dxf(std::span<const std::pair<std::int32_t, std::string>> groups, std::size_t& cursor,
                                    DxfVersion version) {
    CellValue v;
    Cursor c{groups, cursor};
    const auto done = [&] {
        cursor = c.at;
        return v;
    };
    if (c.at_end()) return done();
    bool read_data = true;
    if (version >= DxfVersion::AC1021) {
        if (const std::string* flags = c.take(93)) {
            v.format_flags = parse_integer_or_zero<std::int32_t>(*flags);
            if (c.at_end()) return done();
            read_data = (v.format_flags & 1) == 0;
        }
    }
    const std::string* type = c.find(90);
    if (!type) return done();
    const std::uint32_t raw = parse_integer_or_zero<std::uint32_t>(*type);
    v.raw_data_type = static_cast<std::int32_t>(raw);
    v.value_type = cell_value_type_from(raw);
    if (read_data) {
        switch (raw) {
        case 0:
        case 1: {
            const std::string* t = c.find(91);
            v.number = t ? static_cast<double>(parse_integer_or_zero<std::int32_t>(*t)) : 0.0;
            break;
        }
        case 2: {
            const std::string* t = c.find(140);
            v.number = t ? parse_double_or_zero(*t) : 0.0;
            break;
        }
        case 4:
        case 512:
            if (const std::string* t = c.find(1)) v.text = *t;
            break;
        case 8:
            if (const std::string* t = c.find(92)) v.size = parse_integer_or_zero<std::int32_t>(*t);
            while (const std::string* chunk = c.take(310)) append_hex_bytes(v.bytes, *chunk);
            break;
        case 16:
        case 32: {
            if (const std::string* t = c.take(92)) v.size = parse_integer_or_zero<std::int32_t>(*t);
            Vector3 p{};
            bool any = false;
            for (auto [code, axis] : {std::pair{11, &p.x}, std::pair{21, &p.y}, std::pair{31, &p.z}}) {
                if (code == 31 && raw == 16) break;
                if (const std::string* t = c.take(code)) {
                    *axis = parse_double_or_zero(*t);
                    any = true;
                }
            }
            if (any) v.point = p;
            break;
        }
        case 64:
            if (const std::string* t = c.find(330)) v.object_handle = parse_dxf_handle(*t);
            break;
        default: break;
        }
    }
    if (version < DxfVersion::AC1021) return done();
    if (const std::string* t = c.take(94)) {
        v.raw_unit_type = parse_integer_or_zero<std::int32_t>(*t);
        v.unit_type = static_cast<std::uint8_t>(value_unit_type_from(static_cast<std::uint32_t>(v.raw_unit_type)));
    }
    if (const std::string* t = c.take(300)) v.format = *t;
    // A formatted text after unit flags 12 is passed over, not kept.
    if (const std::string* t = c.take(302); t && v.raw_unit_type != 12) v.formatted_text = *t;
    (void)c.take(304);
    return done();
}

DxfResult<Field> read_field_object(DxfStreamReader& stream, DxfVersion version) {
    Field f;
    // The reactor and extension-dictionary groups stay among the kept ones
    // and give the field's reactors and dictionary as well.
    enum class Open { None, Reactors, Dictionary, Other } open_group = Open::None;
    bool in_xdata = false;
    // The field code over its 2 and 3 groups is one text, decoded once
    // joined; the kept groups are mended to give it.
    JoinedText code(stream);
    std::vector<std::size_t> code_at;
    const auto end_code = [&] {
        if (!code.any()) return;
        share_whole_text(f.data.pairs, code_at, code.take());
        code_at.clear();
    };
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        in_xdata = p.code >= 1000 && (in_xdata || p.code == 1001);
        if (!in_xdata && (p.code == 2 || p.code == 3)) {
            code.add(p);
            code_at.push_back(f.data.pairs.size());
            f.data.pairs.emplace_back(p.code, std::move(p.value));
            return {};
        }
        end_code();
        if (p.code == 5 && !in_xdata) {
            f.handle = parse_dxf_handle(p.value);
            return {};
        }
        if (p.code == 102 && !in_xdata) {
            const std::string_view t = trim_white_space(p.value);
            open_group = t == "{ACAD_REACTORS"      ? Open::Reactors
                         : t == "{ACAD_XDICTIONARY" ? Open::Dictionary
                         : t.starts_with('{')       ? Open::Other
                                                    : Open::None;
        } else if (open_group == Open::Reactors && p.code == 330) {
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null()) f.reactors.push_back(h);
        } else if (open_group == Open::Dictionary && p.code == 360) {
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null()) f.xdictionary_handle = h;
        }
        // The owner is the first 330 outside the groups: the reactors lead it.
        if (!in_xdata && open_group == Open::None && p.code == 330 && f.owner_handle.is_null()) {
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null()) {
                f.owner_handle = h;
                return {};
            }
        }
        f.data.pairs.emplace_back(p.code, std::move(p.value));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    end_code();
    FieldValues unused;
    walk_field(entries_of(f.data.pairs), version, f, unused);
    return f;
}

FieldValues field_values_of(const Field& field, DxfVersion version) {
    Field scratch;
    FieldValues v;
    walk_field(entries_of(field.data.pairs), version, scratch, v);
    return v;
}

DxfVersion field_groups_version(const Field& field) noexcept {
    const bool value_ends = std::any_of(field.data.pairs.begin(), field.data.pairs.end(), [](const auto& p) {
        return p.first == 304 && trim_white_space(p.second) == "ACVALUE_END";
    });
    return value_ends ? DxfVersion::AC1021 : DxfVersion::AC1018;
}

bool field_groups_decode(const Field& field) noexcept {
    const PreservedPairs& kept = field.data.pairs;
    return kept.empty() || std::any_of(kept.begin(), kept.end(), [](const auto& p) { return p.first == 1; });
}

DxfResult<FieldList> read_field_list(DxfStreamReader& stream) {
    FieldList l;
    std::int64_t declared = 0;
    bool in_group = false;  // the reactor and extension-dictionary groups, read by the caller
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (in_group || p.code == 102) {
            if (p.code == 102) in_group = trim_white_space(p.value).starts_with('{');
            return {};
        }
        switch (p.code) {
        case 5: l.handle = parse_dxf_handle(p.value); break;
        case 90: declared = field_count(p.value); break;
        case 290: {
            const auto v = parse_decimal_i64(p.value);
            l.flag = v && *v != 0 && *v >= INT32_MIN && *v <= INT32_MAX ? 1 : 0;
            break;
        }
        case 330:
            if (l.owner_handle.is_null())
                l.owner_handle = parse_dxf_handle(p.value);
            else if (std::cmp_less(l.fields.size(), declared))
                l.fields.push_back(parse_dxf_handle(p.value));
            break;
        default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return l;
}

}  // namespace plotwerk::io::dxf::reader

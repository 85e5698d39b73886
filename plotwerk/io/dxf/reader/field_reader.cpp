// FIELD objects and the drawing's field list. A field's layout puts its
// lists behind counts and changes with the file version, so its groups are
// collected first and then walked with a cursor; they are also kept as
// read (extended data included) for writing back.

#include <algorithm>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// Child, object and data-set counts and a field list's length.
constexpr std::int64_t kFieldCountCap = 20000;

// An unsigned decimal (optional "+"), capped; anything else gives 0.
std::int64_t field_count(std::string_view text) noexcept {
    const std::string_view t = trim_white_space(text);
    if (t.starts_with('-')) return 0;
    const auto v = parse_decimal_i64(t);
    return v ? std::min(*v, kFieldCountCap) : 0;
}

// The codes whose text is kept as read; every other text is trimmed.
bool keeps_text_as_read(std::int32_t code) noexcept {
    return (code >= 1 && code <= 9) || (code >= 300 && code <= 309);
}

struct Entry {
    std::int32_t code = 0;
    std::string text;
};

// The walk over the collected groups: a find moves to the next entry of
// its code and takes it, or to the end when there is none.
class Cursor {
public:
    explicit Cursor(const std::vector<Entry>& entries) noexcept : entries_(entries) {}

    const Entry* find(std::int32_t code) noexcept {
        while (at_ < entries_.size() && entries_[at_].code != code) ++at_;
        if (at_ == entries_.size()) return nullptr;
        return &entries_[at_++];
    }
    // The entry at the cursor when it has this code (taken).
    const Entry* take(std::int32_t code) noexcept {
        if (at_ == entries_.size() || entries_[at_].code != code) return nullptr;
        return &entries_[at_++];
    }

private:
    const std::vector<Entry>& entries_;
    std::size_t at_ = 0;
};

// The handles of the entries of this code that follow directly, at most n.
std::vector<Handle> following_handles(Cursor& c, std::int32_t code, std::int64_t n) {
    std::vector<Handle> out;
    for (std::int64_t i = 0; i < n; ++i) {
        const Entry* e = c.take(code);
        if (!e) break;
        out.push_back(parse_dxf_handle(e->text));
    }
    return out;
}

}  // namespace

DxfResult<Field> read_field_object(DxfStreamReader& stream, DxfVersion version) {
    Field f;
    std::vector<Entry> entries;
    bool in_xdata = false;
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        in_xdata = p.code >= 1000 && (in_xdata || p.code == 1001);
        if (p.code == 5) {
            f.handle = parse_dxf_handle(p.value);
            return {};
        }
        if (p.code == 330 && f.owner_handle.is_null() && !in_xdata) {
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null()) {
                f.owner_handle = h;
                return {};
            }
        }
        if (!in_xdata && p.code != 100)
            entries.push_back({p.code, keeps_text_as_read(p.code) ? p.value : std::string(trim_white_space(p.value))});
        f.data.pairs.emplace_back(p.code, std::move(p.value));
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));

    const bool before_ac1021 = version < DxfVersion::AC1021;
    Cursor c(entries);
    if (const Entry* e = c.find(1)) {
        f.evaluator_id = e->text;
        for (;;) {
            const Entry* part = c.take(2);
            if (!part) part = c.take(3);
            if (!part) break;
            f.field_code += part->text;
        }
        if (before_ac1021) (void)c.take(4);  // the format text
        if (const Entry* n = c.find(90)) f.child_fields = following_handles(c, 360, field_count(n->text));
        if (const Entry* n = c.find(97)) f.objects = following_handles(c, 331, field_count(n->text));
    }
    return f;
}

DxfResult<void> read_field_into(DxfStreamReader& stream, CadDocument& doc) {
    auto f = read_field_object(stream, doc.version);
    if (!f) return std::unexpected(std::move(f.error()));
    FieldDef def{f->evaluator_id, f->field_code, f->objects, f->handle, f->owner_handle};
    doc.field_defs.insert_or_assign(f->handle, std::move(def));
    const Handle h = f->handle;
    doc.objects.insert_or_assign(h, ObjectType(std::move(*f)));
    return {};
}

DxfResult<FieldList> read_field_list(DxfStreamReader& stream) {
    FieldList l;
    std::int64_t declared = 0;
    auto read = tables::read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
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

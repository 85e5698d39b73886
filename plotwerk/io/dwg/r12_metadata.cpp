/*
 * Carries the extra words of records, and the number and style of SHAPE, between record lists and
 * a CadDocument, matching the two sides by handle. restore goes from records to document, prepare
 * from document to records. Both use child_range to find the records that follow an INSERT or
 * POLYLINE, whose words are kept in one list with the SEQEND word last. Both stop with an error at
 * the first SHAPE they cannot resolve.
 */
#include "plotwerk/io/dwg/r12_metadata.hpp"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "support/text.hpp"

namespace plotwerk::io::dwg::r12::metadata {

namespace {

template <typename T = void>
DxfResult<T> fail(std::string message) {
    return std::unexpected(format_error(std::move(message)));
}

// Reinterprets the bits and does not clamp: 0xFFFF becomes -1, and from_word turns it back into
// 0xFFFF. An absent word stays distinct from a word of 0.
std::optional<std::int16_t> as_word(std::optional<std::uint16_t> w) {
    if (!w) return std::nullopt;
    return static_cast<std::int16_t>(*w);
}
std::optional<std::uint16_t> from_word(std::optional<std::int16_t> w) {
    if (!w) return std::nullopt;
    return static_cast<std::uint16_t>(*w);
}

}  // namespace

// Returns the half-open range of records owned by record k, with a closing SEQEND included. A
// POLYLINE at 4 with VERTEX at 5 and 6 and SEQEND at 7 gives {5, 8}. A record without children
// gives an empty range.
std::pair<std::size_t, std::size_t> child_range(const std::vector<EntityRecord>& records, std::size_t k) {
    if (k >= records.size()) return {k, k};
    const EntityRecord& r = records[k];
    std::string_view child;
    if (r.kind == "INSERT" && r.integer(66, 0) != 0) child = "ATTRIB";
    else if (r.kind == "POLYLINE") child = "VERTEX";
    else return {k + 1, k + 1};
    std::size_t end = k + 1;
    while (end < records.size() && records[end].kind == child) ++end;
    if (end < records.size() && records[end].kind == "SEQEND") ++end;
    return {k + 1, end};
}

// A null handle counts as missing, so such records are not matched to one another.
std::optional<std::uint64_t> record_handle(const EntityRecord& record) {
    const std::string* v = record.find(5);
    if (!v) return std::nullopt;
    const Handle h = parse_dxf_handle(*v);
    if (h.is_null()) return std::nullopt;
    return h.value;
}

DxfResult<void> restore(CadDocument& doc, const std::vector<EntityRecord>& entities,
                        const std::vector<EntityRecord>& blocks, const std::vector<EntityRecord>& styles) {
    absl::flat_hash_map<std::string, Handle> style_names;
    for (const TextStyle& s : doc.text_styles) style_names.emplace(upper(s.name), s.handle);
    struct Found {
        const std::vector<EntityRecord>* list;
        std::size_t k;
    };
    // If a handle occurs twice, the later record wins, and blocks come after entities.
    absl::flat_hash_map<std::uint64_t, Found> by_handle;
    for (const auto* list : {&entities, &blocks})
        for (std::size_t k = 0; k < list->size(); ++k)
            if (auto h = record_handle((*list)[k])) by_handle.insert_or_assign(*h, Found{list, k});
    for (SharedEntity& slot : doc.entities_mut_keep_raw()) {
        if (!slot) continue;
        auto it = by_handle.find(slot->handle().value);
        if (it == by_handle.end()) continue;
        const auto& list = *it->second.list;
        const EntityRecord& r = list[it->second.k];
        const auto [from, to] = child_range(list, it->second.k);
        // One entry per child, empty ones included, because prepare hands the words back by
        // position.
        std::vector<std::optional<std::int16_t>> words;
        bool any = r.extra_word.has_value();
        for (std::size_t i = from; i < to; ++i) {
            words.push_back(as_word(list[i].extra_word));
            any = any || list[i].extra_word.has_value();
        }
        const bool is_shape = r.kind == "SHAPE";
        const bool is_insert = slot->get_if<Insert>() != nullptr;
        // Leaves before the copy below when there is nothing to restore. An INSERT goes on even
        // without words, since stale metadata on its attributes must be cleared.
        if (!any && !is_shape && !is_insert) continue;
        // The entity may be shared with another holder, so it is cloned before the change and the
        // other holder keeps the old state.
        if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
        EntityType& e = *slot;
        if (any) e.common_mut().rare_fields_mut().r12_metadata = R12Metadata{words, as_word(r.extra_word)};
        if (auto* insert = e.get_if_mut<Insert>()) {
            const std::size_t n = std::min(insert->attributes.size(), to - from);
            for (std::size_t i = 0; i < n; ++i) {
                auto& rare = insert->attributes[i].common.rare_fields_mut();
                if (auto w = list[from + i].extra_word) rare.r12_metadata = R12Metadata{{}, as_word(w)};
                else rare.r12_metadata.reset();
            }
        }
        if (auto* shape = e.get_if_mut<Shape>()) {
            const std::string number = r.text(70);
            std::string_view digits = number;
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            unsigned value = 0;
            // Eight digits at most keep the value within unsigned, so the range test below sees
            // the true number. "+65" gives 65; an empty text or a minus sign is refused.
            bool ok = r.has(70) && !digits.empty() && digits.size() <= 8;
            for (char c : digits) {
                if (c < '0' || c > '9') ok = false;
                else value = value * 10 + static_cast<unsigned>(c - '0');
            }
            if (!ok || value > 255) return fail(fmt::format("Invalid AC1009 SHAPE number {}", r12::quoted(number)));
            shape->shape_number = static_cast<std::int16_t>(value);
            // A style index takes precedence over the name in group 7, which is looked up without
            // regard to case and defaults to STANDARD when empty.
            if (r.shape_style) {
                if (*r.shape_style >= styles.size())
                    return fail(fmt::format("AC1009 SHAPE references missing style index {}", *r.shape_style));
                auto h = record_handle(styles[*r.shape_style]);
                if (!h) return fail("AC1009 SHAPE style identity is unavailable");
                shape->style_handle = Handle(*h);
            } else {
                std::string name = r.text(7);
                if (name.empty()) name = "STANDARD";
                auto s = style_names.find(upper(name));
                if (s == style_names.end())
                    return fail(fmt::format("AC1009 SHAPE references missing style {}", r12::quoted(name)));
                shape->style_handle = s->second;
            }
        }
    }
    return {};
}

DxfResult<void> prepare(const CadDocument& doc, std::vector<EntityRecord>& records,
                        const std::vector<EntityRecord>& styles) {
    // Holds attributes as well as entities, so an ATTRIB record with a handle finds its own
    // metadata. The pointers refer into doc, which must not change during the call.
    absl::flat_hash_map<std::uint64_t, const EntityCommon*> commons;
    absl::flat_hash_map<std::uint64_t, const EntityType*> by_handle;
    for (const SharedEntity& e : doc.entities) {
        if (!e) continue;
        commons.emplace(e->handle().value, &e->common());
        by_handle.emplace(e->handle().value, e.get());
        if (const auto* insert = e->get_if<Insert>())
            for (const auto& a : insert->attributes) commons.emplace(a.common.handle.value, &a.common);
    }
    for (std::size_t k = 0; k < records.size(); ++k) {
        EntityRecord& r = records[k];
        auto h = record_handle(r);
        if (!h) continue;
        auto c = commons.find(*h);
        if (c == commons.end()) continue;
        const auto& meta = c->second->rare_fields().r12_metadata;
        // Assigned even without metadata, so a word left in the record from before is cleared.
        r.extra_word = meta ? from_word(meta->extra) : std::nullopt;
        if (r.kind == "SHAPE") {
            auto e = by_handle.find(*h);
            const Shape* shape = e == by_handle.end() ? nullptr : e->second->get_if<Shape>();
            if (!shape) return fail("AC1009 SHAPE identity is unavailable");
            std::int64_t number = shape->shape_number;
            // With neither a number nor a style handle, the shape's name is read as the number: "
            // 12 " gives 12, and an empty name leaves 0.
            if (number == 0 && !shape->style_handle) {
                const std::string_view name = support::text::trim(shape->name);
                if (!shape->name.empty()) {
                    auto n = parse_decimal_integer<std::int32_t>(name);
                    if (!n)
                        return fail(fmt::format("AC1009 SHAPE {} requires a numeric shape_number", r12::quoted(shape->name)));
                    number = *n;
                }
            }
            if (number < 0 || number > 255)
                return fail(fmt::format("AC1009 SHAPE number {} must be between 0 and 255", number));
            const TextStyle* style = nullptr;
            if (shape->style_handle) {
                style = doc.text_styles.with_handle(*shape->style_handle);
            } else {
                style = doc.text_styles.get("STANDARD");
            }
            if (!style) return fail(fmt::format("AC1009 SHAPE references unavailable style {}", r12::quoted("")));
            // Compares handles if the style has one, otherwise names. The first match counts,
            // since the record stores a position in the list.
            std::optional<std::size_t> index;
            for (std::size_t i = 0; i < styles.size() && !index; ++i) {
                if (style->handle ? record_handle(styles[i]) == style->handle.value : iequals(styles[i].text(2), style->name))
                    index = i;
            }
            // Text without handles (the R12 DXF route) names its styles only.
            for (std::size_t i = 0; i < styles.size() && !index; ++i)
                if (!record_handle(styles[i]) && iequals(styles[i].text(2), style->name)) index = i;
            if (!index) return fail("AC1009 SHAPE style is unavailable in the native STYLE table");
            // Tested before the cast, because the record keeps the index in a single byte and 256
            // would become 0.
            if (*index > 255) return fail("AC1009 SHAPE style index exceeds 255");
            r.shape_style = static_cast<std::uint8_t>(*index);
            r.remove(7);
            r.remove(70);
            r.put_int(70, number);
            r.put(7, style->name);
        }
        if (meta) {
            const auto [from, to] = child_range(records, k);
            const auto& words = meta->values;
            for (std::size_t j = 0; from + j < to; ++j) {
                EntityRecord& child = records[from + j];
                // The last word belongs to SEQEND, so other children stop one short of it. With
                // words {a, b, c} and three VERTEX records, the first two get a and b, the third
                // gets none, and SEQEND gets c.
                if (child.kind == "SEQEND") child.extra_word = words.empty() ? std::nullopt : from_word(words.back());
                else child.extra_word = j + 1 < words.size() ? from_word(words[j]) : std::nullopt;
            }
        }
        // Runs after the positional words so that an attribute's own metadata replaces them.
        if (auto e = by_handle.find(*h); e != by_handle.end()) {
            if (const auto* insert = e->second->get_if<Insert>()) {
                const auto [from, to] = child_range(records, k);
                const std::size_t n = std::min(insert->attributes.size(), to - from);
                for (std::size_t j = 0; j < n; ++j) {
                    EntityRecord& child = records[from + j];
                    // The range can include SEQEND, which must keep the word set above when the
                    // INSERT has more attributes than ATTRIB records.
                    if (child.kind != "ATTRIB") continue;
                    const auto& am = insert->attributes[j].common.rare_fields().r12_metadata;
                    child.extra_word = am ? from_word(am->extra) : std::nullopt;
                }
            }
        }
    }
    return {};
}

}  // namespace plotwerk::io::dwg::r12::metadata

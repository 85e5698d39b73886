// Linetypes, layers, text styles and dimension styles of the exchange JSON.

#include <cmath>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::exchange {

namespace {

// Reads a boolean member into `out` (absent or null keeps the default).
Result<void> read_flag(const Value& object, std::string_view key, std::string_view at, bool& out) {
    // The current value of `out` goes in as the fallback, so a missing member writes back what was
    // already there. On an error `out` is left untouched.
    auto value = flag(object, key, at, out);
    if (!value) return std::unexpected(std::move(value.error()));
    out = *value;
    return {};
}

}  // namespace

// Builds the linetype table and fills `linetype_names`, which maps an upper-cased name to its
// index in the returned list. `dashes` looks names up in that map, so this has to run before
// layers or any other record that names a linetype; a name not yet in the map would quietly
// resolve to continuous. An absent or null list gives an empty table, while one malformed element
// fails the whole read.
Result<std::vector<Linetype>> Reader::read_linetypes(const Value* value) {
    std::vector<Linetype> out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) return fail("\"linetypes\" must be an array");
    if (value->size() > kMaxLinetypes) return fail("more than {} linetypes", kMaxLinetypes);
    // The reserved names count as used from the start. The skip further down compares the raw
    // name, but the stored name comes out of `symbol_name`, so this set has to guard the reworked
    // form as well.
    UsedNames used{"CONTINUOUS", "BYLAYER", "BYBLOCK"};
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Value& element = (*value)[i];
        const std::string at = At{"linetypes", i}.text();
        if (!element.is_object()) return fail("{}: a linetype must be an object", at);
        const Value* name = member(element, "name");
        if (name == nullptr || !name->is_string()) return fail("{}: \"name\" must be a string", at);
        auto description = table_text(element, "description", at);
        if (!description) return std::unexpected(std::move(description.error()));
        // An empty list is refused, so a stored pattern has at least one number. The upper bound
        // is tested before the reserve below, which keeps the input from choosing the size of that
        // allocation.
        const Value* dashes = member(element, "dashes");
        if (dashes == nullptr || !dashes->is_array() || dashes->empty() || dashes->size() > kMaxDashes) {
            return fail("{}: \"dashes\" must hold 1 to {} numbers", at, kMaxDashes);
        }
        std::vector<double> pattern;
        pattern.reserve(dashes->size());
        for (const Value& dash : *dashes) {
            const auto d = number(dash);
            if (!d) return fail("{}: \"dashes\" must be finite numbers", at);
            pattern.push_back(*d);
        }
        const std::string_view raw = name->text();
        std::string upper = support::text::to_upper(raw);
        // Reserved names are skipped only after the element has passed its checks, so a malformed
        // BYLAYER entry still fails the read. They need no row: `dashes` answers BYLAYER in a
        // branch of its own where that is allowed, and otherwise returns continuous.
        if (upper == "BYLAYER" || upper == "BYBLOCK" || upper == "CONTINUOUS") continue;
        // The first of several names that differ only in case wins. The index is the table's size
        // before the row is added, so skipped elements leave no gap: starting from an empty map,
        // "Dash", "DASH", "Dot" give DASH 0 and DOT 1, and two rows.
        if (!linetype_names.emplace(std::move(upper), out.size()).second) continue;
        out.push_back({unique_name(symbol_name(raw), used), std::move(*description), std::move(pattern)});
    }
    return out;
}

// Resolves a record's "linetype" to a table index, by-layer or continuous. An unknown name is not
// an error but becomes continuous; only a value that is not a string fails. Layers pass false for
// `allow_by_layer`, as they have no layer to inherit from, and then a missing member means
// continuous too.
Result<Dashes> Reader::dashes(const Value& object, std::string_view at, bool allow_by_layer) const {
    const Value* value = member(object, "linetype");
    if (value == nullptr) return allow_by_layer ? Dashes::by_layer() : Dashes::continuous();
    if (!value->is_string()) return fail("{}: \"linetype\" must be a string", at);
    // Must be the same folding that `read_linetypes` uses for its keys, or names stop matching.
    const std::string upper = support::text::to_upper(value->text());
    if (const auto it = linetype_names.find(upper); it != linetype_names.end()) return Dashes::linetype(it->second);
    if (allow_by_layer && upper == "BYLAYER") return Dashes::by_layer();
    return Dashes::continuous();
}

// Layer "0" is put in before the input is looked at, so on success the list has at least one entry
// and index 0 is that layer even when "layers" is absent. `layer_names` is filled alongside with
// each layer's raw name as written, not upper-cased as the linetype keys are.
Result<std::vector<Layer>> Reader::read_layers(const Value* value) {
    std::vector<Layer> out;
    out.emplace_back().name.assign(1, '0');
    layer_names.emplace("0", 0);
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) return fail("\"layers\" must be an array");
    if (value->size() > kMaxLayers) return fail("more than {} layers", kMaxLayers);
    // Layer "0" already exists, so no other layer may end up with its name after `symbol_name` has
    // reworked it.
    UsedNames used{"0"};
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Value& element = (*value)[i];
        const std::string at = At{"layers", i}.text();
        if (!element.is_object()) return fail("{}: a layer must be an object", at);
        const Value* name = member(element, "name");
        if (name == nullptr || !name->is_string()) return fail("{}: \"name\" must be a string", at);
        Layer layer;
        auto packed = color(element, at);
        if (!packed) return std::unexpected(std::move(packed.error()));
        layer.color = *packed;
        if (auto r = read_flag(element, "visible", at, layer.visible); !r) return std::unexpected(std::move(r.error()));
        // "off" matters only for a layer that is not visible. On a visible layer it is neither
        // applied nor checked for its type.
        if (!layer.visible) {
            if (auto r = read_flag(element, "off", at, layer.off); !r) return std::unexpected(std::move(r.error()));
        }
        if (auto r = read_flag(element, "locked", at, layer.locked); !r) return std::unexpected(std::move(r.error()));
        // Both ends of the range are accepted, and an absent member keeps the default of `Layer`.
        if (const Value* transparency = member(element, "transparency")) {
            const auto t = number(*transparency);
            if (!t || *t < 0 || *t > 90) return fail("{}: \"transparency\" must be a number from 0 to {}", at, 90);
            layer.transparency = *t;
        }
        auto linetype = dashes(element, at, false);
        if (!linetype) return std::unexpected(std::move(linetype.error()));
        // By-layer is ruled out by the false above, so the one other result is continuous, which
        // leaves the layer's linetype at its default.
        if (linetype->kind == Dashes::Kind::Linetype) layer.linetype = linetype->index;
        auto weight = lineweight(element, at);
        if (!weight) return std::unexpected(std::move(weight.error()));
        layer.lineweight = *weight;

        const std::string_view raw = name->text();
        // An explicit "0" replaces the default entry in place instead of adding a row, so index 0
        // and its map entry stay right. When "0" is listed more than once, the last one stands.
        if (raw == "0") {
            layer.name.assign(1, '0');
            out[0] = std::move(layer);
            continue;
        }
        layer.name = unique_name(symbol_name(raw), used);
        // The index is read before the layer is added, so the first layer other than "0" gets 1.
        // For a repeated raw name emplace keeps the earlier index: the later layer still gets a
        // row, under the name `unique_name` gives it, but lookups by the raw name lead to the
        // first.
        layer_names.emplace(raw, out.size());
        out.push_back(std::move(layer));
    }
    return out;
}

Result<std::vector<TextStyle>> text_styles(const Value* value) {
    std::vector<TextStyle> out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) return fail("\"textStyles\" must be an array");
    if (value->size() > kMaxTextStyles) return fail("more than {} text styles", kMaxTextStyles);
    UsedNames used;
    absl::flat_hash_set<std::string> keys;
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Value& element = (*value)[i];
        const std::string at = At{"textStyles", i}.text();
        if (!element.is_object()) return fail("{}: a text style must be an object", at);
        const Value* name = member(element, "name");
        if (name == nullptr || !name->is_string()) return fail("{}: \"name\" must be a string", at);
        const std::string_view raw = name->text();
        TextStyle style;
        // The key is folded in ASCII only, exactly as `look` folds a record's "style" and
        // `dimension_styles` folds "textStyle". The three have to change together, or references
        // stop matching their style.
        style.key = support::text::to_ascii_upper(raw);
        // A repeated key is dropped here, ahead of the checks below, so its remaining members are
        // not looked at. "Notes" followed by "NOTES" keeps the first.
        if (!keys.insert(style.key).second) continue;
        // Reuses the ranges that texts have for width factor and oblique angle. The `style` that
        // `look` also reads is ignored, although a "style" that is not a string still fails.
        auto text_look = look(element, at);
        if (!text_look) return std::unexpected(std::move(text_look.error()));
        style.width_factor = text_look->width_factor;
        style.oblique = text_look->oblique;
        auto height = number_or(element, "height", at, 0);
        if (!height) return std::unexpected(std::move(height.error()));
        if (*height < 0) return fail("{}: \"height\" must be 0 or more", at);
        style.height = *height;
        style.name = unique_name(symbol_name(raw), used);
        auto font = table_text(element, "font", at);
        if (!font) return std::unexpected(std::move(font.error()));
        style.font = std::move(*font);
        auto file = table_text(element, "file", at);
        if (!file) return std::unexpected(std::move(file.error()));
        style.file = std::move(*file);
        if (auto r = read_flag(element, "bold", at, style.bold); !r) return std::unexpected(std::move(r.error()));
        if (auto r = read_flag(element, "italic", at, style.italic); !r) return std::unexpected(std::move(r.error()));
        out.push_back(std::move(style));
    }
    return out;
}

namespace {

// A required number that must not be negative.
Result<double> size_member(const Value& object, std::string_view key, std::string_view at) {
    auto value = required_number(object, key, at);
    if (!value) return value;
    if (*value < 0) return fail("{}: \"{}\" must be 0 or more", at, key);
    return value;
}

}  // namespace

// Fills `names` with each raw name and its index in the returned list. A repeated raw name is an
// error here, whereas repeated linetypes and text styles are skipped. Entries are added as the
// loop goes, so after a failure `names` may hold part of the list and should not be used.
Result<std::vector<DimensionStyle>> dimension_styles(const Value* value, NameMap& names) {
    std::vector<DimensionStyle> out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array()) return fail("\"dimensionStyles\" must be an array");
    if (value->size() > kMaxDimensionStyles) return fail("more than {} dimension styles", kMaxDimensionStyles);
    UsedNames used;
    for (std::size_t i = 0; i < value->size(); ++i) {
        const Value& element = (*value)[i];
        const std::string at = At{"dimensionStyles", i}.text();
        if (!element.is_object()) return fail("{}: a dimension style must be an object", at);
        const Value* name = member(element, "name");
        if (name == nullptr || !name->is_string()) return fail("{}: \"name\" must be a string", at);
        DimensionStyle style;

        auto text_height = size_member(element, "textHeight", at);
        if (!text_height) return std::unexpected(std::move(text_height.error()));
        // `size_member` lets zero through, which suits gaps and offsets but not a text height.
        if (*text_height == 0) return fail("{}: \"textHeight\" must be greater than 0", at);
        style.text_height = *text_height;

        const Value* ends = member(element, "ends");
        if (ends == nullptr || !ends->is_string()) return fail("{}: \"{}\" must be a string", at, "ends");
        const std::string_view ends_text = ends->text();
        if (ends_text == "arrow") {
            style.ends = Ends::Arrow;
        } else if (ends_text == "tick") {
            style.ends = Ends::Tick;
        } else if (ends_text == "dot") {
            style.ends = Ends::Dot;
        } else if (ends_text == "none") {
            style.ends = Ends::None;
        } else {
            return fail("{}: \"ends\" must be \"arrow\", \"tick\", \"dot\" or \"none\"", at);
        }

        auto decimals = required_number(element, "decimals", at);
        if (!decimals) return std::unexpected(std::move(decimals.error()));
        // The range test comes with a test for fractions: 2.0 passes, 2.5 does not. Together they
        // make the cast below exact.
        if (*decimals < 0 || *decimals > 8 || std::trunc(*decimals) != *decimals) {
            return fail("{}: \"decimals\" must be a whole number from 0 to 8", at);
        }
        style.decimals = static_cast<std::int16_t>(*decimals);

        const Value* separator = member(element, "separator");
        if (separator == nullptr || !separator->is_string()) {
            return fail("{}: \"{}\" must be a string", at, "separator");
        }
        const std::string_view separator_text = separator->text();
        if (separator_text != "." && separator_text != ",") {
            return fail("{}: \"separator\" must be \".\" or \",\"", at);
        }
        // The check above leaves a string of exactly one character, so index 0 exists.
        style.separator = separator_text[0];

        auto factor = required_number(element, "lengthFactor", at);
        if (!factor) return std::unexpected(std::move(factor.error()));
        // Written as a negated comparison, so a NaN would be refused as well as zero and negative
        // numbers.
        if (!(*factor > 0) || *factor > 1000000) return fail("{}: \"lengthFactor\" must be greater than 0", at);
        style.length_factor = *factor;

        const std::string_view raw = name->text();
        style.name = unique_name(symbol_name(raw), used);

        // Pairs each key with the address of the field it fills. These four are required, and they
        // are read in this order, so the first bad one is the one reported.
        for (auto [key, field] : {std::pair{"endSize", &style.end_size}, std::pair{"extensionOffset", &style.extension_offset},
                                  std::pair{"extensionBeyond", &style.extension_beyond}, std::pair{"gap", &style.gap}}) {
            auto size = size_member(element, key, at);
            if (!size) return std::unexpected(std::move(size.error()));
            *field = *size;
        }
        // These flags are optional: `read_flag` leaves the default of `DimensionStyle` in place
        // for an absent key.
        for (auto [key, field] : {std::pair{"textAbove", &style.text_above}, std::pair{"textLevel", &style.text_level},
                                  std::pair{"firstExtension", &style.first_extension},
                                  std::pair{"secondExtension", &style.second_extension}}) {
            if (auto r = read_flag(element, key, at, *field); !r) return std::unexpected(std::move(r.error()));
        }

        auto lunits = length_format(member(element, "lengthFormat"), at);
        if (!lunits) return std::unexpected(std::move(lunits.error()));
        style.length_format = *lunits;

        // The name is folded to the key form of `text_styles` but not looked up here, so a style
        // that is not in the list is not reported at this point.
        if (const Value* text_style = member(element, "textStyle")) {
            if (!text_style->is_string()) return fail("{}: \"textStyle\" must be a string", at);
            style.text_style = support::text::to_ascii_upper(text_style->text());
        }

        // The index is taken before the style is added. As this comes after the other checks, a
        // repeated style with a bad member is reported for that member, not for its name.
        if (!names.emplace(raw, out.size()).second) {
            return fail("{}: the dimension style \"{}\" is there twice", at, raw);
        }
        out.push_back(std::move(style));
    }
    return out;
}

}  // namespace skelvane_dwg::exchange

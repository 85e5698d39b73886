// Properties of text, dimension and table styles that live in their extended
// data: the annotative flag ("AcadAnnotative") and a text style's TrueType
// font family and flags ("ACAD"). The items are walked by their sizes.

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/eed_codec.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t le(const Bytes& b, std::size_t at, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
    return v;
}

const Bytes* first_block(const RawExtendedData& list, Handle app) {
    for (const auto& [a, bytes] : list)
        if (a == app) return &bytes;
    return nullptr;
}

// The value of the last 1070 item, when the items end exactly at the end
// of the bytes and there is one.
std::optional<bool> annotative_flag(const Bytes& b, bool r2007) {
    std::optional<std::int16_t> last;
    std::size_t p = 0;
    while (p < b.size()) {
        const auto size = eed_codec::item_size(b, p, r2007);
        if (!size || *size > b.size() - p) return std::nullopt;
        if (b[p] == 70) last = static_cast<std::int16_t>(le(b, p + 1, 2));
        p += *size;
    }
    if (!last) return std::nullopt;
    return *last != 0;
}

struct FontData {
    std::string family;
    std::int32_t flags = 34;
};

// The first string and the last 1071 value; the walk ends as soon as an
// item reaches the end, and only a string or a 1071 that does not fit
// abandons it.
std::optional<FontData> text_style_font(const Bytes& b, bool r2007) {
    std::optional<std::string> family;
    std::int32_t flags = 34;
    std::size_t p = 0;
    while (p < b.size()) {
        const auto size = eed_codec::item_size(b, p, r2007);
        if (!size) return std::nullopt;
        const bool fits = *size <= b.size() - p;
        if (b[p] == 0) {
            if (!fits) return std::nullopt;
            if (!family) {
                if (r2007) {
                    const std::size_t n = static_cast<std::size_t>(le(b, p + 1, 2));
                    std::vector<char16_t> units(n);
                    for (std::size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(le(b, p + 3 + 2 * i, 2));
                    family = support::text::utf16_lossy(units);
                } else {
                    const std::size_t n = b[p + 1];
                    family = support::text::utf8_lossy(
                        std::string_view(reinterpret_cast<const char*>(b.data() + p + 4), n));
                }
            }
        } else if (b[p] == 71) {
            if (!fits) return std::nullopt;
            flags = static_cast<std::int32_t>(le(b, p + 1, 4));
        }
        if (!fits) break;
        p += *size;
    }
    if (!family) return std::nullopt;
    return FontData{std::move(*family), flags};
}

}  // namespace

void run_annotative_pass(BuildState& s) {
    CadDocument& doc = s.doc;
    const auto start = Clock::now();
    const bool r2007 = s.r2007_strings();

    if (const AppId* app = doc.app_ids.get("AcadAnnotative")) {
        HandleHashMap<bool> annotative;
        for (const auto& [h, list] : doc.object_raw_xdata)
            if (const Bytes* block = first_block(list, app->handle))
                if (auto flag = annotative_flag(*block, r2007)) annotative.insert_or_assign(h, *flag);
        if (!annotative.empty()) {
            for (TextStyle& t : doc.text_styles)
                if (auto it = annotative.find(t.handle); it != annotative.end()) t.annotative = it->second;
            for (DimStyle& d : doc.dim_styles)
                if (auto it = annotative.find(d.handle); it != annotative.end()) d.annotative = it->second;
            for (const auto& [h, flag] : annotative)
                if (ObjectType* o = doc.objects.find_mut(h))
                    if (TableStyle* t = o->get_if_mut<TableStyle>()) t->annotative = flag;
        }
    }

    if (const AppId* app = doc.app_ids.get("ACAD"); app && !doc.text_styles.empty()) {
        for (TextStyle& t : doc.text_styles) {
            auto it = doc.object_raw_xdata.find(t.handle);
            if (it == doc.object_raw_xdata.end()) continue;
            RawExtendedData& list = it->second;
            auto block = std::find_if(list.begin(), list.end(), [&](const auto& b) { return b.first == app->handle; });
            if (block == list.end()) continue;
            auto font = text_style_font(block->second, r2007);
            if (!font) continue;
            list.erase(block);
            t.font_family = std::move(font->family);
            t.font_flags = font->flags;
        }
    }
    s.perf_line(fmt::format("annotative={:.1f}ms", millis_since(start)));
}

}  // namespace plotwerk::io::dwg::builder

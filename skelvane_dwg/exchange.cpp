// The exchange document as a whole: parsing, the root members in their
// reading order, and the rules shared by all tables (names, units, the
// skipped counter, unit vectors).

#include "skelvane_dwg/exchange.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::exchange {

std::string At::text() const { return fmt::format("{}[{}]", list, index); }

std::optional<std::int16_t> insunits_code(std::string_view units) {
    struct Unit {
        std::string_view name;
        std::int16_t code;
    };
    static constexpr Unit kUnits[] = {
        {"none", 0},        {"unitless", 0},    {"inches", 1}, {"feet", 2},
        {"millimeters", 4}, {"centimeters", 5}, {"meters", 6}, {"kilometers", 7},
    };
    for (const Unit& u : kUnits) {
        if (u.name == units) return u.code;
    }
    return std::nullopt;
}

Result<std::int16_t> length_format(const Value* value, std::string_view path) {
    if (value == nullptr || value->is_null()) return std::int16_t{2};
    if (!value->is_string()) return fail("{}: the length format must be a string", path);
    const std::string_view name = value->text();
    if (name == "decimal") return std::int16_t{2};
    if (name == "engineering") return std::int16_t{3};
    if (name == "architectural") return std::int16_t{4};
    if (name == "fractional") return std::int16_t{5};
    return fail("{}: unknown length format \"{}\"", path, name);
}

Result<const Value*> array_or_empty(const Value* value, std::string_view name) {
    if (value == nullptr || value->is_null()) return nullptr;
    if (!value->is_array()) return fail("\"{}\" must be an array", name);
    return value;
}

namespace {

bool is_reserved(char32_t c) {
    switch (c) {
        case U'<': case U'>': case U'/': case U'\\': case U'"': case U':':
        case U';': case U'?': case U'*': case U'|': case U'=': case U'`':
            return true;
        default:
            return is_control(c);
    }
}

// The first `n` code points of s (as bytes of s).
std::string_view first_chars(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (auto it = support::text::code_points(s).begin(); it != support::text::code_points(s).end(); ++it) {
        if (count == n) return s.substr(0, it.offset());
        ++count;
    }
    return s;
}

}  // namespace

std::string symbol_name(std::string_view raw) {
    // Each character gives at least one, so the first 255 characters of the
    // result come from the first 255 of the trimmed text: a long text is
    // not gone through whole.
    const std::string_view trimmed = first_chars(support::text::trim(raw), kMaxNameChars);
    std::string replaced;
    replaced.reserve(trimmed.size());
    for (const support::text::CodePoint cp : support::text::code_points(trimmed)) {
        if (cp.value == U'|') {
            replaced += "$0$";
        } else if (cp.value == U',') {
            replaced += '.';
        } else if (is_reserved(cp.value)) {
            replaced += '_';
        } else {
            support::text::append_utf8(replaced, cp.value);
        }
    }
    std::string_view name = support::text::trim(replaced);
    name = support::text::trim_end(first_chars(name, kMaxNameChars));
    if (name.empty()) return "_";
    return std::string(name);
}

UsedNames::UsedNames(std::initializer_list<std::string_view> seeds) {
    for (const std::string_view seed : seeds) upper.insert(support::text::to_upper(seed));
}

std::string unique_name(std::string_view name, UsedNames& used) {
    if (used.upper.insert(support::text::to_upper(name)).second) return std::string(name);
    // Candidates with suffixes of one digit count share their stem; the note
    // kept per stem skips the numbers that earlier calls found taken (the set
    // only grows, and upper-casing works character by character).
    std::size_t low = 2;
    std::size_t high = 9;
    for (std::size_t digits = 1;; ++digits) {
        const std::string_view stem = first_chars(name, kMaxNameChars - 1 - digits);
        const std::string stem_upper = support::text::to_upper(stem);
        const std::string key = fmt::format("{}:{}", digits, stem_upper);
        std::size_t& next = used.next_suffix[key];
        for (std::size_t n = std::max(low, next); n <= high; ++n) {
            if (used.upper.insert(fmt::format("{}_{}", stem_upper, n)).second) {
                next = n + 1;
                return fmt::format("{}_{}", stem, n);
            }
        }
        next = high + 1;
        low = high + 1;
        high = high * 10 + 9;
    }
}

std::optional<Point3> unit(const Point3& v) {
    const double m = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
    if (!(m > 0)) return std::nullopt;
    Point3 s{v[0] / m, v[1] / m, v[2] / m};
    const double length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    return Point3{s[0] / length, s[1] / length, s[2] / length};
}

void Reader::skip(std::string_view reason) {
    if (effects_) effects_->skips.emplace_back(reason);
    if (auto it = skipped.find(reason); it != skipped.end()) {
        ++it->second;
    } else if (skipped.size() >= kMaxSkipReasons) {
        ++skipped[std::string(kOtherReasons)];
    } else {
        skipped.emplace(std::string(reason), 1);
    }
}

Reader::Reader(const Reader& other)
    : give_back(other.give_back),
      layer_names(other.layer_names),
      block_names(other.block_names),
      linetype_names(other.linetype_names),
      dimension_style_names(other.dimension_style_names),
      skipped(other.skipped),
      entity_count(other.entity_count),
      moved(other.moved) {}

void Reader::moved_to_layer_0(std::string_view layer, std::string_view at) {
    layer = layer.substr(0, kMaxMovedLayerBytes);
    if (effects_) effects_->moves.emplace_back(layer, at);
    auto it = std::ranges::find(moved.layers, layer, &LayerMove::layer);
    if (it == moved.layers.end()) {
        if (moved.layers.size() >= kMaxMovedLayers) {
            ++moved.further;
            return;
        }
        it = moved.layers.insert(moved.layers.end(), LayerMove{std::string(layer), 0, {}});
    }
    ++it->count;
    if (it->first.size() < kMovedLocations) it->first.emplace_back(at);
}

std::vector<std::string> LayerMoves::lines() const {
    std::vector<std::string> out;
    for (const LayerMove& move : layers) {
        std::string places;
        for (const std::string& at : move.first) {
            if (!places.empty()) places += ", ";
            places += at;
        }
        if (move.count > move.first.size()) places += fmt::format(" and {} more", move.count - move.first.size());
        out.push_back(fmt::format("{} {} the layer {}, which the file does not define, and {} put on layer \"0\": {}",
                                  move.count, move.count == 1 ? "entity names" : "entities name",
                                  support::text::quoted(first_chars(move.layer, 100)), move.count == 1 ? "was" : "were",
                                  places));
    }
    if (further == 1) out.emplace_back("1 entity names a further layer that the file does not define and was put on layer \"0\"");
    if (further > 1)
        out.push_back(fmt::format("{} entities name further layers that the file does not define and were put on layer \"0\"",
                                  further));
    return out;
}

void Reader::take_effects(const Effects& effects) {
    for (const std::string& reason : effects.skips) skip(reason);
    for (const auto& [layer, at] : effects.moves) moved_to_layer_0(layer, at);
    entity_count += effects.counted;
}

Result<void> Reader::count_entities(std::size_t n) {
    if (effects_) effects_->counted += n;
    entity_count += n;
    if (entity_count > kMaxEntities) return fail("more than {} entities", kMaxEntities);
    return {};
}

namespace {

// The text is checked first, but for the records of its entity lists;
// then the root is read with those lists kept as text, each record checked
// as it is read. A fault of the JSON comes before any of the document, so
// a read that fails, and one that left records unread, is checked whole:
// its first fault, if any, is the message.
std::expected<Document, std::string> read_source(std::string_view text, ModelSpace* model,
                                                 std::function<void(std::string_view)> give_back) {
    KeptLists lists;
    if (auto checked = check_json(text, &lists, give_back); !checked) return std::unexpected(std::move(checked.error()));
    // Any other root is refused at once, so it need not be read.
    const std::size_t start = text.find_first_not_of(" \t\n\r\xEF\xBB\xBF");
    if (start == std::string_view::npos || text[start] != '{') return fail("the JSON must be an object");
    Tree frame;
    frame.read_frame(text, lists);
    auto doc = read_root(frame.root(), model, give_back);
    const bool all_read = std::ranges::all_of(lists, [](const KeptList& list) { return list.read.load(std::memory_order_relaxed) >= list.starts.size(); });
    if (doc && all_read) return doc;
    if (auto whole = check_json(text, nullptr, give_back); !whole) return std::unexpected(std::move(whole.error()));
    return doc;
}

// The file is mapped rather than read: its pages are given back as they are
// read, and come again from the file when they are read once more, so the
// text never needs to be held whole. A cut while it is mapped is caught (see
// MappedFile).
std::expected<Document, std::string> read_mapped(const std::filesystem::path& path, std::uint64_t max_bytes,
                                                 ModelSpace* model) {
    auto mapped = support::file::MappedFile::open(path, max_bytes);
    if (!mapped) return fail("cannot read {}: {}", path.string(), mapped.error().message);
    const std::string_view text = support::as_chars(mapped->bytes());
    // The pages of a private mapping of a file that are dropped come back
    // from the file when touched again, so a stretch can be given back
    // whole: from the start of its first page to the start of its last.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto give_back = [page](std::string_view stretch) {
        const auto begin = reinterpret_cast<std::uintptr_t>(stretch.data()) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(stretch.data()) + stretch.size()) / page * page;
        if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    };
    auto doc = read_source(text, model, give_back);
    // Bytes that a cut took away while they were read came as zeros:
    // whatever the read made of them, it was not the file.
    if (mapped->changed()) return fail("cannot read {}: {}", path.string(), support::file::kChangedWhileRead);
    return doc;
}

}  // namespace

std::expected<Document, std::string> read_text(std::string_view text) { return read_source(text, nullptr, {}); }

std::expected<Document, std::string> read_text(std::string_view text, ModelSpace& model) {
    return read_source(text, &model, {});
}

std::expected<Document, std::string> read_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    return read_mapped(path, max_bytes, nullptr);
}

std::expected<Document, std::string> read_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                               ModelSpace& model) {
    return read_mapped(path, max_bytes, &model);
}

std::expected<Document, std::string> read_root(const Value& root, ModelSpace* model,
                                               std::function<void(std::string_view)> give_back) {
    if (!root.is_object()) return fail("the JSON must be an object");
    Document doc;

    const Value* format = member(root, "format");
    if (format == nullptr || !format->is_string() || format->text() != "skelvane-exchange") {
        return fail("\"format\" must be \"skelvane-exchange\"");
    }

    const Value* version = member(root, "version");
    if (version == nullptr || !version->is_unsigned()) return fail("\"version\" must be 1");
    if (const auto v = version->unsigned_value(); v != 1) return fail("version {} is not supported (only 1)", v);

    if (const Value* units = member(root, "units")) {
        if (!units->is_string()) return fail("\"units\" must be a string");
        const std::string_view text = units->text();
        const auto code = insunits_code(text);
        if (!code) return fail("unknown \"units\" \"{}\"", text);
        doc.units = *code;
    }

    auto lunits = length_format(member(root, "lengthFormat"), "lengthFormat");
    if (!lunits) return std::unexpected(std::move(lunits.error()));
    doc.length_format = *lunits;

    if (const Value* precision = member(root, "lengthPrecision")) {
        if (!precision->is_number()) return fail("\"lengthPrecision\" must be a number");
        if (!precision->is_unsigned() || precision->unsigned_value() > 8) return fail("\"lengthPrecision\" must be 0 to 8");
        doc.length_precision = static_cast<std::int16_t>(precision->unsigned_value());
    }

    Reader reader;
    reader.give_back = std::move(give_back);

    {
        auto read = reader.read_linetypes(present(root, "linetypes"));
        if (!read) return std::unexpected(std::move(read.error()));
        doc.linetypes = std::move(*read);
    }

    if (const Value* scale = member(root, "linetypeScale")) {
        const auto value = number(*scale);
        if (!value || !(*value > 0)) return fail("\"linetypeScale\" must be a number greater than 0");
        doc.linetype_scale = *value;
    }

    {
        auto read = reader.read_layers(present(root, "layers"));
        if (!read) return std::unexpected(std::move(read.error()));
        doc.layers = std::move(*read);
    }
    {
        auto read = text_styles(present(root, "textStyles"));
        if (!read) return std::unexpected(std::move(read.error()));
        doc.text_styles = std::move(*read);
    }
    {
        auto read = dimension_styles(present(root, "dimensionStyles"), reader.dimension_style_names);
        if (!read) return std::unexpected(std::move(read.error()));
        doc.dimension_styles = std::move(*read);
    }

    if (const Value* current = member(root, "currentLayer")) {
        if (!current->is_string()) return fail("\"currentLayer\" must be a string");
        const auto it = reader.layer_names.find(current->text());
        if (it != reader.layer_names.end()) doc.current_layer = it->second;
    }

    {
        auto blocks = reader.read_blocks(present(root, "blocks"));
        if (!blocks) return std::unexpected(std::move(blocks.error()));
        doc.blocks = std::move(*blocks);
        auto order = block_order(doc.blocks);
        if (!order) return std::unexpected(std::move(order.error()));
        doc.block_order = std::move(*order);
    }
    {
        const Value* entities = present(root, "entities");
        auto read = model ? reader.read_model_space(entities, doc, *model)
                          : reader.read_entities_into(entities, "entities", doc.entities);
        if (!read) return std::unexpected(std::move(read.error()));
    }
    {
        auto layouts = reader.read_layouts(present(root, "layouts"));
        if (!layouts) return std::unexpected(std::move(layouts.error()));
        doc.layouts = std::move(*layouts);
    }

    doc.skipped = std::move(reader.skipped);
    doc.moved_to_layer_0 = std::move(reader.moved);
    return doc;
}

}  // namespace skelvane_dwg::exchange

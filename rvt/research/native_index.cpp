/*
 * Turns three binary tables of a document, the episode history, the element index and the
 * increment table, into plain structures, and answers with an error wherever the bytes or the
 * schema differ from the shapes it supports. The history comes first: its GUID list is an argument
 * of the index reader, which builds each element's unique id from it. The increment rows then let
 * route_episode lead a modification episode to the increment that stores its elements. Each reader
 * moves one cursor through its bytes, where the end of a decoded object is the start of the next,
 * so the reads cannot be reordered.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_index.hpp"

#include <fmt/format.h>

#include <limits>

#include "rvt/budget.hpp"
#include "rvt/research/native_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::native_index {

using rvt::error::Error;

namespace {

// 2^63, the first unsigned value that no longer fits an int64.
constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;
// Episode counts are compared with this before their loops start, because a count taken from the
// input could ask for over four billion decodes.
constexpr std::uint64_t kEpisodeBudget = 1'000'000;
constexpr std::uint64_t kGraveyardBudget = 1'000'000;
// Default limits for decoding one object; read_increments passes its own set with a larger first
// limit for large tables.
constexpr native_parameters::GraphBudgets kObjectBudgets{100'000, 100'000, 128};

Error fail(std::string message) { return Error::invalid_input(std::move(message)); }

// A count over its budget fails the read and marks the run partial.
Error budget_stop(std::string_view name, std::string message) {
    rvt::budget::stopped(name);
    return fail(std::move(message));
}

// A null or non-object value gives null, so lookups can be nested and the caller tests just the
// last pointer, whichever step was missing.
const Fv* field(const Fv* value, std::string_view name) noexcept {
    return value && value->as_obj() ? value->get(name) : nullptr;
}

// An I64 of any value or a U64 that fits a signed number.
std::optional<std::int64_t> signed_number(const Fv* v) noexcept {
    if (!v) return std::nullopt;
    if (auto i = v->as_i64()) return *i;
    // The bound stops a large unsigned value from turning negative: 2^63 - 1 passes, 2^63 counts
    // as no number.
    if (auto u = v->as_u64(); u && *u < kSignedLimit) return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

// Does not try as_i64 as signed_number does; a value that as_u64 does not yield is reported by the
// callers as absent.
std::optional<std::uint64_t> unsigned_number(const Fv* v) noexcept {
    if (!v) return std::nullopt;
    if (auto u = v->as_u64()) return *u;
    return std::nullopt;
}

// Null for an unknown tag as well as for a tag that belongs to a class of another name, so one
// test covers both.
const schema_registry::Class* class_named(const schema_registry::Registry& registry, std::uint16_t tag,
                                          std::string_view name) {
    const auto* c = registry.by_tag(tag);
    return c && c->name == name ? c : nullptr;
}

// `at` is the first byte of the object's body. A tag stored in the stream is read by the caller
// and skipped, which is why root objects start at 2. The `end` of the result is where the caller
// reads on.
std::expected<native_parameters::ObjectFields, Error> decode_at(std::span<const std::byte> bytes,
                                                                const schema_registry::Registry& registry,
                                                                std::uint64_t at, std::uint16_t tag,
                                                                native_parameters::GraphBudgets budgets = kObjectBudgets,
                                                                std::uint16_t span_mode = 0) {
    return native_parameters::decode_object_fields_spanning(bytes, registry, at, tag, budgets, span_mode, 0);
}

// The 4 bytes that end a stream after its last object must be zero.
bool zero_terminal(std::span<const std::byte> bytes, std::uint64_t end) {
    // The size test comes first so that the subtraction cannot wrap. Exactly 4 bytes must remain,
    // hence extra data after the last object fails too.
    if (end > bytes.size() || bytes.size() - end != 4) return false;
    return support::read_le_at<std::uint32_t>(bytes, end) == 0u;
}

}  // namespace

// The first three groups are stored little-endian and the last eight bytes in reading order: bytes
// 00 01 02 up to 0f give 03020100-0504-0706-0809-0a0b0c0d0e0f.
std::string guid_text(std::span<const std::uint8_t, 16> b) {
    // b[3] is widened before the shift because a plain byte promotes to int, where a value of 0x80
    // or more shifted by 24 would reach the sign bit.
    const std::uint32_t a = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24;
    const unsigned c = b[4] | b[5] << 8;
    const unsigned d = b[6] | b[7] << 8;
    return fmt::format("{:08x}-{:04x}-{:04x}-{:02x}{:02x}-{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}", a, c, d, b[8], b[9], b[10],
                       b[11], b[12], b[13], b[14], b[15]);
}

// Flattens a class into leaves with dotted paths and byte offsets. `offset` and `steps` are shared
// by the whole recursion: the caller starts both at 0, and `offset` ends as the width of one row.
// After an error the leaves gathered so far are incomplete and must not be used.
std::expected<void, Error> fixed_layout::visit(const schema_registry::Registry& registry, std::uint16_t tag,
                                               const std::string& prefix, std::uint64_t& offset,
                                               std::vector<Leaf>& leaves, std::uint32_t depth, std::uint64_t& steps) {
    // Ends the recursion for a schema whose classes contain or inherit from each other in a
    // circle.
    if (depth >= 128) return std::unexpected(fail("index layout recursion budget"));
    const auto* cls = registry.by_tag(tag);
    if (!cls) return std::unexpected(fail("index layout class absent"));
    // The extra 1 makes a class without fields cost something as well. This total limits schemas
    // that stay shallow but branch widely, which the depth limit would let through.
    steps += cls->fields.size() + 1;
    if (steps > 10'000) return std::unexpected(fail("index layout step budget"));
    // Inherited fields lie before the class's own and get the same prefix, so a path does not show
    // which class declared the field. Parent tags below 12 add nothing to the layout.
    if (cls->parent.tag >= 12)
        if (auto r = visit(registry, cls->parent.tag, prefix, offset, leaves, depth + 1, steps); !r) return r;
    for (const auto& f : cls->fields) {
        // A field with this bit takes no bytes in the row. Other flags or a modifier fail the
        // layout, since each later offset depends on knowing this field's exact width.
        if (f.flags & 2) continue;
        if (f.flags != 0 || f.modifier != 0)
            return std::unexpected(fail(fmt::format("nonfixed index schema field {}.{}", cls->name, f.name)));
        std::string path = prefix.empty() ? f.name : prefix + "." + f.name;
        std::uint8_t width = 0;
        // An unlisted kind is an error rather than a skip: a wrong width would shift all leaves
        // after it.
        switch (f.kind) {
        case 1:
        case 2: width = 1; break;
        case 3: width = 2; break;
        case 4:
        case 5:
        case 6: width = 4; break;
        case 7:
        case 11: width = 8; break;
        case 9: width = 16; break;
        case 14:
            // The referenced class is embedded in place. Its leaves advance the same offset, and
            // the field itself gets no leaf, so the loop continues past the push below.
            if (f.references.size() != 1) return std::unexpected(fail("index reference field schema"));
            if (auto r = visit(registry, f.references[0].tag, path, offset, leaves, depth + 1, steps); !r) return r;
            continue;
        default: return std::unexpected(fail("unsupported index primitive"));
        }
        // Leaves are packed without alignment: widths 4, 8 and 4 get the offsets 0, 4 and 12 and
        // make a row of 16 bytes.
        leaves.push_back({std::move(path), offset, width});
        offset += width;
    }
    return {};
}

// Finds the one leaf under a prefix and reads it. `slot` remembers the leaf after the first call,
// so a slot must stay with the same prefix and the same layout. The width is returned too, because
// the caller needs it to extend the sign of a 4-byte value.
std::expected<std::pair<std::uint64_t, std::uint8_t>, Error> leaf_value(std::span<const std::byte> row,
                                                                       const std::vector<Leaf>& leaves,
                                                                       std::optional<std::size_t>& slot,
                                                                       std::string_view prefix) {
    if (!slot) {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            // The callers' prefixes end in a dot: "m_id." matches a leaf inside m_id, but neither
            // a leaf called just "m_id" nor a longer name that begins the same way. Two leaves
            // under one prefix are refused, as the choice would be arbitrary.
            if (!leaves[i].path.starts_with(prefix)) continue;
            if (found) return std::unexpected(fail(fmt::format("ambiguous/missing index field {}", prefix)));
            found = i;
        }
        if (!found) return std::unexpected(fail(fmt::format("ambiguous/missing index field {}", prefix)));
        slot = found;
    }
    const Leaf& leaf = leaves[*slot];
    // With this bound checked, the reads below can be dereferenced without a test of their own.
    auto end = support::checked_add(leaf.offset, leaf.width);
    if (!end || *end > row.size()) return std::unexpected(fail("truncated index field"));
    if (leaf.width == 4) return std::pair{std::uint64_t{*support::read_le_at<std::uint32_t>(row, leaf.offset)}, leaf.width};
    if (leaf.width == 8) return std::pair{*support::read_le_at<std::uint64_t>(row, leaf.offset), leaf.width};
    return std::unexpected(fail("unsupported index identity width"));
}

// The bytes sit four levels deep; a break at any level arrives as null at the single shape test.
std::expected<std::string, Error> episode_guid(const Fv& episode) {
    const Fv* a = field(&episode, field_names::eGUID);
    const Fv* b = field(a, field_names::guid);
    const Fv* c = field(b, field_names::guid);
    const Fv* bytes = field(c, "guid_bytes");
    if (!bytes || !bytes->as_list()) return std::unexpected(fail("unsupported Episode GUID shape"));
    const auto& list = *bytes->as_list();
    if (list.size() != 16) return std::unexpected(fail("invalid Episode GUID width"));
    std::array<std::uint8_t, 16> g{};
    for (std::size_t i = 0; i < 16; ++i) {
        const auto* u = list[i].as_u64();
        if (!u) return std::unexpected(fail("invalid GUID byte"));
        // Checked before the narrowing, which would otherwise turn 256 into 0 and yield a
        // plausible but wrong GUID.
        if (*u > 255) return std::unexpected(fail("number too large to fit in target type"));
        g[i] = static_cast<std::uint8_t>(*u);
    }
    return guid_text(g);
}

// The stream holds a 2-byte tag, the history object, the inline episodes if there are any, a
// 32-bit count, that many episodes and 4 zero bytes. The returned GUIDs keep the stored order, on
// which the index reader relies when it counts from the end.
std::expected<Episodes, Error> read_creation_episodes(std::span<const std::byte> history,
                                                      const schema_registry::Registry& registry, bool allow_inline) {
    auto tag = support::read_le_at<std::uint16_t>(history, 0);
    if (!tag) return std::unexpected(fail("truncated history tag"));
    if (!class_named(registry, *tag, "DocumentHistory")) return std::unexpected(fail("unsupported history class"));
    auto root = decode_at(history, registry, 2, *tag, kObjectBudgets, 1);
    if (!root) return std::unexpected(root.error());
    std::uint64_t p = root->end;
    const Fv* refs = field(field(&root->value, field_names::episodeList), field_names::oEpisodes);
    const auto* episode_class = registry.named("Episode");
    // Dereferences episode_class, which may be null, so both loops below are preceded by or
    // contain a test for it.
    auto decode_episode = [&](std::uint64_t at) -> std::expected<std::pair<std::string, std::uint64_t>, Error> {
        auto e = decode_at(history, registry, at, episode_class->tag);
        if (!e) return std::unexpected(e.error());
        auto g = episode_guid(e->value);
        if (!g) return std::unexpected(g.error());
        return std::pair{std::move(*g), e->end};
    };
    Episodes out;
    std::vector<std::string> inline_guids;
    if (allow_inline) {
        if (!refs || !refs->as_list()) return std::unexpected(fail("history episode list absent"));
        if (refs->as_list()->size() > kEpisodeBudget) return std::unexpected(budget_stop("native_history_episodes", "history episode count budget exceeded"));
        for (const auto& r : *refs->as_list()) {
            if (!episode_class) return std::unexpected(fail("Episode schema absent"));
            // The numbers are optionals, so a missing one compares unequal and fails here as well.
            // The reference holds no episode data itself; the bodies follow one another from p in
            // list order.
            if (unsigned_number(field(&r, "class_tag")) != std::uint64_t{episode_class->tag} ||
                unsigned_number(field(&r, "pointer_token")) != std::uint64_t{0xFFFFFFFF})
                return std::unexpected(fail("unsupported inline history episode reference"));
            auto e = decode_episode(p);
            if (!e) return std::unexpected(e.error());
            inline_guids.push_back(std::move(e->first));
            p = e->second;
        }
    } else if (!refs || !refs->as_list() || !refs->as_list()->empty()) {
        // The list must be present and empty in this mode. With entries in it, p would stand at
        // the first inline episode and its bytes would be taken for the count.
        return std::unexpected(fail("inline history episodes require a different contract"));
    }
    auto count = support::read_le_at<std::uint32_t>(history, p);
    if (!count) return std::unexpected(fail("history episode count absent"));
    if (*count > kEpisodeBudget) return std::unexpected(budget_stop("native_history_episodes", "history episode count budget exceeded"));
    // Required even when the count is 0.
    if (!episode_class) return std::unexpected(fail("Episode schema absent"));
    p += 4;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto e = decode_episode(p);
        if (!e) return std::unexpected(e.error());
        out.guids.push_back(std::move(e->first));
        p = e->second;
    }
    if (!zero_terminal(history, p)) return std::unexpected(fail("unsupported history episode trailer"));
    if (!inline_guids.empty()) {
        // The inline episodes repeat the counted ones and must agree in content and order; just
        // the counted list is returned, with the number of inline ones beside it.
        if (inline_guids != out.guids) return std::unexpected(fail("inline and counted history episodes differ"));
        out.inline_count = inline_guids.size();
    }
    return out;
}

// An empty list is valid and gives no increments; a value that is not a list fails.
std::expected<std::vector<Increment>, Error> decode_increment_rows(const Fv& rows) {
    const auto* list = rows.as_list();
    if (!list) return std::unexpected(fail("increment rows absent"));
    std::vector<Increment> out;
    for (const auto& row : *list) {
        // Read as signed because -1 is a legal value here. Such a row is never the starting point
        // in route_episode, whose episodes are 0 or more, but a redirect can still lead to it.
        auto g = row.as_obj() ? signed_number(field(field(&row, field_names::greatest), field_names::id))
                              : std::nullopt;
        if (!g) return std::unexpected(fail("greatest episode absent"));
        auto total = unsigned_number(field(&row, field_names::totalEpisodes));
        if (!total) return std::unexpected(fail("total episode count absent"));
        auto stored = unsigned_number(field(&row, field_names::totalElements));
        if (!stored) return std::unexpected(fail("stored element count absent"));
        // Only the bounds are checked: in real documents an increment whose
        // elements a later one took over counts no episodes any more, and the
        // greatest episodes of such increments need not rise along the list.
        if (*g < -1 || *g >= std::numeric_limits<std::int64_t>::max())
            return std::unexpected(fail("invalid increment episode range"));
        const Fv* versions = field(&row, field_names::incrementVersions);
        if (!versions || !versions->as_list()) return std::unexpected(fail("increment versions absent"));
        Increment inc;
        for (const auto& v : *versions->as_list()) {
            auto caused = signed_number(field(&v, field_names::causedByIncrementNumber));
            if (!caused) return std::unexpected(fail("increment redirect absent"));
            auto count = unsigned_number(field(&v, field_names::totalElements));
            if (!count) return std::unexpected(fail("redirect element count absent"));
            // List order matters: route_episode checks these entries as a chronology and follows
            // the last one.
            inc.redirects.emplace_back(*caused, *count);
        }
        inc.greatest_episode = *g;
        inc.total_episodes = *total;
        inc.stored_elements = *stored;
        out.push_back(std::move(inc));
    }
    return out;
}

// Example: row 0 has greatest episode 4, no stored elements and the redirects (-1, 10) and (1, 0);
// row 1 has greatest episode 9, 25 stored elements and no redirects. Episode 3 starts at row 0,
// finds it empty, follows the last redirect to row 1 and returns 1, provided `present` contains 1.
std::expected<std::uint32_t, Error> route_episode(std::uint32_t episode, const std::vector<Increment>& increments,
                                                  const std::set<std::uint32_t>& present) {
    std::optional<std::uint64_t> at;
    // The first row that reaches the episode wins, not the closest one. As the greatest episodes
    // need not rise, rows with 9 and then 4 send episode 3 to row 0.
    for (std::size_t k = 0; k < increments.size(); ++k)
        if (increments[k].greatest_episode >= static_cast<std::int64_t>(episode)) {
            at = k;
            break;
        }
    if (!at) return std::unexpected(fail("modification episode outside increment ranges"));
    std::uint64_t i = *at;
    std::uint32_t visited = 0;
    for (;;) {
        if (i >= increments.size()) return std::unexpected(fail("increment redirect outside table"));
        const auto& inc = increments[i];
        if (inc.redirects.empty()) {
            // Nothing is stored here and no redirect says where the elements went.
            if (inc.stored_elements == 0) return std::unexpected(fail("unresolved empty increment route"));
            break;
        }
        std::optional<std::int64_t> previous_cause;
        std::optional<std::uint64_t> previous_count;
        for (const auto& [c, count] : inc.redirects) {
            // Causes must strictly rise, so -1 can appear just once and in first place. Any other
            // cause must name a row after the current one and inside the table, and the element
            // counts may not grow.
            const bool ordered = c >= -1 && (!previous_cause || c > *previous_cause) &&
                                 (c < 0 || (static_cast<std::uint64_t>(c) > i && static_cast<std::uint64_t>(c) < increments.size())) &&
                                 (!previous_count || count <= *previous_count);
            if (!ordered) return std::unexpected(fail("invalid chronological increment version history"));
            previous_cause = c;
            previous_count = count;
        }
        // The last version describes the present state, so its count has to match what the row
        // says it stores.
        if (inc.redirects.back().second != inc.stored_elements)
            return std::unexpected(fail("increment terminal version count differs from current storage"));
        if (inc.stored_elements != 0) break;
        const std::int64_t c = inc.redirects.back().first;
        // Stops an empty row whose only redirect has the cause -1, which passes the checks above
        // but names no target. Because each jump goes to a later row, the loop cannot circle.
        if (c < 0 || static_cast<std::uint64_t>(c) <= i) return std::unexpected(fail("unsupported terminal increment redirect relation"));
        // 128 jumps are allowed; the next one fails.
        if (++visited > 128) return std::unexpected(fail("increment redirect recursion budget exceeded"));
        i = static_cast<std::uint64_t>(c);
    }
    // The range test comes first, since the cast could otherwise map a large row number onto one
    // that is present.
    if (i > std::numeric_limits<std::uint32_t>::max() || !present.contains(static_cast<std::uint32_t>(i)))
        return std::unexpected(fail("active physical increment absent"));
    return static_cast<std::uint32_t>(i);
}

// The stream holds a 2-byte tag, a 32-bit row count, the fixed-width rows, the graveyard count and
// records, a 4-byte pointer, a 2-byte source tag, one or two flag bytes, the source object and 4
// zero bytes. No partial index is returned: one bad row fails the whole read.
std::expected<ProjectIndex, Error> read_element_index(std::span<const std::byte> e, const schema_registry::Registry& registry,
                                                      const std::vector<std::string>& episodes) {
    const std::uint64_t length = e.size();
    // Covers the tag and the row count, so both are read below without a check.
    if (length < 6) return std::unexpected(fail("short project element index"));
    const std::uint16_t root_tag = *support::read_le_at<std::uint16_t>(e, 0);
    const auto* root = registry.by_tag(root_tag);
    if (!root) return std::unexpected(fail("index root absent"));
    // The fields are used by position from here on, and the fifth is optional; the size test keeps
    // those accesses in range.
    if (root->name != "ElemTable" || root->fields.size() < 4 || root->fields.size() > 5)
        return std::unexpected(fail("unsupported index root schema"));
    const auto& array = root->fields[0];
    // Both spellings of the array field occur in the documents' schemas.
    if ((array.name != "m_elemArray" && array.name != "m_elemArr") || array.descriptor != 0x500E ||
        array.references.size() != 1)
        return std::unexpected(fail("unsupported index array"));
    std::vector<Leaf> leaves;
    std::uint64_t width = 0, steps = 0;
    if (auto r = fixed_layout::visit(registry, array.references[0].tag, "", width, leaves, 0, steps); !r)
        return std::unexpected(r.error());
    // Rows without bytes would pass the length test below for any row count.
    if (width == 0) return std::unexpected(fail("empty index layout"));
    const std::uint64_t n = *support::read_le_at<std::uint32_t>(e, 2);
    // Both the product and the later addition of 6 are kept from wrapping, as a wrapped size would
    // pass the length test.
    auto rows = support::checked_mul(n, width);
    if (!rows || *rows >= std::numeric_limits<std::uint64_t>::max() - 6) return std::unexpected(fail("index array overflow"));
    if (length < *rows + 6) return std::unexpected(fail("truncated index array"));

    ProjectIndex index;
    index.row_width = width;
    // The order is fixed: the code below picks the values by their position in this array.
    constexpr std::array<std::string_view, 7> kPrefixes = {
        "m_id.", "m_history.m_originalElementId.", "m_history.m_creationDate.", "m_history.m_lastModificationDate.",
        "m_history.m_lastUserModificationDate.", "m_OwningElementId.", "m_partitionId."};
    // Lives outside the row loop, so the layout is searched once per prefix and not once per row.
    std::array<std::optional<std::size_t>, 7> slots;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t at = 6 + k * width;
        const auto row = e.subspan(at, width);
        std::array<std::pair<std::uint64_t, std::uint8_t>, 7> v{};
        for (std::size_t j = 0; j < kPrefixes.size(); ++j) {
            auto got = leaf_value(row, leaves, slots[j], kPrefixes[j]);
            if (!got) return std::unexpected(got.error());
            v[j] = *got;
        }
        // Positions 2 to 4 are the episode numbers, which are narrowed to 32 bits below; a larger
        // value from an 8-byte leaf fails instead of being cut.
        for (std::size_t j = 2; j <= 4; ++j)
            if (v[j].first > std::numeric_limits<std::uint32_t>::max())
                return std::unexpected(fail("number too large to fit in target type"));
        Identity id;
        id.id = v[0].first;
        id.original_id = v[1].first;
        id.created_episode = static_cast<std::uint32_t>(v[2].first);
        id.modified_episode = static_cast<std::uint32_t>(v[3].first);
        id.user_modified_episode = static_cast<std::uint32_t>(v[4].first);
        // A 4-byte owner is sign-extended, so 0xFFFFFFFF becomes -1 just as eight bytes of 0xFF
        // do.
        id.owner_id = v[5].second == 4 ? std::int64_t{static_cast<std::int32_t>(v[5].first)} : static_cast<std::int64_t>(v[5].first);
        id.partition_id = std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(v[6].first))};
        id.row_offset = at;
        // Takes whole words only: a row of 30 bytes gives 7 words and leaves out its last 2 bytes.
        for (std::uint64_t w = 0; w + 4 <= width; w += 4) id.raw_words.push_back(*support::read_le_at<std::uint32_t>(row, w));
        // Also keeps the subtraction in the next statement from wrapping.
        if (id.created_episode >= episodes.size())
            return std::unexpected(fail(fmt::format("creation episode outside history for {}", id.id)));
        // Creation episodes count back from the end of the list: with 3 episodes, 0 picks the last
        // GUID and 2 the first. The suffix is the original id, not the current one, in at least
        // eight hex digits, so 255 gives 000000ff.
        id.unique_id = fmt::format("{}-{:08x}", episodes[episodes.size() - 1 - id.created_episode], id.original_id);
        // Copied beforehand because the identity is moved into the map, while the error message
        // still needs its id.
        const auto key = id.id;
        if (!index.identities.emplace(key, std::move(id)).second)
            return std::unexpected(fail(fmt::format("duplicate current ElementId {}", key)));
    }

    // The trailer: graveyard records, the identifier source and the flags.
    std::uint64_t t = 6 + *rows;
    auto graves = support::read_le_at<std::uint32_t>(e, t);
    if (!graves) return std::unexpected(fail("truncated index trailer"));
    if (*graves > kGraveyardBudget) return std::unexpected(budget_stop("native_graveyard_records", "graveyard count budget"));
    const auto& grave_field = root->fields[1];
    if (grave_field.name != "m_graveyardRecs" || grave_field.descriptor != 0x500E || grave_field.references.size() != 1)
        return std::unexpected(fail("unsupported graveyard schema"));
    std::uint64_t p = t + 4;
    for (std::uint32_t g = 0; g < *graves; ++g) {
        // These records carry no tag of their own; their class comes from the schema field.
        auto obj = decode_at(e, registry, p, grave_field.references[0].tag);
        if (!obj) return std::unexpected(obj.error());
        index.graveyard.push_back(std::move(obj->value));
        p = obj->end;
    }
    const auto& source_field = root->fields[2];
    if (source_field.name != "m_pSource" || source_field.descriptor != 526)
        return std::unexpected(fail("unsupported index source field"));
    auto pointer = support::read_le_at<std::uint32_t>(e, p);
    if (!pointer) return std::unexpected(fail("truncated index trailer"));
    if (*pointer != 0xFFFFFFFF) return std::unexpected(fail("unsupported identifier source pointer"));
    auto source_tag = support::read_le_at<std::uint16_t>(e, p + 4);
    if (!source_tag) return std::unexpected(fail("source class absent"));
    const bool five = root->fields.size() == 5;
    if (root->fields[3].name != "m_bExpandAllOnLoad" || root->fields[3].descriptor != 1 ||
        (five && (root->fields[4].name != "m_bLastElementIdOverride" || root->fields[4].descriptor != 1)))
        return std::unexpected(fail("unsupported index flag schema"));
    // The flags start after the 4-byte pointer and the 2-byte tag. A byte other than 0 or 1
    // suggests that the layout was misread.
    for (std::uint64_t f = 0; f < (five ? 2u : 1u); ++f) {
        auto flag = support::read_le_at<std::uint8_t>(e, p + 6 + f);
        if (!flag || *flag > 1) return std::unexpected(fail("invalid index flag"));
    }
    if (!class_named(registry, *source_tag, "IdentifierSource"))
        return std::unexpected(fail("unsupported identifier source class"));
    // The source object starts after pointer, tag and flags: 4 + 2 + 1 = 7 bytes on, or 8 with the
    // second flag.
    auto source = decode_at(e, registry, p + (five ? 8 : 7), *source_tag);
    if (!source) return std::unexpected(source.error());
    if (!zero_terminal(e, source->end)) return std::unexpected(fail("unsupported index terminator"));
    index.index_source = std::move(source->value);
    return index;
}

std::expected<std::vector<Increment>, Error> read_increments(std::span<const std::byte> d,
                                                             const schema_registry::Registry& registry) {
    auto tag = support::read_le_at<std::uint16_t>(d, 0);
    if (!tag) return std::unexpected(fail("truncated increment class"));
    if (!class_named(registry, *tag, "DocumentIncrementTable")) return std::unexpected(fail("unsupported increment root class"));
    // The first limit grows with the input: 250,000 bytes allow 250,000, while anything below
    // 100,000 keeps 100,000.
    const native_parameters::GraphBudgets budgets{std::max<std::uint64_t>(d.size(), 100'000), 100'000, 128};
    auto root = decode_at(d, registry, 2, *tag, budgets);
    if (!root) return std::unexpected(root.error());
    if (!zero_terminal(d, root->end)) return std::unexpected(fail("unsupported increment table terminal"));
    return increments_of(root->value);
}

// The table holds its rows twice, and both copies must be equal before one is used. A permutation,
// if there is one, is attached to the single row it is supported for.
std::expected<std::vector<Increment>, Error> increments_of(const Fv& table) {
    static const Fv kNull;
    const Fv* global = table.get("m_increments");
    const Fv* local = table.get("m_localIncrements");
    auto rows = decode_increment_rows(global ? *global : kNull);
    if (!rows) return std::unexpected(rows.error());
    auto local_rows = decode_increment_rows(local ? *local : kNull);
    if (!local_rows) return std::unexpected(local_rows.error());
    if (*rows != *local_rows) return std::unexpected(fail("global/local increment routing tables differ"));
    const Fv* permutation = table.get("m_permutation");
    if (!permutation || !permutation->as_list()) return std::unexpected(fail("increment permutation absent"));
    const auto& entries = *permutation->as_list();
    // Without a permutation the number of rows does not matter.
    if (entries.empty()) return rows;
    if (rows->size() != 1) return std::unexpected(fail("multi-increment permutation routing is unsupported"));
    auto& row = rows->front();
    // The permutation is accepted only if the row stores its elements itself and no redirect names
    // another increment.
    bool plain = row.stored_elements != 0;
    for (const auto& [caused, count] : row.redirects) plain = plain && caused == -1;
    if (!plain) return std::unexpected(fail("permuted increment must be stored without redirects"));
    // A source may occur once, so that each episode has a single target; targets may repeat.
    std::set<std::int64_t> sources;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (const auto& entry : entries) {
        const Fv* first = field(&entry, "first");
        auto source = first && first->as_obj() ? signed_number(first->get("m_id")) : std::nullopt;
        if (!source) return std::unexpected(fail("permutation source episode absent"));
        auto target = signed_number(field(&entry, "second"));
        if (!target) return std::unexpected(fail("permutation target episode absent"));
        // Both ends must lie between 0 and the greatest episode, inclusive, which also makes the
        // unsigned casts below exact. A greatest episode of -1 leaves no valid pair.
        if (*source < 0 || *target < 0 || *source > row.greatest_episode || *target > row.greatest_episode)
            return std::unexpected(fail("permutation endpoint outside sole increment episode range"));
        if (!sources.insert(*source).second) return std::unexpected(fail("duplicate permutation source episode"));
        pairs.emplace_back(static_cast<std::uint64_t>(*source), static_cast<std::uint64_t>(*target));
    }
    row.permutation = std::move(pairs);
    return rows;
}

}  // namespace rvt::research::native_index

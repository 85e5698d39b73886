/*
 * Turns two inflated streams, Formats/Latest and Global/Latest, into a list of decoded elements.
 * walk_instances parses the first into a schema table and has the scan make cheap trial reads over
 * the second; an accepted trial leaves one slot per field, and walk_score rates it by the last
 * three. The ranked candidates are then decoded, by a typed decoder where the class has a typed
 * view and generically otherwise. The order decides which copy of an id survives, so sorting must
 * come before decoding. The schema table is memoised on the file, and the class pointers used
 * during a walk point into it.
 */
#include "rvt/walker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "rvt/budget.hpp"
#include "rvt/compression.hpp"
#include "rvt/kept_inflation.hpp"
#include "rvt/typed_views.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::walker {

namespace {

using formats::ClassEntry;
using formats::FieldType;
using support::read_le_at;
using K = FieldType::Kind;

constexpr std::size_t kMiB = 1'048'576;

// Moves the cursor exactly as read_field_by_type does, without building the
// value: a trial at every offset must not allocate.
void skip_array(std::size_t end, std::size_t& cur, std::span<const std::byte> b, std::uint8_t k) {
    // Callers keep cur at or below end, so this cannot wrap. Leaving cur unmoved is how the
    // skippers say that a value does not fit.
    const std::size_t left = end - cur;
    if (left < 4) return;
    // Widened to 64 bits so that no 32-bit count can overflow the sums below; the largest is 4 +
    // 24 * (2^32 - 1).
    const std::uint64_t n = *read_le_at<std::uint32_t>(b, cur);
    std::uint64_t size;
    switch (k) {
        case 2: {
            if (4 + n <= left) cur += static_cast<std::size_t>(4 + n);
            return;
        }
        case 1: size = 1; break;
        case 4: case 5: size = 4; break;
        case 7: case 11: size = 8; break;
        case 13: size = 24; break;
        // An element kind not listed here consumes the count alone, so the next field is read
        // right after it.
        default: cur += 4; return;
    }
    // For base 13 and a count of 2 this is 4 + 2 * 24 = 52 bytes; with 51 left the cursor stays
    // put and the trial ends as DidNotFit.
    const std::uint64_t need = 4 + n * size;
    if (need <= left) cur += static_cast<std::size_t>(need);
}

// Moves cur past one field within the window ending at end. It returns no status: trial compares
// the cursor before and after, so a path that cannot read its field must leave cur alone, and a
// new kind must move it by at least one byte to be accepted.
void skip_field(std::span<const std::byte> b, std::size_t end, std::size_t& cur, const FieldType& t) {
    const std::size_t left = end - cur;
    switch (t.kind) {
        case K::Primitive:
            // A base outside this list leaves the cursor unmoved, so a class holding such a
            // primitive is never accepted.
            if (t.base == 1 || t.base == 2 || t.base == 3 || t.base == 4 || t.base == 5 || t.base == 6 || t.base == 7 ||
                t.base == 11) {
                if (left >= t.size) cur += t.size;
            }
            return;
        case K::Text: {
            if (left < 4) return;
            const std::uint64_t n = *read_le_at<std::uint32_t>(b, cur);
            // The count is of two-byte units: n = 5 takes 4 + 10 = 14 bytes.
            if (4 + 2 * n <= left) cur += static_cast<std::size_t>(4 + 2 * n);
            return;
        }
        case K::Guid:
            if (left >= 16) cur += 16;
            return;
        case K::ElementIdRef:
        case K::ClassRef:
        case K::Pointer:
            if (left >= 8) cur += 8;
            return;
        case K::Array: skip_array(end, cur, b, t.base); return;
        case K::Container: {
            const std::uint8_t k = t.base;
            if (k == 1 || k == 2 || k == 4 || k == 5 || k == 7 || k == 11 || k == 13) {
                skip_array(end, cur, b, k);
            } else {
                // Fewer than four bytes at the end of the window still count as movement. Base 14
                // does not come here from trial, which reads that layout itself.
                cur += std::min<std::size_t>(4, left);
            }
            return;
        }
        case K::Opaque:
        case K::Wrapped:
        case K::CountedRef:
        // These kinds take the rest of the window, so a class with one is accepted only if it is
        // the last field and at least one byte is left for it.
        case K::ModifiedRef: cur = end; return;
    }
}

// Rejected rules the class out by its schema or its bytes. DidNotFit means the window ended first
// or a field could not be skipped, and it alone can lead the scan to record kStopInstance.
enum class Trial { Accepted, Rejected, DidNotFit };

// Reads the fields in order from start without building values. On Accepted, slots holds one entry
// per field in field order, which walk_score needs to find the last three; after any other result
// it is only partly filled. The buffer belongs to the caller and is reused from trial to trial.
Trial trial(std::span<const std::byte> b, std::size_t start, std::size_t wend, const ClassEntry& cls,
            const WalkScanLimits& limits, std::vector<RefSlot>& slots) {
    slots.clear();
    std::size_t cur = start;
    for (const auto& f : cls.fields) {
        if (!f.field_type) return Trial::Rejected;
        const FieldType& t = *f.field_type;
        if (t.kind == K::ElementIdRef || t.kind == K::ClassRef) {
            if (cur + 8 > wend) return Trial::DidNotFit;
            // A low half that itself equals kMarker cannot be told from a non-reference slot, so
            // the score passes over it.
            slots.push_back({*read_le_at<std::uint32_t>(b, cur), *read_le_at<std::uint32_t>(b, cur + 4)});
            cur += 8;
        } else if (t.kind == K::Pointer) {
            if (cur + 8 > wend) return Trial::DidNotFit;
            slots.push_back({kMarker, 0});
            cur += 8;
        } else if (t.kind == K::Container && t.base == 14) {
            if (cur + 4 > wend) return Trial::DidNotFit;
            const std::uint64_t c = *read_le_at<std::uint32_t>(b, cur);
            // Tested before the layout is followed, so an oversized count is a rejection and not a
            // lack of room.
            if (c > limits.max_container_items) return Trial::Rejected;
            // The layout is a count, c six-byte rows, the count again and c more rows. With c = 3
            // the second count lies 4 + 18 = 22 bytes past cur and the field ends at 12 * 3 + 8 =
            // 44.
            const std::uint64_t check = cur + 6 * c + 4;
            if (check + 4 > wend) return Trial::DidNotFit;
            if (*read_le_at<std::uint32_t>(b, static_cast<std::size_t>(check)) != c) return Trial::Rejected;
            const std::uint64_t next = cur + 12 * c + 8;
            if (next > wend) return Trial::DidNotFit;
            cur = static_cast<std::size_t>(next);
            slots.push_back({kMarker, 0});
        } else {
            const std::size_t before = cur;
            skip_field(b, wend, cur, t);
            if (cur == before) return Trial::DidNotFit;
            slots.push_back({kMarker, 0});
        }
    }
    return Trial::Accepted;
}

// Classes by tag, as one flat table over all 65,536 tag values.
struct TagTable {
    // The classes of tag t lie in entries from first[t] up to, not including, first[t + 1]; the
    // extra slot lets tag 65,535 use the same expression.
    std::vector<std::uint32_t> first;  // 65,537 entries
    // These point into the table given to the constructor, which must outlive this index.
    std::vector<const ClassEntry*> entries;
    explicit TagTable(const formats::SchemaTable& t) : first(65'537, 0) {
        // Counts go one place up so that the running sum turns them into start positions. With two
        // classes of tag 5 and one of tag 9, first[6] to first[9] become 2 and first[10] onward 3.
        for (const auto& c : t.classes)
            if (c.tag) ++first[*c.tag + 1];
        for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
        entries.resize(first.back());
        // A copy serves as the write positions, because first must keep the range starts. Classes
        // that share a tag stay in table order.
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (const auto& c : t.classes)
            if (c.tag) entries[fill[*c.tag]++] = &c;
    }
};

}  // namespace

std::optional<std::string> stop_note(std::uint8_t stop) {
    // Indexed by the stop values above.
    static constexpr std::pair<std::string_view, std::string_view> kStops[] = {
        {"walker-max-scan-bytes", "walker scan stopped at max_scan_bytes"},
        {"walker-max-candidates", "walker candidate list stopped at max_candidates"},
        {"walker-max-trial-offsets", "walker trial scan stopped at max_trial_offsets"},
        {"walker-max-record-decode-bytes", "walker candidate decode stopped at max_per_record_decode_bytes"},
    };
    if (stop >= std::size(kStops)) return std::nullopt;
    return fmt::format("{}: {}", kStops[stop].first, kStops[stop].second);
}

// Rates a trial by the references among its last three slots; kNoScore rules it out. For example,
// (low 0, high 100), a non-reference and (low 42, high 130) earn 10 + 20, nothing and 20, plus 25
// because the highs lie within 50 of each other: 75 in all.
std::int64_t walk_score(std::span<const RefSlot> slots) {
    const std::size_t n = slots.size();
    // This also turns away classes with fewer than three fields, which trial can accept.
    if (n < 3) return kNoScore;
    const auto last3 = slots.subspan(n - 3);
    std::size_t first_valid = 3;
    for (std::size_t i = 0; i < 3; ++i)
        if (last3[i].low != kMarker) {
            first_valid = i;
            break;
        }
    if (first_valid == 3) return kNoScore;
    std::vector<std::uint32_t> highs;
    // Non-reference slots are left out, since their placeholder high of 0 would distort the
    // spread.
    for (std::size_t i = first_valid; i < 3; ++i)
        if (last3[i].low != kMarker) highs.push_back(last3[i].high);
    // One nonzero high is enough to pass; a 0 beside it then merely costs 10 points below.
    if (std::all_of(highs.begin(), highs.end(), [](std::uint32_t h) { return h == 0; })) return kNoScore;
    std::int64_t score = 0;
    for (const auto& s : last3) {
        if (s.low == kMarker) continue;
        if (s.low == 0) score += 10;
        if (s.high == 0) score -= 10;
        else if (s.high <= 10'000) score += 20;
        else if (s.high < 65'536) score += 5;
        else score -= 10;
    }
    // A lone reference has a spread of 0 and would earn the bonus without agreeing with anything.
    if (highs.size() >= 2) {
        const auto [lo, hi] = std::minmax_element(highs.begin(), highs.end());
        if (*hi - *lo <= 50 && *hi != 0) score += 25;
    }
    return score;
}

// The first stop reason to arise is the one kept. It also changes how a later limit acts: with a
// reason already set, the loop is not left early. Cancellation is the only error.
std::expected<CandidateScan, Error> scan_candidates_with_control(const formats::SchemaTable& table,
                                                                 std::span<const std::byte> global, std::int64_t min_score,
                                                                 const WalkScanLimits& limits, const WalkerControl& control) {
    CandidateScan out;
    const TagTable tags(table);
    const std::size_t h = static_cast<std::size_t>(std::min<std::uint64_t>(global.size(), limits.max_scan_bytes));
    out.stop = global.size() <= limits.max_scan_bytes ? kStopNone : kStopBytes;
    out.scanned_bytes = h;
    if (h < 4) return out;
    const auto data = global.first(h);
    std::vector<RefSlot> slots;
    bool trials_done = false;
    bool ended = false;
    for (std::size_t z = 0; z + 4 <= h && !ended; z += 2) {
        if (z % kMiB == 0) {
            if (control.cancelled()) return std::unexpected(Error::cancelled());
            control.report({1, z, h});
        }
        if (trials_done) {
            // No trial can follow; only the throttled checks remain.
            const std::size_t next = (z / kMiB + 1) * kMiB;
            // The loop's own step then lands on the next multiple: from z = 10 this sets 1,048,574
            // and the scan resumes at 1,048,576.
            z = next >= 2 ? next - 2 : z;
            continue;
        }
        const std::uint16_t t = static_cast<std::uint16_t>(std::to_integer<unsigned>(data[z]) |
                                                           (std::to_integer<unsigned>(data[z + 1]) << 8));
        for (std::uint32_t k = tags.first[t]; k < tags.first[t + 1]; ++k) {
            const ClassEntry& cls = *tags.entries[k];
            // The limit counts class trials, not offsets: an offset whose tag two classes share
            // uses up two. Testing before the trial keeps attempts from passing the limit.
            if (out.attempts == limits.max_trial_offsets) {
                if (out.stop == kStopNone) {
                    out.stop = kStopTrials;
                    ended = true;
                } else {
                    trials_done = true;
                }
                break;
            }
            ++out.attempts;
            const std::size_t start = z + 2;
            const std::uint64_t wend64 = std::min<std::uint64_t>(start + limits.max_per_record_decode_bytes, h);
            const auto r = trial(data, start, static_cast<std::size_t>(wend64), cls, limits, slots);
            if (r == Trial::DidNotFit) {
                // The per-record limit is blamed only when the stream goes on past it; otherwise
                // the data simply ran out. The scan continues in both cases.
                if (global.size() - start > limits.max_per_record_decode_bytes && out.stop == kStopNone) out.stop = kStopInstance;
                continue;
            }
            if (r == Trial::Rejected) continue;
            const std::int64_t score = walk_score(slots);
            // kNoScore needs its own test: it is the smallest 64-bit value, so an equally low
            // min_score would let it through.
            if (score == kNoScore || score < min_score) continue;
            out.candidates.push_back({cls.name, start, score, t});
            if (out.candidates.size() >= limits.max_candidates) {
                if (out.stop == kStopNone) {
                    out.stop = kStopCandidates;
                    ended = true;
                }
                break;
            }
        }
    }
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    control.report({1, h, h});
    // Stability keeps equal scores in scan order, the lower offset first, and walk_instances lets
    // the earlier of two candidates claim an id.
    std::stable_sort(out.candidates.begin(), out.candidates.end(),
                     [](const ScanCandidate& a, const ScanCandidate& b) { return a.score > b.score; });
    return out;
}

CandidateScan scan_candidates_with_limits(const formats::SchemaTable& table, std::span<const std::byte> global,
                                          std::int64_t min_score, const WalkScanLimits& limits) {
    auto r = scan_candidates_with_control(table, global, min_score, limits, WalkerControl{});
    // The scan fails only on cancellation, which becomes an empty result here.
    return r ? std::move(*r) : CandidateScan{};
}

// ---- Registry --------------------------------------------------------------------

std::expected<DecodedElement, Error> SimpleDecoder::decode(std::span<const std::byte> bytes, const formats::ClassEntry& cls) const {
    return decode_with_limits(bytes, cls, HandleIndex{}, WalkScanLimits{});
}

// All registered decoders share this body: the name only guards against an entry of another class,
// while the layout comes from cls. The handle index is not used. Reading begins at the first byte,
// so a caller in mid-stream passes a subspan.
std::expected<DecodedElement, Error> SimpleDecoder::decode_with_limits(std::span<const std::byte> bytes,
                                                                       const formats::ClassEntry& cls, const HandleIndex&,
                                                                       const WalkScanLimits& limits) const {
    if (cls.name != name_) return std::unexpected(Error::schema_mismatch(name_, cls.name));
    return decode_instance_with_limits(bytes, 0, cls, limits);
}

const std::vector<const ElementDecoder*>& all_decoders() {
    // These are string literals, so the views that the decoders hold stay valid for the life of
    // the process.
    static constexpr std::string_view kNames[] = {
        "Level", "Category", "Subcategory", "Material", "FillPattern", "LinePattern", "LineStyle", "BasePoint", "SurveyPoint",
        "ProjectPosition", "Grid", "GridType", "ReferencePlane", "Wall", "WallType", "Floor", "FloorType", "Roof", "RoofType",
        "Ceiling", "CeilingType", "Door", "Window", "Column", "StructuralColumn", "Beam", "StructuralFraming", "Stair",
        "StairType", "Railing", "RailingType", "Room", "Area", "Space", "StructuralFoundation", "Furniture",
        "FurnitureSystem", "Casework", "Rebar", "Phase", "DesignOption", "Workset", "GenericModel", "Mass", "CurtainWall",
        "CurtainGrid", "CurtainMullion", "CurtainPanel", "Symbol", "FamilyInstance", "View", "Sheet", "Schedule",
        "ScheduleView", "Dimension", "Tag", "TextNote", "Annotation", "Revision", "ParameterElement", "SharedParameter",
        "ElectricalEquipment", "ElectricalFixture", "LightingFixture", "LightingDevice", "Duct", "DuctFitting",
        "MechanicalEquipment", "Pipe", "PipeFitting", "PlumbingFixture", "SpecialtyEquipment", "AProperty",
        "APropertyBoolean", "APropertyInteger", "APropertyEnum", "APropertyDouble1", "APropertyDouble3", "APropertyFloat",
        "APropertyFloat3", "APropertyString",
    };
    // Function-local statics initialise once, thread-safely.
    static const std::vector<SimpleDecoder> decoders = [] {
        std::vector<SimpleDecoder> v;
        for (auto n : kNames) v.emplace_back(n);
        return v;
    }();
    // The pointers refer to elements of decoders, which is const and does not reallocate after
    // this. The loop must bind by reference, or it would store addresses of a temporary copy.
    static const std::vector<const ElementDecoder*> registry = [] {
        std::vector<const ElementDecoder*> v;
        for (const auto& d : decoders) v.push_back(&d);
        return v;
    }();
    return registry;
}

std::expected<DecodedElement, Error> decode_typed_with_limits(std::span<const std::byte> bytes, const formats::ClassEntry& cls,
                                                              const HandleIndex& handles, const WalkScanLimits& limits) {
    for (const auto* d : all_decoders())
        if (d->class_name() == cls.name) return d->decode_with_limits(bytes, cls, handles, limits);
    return std::unexpected(Error::no_decoder(cls.name));
}

// A class with a typed view has no generic fallback: a failed typed decode, a field left as raw
// bytes or a view with only nulls yields none.
std::optional<DecodedElement> decode_instance_prefer_typed_with_limits(std::span<const std::byte> bytes, std::size_t offset,
                                                                       const formats::ClassEntry& cls,
                                                                       const WalkScanLimits& limits) {
    if (!views::is_mvp_typed_class(cls.name)) return decode_instance_with_limits(bytes, offset, cls, limits);
    // An offset equal to the size gives an empty span; beyond that, subspan would be undefined.
    if (offset > bytes.size()) return std::nullopt;
    auto e = decode_typed_with_limits(bytes.subspan(offset), cls, HandleIndex{}, limits);
    if (!e) return std::nullopt;
    if (std::any_of(e->fields.begin(), e->fields.end(), [](const auto& f) { return f.second.is_bytes(); })) return std::nullopt;
    const auto view = views::mvp_typed_view(*e);
    if (!view || std::none_of(view->begin(), view->end(), [](const nlohmann::json& v) { return !v.is_null(); })) return std::nullopt;
    // The typed decoder saw a span starting at 0, so its positions are shifted back to the whole
    // stream, clamped instead of wrapping. An end of 40 at offset 1,000 becomes 1,040.
    auto sat = [](std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; };
    e->offset = sat(e->offset, offset);
    e->end = sat(e->end, offset);
    e->provenance = ElementProvenance::schema_typed("Global/Latest", offset, fmt::format("{}Decoder", cls.name));
    return std::move(*e);
}

// ---- The walk ----------------------------------------------------------------------

namespace {

// The last schema table parsed, with the inflated bytes it was parsed from.
struct KeptSchemaTable {
    // Kept in full so that a later request is matched by content.
    std::vector<std::byte> bytes;
    formats::SchemaTable table;
};
constexpr MemoKey<KeptSchemaTable> kSchemaTable;

}  // namespace

std::shared_ptr<const formats::SchemaTable> schema_table(RevitFile& file, std::span<const std::byte> formats_inflated) {
    if (auto kept = file.memos().get(kSchemaTable); kept && std::ranges::equal(kept->bytes, formats_inflated))
        return std::shared_ptr<const formats::SchemaTable>(kept, &kept->table);
    auto kept = std::make_shared<const KeptSchemaTable>(KeptSchemaTable{
        std::vector<std::byte>(formats_inflated.begin(), formats_inflated.end()), formats::parse_schema_with_scan_limit(formats_inflated)});
    file.memos().keep(kSchemaTable, kept);
    // An aliasing pointer: it points at the table but shares ownership of the whole kept entry, so
    // a table in use survives replacement of the memo.
    return std::shared_ptr<const formats::SchemaTable>(kept, &kept->table);
}

namespace {

std::expected<Bytes, Error> inflated_stream(RevitFile& file, std::string_view name, bool auto_member) {
    auto stored = file.read_stream(name);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // Taken before the stored bytes are moved away, for the unread note below.
    const std::uint64_t stored_len = stored->size();
    Bytes bytes = compression::prepare_stream_owned(name, std::move(*stored));
    const std::uint64_t limit = file.limits().max_inflate_bytes;
    // The member at offset 0, or (auto) at the first member start, else 8.
    std::size_t offset = 0;
    if (auto_member) {
        const auto starts = compression::find_member_starts(bytes);
        offset = starts.empty() ? 8 : starts.front();
    }
    auto r = name == "Formats/Latest" ? kept_member_inflation(file, name, bytes, offset, limit)
                                      : compression::inflate_member_at_with_limits(bytes, offset, limit);
    if (!r) {
        // Reaching the inflate limit does not show the data to be bad, so it is noted as unread;
        // other failures are noted as damage.
        if (r.error().kind() == error::Kind::DecompressLimitExceeded)
            file.note_unread({std::string(name), stored_len, limit, UnreadReason::MemberPastInflateLimit, {}});
        else
            file.note_damaged(name, r.error());
        return std::unexpected(std::move(r.error()));
    }
    // A member that inflates but fails its checksum is still read, since
    // the walk has nothing else to go on, and the stream is noted damaged.
    file.note_unless_trailer_matches(name, bytes, offset, r->second, r->first);
    return std::move(r->first);
}

}  // namespace

std::expected<InstanceWalk, Error> walk_instances(RevitFile& file, std::int64_t min_score, const WalkScanLimits& limits,
                                                  const WalkerControl& control) {
    control.report({0, 0, std::nullopt});
    auto formats_bytes = inflated_stream(file, "Formats/Latest", false);
    if (!formats_bytes) return std::unexpected(std::move(formats_bytes.error()));
    // Held for the whole walk, because table and the pointers in by_name refer into it.
    const auto shared_table = schema_table(file, *formats_bytes);
    const formats::SchemaTable& table = *shared_table;
    control.report({0, 1, 1});
    auto global = inflated_stream(file, "Global/Latest", true);
    if (!global) return std::unexpected(std::move(global.error()));
    std::unordered_map<std::string, const ClassEntry*> by_name;
    for (const auto& c : table.classes) by_name[c.name] = &c;
    auto scan = scan_candidates_with_control(table, *global, min_score, limits, control);
    if (!scan) return std::unexpected(std::move(scan.error()));
    InstanceWalk walk;
    ElementList& elements = walk.elements;
    std::set<std::uint32_t>& seen = walk.seen;
    const std::uint64_t count = scan->candidates.size();
    for (std::size_t i = 0; i < scan->candidates.size(); ++i) {
        if (i % 256 == 0) {
            if (control.cancelled()) return std::unexpected(Error::cancelled());
            control.report({2, i, count});
        }
        const auto& cand = scan->candidates[i];
        auto it = by_name.find(cand.class_name);
        if (it == by_name.end()) continue;
        auto e = decode_instance_prefer_typed_with_limits(*global, static_cast<std::size_t>(cand.offset), *it->second, limits);
        if (!e) continue;
        std::optional<std::uint32_t> id;
        // The id comes first from the field find_self_id_field picks, if that holds a nonzero
        // reference, and otherwise from the one the decoder set. In both places 0 counts as no id.
        if (auto self = find_self_id_field(*it->second)) {
            const std::string& fname = it->second->fields[*self].name;
            for (const auto& [n, v] : e->fields)
                if (n == fname && v.kind == InstanceField::Kind::Reference && v.reference_id() != 0) {
                    id = v.reference_id();
                    break;
                }
        }
        if (!id && e->id && *e->id != 0) id = e->id;
        if (id) {
            // Candidates come best first, so the id goes to the highest scoring one that decoded,
            // and later ones are dropped.
            if (seen.insert(*id).second) {
                e->id = *id;
                elements.push_back(std::move(*e));
            }
        } else if (min_score <= 79) {
            // Reached with a min_score of 79 or less; at 80 an element without an id is dropped.
            // These never enter seen, so they are not checked for repeats.
            elements.push_back(std::move(*e));
        }
    }
    // A cancellation after the loop's last check still discards the whole walk.
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    control.report({2, count, count});
    return walk;
}

}  // namespace rvt::walker

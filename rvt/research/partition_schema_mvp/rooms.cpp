/*
 * Builds decoded room elements from the category records of the partitions and adds their texts,
 * plan outlines and heights. rooms_from_partition_category_records has to run first, since it
 * creates the list that the attach functions extend, matching their findings to rooms by element
 * id. It also settles name and number itself: parameter blocks come first, then the parameter
 * entries may replace them. The outline step relies on the box and source stream fields a room
 * already carries. Apart from a failed category scan, which is returned as an error, data that
 * cannot be read just leaves the fields out.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/rooms.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "rvt/budget.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_parameters.hpp"
#include "rvt/research/partition_room_outlines.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_schema_mvp::rooms {

namespace {

namespace pp = element_record_plan_profiles;
namespace rb = partition_room_boundaries;
using K = InstanceField::Kind;
using Bytes = std::span<const std::byte>;

constexpr std::int64_t kRooms = -2000160;
constexpr std::int64_t kFloorFinish = -1006903;
// The most solid headers index_stream keeps for one room in one stream; one more and the room
// loses all of them there.
constexpr std::size_t kMaxHeaders = 16;
// index_stream searches the streams for these bytes and then looks for a room id just before them.
constexpr std::byte kSolidTag[] = {std::byte{0x04}, std::byte{0x90}, std::byte{0x08}, std::byte{0x00}};

const std::string* first_text(const Fields& fields, std::string_view name) {
    const auto* f = first_of(fields, name, K::Text);
    return f ? &f->text : nullptr;
}

// ---- Room parameter blocks ------------------------------------------------------

struct Block {
    std::string number, name;
    std::uint64_t level = 0;
    // parameter_blocks relies on this comparing number, name and level together: copies that
    // differ in just one of them count as disagreeing.
    bool operator==(const Block&) const = default;
};

std::optional<std::string> utf16_text(Bytes bytes, std::uint64_t offset, std::uint64_t units) {
    // Halving the bytes that are left, instead of doubling units, keeps a huge count from
    // overflowing. With 100 bytes and offset 90, 5 units fit and 6 are refused.
    if (offset > bytes.size() || units > (bytes.size() - offset) / 2) return std::nullopt;
    auto text = support::text::utf16le_strict(bytes.subspan(offset, units * 2));
    if (!text) return std::nullopt;
    return std::move(*text);
}

// The block whose anchor (the room's id) is at k.
std::optional<Block> block_at(Bytes b, std::uint64_t k) {
    // Offsets count from the anchor: the level is at 0x44, the length of the number in UTF-16
    // units at 0x1f9 and its text at 0x1fd. A failed read at any step rejects the whole block, so
    // a chance match of the id rarely gets through.
    const auto level = support::read_le_at<std::uint64_t>(b, k + 0x44);
    const auto n = support::read_le_at<std::uint32_t>(b, k + 0x1f9);
    if (!level || !n) return std::nullopt;
    auto number = utf16_text(b, k + 0x1fd, *n);
    if (!number) return std::nullopt;
    // The name's length follows the number's text and 8 further bytes, so its place depends on n.
    // For n = 3 it is at k + 509 + 6 + 8 = k + 523, and the name starts at k + 527. Widening n to
    // 64 bits first keeps the doubling from wrapping.
    const std::uint64_t m_at = k + 0x1fd + 2 * std::uint64_t{*n} + 8;
    const auto m = support::read_le_at<std::uint32_t>(b, m_at);
    if (!m) return std::nullopt;
    auto name = utf16_text(b, m_at + 4, *m);
    if (!name) return std::nullopt;
    return Block{std::move(*number), std::move(*name), *level};
}

// Per room, the block all its copies agree on.
std::map<std::uint32_t, Block> parameter_blocks(RevitFile& file, const std::set<std::uint32_t>& ids) {
    // An id that is absent has not been seen, one with a value has agreeing copies so far, and one
    // with an empty optional has copies that conflict.
    std::map<std::uint32_t, std::optional<Block>> found;
    // Needs at least one id, as both ends of the set are dereferenced; the caller checks this.
    const std::uint64_t lo = *ids.begin(), hi = *ids.rbegin();
    for (const auto& name : file.partition_stream_names()) {
        const auto inflated = file.inflated_partition(name);
        if (!inflated) continue;
        const Bytes b = (*inflated)->data();
        // Tries every byte offset, so an anchor is found whatever its alignment; the bound keeps
        // the 8-byte copy inside the stream.
        for (std::uint64_t k = 0; k + 8 <= b.size(); ++k) {
            std::uint64_t id = 0;
            std::memcpy(&id, b.data() + k, 8);
            // The range test is a cheap way out for nearly all offsets. It also makes the cast
            // lossless, since hi itself came from a 32-bit id.
            if (id < lo || id > hi || !ids.contains(static_cast<std::uint32_t>(id))) continue;
            // A real anchor repeats the id 60 bytes further on; this filters out other places
            // where the id merely occurs.
            if (support::read_le_at<std::uint64_t>(b, k + 60) != id) continue;
            auto block = block_at(b, k);
            if (!block) continue;
            const auto [it, fresh] = found.try_emplace(static_cast<std::uint32_t>(id), *block);
            // A conflict is final: an emptied entry stays in the map and differs from any later
            // block, so a third copy cannot bring the room back.
            if (!fresh && it->second != block) it->second.reset();
        }
    }
    std::map<std::uint32_t, Block> out;
    for (auto& [id, block] : found)
        if (block) out.emplace(id, std::move(*block));
    return out;
}

// ---- Room outlines -----------------------------------------------------------

struct StreamIndex {
    // Shared ownership keeps the inflated bytes alive for as long as the header offsets that point
    // into them.
    std::shared_ptr<const compression::InflatedStream> bytes;
    std::map<std::uint32_t, std::vector<std::uint64_t>> headers;
};

StreamIndex index_stream(std::shared_ptr<const compression::InflatedStream> inflated, const std::set<std::uint32_t>& rooms) {
    StreamIndex out{std::move(inflated), {}};
    const Bytes b = out.bytes->data();
    std::set<std::uint32_t> over;
    auto candidate = [&](std::uint64_t h) {
        const auto id = support::read_le_at<std::uint64_t>(b, h);
        if (!id || *id > UINT32_MAX || !rooms.contains(static_cast<std::uint32_t>(*id))) return;
        const auto room = static_cast<std::uint32_t>(*id);
        if (over.contains(room)) return;
        auto& list = out.headers[room];
        // The 17th header drops the room's whole list rather than leaving a partial one, and the
        // stop is reported to the budget.
        if (list.size() == kMaxHeaders) {
            budget::stopped("room_solid_headers");
            // Without this mark the next hit would create a new list for the room through
            // headers[room].
            over.insert(room);
            out.headers.erase(room);
            return;
        }
        list.push_back(h);
    };
    for (std::uint64_t from = 0;;) {
        const auto p = partition_element_records::find_subslice_from(b, kSolidTag, from);
        if (!p) break;
        // The id may sit directly before the tag or be separated from it by a word of 0xFFFFFFFF.
        // For a tag at 100 the header is at 92, or at 88 when bytes 96 to 99 are all 0xFF. In that
        // second case the read at 92 has 0xFFFFFFFF as its upper half and is refused as too large,
        // so one tag never adds two headers.
        if (*p >= 8) candidate(*p - 8);
        if (*p >= 12 && support::read_le_at<std::uint32_t>(b, *p - 4) == 0xFFFFFFFFu) candidate(*p - 12);
        from = *p + 1;
    }
    return out;
}

// Needs all six values. Location is the centre in plan and the bottom in height, so box[2] and
// box[5] are the bottom and top that prism compares with.
std::optional<rb::RecordBox> room_box(const Fields& f) {
    const auto x = first_float(f, field_names::locationX), y = first_float(f, field_names::locationY),
               z = first_float(f, field_names::locationZ);
    const auto w = first_float(f, field_names::bboxWidth), d = first_float(f, field_names::bboxDepth),
               h = first_float(f, field_names::bboxHeight);
    if (!x || !y || !z || !w || !d || !h) return std::nullopt;
    return rb::RecordBox{*x - *w / 2, *y - *d / 2, *z, *x + *w / 2, *y + *d / 2, *z + *h};
}

struct Outline {
    pp::PlanProfile profile;
    std::string_view tag;
    // The headers whose solids gave this profile; they later become the parts of the noted value
    // source.
    std::vector<std::uint64_t> offsets;
};

// Solids that give no outline are passed over, but those that do must all agree. A single
// differing profile voids the result, and the caller then tries span_outline.
std::optional<Outline> section_outline(Bytes b, const std::vector<std::uint64_t>& headers, const rb::RecordBox& box) {
    std::optional<Outline> out;
    for (const auto h : headers) {
        auto p = rb::room_outline_at(b, h, box);
        if (!p) continue;
        if (!out) out = Outline{std::move(*p), "partition_room_solid_faces", {}};
        else if (out->profile != *p) return std::nullopt;
        out->offsets.push_back(h);
    }
    return out;
}

std::optional<Outline> span_outline(Bytes b, const std::vector<std::uint64_t>& headers, const rb::RecordBox& box) {
    std::optional<Outline> out;
    for (const auto h : headers) {
        const auto faces = rb::solid_faces(b, h);
        std::optional<std::pair<pp::PlanProfile, bool>> found;
        // The exact attempt comes first. Only when it fails is 0.02 allowed, and that result is
        // marked false whatever flag it came with, so it is always tagged approximate.
        if (auto exact = rb::span_outline(faces, box, 0)) found = std::move(*exact);
        else if (auto snapped = rb::span_outline(faces, box, 0.02)) found = std::pair{std::move(snapped->first), false};
        if (!found) continue;
        const std::string_view tag = found->second ? "partition_room_solid_faces_resolved" : "partition_room_solid_faces_approximate";
        if (!out) out = Outline{std::move(found->first), tag, {}};
        else if (out->profile != found->first || out->tag != tag) return std::nullopt;
        out->offsets.push_back(h);
    }
    return out;
}

// Every readable solid of the room a straight prism between the box's
// bottom and top.
bool prism(Bytes b, const std::vector<std::uint64_t>& headers, const rb::RecordBox& box) {
    const double z = box[2], top = box[5];
    bool tested = false;
    for (const auto h : headers) {
        // Solids without a section outline take no part in the verdict; if none has one, tested
        // stays false and so does the result.
        if (!rb::room_outline_at(b, h, box)) continue;
        tested = true;
        const auto faces = rb::solid_faces(b, h);
        bool vertical_seen = false;
        for (const auto& f : faces) {
            // The z part of the cross product of the face's axes. Axes (1,0,0) and (0,1,0) give 1,
            // a horizontal face; (1,0,0) and (0,0,1) give 0, a vertical one.
            const double nz = f.x_axis[0] * f.y_axis[1] - f.x_axis[1] * f.y_axis[0];
            if (f.cylinder) {
                // A cylinder about a vertical axis is a vertical face.
                if (!(std::abs(std::abs(f.cylinder->axis[2]) - 1) < 1e-9)) return false;
                // v runs along the axis, which may point down. With origin height 3, v from 0 to
                // 2.5 and an axis z of -1, lo is 3 and hi is 0.5, hence the min and max in the
                // test below.
                const double lo = f.origin[2] + std::min(f.v_start, f.v_end) * f.cylinder->axis[2];
                const double hi = f.origin[2] + std::max(f.v_start, f.v_end) * f.cylinder->axis[2];
                // The face has to span the full height of the box to within 0.001; reaching beyond
                // it is accepted.
                if (std::min(lo, hi) > z + 0.001 || std::max(lo, hi) < top - 0.001) return false;
                vertical_seen = true;
            } else if (std::abs(std::abs(nz) - 1) <= 1e-9) {
                const double height = f.origin[2];
                // A horizontal face between bottom and top means a step or a ledge, so the room is
                // not a straight prism.
                if (height > z + 0.001 && height < top - 0.001) return false;
            } else if (std::abs(nz) < 1e-9) {
                double lo = INFINITY, hi = -INFINITY;
                // Heights are linear in u and v, so the four corners of the parameter range give
                // the lowest and highest point of the face.
                for (const double u : {f.u_start, f.u_end})
                    for (const double v : {f.v_start, f.v_end}) {
                        const double c = f.origin[2] + u * f.x_axis[2] + v * f.y_axis[2];
                        lo = std::min(lo, c), hi = std::max(hi, c);
                    }
                if (lo > z + 0.001 || hi < top - 0.001) return false;
                vertical_seen = true;
            } else {
                // A face that is neither horizontal nor vertical is sloped, which rules out a
                // prism.
                return false;
            }
        }
        // Horizontal faces alone prove nothing about the height; at least one full-height vertical
        // face must have been seen.
        if (faces.empty() || !vertical_seen) return false;
    }
    return tested;
}

}  // namespace

std::expected<Rooms, rvt::error::Error> rooms_from_partition_category_records(RevitFile& file, std::uint32_t release,
                                                                              const std::set<std::uint32_t>& level_ids) {
    // An unsupported release, an unreadable element table and an empty id list all count as having
    // no rooms, not as errors.
    if (release < 2024 || release > 2027) return Rooms{};
    const auto table = elem_table::parse_records(file);
    if (!table) return Rooms{};
    const auto& declared = elem_table::declared_ids(*table);
    if (declared.empty()) return Rooms{};
    const std::int64_t wanted[] = {kRooms};
    auto scanned = partition_element_records::scan_category_records_multi(file, release, wanted, declared);
    if (!scanned) return std::unexpected(std::move(scanned.error()));
    // Options are filtered before the ids are collected, so the parameter lookups below never ask
    // for a dropped record.
    auto kept = records::without_non_primary_options(file, release, std::move(*scanned));

    // Only placed records without a container get parameter lookups; the other rooms are still
    // returned, but without block, entry or finish texts.
    std::set<std::uint32_t> with_block;
    for (const auto& r : kept)
        if (r.container_reference == partition_element_records::kNoContainer &&
            r.placement_kind == partition_element_records::kPlacedInstance)
            with_block.insert(r.element_id);
    std::map<std::uint32_t, Block> blocks;
    if (release == 2024 && !with_block.empty()) blocks = parameter_blocks(file, with_block);

    Rooms rooms;
    for (const auto& [id, record] : records::select_instance_records(std::move(kept))) {
        auto room = element_record_decoded(record, "Room", &level_ids);
        if (const auto b = blocks.find(id); b != blocks.end()) {
            push(room.fields, field_names::name, InstanceField::text_value(b->second.name));
            push(room.fields, field_names::number, InstanceField::text_value(b->second.number));
            push(room.fields, field_names::room_parameter_source,
                 InstanceField::text_value("partition_room_parameter_block"));
            const auto level = b->second.level;
            // The block's level only fills a gap: a level id already on the room wins, and the
            // value must be one of the known levels. The size check comes before the cast, which
            // could otherwise turn a large value into a valid id.
            if (!has_field(room.fields, field_names::levelId) && level <= UINT32_MAX &&
                level_ids.contains(static_cast<std::uint32_t>(level))) {
                push(room.fields, field_names::levelId, element_ref(static_cast<std::uint32_t>(level)));
                // The flag is changed in place, as a pushed second field would leave the old value
                // ahead of it.
                for (auto& [name, value] : room.fields)
                    if (name == field_names::level_bound) value = InstanceField::boolean(true);
                push(room.fields, field_names::levelBindSource,
                     InstanceField::text_value("partition_room_parameter_block"));
            }
        }
        rooms.push_back(std::move(room));
    }
    // Runs after the blocks so that it can compare with their texts and replace them.
    attach_room_parameter_entries(file, release, with_block, rooms);
    if (!with_block.empty()) {
        const auto finishes = partition_parameters::scan_text_parameter(file, release, with_block, kFloorFinish);
        for (auto& room : rooms)
            if (room.id)
                if (const auto it = finishes.find(*room.id); it != finishes.end())
                    push(room.fields, field_names::room_floor_finish, InstanceField::text_value(it->second));
    }
    return rooms;
}

void attach_room_parameter_entries(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& ids, Rooms& rooms) {
    if (ids.empty()) return;
    const auto entries = partition_room_parameters::scan_room_parameter_entries(file, release, ids);
    for (auto& room : rooms) {
        if (!room.id) continue;
        const auto it = entries.find(*room.id);
        if (it == entries.end()) continue;
        const auto* name = first_text(room.fields, field_names::name);
        const auto* number = first_text(room.fields, field_names::number);
        // When both texts already agree, the room keeps its fields and the source noted for them.
        if (name && number && *name == it->second.name && *number == it->second.number) continue;
        // The old fields go before the new ones are pushed; otherwise each name would occur twice.
        // The name and number pointers must not be used after this.
        remove_fields(room.fields,
                      {field_names::room_parameter_source, field_names::number, field_names::name});
        push(room.fields, field_names::name, InstanceField::text_value(it->second.name));
        push(room.fields, field_names::number, InstanceField::text_value(it->second.number));
        push(room.fields, field_names::room_parameter_source,
             InstanceField::text_value("partition_room_parameter_entries"));
    }
}

void attach_room_outlines(RevitFile& file, std::uint32_t release, Rooms& rooms) {
    if (release < 2008 || release > 2027) return;
    // Groups the rooms by stream so that one pass over a stream's bytes indexes all of its rooms.
    std::map<std::string, std::set<std::uint32_t>> by_stream;
    for (const auto& room : rooms)
        if (const auto* stream = first_text(room.fields, field_names::source_stream); stream && room.id)
            by_stream[*stream].insert(*room.id);
    std::map<std::string, std::optional<StreamIndex>> cache;
    for (auto& room : rooms) {
        const auto* field = first_text(room.fields, field_names::source_stream);
        const auto box = room_box(room.fields);
        if (!room.id || !field || !box) continue;
        // A copy: the fields grow below, which moves the text the field holds.
        const std::string stream = *field;
        // The slot is created before inflating, so a stream that fails leaves an empty slot and is
        // not tried again for its other rooms.
        auto [slot, fresh] = cache.try_emplace(stream);
        if (fresh)
            if (auto inflated = file.inflated_partition(stream)) slot->second = index_stream(std::move(*inflated), by_stream[stream]);
        if (!slot->second) continue;
        const auto headers = slot->second->headers.find(*room.id);
        if (headers == slot->second->headers.end() || headers->second.empty()) continue;
        const Bytes b = slot->second->bytes->data();

        // Outlines are tried in a fixed order: sections, then face spans, then, for 2024 only, the
        // edges of the solids. The first that succeeds is used and its tag becomes the profile's
        // source.
        auto outline = section_outline(b, headers->second, *box);
        const bool from_sections = outline.has_value();
        if (!outline) outline = span_outline(b, headers->second, *box);
        if (!outline && release == 2024)
            if (auto edges = rb::edge_outline_of_solids_at(b, headers->second, *box, true))
                outline = Outline{std::move(edges->first), "partition_room_solid_edges", std::move(edges->second)};
        if (!outline) continue;

        for (auto& [name, value] : outline->profile.fields()) {
            // The source given by the profile itself is replaced with the tag of the method that
            // found the outline here.
            if (name == field_names::plan_profile_source)
                value = InstanceField::text_value(std::string(outline->tag));
            room.fields.emplace_back(std::move(name), std::move(value));
        }
        if (file.value_sources()) {
            std::vector<SourcePart> parts;
            for (const auto h : outline->offsets) parts.push_back({stream, h, *room.id});
            file.note_value_source(*room.id, ValueSource::from_parts("room_solid_faces", 4, std::move(parts)));
        }
        // Set only when proven: a room without this field may still be a prism. Outlines from
        // spans or edges are not tested, since prism judges only solids that have a section
        // outline.
        if (from_sections && release >= 2024 && prism(b, headers->second, *box))
            push(room.fields, field_names::room_prism, InstanceField::boolean(true));
    }
}

void attach_room_heights(RevitFile& file, std::uint32_t release, Rooms& rooms) {
    if (release < 2024 || release > 2027) return;
    native_walks::WalkRequest request;
    for (const auto& room : rooms)
        if (room.id) request.ids.insert(*room.id);
    if (request.ids.empty()) return;
    // Only the heights map is filled during the walk; the rooms are changed afterwards.
    request.build_index = true;
    std::map<std::uint64_t, double> heights;
    const auto walked = native_walks::walk(file, request, [&](const native_document::Record& r) {
        if (!r.graph) return;
        std::size_t faces = 0;
        const graph_value::Fv* room = nullptr;
        for (const auto& o : r.graph->objects) {
            if (o.class_name == "Face") ++faces;
            if (o.class_name == "RoomElem" && !room) room = &o.value;
        }
        // A height is taken only from a record whose graph holds a RoomElem object together with
        // at least two faces.
        if (!room || !room->as_obj() || faces < 2) return;
        const auto* h = room->get("m_height");
        const auto height = h ? h->as_f64() : std::nullopt;
        // Zero, negative and non-finite heights are dropped. If several records of a room qualify,
        // the last one walked wins.
        if (height && std::isfinite(*height) && *height > 0) heights[r.element_id] = *height;
    });
    // A walk that fails discards the heights gathered so far, so no room is changed by a partial
    // walk.
    if (!walked) return;
    for (auto& room : rooms)
        if (room.id)
            if (const auto it = heights.find(*room.id); it != heights.end())
                push(room.fields, field_names::room_height, float8(it->second));
}

}  // namespace rvt::research::partition_schema_mvp::rooms

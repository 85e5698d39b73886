#pragma once
// Pieces the symbol-table readers share: the value views of table records,
// the record and table loops, and the whole-point rule.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "plotwerk/current_records.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/document_table_order.hpp"
#include "plotwerk/table_key.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader::tables {

inline constexpr double kDegToRad = 0.017453292519943295;

// A record's handle fields, white space around the digits trimmed as
// around every value.
inline std::optional<Handle> record_handle(const DxfCodePair& p) noexcept { return parse_handle_text(p.value); }

inline std::optional<std::uint8_t> flag_byte(const DxfCodePair& p) noexcept {
    if (auto v = p.as_i16()) return static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu);
    return std::nullopt;
}

// A short stored as a switch: non-zero is on.
inline std::optional<bool> switch_value(const DxfCodePair& p) noexcept {
    if (auto v = p.as_i16()) return *v != 0;
    return std::nullopt;
}

inline std::optional<double> angle(const DxfCodePair& p) noexcept {
    if (auto v = p.as_double()) return *v * kDegToRad;
    return std::nullopt;
}

// A 421/420 true colour: an integer in -2^31..2^32-1, red in bits 16..23.
inline std::optional<Color> true_color(const DxfCodePair& p) noexcept {
    const auto i = p.as_i64();
    if (!i || *i < -2147483648LL || *i > 4294967295LL) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(*i);
    return Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                      static_cast<std::uint8_t>(bits));
}

template <typename T>
void set_if(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}

// Bits 16, 32 and 64 of a record's 70 flags: dependent on an xref, its
// xref resolved, referenced.
template <typename R>
void set_xref_flags(R& r, std::uint8_t f) {
    r.xref_dependent = (f & 16) != 0;
    r.xref_resolved = (f & 32) != 0;
    r.referenced = (f & 64) != 0;
}

// A record's name (2) and handle (5); false for any other code.
template <typename R>
bool take_name_and_handle(R& r, DxfCodePair& p) {
    switch (p.code) {
    case 2: r.name = std::move(p.value); return true;
    case 5: set_if(r.handle, record_handle(p)); return true;
    default: return false;
    }
}

// The same, and a 70 that holds only the xref flags.
template <typename R>
bool take_name_handle_and_xref_flags(R& r, DxfCodePair& p) {
    if (take_name_and_handle(r, p)) return true;
    if (p.code != 70) return false;
    if (auto f = flag_byte(p)) set_xref_flags(r, *f);
    return true;
}

// The fields that viewports and views share under the same codes; false
// for any other code.
template <typename V>
bool apply_shared_view_field(V& v, const DxfCodePair& p) {
    switch (p.code) {
    case 63:
        if (auto n = p.as_i16()) v.ambient_color = Color::from_index(*n);
        return true;
    case 421: set_if(v.ambient_color, true_color(p)); return true;
    case 79: set_if(v.ucs_ortho_type, p.as_i16()); return true;
    case 141: set_if(v.brightness, p.as_double()); return true;
    case 142: set_if(v.contrast, p.as_double()); return true;
    case 146: set_if(v.elevation, p.as_double()); return true;
    case 281:
        // Render modes beyond the six known ones read as 2D optimised.
        if (auto m = p.as_i16()) v.render_mode = *m >= 1 && *m <= 6 ? static_cast<std::uint8_t>(*m) : 0;
        return true;
    case 282: set_if(v.default_lighting_type, p.as_i16()); return true;
    case 292: set_if(v.default_lighting_on, switch_value(p)); return true;
    case 332: set_if(v.background_handle, record_handle(p)); return true;
    case 345: set_if(v.named_ucs_handle, record_handle(p)); return true;
    case 346: set_if(v.base_ucs_handle, record_handle(p)); return true;
    case 348: set_if(v.visual_style_handle, record_handle(p)); return true;
    case 361: set_if(v.sun_handle, record_handle(p)); return true;
    default: return false;
    }
}

// The three slots of a point whose x, y and z come in separate groups; at
// the end of the record the point is set only when x and y came.
struct PointSlots {
    std::optional<double> slot[3];

    void take(int axis, const DxfCodePair& p) {
        if (auto v = p.as_double()) slot[axis] = *v;
    }
    void apply(Vector3& target) const {
        if (slot[0] && slot[1]) target = Vector3{*slot[0], *slot[1], slot[2].value_or(0.0)};
    }
};

// Reads the pairs of one record up to the next code-0 pair (pushed back) or
// the end of the stream; apply(pair) handles each and may read further.
template <typename Apply>
DxfResult<void> read_record_pairs(DxfStreamReader& stream, Apply&& apply) {
    LentPair lent(stream);
    for (;;) {
        auto more = next_record_pair(stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (auto r = apply(lent.get()); !r) return r;
    }
}

// The reactor and extension-dictionary groups of a table record.
struct RecordLinks {
    std::vector<Handle> reactors;
    std::optional<Handle> xdictionary_handle;
};

// read_record_pairs that reads the record's reactor and extension-dictionary
// groups into links; apply gets every other pair.
template <typename Apply>
DxfResult<void> read_record_pairs(DxfStreamReader& stream, RecordLinks& links, Apply&& apply) {
    return read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 102) {
            auto group = read_owner_group(stream, p, links);
            if (!group) return std::unexpected(std::move(group.error()));
            if (*group) return {};
        }
        return apply(p);
    });
}

// read_record_pairs that reads the record's extended data whole at its
// first 1001 and hands it to xdata.
template <typename Apply, typename XData>
DxfResult<void> read_record_pairs(DxfStreamReader& stream, RecordLinks& links, Apply&& apply, XData&& xdata) {
    return read_record_pairs(stream, links, [&](DxfCodePair& p) -> DxfResult<void> {
        if (p.code == 1001) return read_extended_data_into(stream, std::move(p), xdata);
        return apply(p);
    });
}

// The record of the table at that address and key that holds h gives it up:
// it waits without a handle, with what it filed under h (see
// waits_for_handle). Records of one name that a table keeps apart (two
// viewport configurations "*Active") are told apart by the handle.
inline void give_up_handle(CadDocument& doc, const std::pair<const void*, std::string>& holder, Handle h) {
    for_each_table(doc, [&](auto& table) {
        if (&table != holder.first) return;
        auto* r = table.get_mut(holder.second);
        if (r && r->handle != h) r = table.with_handle(h);
        if (!r || table_key(r->name) != holder.second) return;
        r->handle = Handle{};
        doc.wait({CadDocument::WaitingRecord::InTable{&table, holder.second}, h, doc.take_filed_under(h)});
    });
}

// Whether the table keeps records of one name apart: viewport
// configurations (the tiles of one configuration) and text styles without
// a name (shape files).
template <typename Record>
bool kept_apart(const Record& record) {
    if constexpr (std::is_same_v<Record, VPort>) return true;
    else if constexpr (std::is_same_v<Record, TextStyle>) return record.name.empty();
    else return false;
}

// Whether a record gives up the handle it brought: one that a record read
// before it holds does (a record of another table or name, of the same
// name where the table keeps such records apart, an entity or an object),
// and waits without a handle for one given once the whole file is read
// (above every handle of the file, so that it takes none a later record
// brings), when it is said. A record of the same table and name replaces
// the one before it and keeps the handle. A block record keeps it from a
// record of another kind (blocks and entities name it): the record read
// before gives it up instead. Of two block records, the later gives it up
// (its block and entities follow it by its name), unless it is a space the
// drawing has already, whose handle the header names.
template <typename Record>
bool waits_for_handle(SectionReader& section, CadDocument& doc, const Table<Record>& table, Record& record) {
    if (record.handle.is_null()) return false;
    if constexpr (!std::is_same_v<Record, BlockRecord>)
        if (section.held.for_table_record(doc, record.handle)) {
            record.handle = Handle{};
            return true;
        }
    const std::pair<const void*, std::string> self{&table, table_key(record.name)};
    auto [it, first] = section.held.table_records.try_emplace(record.handle, self);
    if (first || (it->second == self && !kept_apart(record))) return false;
    if constexpr (std::is_same_v<Record, BlockRecord>) {
        if (it->second.first != &table || table.get(record.name)) {
            give_up_handle(doc, it->second, record.handle);
            it->second = self;
            return false;
        }
    }
    record.handle = Handle{};
    return true;
}

// Counts the record just stored under handle, raises the allocator past it
// (a record read later without one must not get it) and files under it what
// the file gave with it: its extension dictionary, reactors and the
// extended data recorded while it was read. A record that waits for its
// handle (read: the one it gave up, or none when it came without one)
// keeps that in the drawing's waiting list.
inline DxfResult<void> finish_record(SectionReader& section, CadDocument& doc, const void* table,
                                     std::string_view name, Handle handle, Handle read, RecordLinks&& links) {
    add_saturating(section.records_read, 1);
    auto xdata = read_recorded_xdata(section.stream);
    if (!xdata) return std::unexpected(std::move(xdata.error()));
    CadDocument::FiledData filed;
    if (!xdata->empty()) filed.xdata = std::move(*xdata);
    filed.extension_dictionary = links.xdictionary_handle;
    if (!links.reactors.empty()) filed.reactors = std::move(links.reactors);
    if (handle.is_null()) {
        doc.wait({CadDocument::WaitingRecord::InTable{table, table_key(name)}, read, std::move(filed)});
        return {};
    }
    doc.claim_handle(handle);
    // An object read before the record (OBJECTS ahead of TABLES) gives way
    // to it; what was filed for the object stays its own.
    if (doc.objects.contains(handle)) section.filed_for_objects.try_emplace(handle, doc.take_filed_under(handle));
    // So does a control read before it (it moves); what was filed for the
    // control goes with it.
    if (section.held.controls.contains(handle))
        section.filed_for_controls.try_emplace(handle, doc.take_filed_under(handle));
    doc.file_under(handle, std::move(filed));
    return {};
}

// What the notes of the read call a table's records defined twice; nothing
// for the tables whose records may share a name (viewports: the tiles of
// one configuration) or merge (block records).
constexpr std::optional<DefinedKind> defined_kind(RecordKind kind) {
    switch (kind) {
    case RecordKind::Layer: return DefinedKind::Layer;
    case RecordKind::LineType: return DefinedKind::LineType;
    case RecordKind::TextStyle: return DefinedKind::TextStyle;
    case RecordKind::DimStyle: return DefinedKind::DimensionStyle;
    case RecordKind::AppId: return DefinedKind::Application;
    case RecordKind::Ucs: return DefinedKind::Ucs;
    case RecordKind::View: return DefinedKind::View;
    default: return std::nullopt;
    }
}

// Whether the file defined a record of this name before (in any TABLES
// section): the first is kept, this one is left out and noted. The new
// drawing's own records of the name are no such definition; a text style
// without a name (a shape file's) is none either.
template <typename Record>
bool defined_before(SectionReader& section, const Table<Record>& table, const Record& record) {
    constexpr std::optional<DefinedKind> kind = defined_kind(kind_of_records<Record>());
    if constexpr (!kind) {
        return false;
    } else {
        if (record.name.empty()) return false;
        if (section.defined_records.emplace(&table, table_key(record.name)).second) return false;
        // The note names the definition kept ("WALLS" of WALLS and walls).
        const Record* kept = table.get(record.name);
        section.notes.left_out_definition(*kind, kept ? kept->name : record.name);
        return true;
    }
}

// The tail that the table record readers share: a record of a name the file
// defined before is left out (defined_before); any other gives up a handle
// another record holds (waits_for_handle), goes into its table by add
// (which gives its position), and what the file gave with it is filed as
// its own.
template <typename Record, typename Add>
DxfResult<void> store_record(SectionReader& section, CadDocument& doc, Table<Record>& table, Record record,
                             RecordLinks links, Add&& add) {
    if (defined_before(section, table, record)) {
        add_saturating(section.records_read, 1);
        doc.claim_handle(record.handle);
        auto xdata = read_recorded_xdata(section.stream);  // left out with it
        if (!xdata) return std::unexpected(std::move(xdata.error()));
        return {};
    }
    const Handle read = record.handle;
    const bool waits = waits_for_handle(section, doc, table, record) || read.is_null();
    const std::string name = waits ? record.name : std::string();
    section.placed = add(table, std::move(record));
    return finish_record(section, doc, &table, name, waits ? Handle{} : read, read, std::move(links));
}

// The add of most tables: a record replaces the one of its name.
inline constexpr auto add_or_replace = [](auto& table, auto record) { return table.add_or_replace(std::move(record)); };

// Starts recording, reads one record with read (which also stores it) and
// stops recording again when it fails.
template <typename Read>
DxfResult<void> read_one_record(SectionReader& section, Read&& read) {
    section.stream.record_xdata(true);
    auto r = read();
    if (!r) section.stream.record_xdata(false);
    return r;
}

// Reads one record of the table with read (which stores it), its extended
// data recorded; where it went in the table is kept (placed_in), so that
// the table takes the order the file lists its records.
template <typename Read>
DxfResult<void> read_table_record(SectionReader& section, const void* table, Read&& read) {
    section.placed.reset();
    if (auto r = read_one_record(section, std::forward<Read>(read)); !r) return r;
    if (section.placed) section.placed_in[table].at.push_back(*section.placed);
    return {};
}

// The records read, at the positions they went to (in the order read),
// take the file's order after the new drawing's own records that the file
// does not list, which keep theirs (a record that replaced one of them
// kept its place until now); the records put in the table otherwise (the
// record of a block that no table lists) follow, in the order they came.
template <typename Record>
void order_as_read(Table<Record>& table, const PlacedInTable& placed) {
    std::vector<std::size_t> rank(table.size(), SIZE_MAX);
    for (std::size_t i = 0; i < placed.at.size(); ++i)
        if (placed.at[i] < rank.size() && rank[placed.at[i]] == SIZE_MAX) rank[placed.at[i]] = i;
    std::vector<std::size_t> order(table.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto key = [&](std::size_t pos) {
        if (rank[pos] != SIZE_MAX) return std::pair{1, rank[pos]};
        return std::pair{pos < placed.held_before ? 0 : 2, pos};
    };
    if (std::ranges::is_sorted(order, {}, key)) return;
    std::ranges::sort(order, {}, key);
    table.reorder(order);
}

// The loop every table shares: a code-0 "ENDTAB" or the end of the stream
// ends it (or, said, the next "TABLE" or the section's end); a code-0 pair
// with the record name reads a record; a code-5 pair outside the records is
// the table's own handle (also its control handle in the header); every
// other pair goes to other (which may read a group) and is otherwise
// dropped. Where each record went is kept (SectionReader::placed_in): the
// table takes the order the file lists its records once the file is read.
template <typename Record, typename ReadRecord, typename Other>
DxfResult<void> read_table_loop(SectionReader& section, CadDocument& doc, Table<Record>& table, Handle& control,
                                std::string_view record_name, ReadRecord&& read_record, Other&& other) {
    PlacedInTable& placed = section.placed_in.try_emplace(&table, PlacedInTable{table.size(), false, {}}).first->second;
    const bool given_again = std::exchange(placed.given, true);
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        DxfCodePair& p = **pair;
        if (p.code == 0) {
            if (p.value == "ENDTAB") return {};
            // A table whose ENDTAB is missing ends where the next table
            // begins or its section ends; the marker goes back to the
            // section.
            if (p.value == "TABLE" || p.value == "ENDSEC" || begins_next_section(p)) {
                const bool by_next_table = p.value == "TABLE";
                section.stream.push_back(std::move(p));
                say_table_closed(doc, record_name, by_next_table);
                return {};
            }
            if (p.value == record_name) {
                if (auto r = read_table_record(section, &table, read_record); !r) return r;
            } else if (section.frame && section.frame->leaves_out(section.stream)) {
                // Left out of a table whose name is missing (said with its
                // name).
                if (auto r = skip_record(section.stream); !r) return r;
            } else {
                // Its pairs pass as the table's own.
                section.notes.skipped_record(std::string(record_name), std::move(p.value));
            }
            continue;
        }
        if (p.code == 5) {
            if (auto h = parse_handle_text(p.value)) {
                // A table given again under the handle it holds already is
                // the same table.
                if (const auto it = section.held.controls.find(*h);
                    it != section.held.controls.end() && it->second == &table)
                    continue;
                // Given again under another handle, it is the same table
                // all the same: its control keeps the handle it was first
                // given, with its extension dictionary and extended data,
                // and what names the later handle names the control (no
                // record holds that handle for it, and none is given it).
                if (const std::optional<Handle> first = given_again ? section.held.control_of(&table) : std::nullopt) {
                    section.held.joined_controls.emplace_back(&table, *h);
                    doc.claim_handle(*h);
                    say_control_given_again(doc, record_name, *h, *first);
                    continue;
                }
                // A control whose handle a record read before it holds (a
                // control, a table record, an entity, an object) waits for
                // its own, with what the file gives with it.
                if (section.held.for_control(doc, *h))
                    doc.wait({CadDocument::WaitingRecord::Control{&table}, *h, {}});
                table.set_handle(*h);
                control = *h;
                section.controls.emplace_back(&table, *h);
                section.held.controls.try_emplace(*h, &table);
            }
            continue;
        }
        if (auto r = other(p); !r) return r;
    }
}

inline DxfResult<void> no_other_pairs(const DxfCodePair&) { return {}; }

// The waiting entry of a table's control that brought `read`, if it waits.
inline CadDocument::WaitingRecord* waiting_control(CadDocument& doc, const void* table, Handle read) {
    if (!doc.waiting_records) return nullptr;
    for (auto it = doc.waiting_records->rbegin(); it != doc.waiting_records->rend(); ++it)
        if (const auto* c = std::get_if<CadDocument::WaitingRecord::Control>(&it->place);
            c && c->table == table && it->read == read)
            return &*it;
    return nullptr;
}

// The table loop that also keeps the table's extension dictionary (its
// head's "{ACAD_XDICTIONARY" group) and its extended data, filed under the
// table's handle when the table ends (kept with the control, for one that
// waits or moves). A table given again under another control handle gives
// its control only what it lacks: the first stays its own.
template <typename Record, typename ReadRecord>
DxfResult<void> read_table_loop_with_dictionary(SectionReader& section, CadDocument& doc, Table<Record>& table,
                                                Handle& control, std::string_view record_name,
                                                ReadRecord&& read_record) {
    const std::size_t joined_before = section.held.joined_controls.size();
    CadDocument::FiledData own;
    auto read = read_table_loop(section, doc, table, control, record_name, std::forward<ReadRecord>(read_record),
                                [&](const DxfCodePair& p) -> DxfResult<void> {
                                    if (p.code == 1001)
                                        return read_extended_data_into(section.stream, p, [&](ExtendedData& data) {
                                            if (!own.xdata) own.xdata.emplace();
                                            for (ExtendedDataRecord& r : data.records_mut())
                                                own.xdata->add_record(std::move(r));
                                        });
                                    if (p.code != 102 || trim_white_space(p.value) != "{ACAD_XDICTIONARY") return {};
                                    auto d = read_xdictionary_handle(section.stream);
                                    if (!d) return std::unexpected(std::move(d.error()));
                                    if (*d) own.extension_dictionary = *d;
                                    return {};
                                });
    if (!read) return read;
    doc.claim_handle(table.handle());
    if (!own.extension_dictionary && !own.xdata) return {};
    const bool joined = section.held.joined_controls.size() > joined_before;
    const auto give = [&](CadDocument::FiledData& to) {
        if (own.extension_dictionary && !(joined && to.extension_dictionary))
            to.extension_dictionary = own.extension_dictionary;
        if (own.xdata && !(joined && to.xdata)) to.xdata = std::move(own.xdata);
    };
    if (CadDocument::WaitingRecord* w = waiting_control(doc, &table, table.handle())) {
        give(w->filed);
        return {};
    }
    // A table record of the table read after its control keeps the
    // handle (finish_record), the control moves with what is its own.
    if (auto kept = section.filed_for_controls.find(table.handle()); kept != section.filed_for_controls.end()) {
        give(kept->second);
        return {};
    }
    if (joined && !doc.objects.contains(table.handle())) {
        if (doc.extension_dictionaries.contains(table.handle())) own.extension_dictionary.reset();
        if (doc.object_xdata.contains(table.handle())) own.xdata.reset();
    }
    // An object read before the table (OBJECTS ahead of TABLES) keeps the
    // handle, the control moves; what was filed for the object stays its own.
    if (doc.objects.contains(table.handle()))
        section.filed_for_objects.try_emplace(table.handle(), doc.take_filed_under(table.handle()));
    doc.file_under(table.handle(), std::move(own));
    return {};
}

// A table of the drawing, named with its header slot by member, read with
// its record reader.
template <typename Record>
DxfResult<void> read_records_table(SectionReader& section, CadDocument& doc, Table<Record> CadDocument::*table,
                                   Handle HeaderVariables::*control, std::string_view record_name,
                                   DxfResult<void> (*read_record)(SectionReader&, CadDocument&)) {
    return read_table_loop_with_dictionary(section, doc, doc.*table, doc.header.*control, record_name,
                                           [&] { return read_record(section, doc); });
}

// Defines read_table, the reader of the drawing's table `member` (its
// header slot member_control), each record with read_record, and
// read_outside, the reader of one record that stands outside any table.
#define PLOTWERK_TABLE_READER(read_table, read_outside, member, record_name, read_record)                       \
    DxfResult<void> read_table(SectionReader& section, CadDocument& doc) {                                       \
        return read_records_table(section, doc, &CadDocument::member, &HeaderVariables::member##_control,       \
                                  record_name, read_record);                                                     \
    }                                                                                                            \
    DxfResult<void> read_outside(SectionReader& section, CadDocument& doc) {                                     \
        return read_table_record(section, &doc.member, [&] { return read_record(section, doc); });              \
    }

// The readers of the DIMSTYLE, UCS and VIEW tables, and of one record of
// each that stands outside any table.
DxfResult<void> read_dimstyle_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_ucs_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_view_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_dimstyle_outside_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_ucs_outside_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_view_outside_table(SectionReader& section, CadDocument& doc);
// One record of the APPID, VPORT, LTYPE and STYLE tables that stands
// outside any table.
DxfResult<void> read_appid_outside_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_vport_outside_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_linetype_outside_table(SectionReader& section, CadDocument& doc);
DxfResult<void> read_textstyle_outside_table(SectionReader& section, CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader::tables

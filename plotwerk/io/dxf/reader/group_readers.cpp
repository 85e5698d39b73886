/*
 * Turns the pairs that may trail a record into typed values: runs of extended data, and the 102
 * groups for reactors and the extension dictionary. read_extended_data does the parsing for all
 * the extended-data entry points; the others put pairs back on the stream, let it run, and then
 * return the pair that ended the run to the stream. Recorded pairs are taken, and recording is
 * switched off, before they are replayed. A value that does not parse is left out, while a stream
 * error ends the read and is passed up.
 */
#include "plotwerk/io/dxf/reader/group_readers.hpp"

#include <algorithm>

#include "plotwerk/group_code_value.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte length of the UTF-8 character that starts with this byte (1 for
// a stray continuation byte, so that every byte is walked once).
std::size_t char_length(unsigned char lead) noexcept {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    // F8 and above start no UTF-8 character, so they count as one byte, like a stray continuation
    // byte.
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// A chunk of one or two characters as an unsigned 8-bit hexadecimal number
// (one leading "+" skipped).
std::optional<std::uint8_t> hex_chunk(std::string_view chunk) noexcept {
    // The caller passes at most two characters, so the result fits eight bits: "7F" gives 7 * 16 +
    // 15 = 127, "+A" gives 10, and "+" alone gives nothing.
    if (!chunk.empty() && chunk.front() == '+') chunk.remove_prefix(1);
    if (chunk.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : chunk) {
        const int d = hex_value(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return static_cast<std::uint8_t>(v);
}

// The bytes of a 1004 text: chunks of two characters from the start, the
// last one single when the count is odd; chunks that are no number drop.
std::vector<std::uint8_t> binary_chunks(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2 + 1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        // Chunks are counted in characters, not bytes, so a multi-byte character takes one place
        // and only its own chunk drops. "1A2" gives 0x1A and 0x02.
        for (int n = 0; n < 2 && end < text.size(); ++n)
            end = std::min(text.size(), end + char_length(static_cast<unsigned char>(text[end])));
        if (auto b = hex_chunk(text.substr(pos, end - pos))) out.push_back(*b);
        pos = end;
    }
    return out;
}

bool is_xdata_point_code(std::int32_t c) noexcept {
    return (c >= 1010 && c <= 1013) || (c >= 1020 && c <= 1023) || (c >= 1030 && c <= 1033);
}

// Codes that belong to a run of extended data, 1001 apart.
bool is_xdata_value_code(std::int32_t c) noexcept {
    return (c >= 1000 && c <= 1005 && c != 1001) || is_xdata_point_code(c) || (c >= 1040 && c <= 1042) ||
           c == 1070 || c == 1071;
}

// The point being assembled from its x, y and z groups.
struct PointState {
    std::optional<double> x, y, z;
    std::uint8_t group = 0;
    bool has_group = false;

    void clear() noexcept {
        // The old group number may stay: it is not consulted while has_group is off.
        has_group = false;
        x.reset();
        y.reset();
        z.reset();
    }
};

XDataValue::Kind point_kind(std::int32_t code) noexcept {
    // The last digit picks the kind for x, y and z codes alike: 1011, 1021 and 1031 all leave 1, a
    // WorldPosition.
    switch (code % 10) {
    case 0: return XDataValue::Kind::Point3D;
    case 1: return XDataValue::Kind::WorldPosition;
    case 2: return XDataValue::Kind::WorldDisplacement;
    default: return XDataValue::Kind::WorldDirection;
    }
}

// Builds a point over several calls: an x code starts afresh and drops an unfinished point, a z
// code closes it. With 1010, 1020 and 1030 holding 1, 2 and 3, the third call adds the Point3D (1,
// 2, 3).
void take_point_group(const DxfCodePair& p, PointState& st, std::vector<XDataValue>& values) {
    const std::int32_t c = p.code;
    if (c >= 1010 && c <= 1013) st.clear();
    const auto g = GroupCodeValueType::coordinate_group_raw(c);
    const auto a = GroupCodeValueType::coordinate_axis_raw(c);
    if (!g || !a) return;
    // A coordinate is stored only if its group matches the one before it; a text that is no number
    // leaves its axis empty.
    if (!st.has_group || *g == st.group) {
        if (auto v = p.as_double()) (*a == 0 ? st.x : *a == 1 ? st.y : st.z) = *v;
    }
    st.has_group = true;
    st.group = *g;
    if (c >= 1030 && c <= 1033) {
        // x and y must both be present, while a missing z counts as 0.0. Without them no value is
        // added.
        if (st.x && st.y) values.push_back(XDataValue::point(point_kind(c), Vector3{*st.x, *st.y, st.z.value_or(0.0)}));
        st.clear();
    }
}

void take_value(const DxfCodePair& p, PointState& st, std::vector<XDataValue>& values) {
    switch (p.code) {
    case 1000: values.push_back(XDataValue::string(p.value)); return;
    case 1002: values.push_back(XDataValue::control_string(p.value)); return;
    case 1003: values.push_back(XDataValue::layer_name(p.value)); return;
    case 1004: values.push_back(XDataValue::binary_data(binary_chunks(p.value))); return;
    case 1005:
        if (auto h = parse_handle_text(p.value)) values.push_back(XDataValue::database_handle(*h));
        return;
    case 1040:
    case 1041:
    case 1042:
        if (auto v = p.as_double())
            values.push_back(p.code == 1040   ? XDataValue::real(*v)
                             : p.code == 1041 ? XDataValue::distance(*v)
                                              : XDataValue::scale_factor(*v));
        return;
    case 1070:
        if (auto v = p.as_i16()) values.push_back(XDataValue::integer16(*v));
        return;
    case 1071:
        if (auto v = p.as_i32()) values.push_back(XDataValue::integer32(*v));
        return;
    // read_extended_data passes on value codes only, so what is left here is a point code.
    default: take_point_group(p, st, values); return;
    }
}

// Objects whose extended data is kept with the object itself. A table
// style keeps it among its groups for its DXF replay, and in the drawing's
// map as well, from which the DWG writer takes it.
bool keeps_own_xdata(const ObjectType& object) noexcept {
    return object.get_if<XRecord>() || object.get_if<UnderlayDefinition>() || object.get_if<Field>() ||
           object.get_if<ArchObject>() || object.get_if<UnsupportedObject>() || object.get_if<AssociativeObject>();
}

// Reads and drops pairs until the first 102 pair (consumed) or the end,
// handing every other pair to f.
template <typename F>
DxfResult<void> read_to_group_end(DxfStreamReader& stream, F&& f) {
    LentPair lent(stream);
    for (;;) {
        auto more = stream.read_pair_into(lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        // Any 102 pair ends the group, whatever its text. The end of the stream is no error
        // either: the caller keeps what f has gathered.
        if (!*more || lent.get().code == 102) return {};
        f(lent.get());
    }
}

// Keeps a record's extended data under its handle, unless the object of
// that handle holds its extended data itself.
DxfResult<void> file_recorded_xdata(DxfStreamReader& stream, CadDocument& doc, std::vector<DxfCodePair> pairs,
                                    Handle handle) {
    if (pairs.empty()) return {};
    if (const ObjectType* object = doc.get_object(handle); object && keeps_own_xdata(*object)) return {};
    // Pushed last to first so that they are read first to last: A, B, C go back as C, B, A. This
    // needs a stream that stacks pushed pairs; the single slot of DxfFileReader would keep just
    // the last one pushed.
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) stream.push_back(std::move(*it));
    auto run = read_extended_data(stream);
    if (!run) return std::unexpected(std::move(run.error()));
    // The recorded pairs carry no end mark, so the run reads on into the live stream. The pair it
    // stopped at belongs to the caller's next read.
    if (run->pending) stream.push_back(std::move(*run->pending));
    // A second record with the same handle replaces the data of the first.
    if (!run->data.empty()) doc.object_xdata.insert_or_assign(handle, std::move(run->data));
    return {};
}

}  // namespace

DxfResult<ExtendedDataRun> read_extended_data(DxfStreamReader& stream) {
    ExtendedDataRun run;
    std::optional<ExtendedDataRecord> open;
    PointState point;
    LentPair lent(stream);
    for (;;) {
        auto more = stream.read_pair_into(lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        DxfCodePair& p = lent.get();
        if (p.code == 1001) {
            // A record is filed when the next 1001 arrives, and the last one after the loop, so an
            // application name without values still gives a record.
            if (open) run.data.add_record(std::move(*open));
            open.emplace(std::move(p.value));
            continue;
        }
        if (!is_xdata_value_code(p.code)) {
            run.pending = std::move(p);
            break;
        }
        // Value pairs ahead of the first 1001 have no record to go to and are dropped.
        if (open) take_value(p, point, open->values);
    }
    if (open) run.data.add_record(std::move(*open));
    return run;
}

DxfResult<ExtendedData> read_extended_data_from(DxfStreamReader& stream, DxfCodePair first) {
    // The 1001 pair goes back first because read_extended_data opens a record only on a 1001 it
    // reads itself.
    stream.push_back(std::move(first));
    auto run = read_extended_data(stream);
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->pending) stream.push_back(std::move(*run->pending));
    return std::move(run->data);
}

DxfResult<void> read_object_xdata(DxfStreamReader& stream, CadDocument& doc) {
    RecordedXData recorded = stream.take_recorded_xdata();
    // Recording must be off before store_recorded_xdata replays the pairs.
    stream.record_xdata(false);
    return store_recorded_xdata(stream, doc, std::move(recorded));
}

DxfResult<void> read_recorded_object_xdata(DxfStreamReader& stream, const ObjectType& object,
                                           std::optional<ExtendedData>& xdata) {
    // The recording is taken and stopped here too, so both branches leave the stream in the same
    // state; only the pairs are discarded.
    if (keeps_own_xdata(object)) {
        (void)stream.take_recorded_xdata();
        stream.record_xdata(false);
        return {};
    }
    auto data = read_recorded_xdata(stream);
    if (!data) return std::unexpected(std::move(data.error()));
    if (!data->empty()) xdata = std::move(*data);
    return {};
}

DxfResult<ExtendedData> read_recorded_xdata(DxfStreamReader& stream) {
    RecordedXData recorded = stream.take_recorded_xdata();
    stream.record_xdata(false);
    // With nothing to replay, the run would start on the caller's next pairs instead, so the
    // stream is left untouched.
    if (recorded.pairs.empty()) return ExtendedData{};
    for (auto it = recorded.pairs.rbegin(); it != recorded.pairs.rend(); ++it) stream.push_back(std::move(*it));
    auto run = read_extended_data(stream);
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->pending) stream.push_back(std::move(*run->pending));
    return std::move(run->data);
}

DxfResult<void> store_recorded_xdata(DxfStreamReader& stream, CadDocument& doc, RecordedXData recorded) {
    // Without a readable handle there is no key to file the data under; the recorded pairs are
    // dropped and the read goes on.
    if (!recorded.handle_text) return {};
    const auto handle = parse_handle_text(*recorded.handle_text);
    if (!handle) return {};
    return file_recorded_xdata(stream, doc, std::move(recorded.pairs), *handle);
}

DxfResult<bool> read_annotative_xdata(DxfStreamReader& stream, DxfCodePair first) {
    auto data = read_extended_data_from(stream, std::move(first));
    if (!data) return std::unexpected(std::move(data.error()));
    const ExtendedDataRecord* record = data->get_record("AcadAnnotative");
    return record && is_annotative(*record);
}

bool is_annotative(const ExtendedDataRecord& record) noexcept {
    // Later 16-bit values override earlier ones: 1 then 0 gives false, 0 then 1 gives true. Values
    // of other kinds are passed over.
    std::optional<std::int32_t> last;
    for (const XDataValue& v : record.values)
        if (v.kind() == XDataValue::Kind::Integer16) last = v.as_integer();
    return last.has_value() && *last != 0;
}

DxfResult<void> skip_defined_group(DxfStreamReader& stream) {
    LentPair lent(stream);
    for (;;) {
        auto more = stream.read_pair_into(lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        // Unlike read_to_group_end, this goes on past a 102 pair with any other text, such as the
        // opening of an inner group.
        if (lent.get().code == 102 && trim_white_space(lent.get().value) == "}") return {};
    }
}

DxfResult<std::vector<Handle>> read_reactor_handles(DxfStreamReader& stream) {
    std::vector<Handle> handles;
    auto done = read_to_group_end(stream, [&](const DxfCodePair& p) {
        if (p.code != 330) return;
        // Handles keep their file order, duplicates included.
        if (auto h = parse_handle_text(p.value)) handles.push_back(*h);
    });
    if (!done) return std::unexpected(std::move(done.error()));
    return handles;
}

DxfResult<std::optional<Handle>> read_xdictionary_handle(DxfStreamReader& stream) {
    std::optional<Handle> dictionary;
    auto done = read_to_group_end(stream, [&](const DxfCodePair& p) {
        if (p.code != 360) return;
        // An unreadable 360 leaves an earlier handle in place.
        if (auto h = parse_handle_text(p.value)) dictionary = *h;
    });
    if (!done) return std::unexpected(std::move(done.error()));
    return dictionary;
}

}  // namespace plotwerk::io::dxf::reader

#pragma once
// Readers of the groups that may follow any record: extended data (1001
// and the 1000..1071 groups after it), the 102 groups (reactors, the
// extension dictionary, any other defined group), and the extended data
// that the pair stream recorded while a table record or object was read.
// Only stream errors stop them; values that do not parse are dropped.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk::io::dxf::reader {

// One run of extended data and the pair that ended it (none at the end of
// the stream).
struct ExtendedDataRun {
    ExtendedData data;
    std::optional<DxfCodePair> pending;
};

// Reads a run of extended data; the stream stands at its first 1001 pair.
// The pending pair is not pushed back: the caller decides.
DxfResult<ExtendedDataRun> read_extended_data(DxfStreamReader& stream);

// Reads the run that begins with the given 1001 pair (the caller has just
// read it); the pair after the run is pushed back.
DxfResult<ExtendedData> read_extended_data_from(DxfStreamReader& stream, DxfCodePair first);

// Stops recording and keeps the recorded extended data of the record just
// read in the document's object extended-data map under its handle.
DxfResult<void> read_object_xdata(DxfStreamReader& stream, CadDocument& doc);
// The same for an object that waits for its handle: the extended data goes
// with it, into xdata (left alone when there is none, or when the object
// keeps its extended data itself).
DxfResult<void> read_recorded_object_xdata(DxfStreamReader& stream, const ObjectType& object,
                                           std::optional<ExtendedData>& xdata);
// The extended data recorded while a record was read (recording stops);
// empty when there was none.
DxfResult<ExtendedData> read_recorded_xdata(DxfStreamReader& stream);
// The same with a recording the caller has already taken (recording must
// already be off).
DxfResult<void> store_recorded_xdata(DxfStreamReader& stream, CadDocument& doc, RecordedXData recorded);

// Whether an "AcadAnnotative" record marks its owner annotative: its last
// 16-bit value is present and not 0.
bool is_annotative(const ExtendedDataRecord& record) noexcept;

// Reads the run that begins with the given 1001 pair (the caller has just
// read it) and tells whether its "AcadAnnotative" data says the record is
// annotative. The run itself is dropped; the pair after it is pushed back.
DxfResult<bool> read_annotative_xdata(DxfStreamReader& stream, DxfCodePair first);

// After a 102 pair that opens a group: drops pairs up to and including the
// 102 pair "}" (nested groups are not counted).
DxfResult<void> skip_defined_group(DxfStreamReader& stream);
// After "{ACAD_REACTORS": the 330 handles up to the next 102 pair.
DxfResult<std::vector<Handle>> read_reactor_handles(DxfStreamReader& stream);
// After "{ACAD_XDICTIONARY": the last readable 360 handle up to the next
// 102 pair.
DxfResult<std::optional<Handle>> read_xdictionary_handle(DxfStreamReader& stream);

// The extended data from its 1001 pair first on, handed to apply.
template <typename Apply>
DxfResult<void> read_extended_data_into(DxfStreamReader& stream, DxfCodePair first, Apply&& apply) {
    auto data = read_extended_data_from(stream, std::move(first));
    if (!data) return std::unexpected(std::move(data.error()));
    apply(*data);
    return {};
}

// A reactor or extension-dictionary group of a record that keeps both (its
// reactors and xdictionary_handle), after its 102 pair p: read into the
// record. False for any other 102 group, which is left to the caller.
template <typename R>
DxfResult<bool> read_owner_group(DxfStreamReader& stream, const DxfCodePair& p, R& r) {
    const std::string_view text = trim_white_space(p.value);
    if (text == "{ACAD_REACTORS") {
        auto reactors = read_reactor_handles(stream);
        if (!reactors) return std::unexpected(std::move(reactors.error()));
        r.reactors = std::move(*reactors);
        return true;
    }
    if (text != "{ACAD_XDICTIONARY") return false;
    auto dictionary = read_xdictionary_handle(stream);
    if (!dictionary) return std::unexpected(std::move(dictionary.error()));
    if (*dictionary) r.xdictionary_handle = *dictionary;
    return true;
}

}  // namespace plotwerk::io::dxf::reader

#pragma once
// TABLECONTENT: the data of a table (columns, rows with their cells, the
// contents of each cell with their values and formats, merged ranges and
// the table-wide format) as nested blocks of groups, each opened by a
// group 1 "..._BEGIN" marker and closed by a group 309 "..._END" marker.
//
// Every reader here stops at its end marker, at a code-0 pair (pushed back,
// so that the enclosing readers stop there too) or at the end of the
// stream; a missing end marker costs nothing of what was read. Values of
// the wrong kind take the neutral value each reader names; only a failed
// pair read is an error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/entities/table_entity.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dxf::reader {

// A kept group list read as a pair stream, for reading an object again
// from the groups it was read with.
class PairListReader final : public DxfStreamReader {
public:
    explicit PairListReader(const PreservedPairs& pairs) noexcept : pairs_(pairs) {}
    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    void push_back(DxfCodePair pair) override { pushed_.push_back(std::move(pair)); }
    DxfResult<void> reset() override;
    void set_encoding(std::optional<LegacyEncoding>) override {}
    DiagnosticContext diagnostic_context() const override { return {}; }

private:
    const PreservedPairs& pairs_;
    std::size_t next_ = 0;
    std::vector<DxfCodePair> pushed_;
};

// What the object's groups give: the name and description of its linked
// data, and the columns, rows, linked-data handles (further_handles),
// merged ranges, table style and table-wide cell style override in the
// table record that the ACAD_TABLE entity uses too.
struct TableContentValues {
    std::string name;
    std::string description;
    TableEntity table;
    friend bool operator==(const TableContentValues&, const TableContentValues&) = default;
};

// The whole object, held as its groups: every group after the handle and
// the owner, in file order (the reactors and extension dictionary are
// taken from them too).
DxfResult<TableContent> read_table_content_object(DxfStreamReader& stream);
// The content the groups of an object hold.
TableContentValues table_content_values(const TableContent& content);

// After 300 "VALUE", 301 "DATAMAP_VALUE" or the like, up to the 304 group.
DxfResult<CellValue> read_table_value(DxfStreamReader& stream);
// After 300 "CONTENTFORMAT", up to "CONTENTFORMAT_END": the format values
// of a content (the other fields keep their defaults).
DxfResult<CellContent> read_table_content_format(DxfStreamReader& stream);
// After 1 "TABLEFORMAT_BEGIN", up to "TABLEFORMAT_END": the style, or
// nothing when the block says it holds no data (170 not set).
DxfResult<std::optional<CellStyle>> read_table_cell_style_override(DxfStreamReader& stream);
// After 301 "CUSTOMDATA", up to "DATAMAP_END".
DxfResult<std::vector<TableCustomData>> read_table_custom_data(DxfStreamReader& stream);

}  // namespace plotwerk::io::dxf::reader

#pragma once
// The cells of an inline ACAD_TABLE: each begins with a 171 group and holds
// its own fields, a per-cell style override, one content and the value
// block between a 301 and a 304 group.

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/entities/table_entity.hpp"

namespace plotwerk::io::dxf::reader {

class TableCellReader {
public:
    // Inside the value block 11, 21 and 31 are the value's point, not the
    // table's direction.
    bool value_mode() const noexcept { return value_mode_; }
    bool cell_open() const noexcept { return open_.has_value(); }

    // A 171 group: the open cell is finished and a new one begins.
    void start_cell(const DxfCodePair& pair);
    // Any other group while a cell is open; groups it does not name are
    // dropped. marker is the table's last subclass marker.
    void take(const DxfCodePair& pair, std::string_view marker);
    // The finished cells in the order of their 171 groups, the open one
    // last.
    std::vector<TableCell> finish();
    // A cell's text given over several groups (its 2 groups and its 1) is
    // joined as the file holds it and decoded once, through joined.
    void join_texts_with(JoinedText* joined) noexcept { joined_ = joined; }

private:
    // Adds a text group to the content; the joined groups go in when a
    // group of another code comes, or the cell ends.
    void add_text(CellContent& content, const DxfCodePair& p);
    void flush_text();

    JoinedText* joined_ = nullptr;
    std::vector<TableCell> cells_;
    std::optional<TableCell> open_;
    std::optional<std::size_t> open_attribute_;
    bool value_mode_ = false;
};

}  // namespace plotwerk::io::dxf::reader

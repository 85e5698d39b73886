#pragma once
// CELLSTYLEMAP: the named cell styles of table styles. The groups come as
// one flat run: 300 "CELLSTYLE" starts a style, a group 1 ending in
// "_BEGIN" opens a block inside it and a group 309 ending in "_END" closes
// it; every value group means what the open block makes of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/objects/styles.hpp"

namespace plotwerk::io::dxf::reader {

// Takes the style groups one pair at a time. Each style keeps the model
// values the binary form gives it too (the row style, its id, class and
// name) and, in its data, the groups it was read from, so that the values
// the model has no place for are written back as they came.
class CellStyleMapRules {
public:
    void take(const DxfCodePair& pair);
    std::vector<NamedTableCellStyle> finish();

private:
    // A border while its grid format is open.
    struct Border {
        std::int32_t mask = 0;
        TableCellBorder border{};
        double spacing = 0;
    };
    // The last style and what the model takes from it at its end.
    struct Style {
        NamedTableCellStyle named{};
        Color background = Color::by_layer();
        std::vector<Border> borders;
    };
    Style* last() noexcept { return styles_.empty() ? nullptr : &styles_.back(); }
    Border* last_border() noexcept {
        Style* s = last();
        return s && !s->borders.empty() ? &s->borders.back() : nullptr;
    }
    void new_border(std::int32_t mask);

    std::vector<Style> styles_;
    std::optional<std::string> block_;  // the text of the last group 1
    std::int32_t mask_ = 0;
    bool grid_open_ = false;
};

// The map is held as a data object of kind 2 whose groups (every group
// after the handle and the owner, in file order) are the map itself; these
// give its named cell styles.
std::vector<NamedTableCellStyle> cell_styles_of(const PreservedPairs& groups);
// The whole object: handle, owner, reactors and extension dictionary, and
// the groups.
DxfResult<DataObject> read_cell_style_map_object(DxfStreamReader& stream);

}  // namespace plotwerk::io::dxf::reader

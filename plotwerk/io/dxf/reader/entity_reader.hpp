#pragma once
// The group codes every DXF entity carries, and the readers of the first
// entity kinds.

#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/curves.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Applies one of the common entity codes to the entity's common data; false
// (and nothing changed) for any other code.
DxfResult<bool> try_read_common_entity_code(SectionReader& section, const DxfCodePair& pair,
                                            EntityCommon& common);

// The graphics in an entity's common part, after "100 AcDbEntity" and
// before the kind's own subclass marker: 92 (160 from AC1024) declares the
// byte count and 310 groups carry the bytes. After its marker a kind may use
// the same codes for its own values (a hatch's boundary paths, a mesh's
// counts), so every record loop offers each pair here before the kind's own
// codes see it.
class CommonGraphics {
public:
    // True when the pair was graphics and is used up. A 100 pair is only
    // followed (the marker is compared exactly) and is left to the caller.
    // Every pair of every record comes here: the pairs that cannot be
    // graphics are told at once.
    bool take(const DxfCodePair& pair) {
        if (pair.code == 100) {
            in_common_part_ = std::string_view(pair.value) == "AcDbEntity";
            return false;
        }
        if (!in_common_part_ || (pair.code != 92 && pair.code != 160 && pair.code != 310)) return false;
        take_graphics(pair);
        return true;
    }
    // Stores the bytes, cut to the declared size, when a size above 0 was
    // declared or a byte came; else the entity's graphics stay as they are.
    void finish(EntityCommon& common) {
        if (declared_ != 0 || !bytes_.empty()) store(common);
    }

private:
    void take_graphics(const DxfCodePair& pair);
    void store(EntityCommon& common);

    bool in_common_part_ = false;
    std::uint64_t declared_ = 0;
    std::vector<std::uint8_t> bytes_;
};

// A true colour (420): an integer from -2^31 to 2^32-1 whose bits 16-23,
// 8-15 and 0-7 are red, green and blue; a boolean is no colour.
std::optional<Color> true_color_of(const DxfCodePair& pair) noexcept;

DxfResult<Line> read_line(SectionReader& section);
DxfResult<Arc> read_arc(SectionReader& section);
DxfResult<Point> read_point(SectionReader& section);
DxfResult<Circle> read_circle(SectionReader& section);
// Keeps an entity of a kind without its own reader: the common codes go to
// its common data, every other pair is kept as read. With own_groups_after_marker
// the groups after a subclass marker other than "AcDbEntity" are the kind's
// own (a colour or handle there is the kind's value) and are all kept, the
// extended data excepted.
DxfResult<UnknownEntity> read_custom_entity(SectionReader& section, std::string_view type_name,
                                            bool own_groups_after_marker = false);

}  // namespace plotwerk::io::dxf::reader

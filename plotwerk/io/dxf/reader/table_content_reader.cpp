/*
 * Reads the nested blocks of a table content record into the table model: columns, rows, cells,
 * contents, values and formats. Each block function loops over one shared Source and, at an
 * opening marker, calls the function for the inner block, which consumes the pairs through its own
 * end marker, so the outer loop resumes right behind it. A record that stops early closes every
 * open block with what was read so far; only errors from the stream are passed up. The same walk
 * serves a live stream, whose pairs can be kept, and a kept list replayed through PairListReader.
 */
#include "plotwerk/io/dxf/reader/table_content_reader.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "plotwerk/io/dxf/cell_style_defaults.hpp"
#include "plotwerk/io/dxf/table_geometry_fields.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The pairs of the record being read: none at the end of the stream or at a
// code-0 pair, which is pushed back. The pairs read may be kept, in order.
struct Source {
    DxfStreamReader& stream;
    PreservedPairs* kept = nullptr;

    DxfResult<std::optional<DxfCodePair>> next() {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return std::optional<DxfCodePair>{};
        if ((*pair)->code == 0) {
            // Pushing the pair back lets each enclosing block meet it again and end as well, until
            // the caller of the outermost block finds it as the start of the next record.
            stream.push_back(std::move(**pair));
            return std::optional<DxfCodePair>{};
        }
        // The pair is kept before the block sees it, so during take the last kept entry is the
        // pair in hand. The pop_back calls in content_values and the positions noted in
        // value_block depend on this.
        if (kept) kept->emplace_back((*pair)->code, (*pair)->value);
        return pair;
    }
};

// Reads the pairs of one block into take(pair), which gives true at the
// block's end marker.
template <typename Take>
DxfResult<void> read_block(Source& src, Take&& take) {
    for (;;) {
        auto pair = src.next();
        if (!pair) return std::unexpected(std::move(pair.error()));
        // The end of the record closes the block without an error, so a missing end marker looks
        // the same to the caller as one that was found.
        if (!*pair) return {};
        auto done = take(**pair);
        if (!done) return std::unexpected(std::move(done.error()));
        if (*done) return {};
    }
}

bool is(const DxfCodePair& p, std::int32_t code, std::string_view text) { return p.code == code && p.value == text; }

std::int32_t integer(const DxfCodePair& p) { return p.as_i32().value_or(0); }
// The bits are kept, not the amount: -1 becomes 0xFFFFFFFF.
std::uint32_t word(const DxfCodePair& p) { return static_cast<std::uint32_t>(integer(p)); }
// Negative counts become 0; cast directly, -3 would turn into a huge size.
std::size_t count(const DxfCodePair& p) { return static_cast<std::size_t>(std::max(integer(p), 0)); }
double real(const DxfCodePair& p, double fallback) { return p.as_double().value_or(fallback); }

// The reading side of a content geometry (table_geometry_fields.hpp): the
// field of the pair's code takes its value, 0 for one that does not parse.
struct GeometryTake {
    const DxfCodePair& p;
    bool taken = false;
    void operator()(std::int32_t code, Vector3& v) {
        // A point's components lie 10 codes apart. For a field with base code 11, a pair with code
        // 21 gives 10 and sets y; a distance other than 0, 10 or 20 belongs to another field.
        const std::int32_t axis = p.code - code;
        if (axis != 0 && axis != 10 && axis != 20) return;
        (axis == 0 ? v.x : axis == 10 ? v.y : v.z) = real(p, 0.0);
        taken = true;
    }
    void operator()(std::int32_t code, double& v) { take(code, v, real(p, 0.0)); }
    void operator()(std::int32_t code, std::int32_t& v) { take(code, v, integer(p)); }
    template <typename T>
    void take(std::int32_t code, T& v, T value) {
        // Fields of other codes are passed over, and taken stays false if none matches.
        if (p.code != code) return;
        v = value;
        taken = true;
    }
};

// False for a code of no group.
bool take_content_geometry(CellContentGeometry& g, const DxfCodePair& p) {
    GeometryTake io{p};
    // The walk offers the fields with their codes to io, which fills the one that fits the pair.
    table_geometry_fields::walk(io, g, table_geometry_fields::kContentGeometry);
    return io.taken;
}
std::optional<Handle> handle(const DxfCodePair& p) {
    const Handle h = parse_dxf_handle(p.value);
    // A null handle counts as none, so a handle returned from here is never null.
    if (h.is_null()) return std::nullopt;
    return h;
}
Color colour(const DxfCodePair& p, Color fallback) {
    if (auto v = p.as_i16()) return Color::from_index(*v);
    return fallback;
}

// A content format as the format blocks give it.
struct ContentFormat {
    std::string text_style_name;
    std::optional<Handle> text_style;
    std::string value_format;
    // These defaults hold for whatever the block leaves out, and apply then writes them over the
    // target.
    double rotation = 0, scale = 1.0, text_height = 0.18;
    Color color = Color::by_block();
    std::uint32_t values[5] = {};  // 90 to 94

    // Every field listed is overwritten, including those the block did not give. Values set
    // earlier by other groups do not survive, so the order of blocks matters.
    void apply(CellContent& c) const {
        c.text_style_name = text_style_name;
        c.text_style = text_style;
        c.value_format = value_format;
        c.rotation = rotation;
        c.scale = scale;
        c.text_height = text_height;
        c.content_color = color;
        c.content_flags = static_cast<std::int32_t>(values[0]);
        c.content_property_flags = values[1];
        c.value_data_type = values[2];
        c.value_unit_type = values[3];
        c.alignment = values[4];
    }
    // The same format for a style: the scale goes to block_scale, the first word to the content
    // override flags, and the alignment is narrowed to 16 bits.
    void apply(CellStyle& s) const {
        s.text_style_name = text_style_name;
        s.text_style = text_style;
        s.value_format = value_format;
        s.rotation = rotation;
        s.block_scale = scale;
        s.text_height = text_height;
        s.content_color = color;
        s.content_override_flags = values[0];
        s.content_property_flags = values[1];
        s.value_data_type = values[2];
        s.value_unit_type = values[3];
        s.alignment = static_cast<std::int16_t>(values[4]);
    }
};

// Reads up to the 304 group. The opening marker must already have been consumed, since nothing
// here looks for it.
DxfResult<CellValue> value_block(Source& src) {
    CellValue v;
    // The text over its 1 and 2 groups is one, decoded once joined; the
    // kept groups are mended to give it.
    JoinedText text(src.stream);
    std::vector<std::size_t> kept_at;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        auto point = [&]() -> Vector3& {
            // The point exists only if at least one of 11, 21 and 31 came; components not given
            // stay as a new Vector3 has them.
            if (!v.point) v.point = Vector3{};
            return *v.point;
        };
        switch (p.code) {
        case 1:
        case 2:
            text.add(p);
            // Source has just kept this pair, so its position is the last one. Positions stay
            // valid while the list grows, which pointers would not.
            if (src.kept) kept_at.push_back(src.kept->size() - 1);
            break;
        case 11: point().x = real(p, 0.0); break;
        case 21: point().y = real(p, 0.0); break;
        case 31: point().z = real(p, 0.0); break;
        case 90:
            v.raw_data_type = integer(p);
            v.value_type = cell_value_type_from(word(p));
            break;
        // 91 and 140 fill the same number, so the later group wins.
        case 91: v.number = static_cast<double>(integer(p)); break;
        case 140: v.number = real(p, 0.0); break;
        case 92: v.size = integer(p); break;
        case 93: v.format_flags = integer(p); break;
        case 94:
            v.raw_unit_type = integer(p);
            v.unit_type = static_cast<std::uint8_t>(value_unit_type_from(word(p)));
            break;
        case 300: v.format = p.value; break;
        case 302:
            // The unit type is compared as it stands at this moment, so the 94 has to come before
            // the 302 to count.
            if (v.raw_unit_type != 12) v.formatted_text = p.value;
            break;
        case 330: v.object_handle = handle(p); break;
        case 304: return true;
        default:
            // Long data is spread over several groups, and each appends its bytes in file order.
            if (p.code >= 310 && p.code <= 319) append_hex_bytes(v.bytes, trim_white_space(p.value));
            break;
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // The text can be taken only after the loop, because a 1 or 2 group may come anywhere in the
    // block. The kept groups are adjusted afterwards, as they need the decoded whole.
    v.text = text.take();
    if (src.kept) share_whole_text(*src.kept, kept_at, v.text);
    return v;
}

DxfResult<ContentFormat> content_format_block(Source& src) {
    ContentFormat f;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        switch (p.code) {
        case 7: f.text_style_name = p.value; break;
        case 300: f.value_format = p.value; break;
        case 340: f.text_style = handle(p); break;
        case 40: f.rotation = real(p, 0.0); break;
        // Here 140 is the scale and 144 the text height, the reverse of the groups of an inline
        // cell in TableCellReader.
        case 140: f.scale = real(p, 1.0); break;
        case 144: f.text_height = real(p, 0.18); break;
        case 62: f.color = colour(p, Color::by_block()); break;
        case 90:
        case 91:
        case 92:
        case 93:
        // The code gives the index: 92 goes to values[2], which apply stores as the value's data
        // type.
        case 94: f.values[p.code - 90] = word(p); break;
        // Only this text ends the block; a 309 with any other text is passed over.
        case 309: return p.value == "CONTENTFORMAT_END";
        default: break;
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return f;
}

// The margins as the file lists them: left, top, right, bottom, then the
// two spacings.
DxfResult<void> margins_block(Source& src, CellStyle& s) {
    std::vector<double> values;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        // The limit of six keeps the index into order below within its bounds; further 40 groups
        // are ignored.
        if (p.code == 40 && values.size() < 6) values.push_back(real(p, 0.0));
        return is(p, 309, "CELLMARGIN_END");
    });
    if (!read) return read;
    double* order[] = {&s.margin_left,  &s.margin_top,         &s.margin_right,
                       &s.margin_bottom, &s.spacing_horizontal, &s.spacing_vertical};
    // The values go by position. Two of them, 0.06 and 0.1, set the left and top margins and leave
    // the other four fields as they were.
    for (std::size_t i = 0; i < values.size(); ++i) *order[i] = values[i];
    return {};
}

DxfResult<CellBorder> grid_format_block(Source& src) {
    CellBorder b;
    b.line_weight = LineWeight::by_layer();
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        switch (p.code) {
        case 90: b.border_flags = word(p); break;
        // Only the low 16 bits count: 0x10002 gives 2, and whatever is not 2 gives 1.
        case 91: b.border_type = (word(p) & 0xFFFF) == 2 ? 2 : 1; break;
        case 92:
            // The low 16 bits are read as a signed number, so that negative weights survive: -3 is
            // masked to 0xFFFD and cast back to -3.
            if (auto v = p.as_i32()) b.line_weight = LineWeight::from_dxf(static_cast<std::int16_t>(*v & 0xFFFF));
            else b.line_weight = LineWeight::by_layer();
            break;
        // Text files give this flag as an integer, binary ones as a byte:
        // both count. 0 is a visible border, as in the binary form.
        case 93: b.visible = (word(p) & 0xFF) == 0; break;
        case 62: b.color = colour(p, Color::by_block()); break;
        case 340: b.handle = handle(p); break;
        case 40: b.double_line_spacing = real(p, 0.0); break;
        case 309: return p.value == "GRIDFORMAT_END";
        default: break;
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return b;
}

// Gives no style if the 170 group is missing or zero. The block is still read to its end in that
// case, so that the outer block continues at the right pair.
DxfResult<std::optional<CellStyle>> style_override_block(Source& src) {
    CellStyle s = default_cell_style();
    bool has_data = false;
    // The border that the next GRIDFORMAT block describes, as the 95 group before it gives it. It
    // stays in force until another 95 comes.
    std::uint32_t mask = 0;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        switch (p.code) {
        case 170: has_data = p.as_i16().value_or(0) != 0; break;
        case 171: s.margin_override_flags = static_cast<std::uint16_t>(p.as_i16().value_or(0)); break;
        case 90: {
            const auto kind = static_cast<std::uint8_t>(word(p) & 0xFF);
            // Only the low byte counts, and only 2 to 5 are taken as they are: 0x103 gives 3,
            // while 7 gives 1.
            s.style_type = kind >= 2 && kind <= 5 ? kind : 1;
            break;
        }
        case 91: s.property_override_flags = word(p); break;
        case 92: s.property_flags = word(p); break;
        case 93: s.content_layout_flags = word(p); break;
        case 62:
            s.background_color = colour(p, Color::by_block());
            // The fill follows from the colour: on for by-layer and index colours, off for the
            // other kinds. A value that does not parse becomes by-block and so turns it off.
            s.background_fill = s.background_color.kind() == Color::Kind::ByLayer ||
                                s.background_color.kind() == Color::Kind::Index;
            break;
        case 95: mask = word(p); break;
        case 300:
            if (p.value == "CONTENTFORMAT") {
                auto f = content_format_block(src);
                if (!f) return std::unexpected(std::move(f.error()));
                // This replaces all the content fields of the style, the defaults set at the start
                // included.
                f->apply(s);
            }
            break;
        case 301:
            if (p.value == "MARGIN")
                if (auto r = margins_block(src, s); !r) return std::unexpected(std::move(r.error()));
            break;
        case 302:
            if (p.value == "GRIDFORMAT") {
                auto b = grid_format_block(src);
                if (!b) return std::unexpected(std::move(b.error()));
                s.border_mask |= mask;
                // A single bit from 1 to 8 picks one of the four borders, so mask 4 sets
                // borders[2]. Any other mask, such as 16 or the combined 3, is kept with its
                // border in extra_borders; the numbers are not split into bits.
                switch (mask) {
                case 1: s.borders[0] = *b; break;
                case 2: s.borders[1] = *b; break;
                case 4: s.borders[2] = *b; break;
                case 8: s.borders[3] = *b; break;
                default: s.extra_borders.emplace_back(static_cast<std::int32_t>(mask), *b); break;
                }
            }
            break;
        case 309: return p.value == "TABLEFORMAT_END";
        default: break;
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    if (!has_data) return std::optional<CellStyle>{};
    return std::optional<CellStyle>(std::move(s));
}

DxfResult<std::vector<TableCustomData>> custom_data_block(Source& src) {
    std::vector<TableCustomData> out;
    std::string name;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        if (p.code == 300) {
            // The name waits for the next DATAMAP_VALUE. A 300 inside the value is its format and
            // is consumed by value_block, so it cannot replace the name.
            name = p.value;
        } else if (is(p, 301, "DATAMAP_VALUE")) {
            auto v = value_block(src);
            if (!v) return std::unexpected(std::move(v.error()));
            out.push_back({std::move(name), std::move(*v)});
            // A moved-from string has no defined text, so it is cleared; a value that comes
            // without a name then gets an empty one.
            name.clear();
        }
        return is(p, 309, "DATAMAP_END");
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return out;
}

// A content comes in two sections, the data and then its format. Only the end marker of the
// formatted section ends the block; the end of the data section merely switches its codes off.
DxfResult<CellContent> content_block(Source& src) {
    CellContent c;
    c.text_height = 0.18;
    bool content_mode = false, formatted_mode = false;
    // The index of the attribute whose text and number are still to come.
    std::optional<std::size_t> pending;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        if (is(p, 1, "CELLCONTENT_BEGIN")) content_mode = true;
        else if (is(p, 309, "CELLCONTENT_END")) content_mode = false;
        else if (is(p, 1, "FORMATTEDCELLCONTENT_BEGIN")) formatted_mode = true;
        else if (is(p, 309, "FORMATTEDCELLCONTENT_END")) return true;
        else if (content_mode) {
            switch (p.code) {
            case 90: {
                const auto t = static_cast<std::uint8_t>(word(p) & 0xFF);
                // Types other than 1, 2 and 4 are stored as 0, and a later 340 is then ignored.
                c.content_type = t == 1 || t == 2 || t == 4 ? t : 0;
                break;
            }
            case 300:
                if (p.value == "VALUE") {
                    auto v = value_block(src);
                    if (!v) return std::unexpected(std::move(v.error()));
                    c.value = std::move(*v);
                    // The type is held by the content and by its value, and the two have to agree.
                    c.value_type = static_cast<std::int32_t>(c.value.value_type);
                }
                break;
            case 340:
                // What the handle refers to depends on the content type, so the 90 group must come
                // first.
                if (c.content_type == 2) c.field_handle = handle(p);
                else if (c.content_type == 4) c.block_handle = handle(p);
                break;
            case 330: {
                TableAttribute a;
                a.definition = parse_dxf_handle(p.value);
                // The place in the list serves as the number until a 92 gives one: the third
                // attribute starts with 2.
                a.value = static_cast<std::int32_t>(std::min<std::size_t>(c.attributes.size(), 0x7FFFFFFF));
                pending = c.attributes.size();
                c.attributes.push_back(std::move(a));
                break;
            }
            case 301:
                if (pending) c.attributes[*pending].text = p.value;
                break;
            case 92:
                if (pending)
                    if (auto v = p.as_i32()) c.attributes[*pending].value = *v;
                // The 92 closes the attribute even if its number does not parse; a 301 after it
                // finds nothing to fill.
                pending.reset();
                break;
            default: break;
            }
        } else if (formatted_mode && is(p, 300, "CONTENTFORMAT")) {
            auto f = content_format_block(src);
            if (!f) return std::unexpected(std::move(f.error()));
            f->apply(c);
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return c;
}

// The markers are tested before the section flags, so a style block is recognised in whichever
// section it stands. Between markers, a code is read by the linked section first, then by the
// geometry section, and is ignored outside both.
DxfResult<TableCell> cell_block(Source& src) {
    TableCell cell;
    bool linked = false, geometry = false, first_91_seen = false;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        if (is(p, 1, "LINKEDTABLEDATACELL_BEGIN")) {
            linked = true;
        } else if (is(p, 309, "LINKEDTABLEDATACELL_END")) {
            linked = false;
        } else if (is(p, 1, "TABLECELL_BEGIN")) {
            geometry = true;
        } else if (is(p, 1, "TABLEFORMAT_BEGIN")) {
            auto s = style_override_block(src);
            if (!s) return std::unexpected(std::move(s.error()));
            // The result may be empty, in which case the cell keeps no style of its own.
            cell.style = std::move(*s);
        } else if (is(p, 309, "TABLECELL_END")) {
            return true;
        } else if (linked) {
            // The link groups count only after a 92 with a nonzero value. With 92 at 0, the groups
            // 93, 94, 96 and 340 are skipped.
            const bool has_link = cell.link_flags != 0;
            switch (p.code) {
            case 90: cell.extended_flags = integer(p); break;
            case 91: cell.override_flags = integer(p); break;
            case 92: cell.link_flags = p.as_i32().value_or(0) != 0 ? 1 : 0; break;
            case 93:
            case 94:
                // 93 and 94 go to places 0 and 1; the 96 below takes place 2.
                if (has_link) cell.link_values[static_cast<std::size_t>(p.code - 93)] = integer(p);
                break;
            case 96:
                if (has_link) cell.link_values[2] = integer(p);
                break;
            case 340:
                if (has_link) cell.data_link_handle = handle(p);
                break;
            case 300: cell.text = p.value; break;
            case 301:
                if (p.value == "CUSTOMDATA") {
                    auto d = custom_data_block(src);
                    if (!d) return std::unexpected(std::move(d.error()));
                    cell.custom_data = std::move(*d);
                }
                break;
            case 302:
                if (p.value == "CONTENT") {
                    auto c = content_block(src);
                    if (!c) return std::unexpected(std::move(c.error()));
                    cell.contents.push_back(std::move(*c));
                }
                break;
            default: break;
            }
        } else if (geometry) {
            auto last = [&]() -> CellContentGeometry* {
                return cell.geometries.empty() ? nullptr : &cell.geometries.back();
            };
            const double d = real(p, 0.0);
            // A 10 begins a new geometry before any field is set, so its own x lands in the new
            // one and not in the one before.
            if (p.code == 10) cell.geometries.emplace_back();
            // Once a geometry is open it is offered each pair first, and a code it takes does not
            // reach the cell's own fields below.
            if (CellContentGeometry* g = last(); g && take_content_geometry(*g, p)) return false;
            switch (p.code) {
            case 40: cell.value_40 = d; break;
            case 41: cell.value_41 = d; break;
            case 90: cell.style_id = word(p); break;
            // The first 91 says whether the geometry follows.
            case 91:
                // The first 91 is only noted; each later one sets the flags.
                if (first_91_seen) cell.geometry_flags = word(p);
                first_91_seen = true;
                break;
            case 92: cell.geometry_count = static_cast<std::uint32_t>(count(p)); break;
            case 330: cell.third_handle = handle(p); break;
            default: break;
            }
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // If the file gave no count, or 0, the geometries actually read are counted, capped at what 32
    // bits hold.
    if (cell.geometry_count == 0)
        cell.geometry_count = static_cast<std::uint32_t>(std::min<std::size_t>(cell.geometries.size(), 0xFFFFFFFF));
    // The first geometry is held a second time as the cell's own, so a change to one has to be
    // made to the other.
    if (!cell.geometries.empty()) cell.geometry = cell.geometries.front();
    // The type is derived from the contents: 2 if at least one is a block (content type 4),
    // otherwise 1.
    cell.cell_type = 1;
    for (const CellContent& c : cell.contents)
        if (c.content_type == 4) cell.cell_type = 2;
    return cell;
}

// The linked section gives the name, value1 and custom data, the geometry section the width and
// value2. The width stays 2.5 if no 40 group comes or its value does not parse.
DxfResult<TableColumn> column_block(Source& src) {
    TableColumn column;
    column.width = 2.5;
    bool linked = false, geometry = false;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        if (is(p, 1, "LINKEDTABLEDATACOLUMN_BEGIN")) {
            linked = true;
        } else if (is(p, 309, "LINKEDTABLEDATACOLUMN_END")) {
            linked = false;
        } else if (is(p, 1, "TABLECOLUMN_BEGIN")) {
            geometry = true;
        } else if (is(p, 1, "TABLEFORMAT_BEGIN")) {
            auto s = style_override_block(src);
            if (!s) return std::unexpected(std::move(s.error()));
            column.style = std::move(*s);
        } else if (is(p, 309, "TABLECOLUMN_END")) {
            return true;
        } else if (linked) {
            if (p.code == 91) column.value1 = integer(p);
            else if (p.code == 300) column.name = p.value;
            else if (is(p, 301, "CUSTOMDATA")) {
                auto d = custom_data_block(src);
                if (!d) return std::unexpected(std::move(d.error()));
                column.custom_data = std::move(*d);
            }
        } else if (geometry) {
            if (p.code == 40) column.width = real(p, column.width);
            else if (p.code == 90) column.value2 = integer(p);
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return column;
}

DxfResult<TableRow> row_block(Source& src) {
    TableRow row;
    row.height = 0.25;
    bool linked = false, geometry = false;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        if (is(p, 1, "LINKEDTABLEDATAROW_BEGIN")) {
            linked = true;
        } else if (is(p, 309, "LINKEDTABLEDATAROW_END")) {
            linked = false;
        } else if (is(p, 1, "TABLEROW_BEGIN")) {
            geometry = true;
        } else if (is(p, 1, "TABLEFORMAT_BEGIN")) {
            auto s = style_override_block(src);
            if (!s) return std::unexpected(std::move(s.error()));
            row.style = std::move(*s);
        } else if (is(p, 309, "TABLEROW_END")) {
            return true;
        } else if (linked) {
            if (p.code == 91) {
                row.value1 = integer(p);
            } else if (is(p, 300, "CELL")) {
                // cell_block consumes everything through TABLECELL_END, so the codes 90, 91 and
                // 300 of a cell are never taken for those of the row.
                auto c = cell_block(src);
                if (!c) return std::unexpected(std::move(c.error()));
                row.cells.push_back(std::move(*c));
            } else if (is(p, 301, "CUSTOMDATA")) {
                auto d = custom_data_block(src);
                if (!d) return std::unexpected(std::move(d.error()));
                row.custom_data = std::move(*d);
            }
        } else if (geometry) {
            if (p.code == 40) row.height = real(p, row.height);
            else if (p.code == 90) row.value2 = integer(p);
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return row;
}

}  // namespace

DxfResult<std::optional<DxfCodePair>> PairListReader::read_pair() {
    // Pushed-back pairs come before the list, the last one pushed first. This is what lets nested
    // blocks return a pair and read it again.
    if (!pushed_.empty()) {
        DxfCodePair p = std::move(pushed_.back());
        pushed_.pop_back();
        return std::optional<DxfCodePair>(std::move(p));
    }
    // The end of the list is an empty result and not an error, which read_block takes as the end
    // of the record.
    if (next_ >= pairs_.size()) return std::optional<DxfCodePair>{};
    const auto& [code, text] = pairs_[next_++];
    return std::optional<DxfCodePair>(DxfCodePair(code, text));
}

DxfResult<std::optional<std::int32_t>> PairListReader::peek_code() {
    // The order must match read_pair, so that the code seen here is that of the next pair read.
    if (!pushed_.empty()) return std::optional<std::int32_t>(pushed_.back().code);
    if (next_ >= pairs_.size()) return std::optional<std::int32_t>{};
    return std::optional<std::int32_t>(pairs_[next_].first);
}

DxfResult<void> PairListReader::reset() {
    next_ = 0;
    // Left in place, pushed-back pairs would come out ahead of the first pair of the list.
    pushed_.clear();
    return {};
}

// The stream must stand just behind the marker that opens the value. The pairs are read without
// being kept.
DxfResult<CellValue> read_table_value(DxfStreamReader& stream) {
    Source src{stream};
    return value_block(src);
}

DxfResult<CellContent> read_table_content_format(DxfStreamReader& stream) {
    Source src{stream};
    auto f = content_format_block(src);
    if (!f) return std::unexpected(std::move(f.error()));
    // Only the fields that a format sets are filled; the content has no value, attributes or
    // handles to a block or field.
    CellContent c;
    f->apply(c);
    return c;
}

DxfResult<std::optional<CellStyle>> read_table_cell_style_override(DxfStreamReader& stream) {
    Source src{stream};
    return style_override_block(src);
}

DxfResult<std::vector<TableCustomData>> read_table_custom_data(DxfStreamReader& stream) {
    Source src{stream};
    return custom_data_block(src);
}

namespace {

// The object's pairs: the record's own data into common (the handle and
// the owner left out of kept), the content into the result.
DxfResult<TableContentValues> content_values(DxfStreamReader& stream, ObjectCommonFields& t, PreservedPairs* kept) {
    TableContentValues out;
    TableEntity& table = out.table;
    PreservedPairs scratch;
    // The pairs are collected even when the caller wants none, because the steps below remove the
    // last kept pair and need a list to work on.
    PreservedPairs& pairs = kept ? *kept : scratch;
    Source src{stream, &pairs};
    std::optional<std::string> subclass;
    std::string group;  // the open 102 group
    std::optional<std::size_t> column_count, row_count;
    std::size_t handles_left = 0, ranges_left = 0;
    std::optional<CellRange> pending;
    bool row_count_taken = false;
    auto read = read_block(src, [&](const DxfCodePair& p) -> DxfResult<bool> {
        // The handle and the owner are the record's own; the rest stays
        // among the groups kept for writing the object back.
        if (p.code == 5) {
            t.handle = parse_dxf_handle(p.value);
            // This removes the pair in hand, which Source has just added.
            pairs.pop_back();
            return false;
        }
        if (p.code == 102) {
            // The closing 102 replaces the name as well, so after "}" neither of the two group
            // tests below matches.
            group = p.value;
            return false;
        }
        if (group == "{ACAD_REACTORS" && p.code == 330) {
            t.reactors.push_back(parse_dxf_handle(p.value));
            return false;
        }
        if (group == "{ACAD_XDICTIONARY" && p.code == 360) {
            t.xdictionary_handle = parse_dxf_handle(p.value);
            return false;
        }
        if (p.code == 100) {
            subclass = p.value;
            return false;
        }
        if (!subclass) {
            // Only the first 330 ahead of the subclass markers is the owner. The 330 groups of the
            // reactors were handled above and cannot be mistaken for it.
            if (p.code == 330 && t.owner_handle.is_null()) {
                t.owner_handle = parse_dxf_handle(p.value);
                pairs.pop_back();
            }
            return false;
        }
        const std::string_view sc = *subclass;
        if (sc == "AcDbLinkedData") {
            if (p.code == 1) out.name = p.value;
            else if (p.code == 300) out.description = p.value;
        } else if (sc == "AcDbTableContent") {
            if (p.code == 340) table.style_handle = handle(p);
        } else if (sc == "AcDbLinkedTableData") {
            if (p.code == 90) {
                // Only the first 90 is the column count.
                if (!column_count) column_count = count(p);
            } else if (is(p, 300, "COLUMN")) {
                auto c = column_block(src);
                if (!c) return std::unexpected(std::move(c.error()));
                table.columns.push_back(std::move(*c));
            } else if (p.code == 91) {
                // A 91 is the row count only once as many columns have been read as announced:
                // with a 90 of 3, it counts after the third COLUMN block. Later ones are ignored.
                if (!row_count_taken && column_count && table.columns.size() == *column_count) {
                    row_count = count(p);
                    row_count_taken = true;
                }
            } else if (is(p, 301, "ROW")) {
                auto r = row_block(src);
                if (!r) return std::unexpected(std::move(r.error()));
                table.rows.push_back(std::move(*r));
            } else if (p.code == 92) {
                // Likewise, the number of further handles is accepted only when the announced rows
                // are all there.
                if (row_count && table.rows.size() == *row_count) handles_left = count(p);
            } else if (p.code == 330 || p.code == 340 || p.code == 360) {
                if (handles_left > 0) {
                    if (auto h = handle(p)) table.further_handles.push_back(*h);
                    // A null handle is not listed but still uses up one of the announced places.
                    --handles_left;
                }
            }
        } else if (sc == "AcDbFormattedTableData") {
            switch (p.code) {
            case 90: ranges_left = count(p); break;
            case 91:
                // A range is built from four groups, 91 to 94, and stored at the 94. With 91, 92
                // and 93 at 0 and 94 at 2, it covers columns 0 to 2 of row 0. A new range starts
                // only while announced ones remain.
                if (pending) pending->row = count(p);
                else if (ranges_left > 0) pending = CellRange{count(p), 0, 0, 0};
                break;
            case 92:
                if (pending) pending->column = count(p);
                break;
            case 93:
                if (pending) pending->last_row = count(p);
                break;
            case 94:
                if (pending) {
                    pending->last_column = count(p);
                    table.merged_ranges.push_back(*pending);
                    pending.reset();
                    if (ranges_left > 0) --ranges_left;
                }
                break;
            case 1:
                if (p.value == "TABLEFORMAT_BEGIN") {
                    auto s = style_override_block(src);
                    if (!s) return std::unexpected(std::move(s.error()));
                    table.table_style = std::move(*s);
                }
                break;
            default: break;
            }
        }
        return false;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // This has to wait until the whole record is read, since the rows and the merged ranges stand
    // under different subclass markers.
    table.sync_cells_from_merged_ranges();
    return out;
}

}  // namespace

// The object keeps its pairs and common fields; the table built on the way is discarded here. The
// reading is still needed, because it finds the handles and adjusts the kept text groups.
DxfResult<TableContent> read_table_content_object(DxfStreamReader& stream) {
    TableContent t;
    t.data.class_name = "TABLECONTENT";
    auto read = content_values(stream, t, &t.data.pairs);
    if (!read) return std::unexpected(std::move(read.error()));
    return t;
}

// Builds the table anew from the kept pairs at each call. The list itself is not changed: with no
// list given, content_values collects into its own, and the common fields read here are dropped.
TableContentValues table_content_values(const TableContent& content) {
    PairListReader pairs(content.data.pairs);
    ObjectCommonFields common;
    // A list of pairs reads without failing.
    auto read = content_values(pairs, common, nullptr);
    return read ? std::move(*read) : TableContentValues{};
}

}  // namespace plotwerk::io::dxf::reader

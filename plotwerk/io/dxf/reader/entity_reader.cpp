/*
 * Applies the group codes that entities share and reads the records of a few kinds. A record loop
 * offers each pair to CommonGraphics, which gathers state until finish is called at the record's
 * end, and then to try_read_common_entity_code, which uses the pair up or answers false. Codes 102
 * and 1001 begin runs, so that call may read further pairs from the same stream. A read error goes
 * up in place of the entity, and what was read so far is lost.
 */
#include "plotwerk/io/dxf/reader/entity_reader.hpp"

#include <limits>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// A 102 group: reactors and the extension dictionary replace the entity's
// own; any other group opened by "{" is skipped to its "}".
DxfResult<void> read_group(SectionReader& section, std::string_view opener, EntityCommon& common) {
    // The opener comes trimmed and must match in full; a longer name falls through to the skip.
    if (opener == "{ACAD_REACTORS") {
        auto handles = read_reactor_handles(section.stream);
        if (!handles) return std::unexpected(std::move(handles.error()));
        common.rare_fields_mut().reactors = std::move(*handles);
        return {};
    }
    if (opener == "{ACAD_XDICTIONARY") {
        auto dictionary = read_xdictionary_handle(section.stream);
        if (!dictionary) return std::unexpected(std::move(dictionary.error()));
        common.rare_fields_mut().xdictionary_handle = *dictionary;
        return {};
    }
    return skip_defined_group(section.stream);
}

}  // namespace

std::optional<Color> true_color_of(const DxfCodePair& p) noexcept {
    const auto i = p.as_i64();
    // The range takes the same 32 bits written signed or unsigned: -1 and 4294967295 both give
    // red, green and blue 255.
    if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(*i);
    // The narrowing casts drop the higher bits: 16711680 is 0xFF0000 and gives 255, 0, 0.
    return Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                      static_cast<std::uint8_t>(bits));
}

void CommonGraphics::take_graphics(const DxfCodePair& p) {
    if (p.code == 310) {
        append_hex_bytes(bytes_, p.value);
        return;
    }
    // A negative or unreadable count declares nothing.
    declared_ = 0;
    // The last count stands, as each new one starts again from 0.
    if (const auto i = p.as_i64(); i && *i > 0) declared_ = static_cast<std::uint64_t>(*i);
}

void CommonGraphics::store(EntityCommon& common) {
    // With 4 declared and 6 bytes read, the last 2 go; with 6 declared and 4 read, all 4 stay.
    // Bytes without a declared count are cut to none.
    if (bytes_.size() > declared_) bytes_.resize(static_cast<std::size_t>(declared_));
    common.rare_fields_mut().proxy_graphics = std::move(bytes_);
}

DxfResult<bool> try_read_common_entity_code(SectionReader& section, const DxfCodePair& p, EntityCommon& c) {
    switch (p.code) {
        case 5:
            // An unreadable handle leaves the field as it was, yet the code counts as used.
            if (auto h = p.as_handle()) c.handle = *h;
            return true;
        case 6: c.linetype = InternedName(p.value); return true;
        case 8: c.layer = InternedName(p.value); return true;
        case 48: return set_real(p, c.linetype_scale);
        case 60: return set_switch(p, c.invisible);
        case 62: return set_index_color(p, c.color);
        case 67:
            // A value of 1 sets the field; another value does not clear it.
            if (p.as_i16() == std::optional<std::int16_t>(1)) c.paper_space = 1;
            return true;
        case 102: {
            const std::string_view text = trim_white_space(p.value);
            // A text without the brace, such as a stray "}", is used up without reading on.
            if (text.starts_with("{")) {
                if (auto r = read_group(section, text, c); !r) return std::unexpected(std::move(r.error()));
            }
            return true;
        }
        case 330:
            // The last readable 330 stands. Those inside a reactor group do not come here, since
            // read_group takes them from the stream.
            if (auto h = p.as_handle()) c.owner_handle = *h;
            return true;
        case 348:
            if (auto h = p.as_handle()) {
                auto& r = c.rare_fields_mut();
                // Handles fill the slots in order of arrival: full, face, edge. A fourth finds no
                // empty slot and is dropped.
                for (auto* slot : {&r.full_visual_style_handle, &r.face_visual_style_handle, &r.edge_visual_style_handle})
                    if (!*slot) {
                        *slot = *h;
                        break;
                    }
            }
            return true;
        case 370:
            if (auto v = p.as_i16()) c.line_weight = LineWeight::from_dxf(*v);
            return true;
        case 420:
            // Shares its field with 62, so the later of the two stands unless the caller takes 62
            // itself.
            if (auto color = true_color_of(p)) c.color = *color;
            return true;
        case 430: c.rare_fields_mut().color_name = p.value; return true;
        case 440:
            if (auto v = p.as_i32()) c.transparency = Transparency::from_dxf(static_cast<std::uint32_t>(*v));
            return true;
        case 1001: {
            // The whole run replaces the entity's extended data.
            auto data = read_extended_data_from(section.stream, p);
            if (!data) return std::unexpected(std::move(data.error()));
            c.extended_data_mut() = std::move(*data);
            return true;
        }
        default: return false;
    }
}

DxfResult<Line> read_line(SectionReader& section) { return read_groups(section, Line{}, entity_groups::kLine); }

DxfResult<Arc> read_arc(SectionReader& section) { return read_groups(section, Arc{}, entity_groups::kArc); }

DxfResult<Point> read_point(SectionReader& section) { return read_groups(section, Point{}, entity_groups::kPoint); }

DxfResult<Circle> read_circle(SectionReader& section) {
    return read_groups(section, Circle{}, entity_groups::kCircle);
}

DxfResult<UnknownEntity> read_custom_entity(SectionReader& section, std::string_view type_name,
                                            bool own_groups_after_marker) {
    UnknownEntity entity = UnknownEntity::make(std::string(type_name));
    std::vector<CodeTextPair> kept;
    bool own_groups = false;
    CommonGraphics graphics;
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        const std::int32_t code = (*pair)->code;
        if (code == 0) {
            // This pair starts the next record, so it goes back for the next reader.
            section.stream.push_back(std::move(**pair));
            break;
        }
        if (graphics.take(**pair)) continue;
        // After "AcDbEntity" an 8 sets the layer; after another marker it is kept raw, as is that
        // marker itself.
        if (own_groups_after_marker && code == 100) own_groups = trim_white_space((*pair)->value) != "AcDbEntity";
        if (own_groups && code != 1001) {
            kept.push_back(CodeTextPair{code, std::move((*pair)->value)});
            continue;
        }
        auto used = try_read_common_entity_code(section, **pair, entity.common);
        if (!used) return std::unexpected(std::move(used.error()));
        // The value is moved out only here, once the common codes have declined the pair.
        if (!*used) kept.push_back(CodeTextPair{(*pair)->code, std::move((*pair)->value)});
    }
    graphics.finish(entity.common);
    entity.raw_pairs = std::move(kept);
    return entity;
}

}  // namespace plotwerk::io::dxf::reader

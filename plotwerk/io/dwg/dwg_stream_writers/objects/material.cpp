// The MATERIAL record: its colours, maps and procedural textures.

#include <algorithm>
#include <type_traits>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

namespace {

// Lists nested deeper than this are written as an empty value, as the
// reader keeps them.
constexpr int kMaxTextureListDepth = 7;

void write_material_color(DwgBitWriter& m, const MaterialColor& c) {
    m.write_byte(c.method);
    m.write_bit_double(c.factor);
    if (c.method == 1) m.write_bit_long(static_cast<std::int32_t>(c.value.value_or(0)));
}

void write_material_texture(DwgMergedWriter& merged, const MaterialTexture& t, int depth) {
    DwgBitWriter& m = merged.main();
    m.write_bit_short(t.kind);
    if (t.kind == 0 || t.kind == 1) {
        write_material_color(m, t.first);
        write_material_color(m, t.second);
        return;
    }
    if (t.kind != 2) return;
    if (!t.value || (std::holds_alternative<MaterialTextureList>(*t.value) && depth > kMaxTextureListDepth)) {
        m.write_bit_short(0);
        return;
    }
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                m.write_bit_short(1);
                m.write_bit(v);
            } else if constexpr (std::is_same_v<V, std::int16_t>) {
                m.write_bit_short(2);
                m.write_bit_short(v);
            } else if constexpr (std::is_same_v<V, double>) {
                m.write_bit_short(3);
                m.write_bit_double(v);
            } else if constexpr (std::is_same_v<V, Color>) {
                m.write_bit_short(4);
                merged.write_cm_color(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                m.write_bit_short(5);
                merged.text_stream().write_variable_text(v);
            } else {
                m.write_bit_short(6);
                const std::size_t n = std::min<std::size_t>(v.entries.size(), 0x7FFF);
                m.write_bit_short(static_cast<std::int16_t>(n));
                for (std::size_t i = 0; i < n; ++i) {
                    merged.text_stream().write_variable_text(v.entries[i].name);
                    write_material_texture(merged, v.entries[i].texture, depth + 1);
                }
                m.write_bit(v.flag != 0);
            }
        },
        *t.value);
}

void write_material_map(DwgMergedWriter& merged, const MaterialMap& map) {
    DwgBitWriter& m = merged.main();
    m.write_bit_double(map.blend_factor);
    m.write_byte(map.projection);
    m.write_byte(map.tiling);
    m.write_byte(map.auto_transform);
    for (double v : map.transform) m.write_bit_double(v);
    m.write_byte(map.source);
    if (map.source == 2) {
        // A map without a texture of its own takes the plain one.
        write_material_texture(merged, map.texture.value_or(MaterialTexture{}), 0);
    } else if (map.source == 1) {
        merged.text_stream().write_variable_text(map.file_name);
    }
}

}  // namespace

void DwgObjectWriter::write_material(const Material& x) {
    // A material has no fixed type code: without the class it is not written.
    const std::int16_t type = class_number_or("MATERIAL", 0);
    if (type == 0) return;
    write_common_non_entity_data(type, x.handle, x.owner_handle, x.reactors, x.xdictionary_handle);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& t = merged.text_stream();
    t.write_variable_text(x.name);
    t.write_variable_text(x.description);
    write_material_color(m, x.ambient);
    write_material_color(m, x.diffuse);
    write_material_map(merged, x.diffuse_map);
    write_material_color(m, x.specular);
    write_material_map(merged, x.specular_map);
    m.write_bit_double(x.gloss);
    write_material_map(merged, x.reflection_map);
    m.write_bit_double(x.opacity);
    write_material_map(merged, x.opacity_map);
    write_material_map(merged, x.bump_map);
    m.write_bit_double(x.refraction_index);
    write_material_map(merged, x.refraction_map);
    if (version >= DwgVersion::AC21) {
        m.write_bit_double(x.translucence);
        m.write_bit_double(x.self_illumination);
        m.write_bit_double(x.reflectivity);
        m.write_bit_long(x.illumination_model);
        m.write_bit_long(x.channel_flags);
        m.write_bit_long(x.mode);
    }
    (void)register_object(x.handle);
}

}  // namespace plotwerk::io::dwg

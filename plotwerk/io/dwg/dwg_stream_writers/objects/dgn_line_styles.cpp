#include "plotwerk/io/dwg/dwg_stream_writers/objects/dgn_line_styles.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dgn_line_style_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/dynamic_block.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ls = objects::dgn_linestyle;

// The type number says how the body reads, so it follows the data the
// component holds (symbol 1, compound 2, stroke pattern 3, point 4,
// internal 6).
void component(DwgObjectWriter& w, const ls::DgnLsComponent& c) {
    static constexpr std::int32_t kTypeNumbers[] = {1, 2, 3, 4, 6};
    ls::DgnLsComponent copy = c;
    std::int32_t type_number = kTypeNumbers[c.data.index()];
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    dgn_line_style_walk::head(io, copy.name, copy.first_number, type_number, copy.guid);
    dgn_line_style_walk::walk(io, copy);
}

void definition(DwgObjectWriter& w, const ls::DgnLsDefinition& d) {
    ls::DgnLsDefinition copy = d;
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    dgn_line_style_walk::head(io, copy.name, copy.first_number, copy.second_number, copy.guid);
    dgn_line_style_walk::walk(io, copy);
}

}  // namespace

std::int16_t dgn_line_style_type_code(const DwgObjectWriter& w, const DgnLineStyleObject& object) {
    if (!object.value) return 0;
    if (const auto* c = std::get_if<ls::DgnLsComponent>(&*object.value))
        return w.class_number_or(object_reader::dgn_linestyle::dgn_component_class_name(c->kind), 0);
    return w.class_number_or("LSDEFINITION", 0);
}

void write_dgn_line_style_object(DwgObjectWriter& w, const DgnLineStyleObject& object) {
    const std::int16_t type = dgn_line_style_type_code(w, object);
    if (type == 0) return;
    w.write_common_non_entity_data(type, object.handle, object.owner_handle, object.reactors,
                                   object.xdictionary_handle);
    if (const auto* d = std::get_if<ls::DgnLsDefinition>(&*object.value)) definition(w, *d);
    else component(w, std::get<ls::DgnLsComponent>(*object.value));
    (void)w.register_object(object.handle);
}

}  // namespace plotwerk::io::dwg

// The DWG bodies of the class-backed objects, walked through the field
// descriptions their DXF groups share (class_object_fields.hpp).

#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dxf/class_object_fields.hpp"

namespace plotwerk::io::dwg::class_object_walk {
namespace {

template <typename Io, typename V>
bool walk_kind(Io& io, V& value) {
    Shared shared(io);
    return std::visit(
        [&](auto& v) {
            if constexpr (requires { class_object_fields::walk(shared, v); }) {
                // A walk that can give up says whether it read the value.
                if constexpr (std::is_same_v<decltype(class_object_fields::walk(shared, v)), bool>) {
                    return class_object_fields::walk(shared, v);
                } else {
                    class_object_fields::walk(shared, v);
                    return true;
                }
            } else {
                return false;
            }
        },
        value);
}

}  // namespace

bool walk_body(Reading& io, ClassObjectData& value) { return walk_kind(io, value); }
bool walk_body(Writing& io, const ClassObjectData& value) { return walk_kind(io, value); }

}  // namespace plotwerk::io::dwg::class_object_walk

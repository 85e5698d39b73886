#pragma once
// ObjectType: one non-graphical object, a tagged union of the 37 object
// kinds in their fixed order.

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "plotwerk/entities/box.hpp"
#include "plotwerk/objects/associative.hpp"
#include "plotwerk/objects/dictionary.hpp"
#include "plotwerk/objects/plot.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/objects/styles.hpp"

namespace plotwerk {

// The kinds larger than the common ones are boxed: a drawing holds many
// objects, each as large as the largest inline kind.
using ObjectVariant = std::variant<Dictionary,                     // 0
                                   Box<Layout>,                    // 1
                                   XRecord,                        // 2
                                   Group,                          // 3
                                   MLineStyle,                     // 4
                                   ImageDefinition,                // 5
                                   UnderlayDefinition,             // 6
                                   Box<PlotSettings>,              // 7
                                   Box<MultiLeaderStyle>,          // 8
                                   Box<TableStyle>,                // 9
                                   TableContent,                   // 10
                                   Scale,                          // 11
                                   Box<ObjectContextData>,         // 12
                                   SortEntitiesTable,              // 13
                                   DictionaryVariable,             // 14
                                   VisualStyle,                    // 15
                                   Box<Material>,                  // 16
                                   ImageDefinitionReactor,         // 17
                                   GeoData,                        // 18
                                   SpatialFilter,                  // 19
                                   RasterVariables,                // 20
                                   BookColor,                      // 21
                                   PlaceHolder,                    // 22
                                   DictionaryWithDefault,          // 23
                                   WipeoutVariables,               // 24
                                   Box<BlockVisibilityParameter>,  // 25
                                   DynamicBlockObject,             // 26
                                   Box<AssociativeObject>,         // 27
                                   ClassObject,                    // 28
                                   DataObject,                     // 29
                                   Box<Field>,                     // 30
                                   FieldList,                      // 31
                                   Box<RegisteredClassObject>,     // 32
                                   Box<DgnLineStyleObject>,        // 33
                                   ProxyObject,                    // 34
                                   Box<ArchObject>,                // 35
                                   UnsupportedObject>;             // 36

inline constexpr std::size_t kObjectKindCount = std::variant_size_v<ObjectVariant>;
static_assert(kObjectKindCount == 37);

struct ObjectType : TaggedUnion<ObjectVariant> {
    ObjectType() : TaggedUnion(Dictionary{}) {}
    template <typename R, typename = std::enable_if_t<detail::record_index<R, ObjectVariant>() < kObjectKindCount>>
    ObjectType(R record)  // NOLINT: implicit from a record
        : TaggedUnion(std::in_place_index<detail::record_index<R, ObjectVariant>()>, std::move(record)) {}

    // The special members and the visits over all kinds are defined in
    // object.cpp, object_copy.cpp, object_move.cpp and object_compare.cpp,
    // so that a file that only holds or passes objects does not instantiate
    // them.
    ObjectType(const ObjectType&);
    ObjectType(ObjectType&&) noexcept;
    ObjectType& operator=(const ObjectType&);
    ObjectType& operator=(ObjectType&&) noexcept;
    ~ObjectType();

    Handle handle() const noexcept;
    void set_handle(Handle h) noexcept;
    // The owner (0 for an underlay definition, which keeps none).
    Handle owner_handle() const noexcept;
    void set_owner_handle(Handle h) noexcept;
    // The DXF object name of the kind (for kinds named by their data, the
    // stored name).
    std::string_view dxf_name() const noexcept;

    friend bool operator==(const ObjectType& a, const ObjectType& b);
};

}  // namespace plotwerk

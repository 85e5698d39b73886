#pragma once
// One entity written into a small drawing at a version, read back through
// the DWG reader, and written and read once more: the kind as each reading
// gives it, with the common data (compared on its own) set aside.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg::testing {

// The common data that the writer and reader carry through unchanged.
struct CommonSeen {
    std::string layer;
    Color color;
    friend bool operator==(const CommonSeen&, const CommonSeen&) = default;
};

// A number in a table cell or field value, with the data type a record
// stores for it.
inline CellValue double_value(double v) {
    CellValue c;
    c.value_type = CellValueType::Double;
    c.raw_data_type = 2;
    c.number = v;
    return c;
}

template <typename T>
struct KindRead {
    std::optional<T> first, second;
    std::optional<CommonSeen> first_common;
};

// Records an entity owns carry common data of their own.
template <typename T>
void clear_owned_commons(T&) {}
inline void clear_owned_commons(Insert& i) {
    for (AttributeEntity& a : i.attributes) a.common = EntityCommon{};
}
inline void clear_owned_commons(PolyfaceMesh& m) {
    for (PolyfaceVertex& v : m.vertices) v.common = EntityCommon{};
    for (PolyfaceFace& f : m.faces) f.common = EntityCommon{};
}

template <typename T>
std::optional<T> kind_in(const CadDocument& doc, Handle h) {
    const EntityType* e = doc.get_entity(h);
    if (!e || !e->get_if<T>()) return std::nullopt;
    T out = *e->get_if<T>();
    if constexpr (std::is_same_v<T, Dimension>)
        out.common_mut() = EntityCommon{};
    else
        out.common = EntityCommon{};
    clear_owned_commons(out);
    return out;
}

// The drawing of the writer fixture at `version` with `entity` added to
// model space; `prepare` may add what the entity refers to.
template <typename T, typename Prepare>
KindRead<T> round_trip(DxfVersion version, T entity, Prepare prepare) {
    WriterFixture f = writer_fixture(version);
    prepare(f.doc);
    const Handle h = f.doc.add_entity(std::move(entity)).value();
    const ReadBack back = write_and_read_twice(f.doc);
    KindRead<T> out;
    out.first = kind_in<T>(back.first, h);
    out.second = kind_in<T>(back.second, h);
    if (const EntityType* e = back.first.get_entity(h))
        out.first_common = CommonSeen{std::string(e->common().layer), e->common().color};
    return out;
}

template <typename T>
KindRead<T> round_trip(DxfVersion version, T entity) {
    return round_trip(version, std::move(entity), [](CadDocument&) {});
}

}  // namespace plotwerk::io::dwg::testing

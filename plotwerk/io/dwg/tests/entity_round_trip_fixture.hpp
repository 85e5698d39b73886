#pragma once
// One entity written into a small drawing at a version, read back through
// the DWG reader, and written and read once more: the kind as each reading
// gives it, with the common data (compared on its own) set aside.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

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

// One case of a table of round trips: what it changes on the test's
// entity, and what that changes in the entity expected back (none: the
// entity comes back as set). No default member initializer: g++ 12 fails on
// one here in a thread-sanitized build.
template <typename T>
struct Edit {
    std::string name;
    std::function<void(T&)> set;
    std::function<void(T&)> expect;
};

struct AsWritten {
    template <typename T, typename Back>
    void operator()(T&, const Back&) const {}
};
struct NothingToPrepare {
    void operator()(CadDocument&) const {}
};

// Each case's entity (what `make` gives, changed by the case) round trips:
// the first reading equals the entity written with its common data set
// aside, then changed by the case's `expect` and by `expected` (which also
// sees what came back); the second reading equals the first.
template <typename T, typename Make, typename Expected = AsWritten, typename Prepare = NothingToPrepare>
void expect_round_trips(DxfVersion version, Make make, const std::vector<Edit<T>>& cases, Expected expected = {},
                        Prepare prepare = {}) {
    for (const Edit<T>& c : cases) {
        SCOPED_TRACE(c.name);
        T entity = make();
        c.set(entity);
        const KindRead<T> back = round_trip(version, entity, prepare);
        ASSERT_TRUE(back.first && back.second);
        T e = entity;
        e.common = EntityCommon{};
        if (c.expect) c.expect(e);
        expected(e, back);
        EXPECT_EQ(*back.first, e);
        EXPECT_EQ(*back.second, *back.first);
    }
}

}  // namespace plotwerk::io::dwg::testing

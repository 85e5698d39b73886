#pragma once
// A fixed sequence of groups as a table that both directions walk: each
// group is its code and the field of the record that holds it, and the
// walk hands io(code, field) each group in order. A writer's io writes the
// field in the form its type takes; a reader's io stores a pair of that
// code into it.

#include <cstdint>
#include <tuple>

namespace plotwerk::io::dxf::group_table {

template <typename M>
struct Field {
    std::int32_t code;
    M member;
};
template <typename M>
Field(std::int32_t, M) -> Field<M>;

template <typename Io, typename R, typename Table>
void walk(Io& io, R& record, const Table& table) {
    std::apply([&](const auto&... g) { (io(g.code, record.*(g.member)), ...); }, table);
}

// Each group of the table in order, as its Field: for a walk that needs
// the member itself (a reader that keeps state per group or falls back
// to another record's value).
template <typename Table, typename Fn>
void for_each_field(const Table& table, Fn&& fn) {
    std::apply([&](const auto&... g) { (fn(g), ...); }, table);
}

}  // namespace plotwerk::io::dxf::group_table

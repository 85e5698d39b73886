#pragma once
// Object graphs built in the test, and a record walk that hands them over
// instead of reading partition streams: it counts its walks, remembers the
// ids it was asked for and can be told to fail.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace native_graph_fixture {

using rvt::research::graph_value::Fv;
using rvt::research::native_graph_reads::GraphObject;
using rvt::research::native_graph_reads::ObjectGraph;
using rvt::research::native_graph_reads::Record;
using rvt::research::native_graph_reads::RecordWalk;
using Members = std::vector<std::pair<std::string_view, Fv>>;

inline Fv num(double v) { return Fv::f64(v); }
inline Fv u(std::uint64_t v) { return Fv::u64(v); }
inline Fv i(std::int64_t v) { return Fv::i64(v); }
// An element identifier value ("m_id"/"m_id64").
inline Fv id(std::int64_t v) { return Fv::object({{"m_id", Fv::object({{"m_id64", Fv::i64(v)}})}}); }
inline Fv list(std::vector<Fv> items) { return Fv::list(std::move(items)); }
inline Fv nums(std::initializer_list<double> vs) {
    std::vector<Fv> out;
    for (const double v : vs) out.push_back(Fv::f64(v));
    return Fv::list(std::move(out));
}
inline Fv obj(Members members) { return Fv::object(std::move(members)); }

inline GraphObject object(std::string class_name, Members members, std::uint32_t token = 0) {
    GraphObject o;
    o.class_name = std::move(class_name);
    o.value = Fv::object(std::move(members));
    o.token = token;
    return o;
}

inline Record record(std::uint64_t element_id, std::optional<std::string> class_name, std::vector<GraphObject> objects,
                     std::vector<rvt::research::native_parameters::Edge> edges = {}) {
    Record r;
    r.element_id = element_id;
    r.class_name = std::move(class_name);
    ObjectGraph g;
    g.objects = std::move(objects);
    g.edges = std::move(edges);
    r.graph = std::move(g);
    return r;
}

// Hands every record whose id is wanted, or whose class is wanted, to the
// visitor; fails while `fail` is set.
struct FakeWalk {
    std::vector<Record> records;
    int walks = 0;
    bool fail = false;
    std::vector<std::set<std::uint64_t>> asked;
    std::vector<rvt::research::native_document::Options> options_asked;

    RecordWalk walk() {
        return [this](rvt::RevitFile&, const rvt::research::native_document::Options& options,
                      const rvt::research::native_document::Visitor& visit)
                   -> std::expected<rvt::research::native_document::Summary, rvt::error::Error> {
            ++walks;
            asked.push_back(options.ids);
            options_asked.push_back(options);
            if (fail) return std::unexpected(rvt::error::Error::invalid_input("walk failed"));
            for (const auto& r : records) {
                const bool by_class = r.class_name && options.classes.contains(*r.class_name);
                if (options.ids.contains(r.element_id) || by_class) visit(r);
            }
            return rvt::research::native_document::Summary{};
        };
    }
};

inline rvt::RevitFile small_file(int year = 2024) { return partition_fixture::open_file({.year = year}); }

}  // namespace native_graph_fixture

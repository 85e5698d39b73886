#pragma once
// Decoding of native objects against the document's class definitions: the
// field cursor with its cached class plans, and the bounded object graph of
// one record (root object, then the objects its pointers reach).

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_extensible_storage.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt::research::native_parameters {

using graph_value::Fv;

struct GraphBudgets {
    std::uint64_t values = 0;
    std::uint64_t objects = 0;
    std::uint64_t recursion = 0;
};

struct FieldSpan {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint16_t class_tag = 0;
};

struct Target {
    std::optional<std::string> es_schema_guid;
    std::uint64_t offset = 0;
    std::uint32_t token = 0;
    std::uint16_t class_tag = 0;
};

struct KeySet {
    std::vector<std::vector<std::optional<std::size_t>>> slots;  // per chain class, per field
    graph_value::Names names;
    bool shared_slots = false;
};

struct ClassPlan {
    std::optional<std::pair<std::size_t, std::size_t>> first_colliding;  // (chain index, field index)
    std::vector<std::uint16_t> chain;                                     // requested class first
    std::vector<std::vector<std::string>> keys;                           // empty for hidden fields
    std::vector<std::vector<bool>> selected;
    KeySet full;
    std::optional<std::vector<std::string>> selection;
    std::optional<KeySet> selected_set;
};

class PlanCache {
public:
    explicit PlanCache(std::uint64_t cost_budget = 1'000'000) : budget_(cost_budget) {}
    // Plans depend on the schema alone, so the decodes of one thread under
    // one schema share a cache, which adopts the schema named by `digest`.
    // A schema without a digest shares none (null).
    static PlanCache* shared_for(const std::string& digest);
    std::uint64_t emptied() const noexcept { return emptied_; }
    std::uint64_t cost() const noexcept { return cost_; }
    std::size_t size() const noexcept { return plans_.size(); }
    // Drops the plans of another schema and takes this schema's digest.
    void adopt_schema(const std::string& digest) {
        if (digest_ == digest) return;
        plans_.clear();
        front_ = {};
        cost_ = 0;
        digest_ = digest;
    }

private:
    friend class Cursor;
    using Key = std::pair<std::optional<std::vector<std::string>>, std::uint16_t>;
    // A lookup names the selection it is asked with instead of copying it.
    struct KeyView {
        const std::vector<std::string>* selection = nullptr;
        std::uint16_t tag = 0;
    };
    // Key's own order (no selection first, then selections, then tags),
    // between keys and views alike.
    struct KeyLess {
        using is_transparent = void;
        static KeyView view(const Key& k) noexcept { return {k.first ? &*k.first : nullptr, k.second}; }
        static KeyView view(const KeyView& v) noexcept { return v; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const KeyView x = view(a);
            const KeyView y = view(b);
            if (x.selection == nullptr || y.selection == nullptr) {
                if ((x.selection == nullptr) != (y.selection == nullptr)) return x.selection == nullptr;
            } else if (const auto order = *x.selection <=> *y.selection; order != 0) {
                return order < 0;
            }
            return x.tag < y.tag;
        }
    };
    // The plans the last cursor was given, by tag, with its selection: one
    // cursor reads one record, and the next record's cursor mostly asks for
    // the same classes under the same selection.
    struct Front {
        std::optional<std::vector<std::string>> selection;
        std::uint64_t emptied = 0;
        std::vector<std::pair<std::uint16_t, std::shared_ptr<const ClassPlan>>> plans;
        std::vector<const ClassPlan*> by_tag;  // the same plans, indexed by tag
    };
    std::string digest_;
    Front front_;
    std::map<Key, std::pair<std::shared_ptr<const ClassPlan>, std::uint64_t>, KeyLess> plans_;
    std::uint64_t cost_ = 0;
    std::uint64_t budget_ = 1'000'000;
    std::uint64_t emptied_ = 0;
};

struct GraphObject {
    std::string class_name;
    Fv value;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t token = 0;
    std::uint16_t class_tag = 0;
};

struct Edge {
    std::uint64_t source = 0;
    std::uint64_t offset = 0;
    std::uint64_t target = 0;
    std::uint32_t token = 0;
    std::uint16_t class_tag = 0;
};

struct PointerLookup {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::size_t>> by_edge;
    std::map<std::uint32_t, std::vector<std::size_t>> by_token;
};

class ObjectGraph {
public:
    std::vector<GraphObject> objects;
    std::vector<Edge> edges;
    std::uint64_t record_length = 0;
    std::uint64_t values_read = 0;

    std::uint64_t object_count() const noexcept { return objects.size(); }
    // Built on first use, once.
    const PointerLookup& lookup() const;

private:
    mutable std::shared_ptr<std::once_flag> once_ = std::make_shared<std::once_flag>();
    mutable std::shared_ptr<PointerLookup> lookup_ = std::make_shared<PointerLookup>();
};

struct ObjectFields {
    std::vector<FieldSpan> spans;
    std::string class_name;
    Fv value;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint16_t class_tag = 0;

    // The first span of a field of this name declared by this class.
    const FieldSpan* span(std::uint16_t class_tag, std::string_view name) const noexcept;
};

// The selection names the keys wanted in the graph's top-level objects. The
// catalogue gives the schemas of the extensible-storage entities the record
// carries; without it a record that carries one is refused.
std::expected<ObjectGraph, rvt::error::Error> decode_graph_in(std::span<const std::byte> record,
                                                              const schema_registry::Registry& registry,
                                                              GraphBudgets budgets,
                                                              const native_extensible_storage::Catalog* catalog,
                                                              const std::vector<std::string>* selection, PlanCache& cache);
std::expected<ObjectGraph, rvt::error::Error> decode_graph_with_limits(std::span<const std::byte> record,
                                                                       const schema_registry::Registry& registry,
                                                                       GraphBudgets budgets);
// Reads one object at `start`; span mode 0 none, 1 every field, other values
// only the fields declared by `span_class`.
std::expected<ObjectFields, rvt::error::Error> decode_object_fields_spanning(std::span<const std::byte> body,
                                                                             const schema_registry::Registry& registry,
                                                                             std::uint64_t start, std::uint16_t class_tag,
                                                                             GraphBudgets budgets, std::uint16_t span_mode,
                                                                             std::uint16_t span_class);

}  // namespace rvt::research::native_parameters

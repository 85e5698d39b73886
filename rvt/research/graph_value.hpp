#pragma once
// The value type of decoded native records: a small tagged tree whose objects
// share interned member-name lists. Name lists live in one process-wide table
// behind a mutex, so equal lists are one shared, immutable list.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <absl/container/flat_hash_map.h>

namespace rvt::research::graph_value {

using NameList = std::vector<std::string>;
using Names = std::shared_ptr<const NameList>;

// Interns name lists; the caller holds the lock of the table it uses.
class NameTable {
public:
    Names intern(std::span<const std::string_view> names);
    std::size_t size() const noexcept { return count_; }

private:
    absl::flat_hash_map<std::uint64_t, std::vector<Names>> buckets_;
    std::size_t count_ = 0;
};

// Interns through the process-wide table (taking its lock once).
Names intern_names(std::span<const std::string_view> names);
Names intern_names(std::initializer_list<std::string_view> names);

struct Obj;

class Fv {
public:
    enum class Tag : std::uint8_t { Null = 0, Bool = 1, U64 = 2, I64 = 3, F64 = 4, Str = 5, List = 6, Obj = 7 };
    using List = std::vector<Fv>;

    Fv() = default;
    // Defined below Obj: building an Fv needs Obj complete on every compiler.
    static Fv null();
    static Fv boolean(bool b);
    static Fv u64(std::uint64_t v);
    static Fv i64(std::int64_t v);
    static Fv f64(double v);
    static Fv str(std::string s);
    static Fv list(List items);
    static Fv obj(Obj o);
    // Builds an object from (name, value) pairs, names interned in the given order.
    static Fv object(std::vector<std::pair<std::string_view, Fv>> members);
    // The value that stands for a native pointer in a decoded graph.
    static Fv pointer_value(std::uint32_t token, std::optional<std::uint16_t> class_tag, std::uint64_t offset);

    static Fv from_value(const nlohmann::json& value);
    static Fv from_json(const nlohmann::json& value, NameTable& table);

    Fv(const Fv& other);
    Fv& operator=(const Fv& other);
    Fv(Fv&&) noexcept = default;
    Fv& operator=(Fv&&) noexcept = default;
    ~Fv();

    Tag tag() const noexcept { return static_cast<Tag>(v_.index()); }
    bool is_null() const noexcept { return tag() == Tag::Null; }
    const bool* as_bool() const noexcept { return std::get_if<bool>(&v_); }
    const std::uint64_t* as_u64() const noexcept { return std::get_if<std::uint64_t>(&v_); }
    const std::int64_t* as_i64() const noexcept { return std::get_if<std::int64_t>(&v_); }
    const double* as_double() const noexcept { return std::get_if<double>(&v_); }
    const std::string* as_str() const noexcept { return std::get_if<std::string>(&v_); }
    const List* as_list() const noexcept { return std::get_if<List>(&v_); }
    const Obj* as_obj() const noexcept;

    // U64 and I64 to the nearest double, F64 unchanged, else none.
    std::optional<double> as_f64() const noexcept;

    const Fv* get(std::string_view name) const noexcept;
    const Fv& operator[](std::string_view name) const noexcept;
    const Fv* pointer(std::string_view path) const noexcept;

    nlohmann::json to_json() const;

    friend bool operator==(const Fv& a, const Fv& b) noexcept;

private:
    // Owns the object of an Obj value. Its members are defined below Obj,
    // where Obj is complete (clang needs that for unique_ptr's deleter).
    struct ObjBox {
        std::unique_ptr<Obj> p;
        ObjBox(std::unique_ptr<Obj> o) noexcept;
        ObjBox(ObjBox&& other) noexcept;
        ObjBox& operator=(ObjBox&& other) noexcept;
        ~ObjBox();
    };
    using Payload = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, List, ObjBox>;
    explicit Fv(Payload p);
    Payload v_;
};

struct Obj {
    Names names;
    std::vector<Fv> values;

    const Fv* get(std::string_view name) const noexcept;
};

inline Fv::ObjBox::ObjBox(std::unique_ptr<Obj> o) noexcept : p(std::move(o)) {}
inline Fv::ObjBox::ObjBox(ObjBox&& other) noexcept = default;
inline Fv::ObjBox& Fv::ObjBox::operator=(ObjBox&& other) noexcept = default;
inline Fv::ObjBox::~ObjBox() = default;
inline Fv::Fv(Payload p) : v_(std::move(p)) {}

inline Fv Fv::null() { return Fv{}; }
inline Fv Fv::boolean(bool b) { return Fv{Payload{b}}; }
inline Fv Fv::u64(std::uint64_t v) { return Fv{Payload{v}}; }
inline Fv Fv::i64(std::int64_t v) { return Fv{Payload{v}}; }
inline Fv Fv::f64(double v) { return Fv{Payload{v}}; }
inline Fv Fv::str(std::string s) { return Fv{Payload{std::move(s)}}; }
inline Fv Fv::list(List items) { return Fv{Payload{std::move(items)}}; }

// Collects doubles through as_f64; none as soon as one value has none.
std::optional<std::vector<double>> collect_f64(std::span<const Fv> values);

}  // namespace rvt::research::graph_value

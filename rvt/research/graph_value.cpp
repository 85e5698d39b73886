/*
 * Implements the tagged value tree: building, copying, lookup, comparison and conversion to and
 * from JSON. An object holds a shared name list and a parallel vector of values, so values[i]
 * belongs to the i-th name. Name lists come from a table that returns the existing list when an
 * equal one is known; the process-wide table is used under its mutex. Lookups report a missing
 * member as a null pointer or a shared Null value and do not fail.
 */
#include "rvt/research/graph_value.hpp"

#include <charconv>
#include <cmath>

namespace rvt::research::graph_value {

namespace {

// FNV-1a over the name count and every name followed by 0xFF, a byte that
// never occurs in UTF-8, so (ab, c) and (a, bc) differ. Interning compares
// the lists themselves, so collisions only cost a longer bucket.
std::uint64_t fingerprint(std::span<const std::string_view> names) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ull;
    };
    std::uint64_t n = names.size();
    // The count is mixed in lowest byte first by shifting, so the hash does not depend on the
    // machine's byte order.
    for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(n >> (8 * i)));
    for (auto name : names) {
        for (char c : name) mix(static_cast<unsigned char>(c));
        mix(0xFF);
    }
    return h;
}

bool same(const NameList& list, std::span<const std::string_view> names) {
    if (list.size() != names.size()) return false;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] != names[i]) return false;
    return true;
}

// The mutex guards the table; both are reached through shared_names(), which builds them on first
// use.
struct Shared {
    std::mutex mutex;
    NameTable table;
};

Shared& shared_names() {
    static Shared shared;
    return shared;
}

// A static, so that operator[] can return a reference that outlives the call.
const Fv& null_value() {
    static const Fv value;
    return value;
}

}  // namespace

// Order counts: (a, b) and (b, a) are two lists. The names are copied into the new list, so the
// views need to live only for the call.
Names NameTable::intern(std::span<const std::string_view> names) {
    auto& bucket = buckets_[fingerprint(names)];
    for (const auto& list : bucket)
        if (same(*list, names)) return list;
    auto list = std::make_shared<const NameList>(names.begin(), names.end());
    bucket.push_back(list);
    ++count_;
    return list;
}

Names intern_names(std::span<const std::string_view> names) {
    auto& shared = shared_names();
    std::lock_guard lock(shared.mutex);
    return shared.table.intern(names);
}

Names intern_names(std::initializer_list<std::string_view> names) {
    return intern_names(std::span<const std::string_view>(names.begin(), names.size()));
}

// Copies the tree deeply, except that copied objects point to the same immutable name list. An
// empty box stays an empty box.
Fv::Fv(const Fv& other) {
    if (const auto* box = std::get_if<ObjBox>(&other.v_)) {
        v_ = ObjBox{box->p ? std::make_unique<Obj>(*box->p) : nullptr};
    } else if (const auto* list = std::get_if<List>(&other.v_)) {
        v_ = List(*list);
    } else {
        // The visitor is compiled for every alternative, and ObjBox cannot be copied, so the
        // constexpr test keeps that assignment from being instantiated.
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (!std::is_same_v<T, ObjBox> && !std::is_same_v<T, List>) v_ = x;
            },
            other.v_);
    }
}

Fv& Fv::operator=(const Fv& other) {
    if (this != &other) {
        // The copy is complete before the old payload goes, so assigning a value from inside its
        // own tree works, and a failed allocation leaves the target unchanged.
        Fv copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Fv::~Fv() = default;

Fv Fv::obj(Obj o) { return Fv{Payload{ObjBox{std::make_unique<Obj>(std::move(o))}}}; }

// Names and values are filled in the same order, which ties each value to its name. Repeated names
// are kept, and get() then finds the first.
Fv Fv::object(std::vector<std::pair<std::string_view, Fv>> members) {
    std::vector<std::string_view> names;
    names.reserve(members.size());
    for (const auto& m : members) names.push_back(m.first);
    Obj o;
    o.names = intern_names(std::span<const std::string_view>(names));
    o.values.reserve(members.size());
    for (auto& m : members) o.values.push_back(std::move(m.second));
    return obj(std::move(o));
}

Fv Fv::pointer_value(std::uint32_t token, std::optional<std::uint16_t> class_tag, std::uint64_t offset) {
    // Interned once, on the first call, so later calls take no lock. The values below must be
    // pushed in exactly this order.
    static const Names names = intern_names({"class_tag", "offset", "pointer_token"});
    Obj o;
    o.names = names;
    // A missing tag still takes its slot as Null; leaving it out would shift offset and token to
    // the wrong names.
    o.values.push_back(class_tag ? Fv::u64(*class_tag) : Fv{});
    o.values.push_back(Fv::u64(offset));
    o.values.push_back(Fv::u64(token));
    return obj(std::move(o));
}

// Null both for another kind of value and for an object whose box is empty.
const Obj* Fv::as_obj() const noexcept {
    const auto* box = std::get_if<ObjBox>(&v_);
    return box ? box->p.get() : nullptr;
}

// Integers above 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
std::optional<double> Fv::as_f64() const noexcept {
    if (const auto* u = as_u64()) return static_cast<double>(*u);
    if (const auto* i = as_i64()) return static_cast<double>(*i);
    if (const auto* d = as_double()) return *d;
    return std::nullopt;
}

const Fv* Obj::get(std::string_view name) const noexcept {
    if (!names) return nullptr;
    // The shorter length bounds the scan, so a name without a value counts as missing.
    std::size_t n = std::min(names->size(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        if ((*names)[i] == name) return &values[i];
    return nullptr;
}

const Fv* Fv::get(std::string_view name) const noexcept {
    const auto* o = as_obj();
    return o ? o->get(name) : nullptr;
}

// Lookups can be chained, as in v["a"]["b"]: a missing member or a non-object gives Null, which
// again has no members. A missing member and a stored Null look alike here; use get() to tell them
// apart.
const Fv& Fv::operator[](std::string_view name) const noexcept {
    const auto* v = get(name);
    return v ? *v : null_value();
}

namespace {

// Replaces every two-character escape `from` by `to`, left to right.
std::string replace_escape(std::string_view in, std::string_view from, char to) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // At the last character substr yields just one character, which cannot match, so a
        // trailing "~" is kept.
        if (in.substr(i, 2) == from) {
            out.push_back(to);
            ++i;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

// "~1" becomes "/" first, then "~0" becomes "~", so "~01" stays "~1".
std::string unescape_token(std::string_view token) { return replace_escape(replace_escape(token, "~1", '/'), "~0", '~'); }

// Accepts plain decimal digits only: "0" and "12" pass, while "", "01", "-1", "+1", "1x" and
// numbers beyond 64 bits give none.
std::optional<std::uint64_t> list_index(std::string_view token) {
    if (token.empty() || (token.size() > 1 && token[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    if (ec != std::errc{} || p != token.data() + token.size()) return std::nullopt;
    return v;
}

}  // namespace

// Follows a JSON Pointer: "/a/0" takes member a, then its first item. An empty path is the value
// itself, and "/" looks up the member with the empty name.
const Fv* Fv::pointer(std::string_view path) const noexcept {
    if (path.empty()) return this;
    if (path.front() != '/') return nullptr;
    const Fv* at = this;
    std::string_view rest = path.substr(1);
    while (true) {
        auto slash = rest.find('/');
        // Split first and unescaped afterwards, so a "/" written as "~1" stays inside its token.
        std::string token = unescape_token(rest.substr(0, slash));
        if (const auto* o = at->as_obj()) {
            at = o->get(token);
        } else if (const auto* l = at->as_list()) {
            auto idx = list_index(token);
            at = (idx && *idx < l->size()) ? &(*l)[static_cast<std::size_t>(*idx)] : nullptr;
        } else {
            at = nullptr;
        }
        if (!at) return nullptr;
        if (slash == std::string_view::npos) return at;
        rest = rest.substr(slash + 1);
    }
}

nlohmann::json Fv::to_json() const {
    switch (tag()) {
        case Tag::Null: return nullptr;
        case Tag::Bool: return *as_bool();
        case Tag::U64: return *as_u64();
        case Tag::I64: return *as_i64();
        case Tag::F64: {
            double d = *as_double();
            // JSON has no NaN or infinity, so these are written as null.
            return std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
        }
        case Tag::Str: return *as_str();
        case Tag::List: {
            auto arr = nlohmann::json::array();
            for (const auto& v : *as_list()) arr.push_back(v.to_json());
            return arr;
        }
        case Tag::Obj: {
            auto out = nlohmann::json::object();
            const auto* o = as_obj();
            if (o && o->names) {
                std::size_t n = std::min(o->names->size(), o->values.size());
                for (std::size_t i = 0; i < n; ++i) out[(*o->names)[i]] = o->values[i].to_json();
            }
            return out;
        }
    }
    return nullptr;
}

// The recursion passes the table along and does not call intern_names: from_value already holds
// the mutex, and locking it again would deadlock.
Fv Fv::from_json(const nlohmann::json& value, NameTable& table) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean: return boolean(value.get<bool>());
        case nlohmann::json::value_t::number_unsigned: return u64(value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_integer: {
            auto i = value.get<std::int64_t>();
            // Non-negative integers become U64 however the JSON library stored them, so a 5 read
            // either way compares equal.
            return i >= 0 ? u64(static_cast<std::uint64_t>(i)) : i64(i);
        }
        case nlohmann::json::value_t::number_float: return f64(value.get<double>());
        case nlohmann::json::value_t::string: return str(value.get<std::string>());
        case nlohmann::json::value_t::array: {
            List items;
            for (const auto& v : value) items.push_back(from_json(v, table));
            return list(std::move(items));
        }
        case nlohmann::json::value_t::object: {
            std::vector<std::string_view> names;
            Obj o;
            for (const auto& [k, v] : value.items()) names.push_back(k);
            o.names = table.intern(std::span<const std::string_view>(names));
            // Visits the members in the same order as the loop that collected the names.
            for (const auto& [k, v] : value.items()) o.values.push_back(from_json(v, table));
            return obj(std::move(o));
        }
        default: return Fv{};
    }
}

Fv Fv::from_value(const nlohmann::json& value) {
    auto& shared = shared_names();
    std::lock_guard lock(shared.mutex);
    return from_json(value, shared.table);
}

// Tags must match first, so U64 5 and F64 5.0 differ. Doubles compare as usual, so a NaN makes its
// whole tree unequal to itself.
bool operator==(const Fv& a, const Fv& b) noexcept {
    if (a.tag() != b.tag()) return false;
    switch (a.tag()) {
        case Fv::Tag::Null: return true;
        case Fv::Tag::Bool: return *a.as_bool() == *b.as_bool();
        case Fv::Tag::U64: return *a.as_u64() == *b.as_u64();
        case Fv::Tag::I64: return *a.as_i64() == *b.as_i64();
        case Fv::Tag::F64: return *a.as_double() == *b.as_double();
        case Fv::Tag::Str: return *a.as_str() == *b.as_str();
        case Fv::Tag::List: return *a.as_list() == *b.as_list();
        case Fv::Tag::Obj: {
            const auto* x = a.as_obj();
            const auto* y = b.as_obj();
            if (!x || !y) return x == y;
            // Equal pointers settle the usual case quickly; lists from different tables are
            // compared by content. Member order matters.
            if (x->names != y->names) {
                if (!x->names || !y->names || *x->names != *y->names) return false;
            }
            return x->values == y->values;
        }
    }
    return false;
}

// An empty span gives an empty vector, not none.
std::optional<std::vector<double>> collect_f64(std::span<const Fv> values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (const auto& v : values) {
        auto d = v.as_f64();
        if (!d) return std::nullopt;
        out.push_back(*d);
    }
    return out;
}

}  // namespace rvt::research::graph_value

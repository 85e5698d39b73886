#pragma once
// Box<T>: a heap-held value with value semantics (copying copies the
// value). Used to keep large records out of a variant's inline storage.
// LazyBox<T>: the same, but allocated only when first written.

#include <cstddef>
#include <memory>
#include <utility>
#include <type_traits>
#include <variant>

namespace plotwerk {

template <typename T>
class Box {
public:
    Box() : p_(std::make_unique<T>()) {}
    Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
    Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) *p_ = *o.p_;
        return *this;
    }
    Box& operator=(Box&& o) noexcept = default;

    T& operator*() noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    T* operator->() noexcept { return p_.get(); }
    const T* operator->() const noexcept { return p_.get(); }
    friend bool operator==(const Box& a, const Box& b) { return *a.p_ == *b.p_; }

private:
    std::unique_ptr<T> p_;  // never null, except after being moved from
};

template <typename T>
class LazyBox {
public:
    LazyBox() = default;
    LazyBox(const LazyBox& o);
    LazyBox(LazyBox&&) noexcept = default;
    LazyBox& operator=(const LazyBox& o);
    LazyBox& operator=(LazyBox&& o) noexcept;
    ~LazyBox();

    bool allocated() const noexcept { return p_ != nullptr; }
    // The value, or a shared default when none was written.
    const T& get() const noexcept { return p_ ? *p_ : empty(); }
    T& mut() { return p_ ? *p_ : allocate(); }
    friend bool operator==(const LazyBox& a, const LazyBox& b) { return a.equals(b); }

private:
    // Defined below, outside the class: a large value type declares its box
    // `extern template` beside it and instantiates it in one file, so that
    // the files that only hold or pass one do not compile its copies,
    // comparison and destructor.
    static const T& empty() noexcept;
    T& allocate();
    bool equals(const LazyBox& o) const;

    std::unique_ptr<T> p_;
};

template <typename T>
LazyBox<T>::LazyBox(const LazyBox& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}

template <typename T>
LazyBox<T>& LazyBox<T>::operator=(const LazyBox& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
}

template <typename T>
LazyBox<T>& LazyBox<T>::operator=(LazyBox&& o) noexcept {
    p_ = std::move(o.p_);
    return *this;
}

template <typename T>
LazyBox<T>::~LazyBox() = default;

template <typename T>
const T& LazyBox<T>::empty() noexcept {
    static const T value{};
    return value;
}

template <typename T>
T& LazyBox<T>::allocate() {
    p_ = std::make_unique<T>();
    return *p_;
}

template <typename T>
bool LazyBox<T>::equals(const LazyBox& o) const {
    return get() == o.get();
}

// Helpers for tagged unions whose alternatives may be boxed.
namespace detail {
template <typename T>
struct Unbox {
    using type = T;
};
template <typename T>
struct Unbox<Box<T>> {
    using type = T;
};
template <typename T>
T& unbox(T& v) noexcept {
    return v;
}
template <typename T>
const T& unbox(const T& v) noexcept {
    return v;
}
template <typename T>
T& unbox(Box<T>& v) noexcept {
    return *v;
}
template <typename T>
const T& unbox(const Box<T>& v) noexcept {
    return *v;
}
template <typename R, typename V, std::size_t I = 0>
constexpr std::size_t record_index() {
    if constexpr (I == std::variant_size_v<V>) {
        return I;
    } else if constexpr (std::is_same_v<typename Unbox<std::variant_alternative_t<I, V>>::type, R>) {
        return I;
    } else {
        return record_index<R, V, I + 1>();
    }
}
}  // namespace detail

// A tagged union of records (some boxed) with record-level access: visit
// sees the record itself, get_if finds a record by its type.
template <typename V>
struct TaggedUnion {
    V value;

    TaggedUnion() = default;
    template <typename... A>
    explicit TaggedUnion(A&&... a) : value(std::forward<A>(a)...) {}

    std::size_t tag() const noexcept { return value.index(); }

    template <typename F>
    decltype(auto) visit(F&& f) {
        return std::visit([&](auto& v) -> decltype(auto) { return f(detail::unbox(v)); }, value);
    }
    template <typename F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&](const auto& v) -> decltype(auto) { return f(detail::unbox(v)); }, value);
    }
    template <typename R>
    const R* get_if() const noexcept {
        constexpr std::size_t i = detail::record_index<R, V>();
        static_assert(i < std::variant_size_v<V>, "not a record of this union");
        auto* v = std::get_if<i>(&value);
        return v ? &detail::unbox(*v) : nullptr;
    }
    template <typename R>
    R* get_if_mut() noexcept {
        constexpr std::size_t i = detail::record_index<R, V>();
        static_assert(i < std::variant_size_v<V>, "not a record of this union");
        auto* v = std::get_if<i>(&value);
        return v ? &detail::unbox(*v) : nullptr;
    }
    friend bool operator==(const TaggedUnion&, const TaggedUnion&) = default;
};

}  // namespace plotwerk

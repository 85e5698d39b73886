#pragma once
// A step or service of the recovery table: a callable that is never empty.
// It has no default, so a table that leaves one out does not compile; it is
// made only from a function or a function object, never from a pointer or
// another wrapper that might hold nothing, and a copy never leaves its
// source empty.

#include <functional>
#include <type_traits>
#include <utility>

namespace rvt::research::partition_schema_mvp {

template <typename Signature>
class Step;

namespace step_detail {
template <typename T>
struct is_wrapper : std::false_type {};
template <typename S>
struct is_wrapper<std::function<S>> : std::true_type {};
template <typename S>
struct is_wrapper<Step<S>> : std::true_type {};
}  // namespace step_detail

template <typename R, typename... Args>
class Step<R(Args...)> {
public:
    Step(R (&f)(Args...)) : call_(f) {}
    template <typename F>
        requires(std::is_class_v<std::remove_cvref_t<F>> && !step_detail::is_wrapper<std::remove_cvref_t<F>>::value &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    Step(F&& f) : call_(std::forward<F>(f)) {}
    // Copies only: a move would leave the source without a callable.
    Step(const Step&) = default;
    Step& operator=(const Step&) = default;

    R operator()(Args... args) const { return call_(std::forward<Args>(args)...); }

private:
    std::function<R(Args...)> call_;
};

}  // namespace rvt::research::partition_schema_mvp

/*
 * Keeps one optional map of stops per thread. open() parks the enclosing map in the Notes and
 * close() or the destructor restores it, so nested Notes must end in reverse order.
 */
#include "rvt/budget.hpp"

#include <utility>

namespace rvt::budget {

namespace {
thread_local std::optional<Stops> current;
}

Notes Notes::open() {
    Notes n;
    n.saved_ = std::exchange(current, Stops{});
    return n;
}

Stops Notes::close() && {
    std::optional<Stops> taken = std::exchange(current, std::move(saved_));
    saved_.reset();
    closed_ = true;
    return taken ? std::move(*taken) : Stops{};
}

Notes::~Notes() {
    if (!closed_) current = std::move(saved_);
}

// The source counts as closed afterwards, so its destructor leaves the thread's map alone.
Notes::Notes(Notes&& other) noexcept : saved_(std::move(other.saved_)), closed_(other.closed_) { other.closed_ = true; }

void stopped(std::string_view name) {
    if (current) ++(*current)[name];
}

}  // namespace rvt::budget

#pragma once
// Budget notes: a capped loop that stops early says so with stopped(name);
// whoever opened notes on the thread collects the counts when closing them.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace rvt::budget {

using Stops = std::map<std::string_view, std::uint64_t>;

class Notes {
public:
    // Starts an empty map on this thread and remembers the enclosing one.
    [[nodiscard]] static Notes open();
    // The stops recorded on this thread since the matching open().
    Stops close() &&;
    // Without close(): the enclosing map comes back, the collected one is lost.
    ~Notes();
    Notes(Notes&& other) noexcept;
    Notes& operator=(Notes&&) = delete;
    Notes(const Notes&) = delete;

private:
    Notes() = default;
    std::optional<Stops> saved_;
    bool closed_ = false;
};

// Budget names must be static texts: the map keeps the view.
void stopped(std::string_view name);

}  // namespace rvt::budget

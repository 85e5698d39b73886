#pragma once
// HandleAllocator: where every new handle of a drawing comes from, for the
// readers' repairs, the DWG builder and the writers alike. A handle is
// given once, and never past the top of the 64-bit space (no wrap to the
// null handle, no repeat of the largest value):
// 1. from the seed ($HANDSEED) up, while the seed leaves room;
// 2. else above the largest handle held (a file may state any seed, its
//    own handles far below);
// 3. else from the free gaps between the handles held, the highest gap
//    first and each from its bottom up.
// It refuses only when no handle is free. A drawing holds far fewer
// records than 64 bits can number, so in practice a free handle is always
// found: the gaps are looked for only once the space above is used up,
// with one sorted list of the handles held (time and memory bounded by the
// drawing's own size), and are kept in an ordered map, so that taking a
// handle from them, or holding one inside them, costs a logarithm of their
// number, never a walk over them or a search handle by handle.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <absl/functional/function_ref.h>

#include "plotwerk/error.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {

// The message of a refused allocation.
inline constexpr const char* kHandleSpaceExhausted = "handle space exhausted";

class HandleAllocator {
public:
    // Calls its argument with every handle in use (any order, repeats
    // allowed). Asked only when the gaps are looked for.
    using HeldHandleWalk = absl::FunctionRef<void(absl::FunctionRef<void(Handle)>)>;
    // A handle above every one the walk gives (at least 1; the top handle
    // held gives the top). A template, so that a walk over a whole drawing
    // is inlined.
    template <typename Walk>
    static std::uint64_t above(Walk&& walk) {
        std::uint64_t above = 1;
        walk([&above](Handle h) { above = std::max(above, h.value == kTop ? h.value : h.value + 1); });
        return above;
    }

    // The largest 64-bit value is never given: no seed could then lie
    // above every handle.
    static constexpr std::uint64_t kTop = UINT64_MAX;

    // Where the first look goes: from the seed up (seeded allocation), or
    // from the counter up with the seed passed over (counter allocation).
    enum class From : std::uint8_t { Seed, Counter };

    // The space is the handles from `bottom` to below `top`: the whole of
    // it for a drawing; a writer whose lent records carry handles it cannot
    // list starts it above them. The counter starts at `next`.
    explicit HandleAllocator(std::uint64_t bottom = 1, std::uint64_t top = kTop, std::uint64_t next = 0) noexcept;

    // The counter: the next handle above those given (and, once the seed
    // leaves no room, above every handle held).
    std::uint64_t next() const noexcept { return next_; }

    // `count` consecutive free handles; the first of them. The counter
    // rises past the handles given above it (and, once the seed leaves no
    // room, above every handle held); `seed` ($HANDSEED, kept by the
    // caller's header) rises with it, so that it stays above every handle
    // given.
    DxfResult<Handle> take(std::uint64_t& seed, std::uint64_t count, HeldHandleWalk held, From from = From::Seed);

    // A handle a record brought of its own: while the gaps are in use it
    // is not given (hold), and the counter and the seed rise past it.
    void claim(Handle h, std::uint64_t& seed);
    void hold(Handle h);
    // The counter's handle, and the counter passes it (it stops at the
    // top): for a writer whose counter starts above every handle held, so
    // that each handle it counts is free.
    Handle count() noexcept {
        const Handle at(next_);
        if (next_ != kTop) ++next_;
        return at;
    }
    // The counter rises to `at` (never falls): a pass counts its new
    // handles from there.
    void raise_to(std::uint64_t at) noexcept { next_ = std::max(next_, at); }
    // The seed rises to the counter, so that it lies above every handle
    // given.
    void raise_seed(std::uint64_t& seed) const noexcept { seed = std::max(seed, next_); }
    // The counter, and the seed with it, rise to `above_held`, a handle
    // above every one held (the drawing was filled in ways not told, a
    // reader or a pass set handles, and holds every handle given so far):
    // what it holds is looked at again when the gaps are next needed.
    void synchronized(std::uint64_t above_held, std::uint64_t& seed) noexcept;
    // Starts the counter at `next` anew, with no handle given: for a caller
    // that sets a drawing's handles itself.
    void restart_at(std::uint64_t next) noexcept;

private:
    using Range = std::pair<std::uint64_t, std::uint64_t>;  // [first, end)

    DxfResult<Handle> take_from_gaps(std::uint64_t count, HeldHandleWalk held);
    void find_gaps(HeldHandleWalk held);
    void given(std::uint64_t first, std::uint64_t count);
    // Takes a run of handles out of the gaps.
    void carve(std::uint64_t first, std::uint64_t end);

    std::uint64_t bottom_;
    std::uint64_t top_;
    std::uint64_t next_;
    // Before the gaps are looked for: the handles given since the drawing
    // was last looked at, as runs (a caller may take several before it
    // stores them).
    std::vector<Range> given_;
    // Once looked for: the free runs between the handles held, each under
    // its end (one past its last handle) with its first handle as value.
    std::optional<std::map<std::uint64_t, std::uint64_t>> gaps_;
    // For runs of more than one handle: (count, end) where every gap that
    // ends above `end` is known to be too small for `count` handles. Gaps
    // only shrink until they are looked for again, so the next run of that
    // count starts its look below.
    std::vector<Range> too_small_above_;
    static constexpr std::size_t kCountsRemembered = 4;
    // Whether the counter is known to lie above every handle held; until
    // then it is raised so the first time the seed leaves no room.
    bool counter_above_held_ = false;
};

}  // namespace plotwerk

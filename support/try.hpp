#pragma once
// TRY: the early return of a std::expected error.
//
//   TRY(write_header(out));              // statement: returns on error
//   const Header h = TRY(read_header(in));  // binds the value on success
//
// TRY(expr) evaluates expr (a std::expected<T, E>) once. On an error it
// returns std::unexpected(error) from the enclosing function, whose return
// type must be a std::expected whose error type accepts E. Otherwise the
// whole TRY(...) is the value, moved out (void for std::expected<void, E>).
//
// It is a statement expression, which g++ and clang both accept; so it
// cannot be used where a return is not allowed (a constructor's member
// initialisers, default arguments) or in a function returning something
// other than std::expected. Include this header in .cpp files only, so that
// the short name stays out of other headers' users.

#include <expected>
#include <utility>

#define TRY(...)                                                                        \
    ({                                                                                  \
        auto try_result_ = (__VA_ARGS__);                                               \
        if (!try_result_) return std::unexpected(std::move(try_result_).error());       \
        *std::move(try_result_);                                                        \
    })

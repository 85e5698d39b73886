#pragma once
// TRY(expr): returns the result of expr from the enclosing writer when it
// holds an error; the section writer sources share it.

#define TRY(expr)                             \
    do {                                      \
        if (auto r_ = (expr); !r_) return r_; \
    } while (0)

#pragma once
// The generated drawing of the writing benchmarks: 1,000,000 lines,
// circles and arcs in model space of a new drawing, made once.

#include "plotwerk/document.hpp"

namespace bench {

constexpr int kEntities = 1'000'000;

inline const plotwerk::CadDocument& drawing() {
    static const plotwerk::CadDocument doc = [] {
        plotwerk::CadDocument d;
        d.entities.reserve(kEntities);
        for (int k = 0; k < kEntities; ++k) {
            const double x = k * 0.25;
            plotwerk::EntityType e;
            switch (k % 3) {
            case 0: e = plotwerk::Line::between({x, -x * 0.5, 0}, {x + 1.125, x * 0.3048, 0}); break;
            case 1: {
                plotwerk::Circle c;
                c.center = {x, 2.5, 0};
                c.radius = 0.1 + k % 7;
                e = c;
                break;
            }
            default: {
                plotwerk::Arc a;
                a.center = {-x, x, 1};
                a.radius = 3.3;
                a.start_angle = 0.1 * (k % 31);
                e = a;
            }
            }
            (void)d.add_entity(std::move(e));
        }
        return d;
    }();
    return doc;
}

}  // namespace bench

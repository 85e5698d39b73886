#pragma once
// The drawing's objects of one kind in handle order: the walking order of
// the rules that take the first (or last) match, found in one pass over the
// objects instead of a look-up for each handle of them all.

#include <algorithm>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dwg::builder {

template <typename T>
std::vector<std::pair<Handle, const T*>> sorted_objects_of(const CadDocument& doc) {
    std::vector<std::pair<Handle, const T*>> out;
    for (const auto& [h, obj] : doc.objects)
        if (const T* t = obj.template get_if<T>()) out.emplace_back(h, t);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace plotwerk::io::dwg::builder

#pragma once
// Evaluation graphs for solid histories that lack one: a linear chain of
// the history's operations in the order they were applied, so that every
// history is written with a graph.

#include <span>

#include "plotwerk/document.hpp"

namespace plotwerk {

inline constexpr std::string_view kEvaluationGraphClass = "ACAD_EVALUATION_GRAPH";

// For each entity, in order, whose history has no evaluation graph and
// whose operations map one to one onto its node objects: a new graph
// owned by the history object, which names it; the node objects become the
// graph's. Histories that cannot be chained stay as they are.
void ensure_solid_history_evaluation_graph(CadDocument& doc, std::span<const Handle> entities);

}  // namespace plotwerk

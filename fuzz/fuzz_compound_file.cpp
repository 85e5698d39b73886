// Decodes arbitrary bytes as an embedded compound-file payload. Decoding
// never fails, and the payload must always write back the bytes it came
// from: an unchanged tree goes back as read. The tree is then written
// afresh, and that file must decode again with the same number of entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "plotwerk/compound/compound_file.hpp"

namespace {

std::size_t count_entries(const plotwerk::compound::CompoundStorage& s) {
    std::size_t n = 0;
    std::vector<const plotwerk::compound::CompoundStorage*> todo{&s};
    while (!todo.empty()) {
        const auto* cur = todo.back();
        todo.pop_back();
        for (const auto& e : cur->entries) {
            ++n;
            if (const auto* sub = std::get_if<plotwerk::compound::CompoundStorage>(&e.value)) todo.push_back(sub);
        }
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const auto payload = plotwerk::compound::StructuredStoragePayload::decode(input);
    const std::vector<std::uint8_t> back = payload.encode();
    if (back.size() != size || !std::equal(back.begin(), back.end(), input.begin())) std::abort();
    if (!payload.storage) return 0;
    plotwerk::compound::CompoundFile fresh = *payload.storage;
    fresh.as_read.reset();
    const auto again = plotwerk::compound::StructuredStoragePayload::decode(fresh.encode());
    if (!again.storage || count_entries(again.storage->root) != count_entries(fresh.root)) std::abort();
    return 0;
}

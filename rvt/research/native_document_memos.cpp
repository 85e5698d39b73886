// What the native document reader keeps on the file for the partition
// scanners: remembered record indexes, and the current copy of an element.

#include <fmt/format.h>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"

namespace rvt::research::native_document {

namespace {

std::string index_key(std::uint64_t key) { return fmt::format("native_record_index/{}", key); }

}  // namespace

std::shared_ptr<const RecordIndex> remembered_record_index(const RevitFile& file, std::uint64_t key) {
    return std::static_pointer_cast<const RecordIndex>(file.kept_result(index_key(key)));
}

void remember_record_index(RevitFile& file, std::uint64_t key, RecordIndex index) {
    file.keep_result(index_key(key), std::make_shared<const RecordIndex>(std::move(index)));
}

std::map<std::uint32_t, std::uint32_t> current_partitions(RevitFile& /*file*/,
                                                          const std::map<std::uint32_t, std::set<std::uint32_t>>& /*holders*/) {
    // The current copy is the one that the document's increment table routes
    // the element's last change to. That table lives in the document
    // preamble, which this library does not read yet; without it no element
    // can be placed, and every caller then keeps only copies that agree.
    return {};
}

}  // namespace rvt::research::native_document

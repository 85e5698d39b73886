// What the native document reader keeps on the file for the partition
// scanners: remembered record indexes.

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

}  // namespace rvt::research::native_document

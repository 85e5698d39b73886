// What the native document reader keeps on the file for the partition
// scanners: remembered record indexes.

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"

namespace rvt::research::native_document {

namespace {

constexpr MemoKey<RecordIndex, std::uint64_t> kRecordIndexes;

}  // namespace

std::shared_ptr<const RecordIndex> remembered_record_index(const RevitFile& file, std::uint64_t key) {
    return file.memos().get(kRecordIndexes, key);
}

void remember_record_index(RevitFile& file, std::uint64_t key, RecordIndex index) {
    file.memos().keep(kRecordIndexes, key, std::make_shared<const RecordIndex>(std::move(index)));
}

}  // namespace rvt::research::native_document

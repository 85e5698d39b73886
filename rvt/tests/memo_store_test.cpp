// The file's typed memo store: values read back through their keys, one
// value per slot, notes made on first use and dropped with the export
// notes, and keys of another type refused by the compiler.

#include <gtest/gtest.h>

#include <concepts>
#include <memory>
#include <string>
#include <vector>

#include "rvt/memo_store.hpp"
#include "rvt/reader.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using rvt::MemoKey;
using rvt::MemoStore;
using rvt::NoteKey;

constexpr MemoKey<std::string> kName;
constexpr MemoKey<std::string> kOtherName;
constexpr MemoKey<int> kCount;
constexpr MemoKey<std::vector<int>, std::string> kPerStream;
constexpr NoteKey<std::vector<int>> kSeen;

// What a key lets its caller keep and read, as the compiler sees it.
template <typename Key, typename V>
concept KeepsAs = requires(MemoStore& store, const Key& key, std::shared_ptr<const V> value) { store.keep(key, value); };
template <typename Key, typename V>
concept ReadsAs = requires(const MemoStore& store, const Key& key) {
    { store.get(key) } -> std::convertible_to<std::shared_ptr<const V>>;
};
template <typename Key, typename V>
concept NotesAs = requires(MemoStore& store, const Key& key) {
    { store.note(key) } -> std::same_as<V&>;
};

static_assert(KeepsAs<MemoKey<std::string>, std::string> && ReadsAs<MemoKey<std::string>, std::string>);
static_assert(!KeepsAs<MemoKey<int>, std::string> && !ReadsAs<MemoKey<int>, std::string>);
static_assert(!KeepsAs<MemoKey<std::string>, int> && !ReadsAs<MemoKey<std::string>, int>);
static_assert(NotesAs<NoteKey<std::vector<int>>, std::vector<int>> && !NotesAs<NoteKey<int>, std::vector<int>>);
// A key with slots is read only with a slot.
static_assert(!ReadsAs<MemoKey<std::vector<int>, std::string>, std::vector<int>>);

TEST(MemoStore, KeysReadBackWhatWasKeptUnderThem) {
    MemoStore store;
    EXPECT_FALSE(store.get(kName));
    store.keep(kName, std::make_shared<const std::string>("walls"));
    store.keep(kCount, std::make_shared<const int>(7));
    ASSERT_TRUE(store.get(kName));
    EXPECT_EQ(*store.get(kName), "walls");
    EXPECT_EQ(*store.get(kCount), 7);
    // Another key of the same type is another entry.
    EXPECT_FALSE(store.get(kOtherName));
    // A kept value is replaced, and an empty one reads as none.
    store.keep(kName, std::make_shared<const std::string>("doors"));
    EXPECT_EQ(*store.get(kName), "doors");
    store.keep(kName, nullptr);
    EXPECT_FALSE(store.get(kName));

    store.keep(kPerStream, "Partitions/1", std::make_shared<const std::vector<int>>(std::vector{1, 2}));
    store.keep(kPerStream, "Partitions/2", std::make_shared<const std::vector<int>>(std::vector{3}));
    EXPECT_EQ(*store.get(kPerStream, std::string_view("Partitions/1")), (std::vector{1, 2}));
    EXPECT_EQ(*store.get(kPerStream, std::string("Partitions/2")), std::vector{3});
    EXPECT_FALSE(store.get(kPerStream, "Partitions/3"));
}

TEST(MemoStore, NotesAreMadeOnFirstUseAndDroppedWithTheExportNotes) {
    auto file = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"A", {}}}), {});
    ASSERT_TRUE(file) << file.error().text();
    auto& memos = file->memos();
    EXPECT_FALSE(memos.noted(kSeen));
    memos.note(kSeen).push_back(4);
    memos.note(kSeen).push_back(5);
    ASSERT_TRUE(memos.noted(kSeen));
    EXPECT_EQ(*memos.noted(kSeen), (std::vector{4, 5}));
    memos.keep(kCount, std::make_shared<const int>(1));

    file->reset_export_notes();
    EXPECT_FALSE(memos.noted(kSeen));
    ASSERT_TRUE(memos.get(kCount));  // kept results stay for the run
    EXPECT_EQ(*memos.get(kCount), 1);
}

}  // namespace

/*
 * Checks the bounds on what is reported to a caller. A NotificationCollection keeps a limited
 * number of notes per subject, counts those it drops, and carries notes and counters along when
 * one collection extends another. Overlong messages are cut, and a list of read diagnostics ends
 * in one closing entry once it is full.
 */
#include <gtest/gtest.h>

#include "plotwerk/notification.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk {
namespace {

// The bound holds for each subject apart: a flood of one crowds out no
// other, and a summary is always kept.
TEST(Notifications, LimitAndDroppedCountersBySubject) {
    NotificationCollection c;
    // These 1000 notes fill the reading subject, so the later error and info are dropped. Of the
    // 1002 moves, 2 are dropped. Kept are 1000 + 1000 + 1 mend + 1 summary = 2002.
    for (int i = 0; i < 1000; ++i) c.notify(kNotificationInfo, "n");
    for (int i = 0; i < 1002; ++i) c.notify_new_handle("move");
    c.notify(kNotificationError, "lost error");
    c.notify(kNotificationInfo, "lost info");
    c.notify_mended("kept mend");
    c.notify_summary("kept summary");
    EXPECT_EQ(c.size(), 2002u);
    EXPECT_EQ(c.notifications().back().message, "kept summary");
    EXPECT_EQ(c.dropped(), 4u);
    EXPECT_EQ(c.dropped_errors(), 1u);
    EXPECT_EQ(c.dropped_told(), 2u);
    EXPECT_EQ(c.dropped_of(NoteSubject::reading), 2u);
    EXPECT_EQ(c.dropped_of(NoteSubject::new_handle), 2u);
    EXPECT_EQ(c.dropped_of(NoteSubject::mended), 0u);
    // No kept note is an error; the count includes the dropped one.
    EXPECT_EQ(c.error_count(), 1u);
    for (int i = 0; i < 1500; ++i) c.notify_summary("summary");
    EXPECT_EQ(c.dropped_of(NoteSubject::summary), 0u);
    NotificationCollection d;
    d.extend(std::move(c));
    EXPECT_EQ(d.dropped_told(), 2u);
    EXPECT_EQ(d.dropped_of(NoteSubject::new_handle), 2u);
    // 2002 notes plus 1500 summaries: extending must not apply a limit to the summaries either.
    EXPECT_EQ(d.size(), 3502u);
}

TEST(Notifications, MessageCutCountsCharacters) {
    struct Case {
        std::string message;
        std::string want;
    };
    std::string three_byte;
    // 1500 characters take 4500 bytes, so a limit of 2000 counted in bytes would cut this message,
    // perhaps inside a character.
    for (int i = 0; i < 1500; ++i) three_byte += "\xE2\x82\xAC";  // euro sign
    const std::string marker = "\xE2\x80\xA6 [message truncated]";
    const Case cases[] = {
        {std::string(2000, 'a'), std::string(2000, 'a')},
        {std::string(2001, 'a'), std::string(2000, 'a') + marker},
        {three_byte, three_byte},
    };
    for (const auto& c : cases) {
        NotificationCollection n;
        n.notify(0, c.message);
        EXPECT_EQ(n.notifications()[0].message, c.want);
    }
    EXPECT_EQ(marker.size(), 23u);
}

TEST(Notifications, ExtendSaturatesAndKeepsOrder) {
    NotificationCollection a, b;
    a.notify(2, "first");
    b.notify(3, "second");
    // Adding 5 to either counter would wrap round to a small number, so the sums must stop at the
    // maximum.
    a.set_dropped_counters(UINT64_MAX - 1, UINT64_MAX);
    b.set_dropped_counters(5, 5);
    a.extend(std::move(b));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a.notifications()[1], (Notification{"second", 3}));
    EXPECT_EQ(a.dropped(), UINT64_MAX);
    EXPECT_EQ(a.dropped_errors(), UINT64_MAX);
    EXPECT_EQ(a.error_count(), UINT64_MAX);
}

TEST(ReadDiagnostics, SafetyLimit) {
    std::vector<ReadDiagnostic> list;
    for (int i = 0; i < 1200; ++i) push_read_diagnostic(list, ReadDiagnostic::make("record-decode-failed", "x", 4));
    ASSERT_EQ(list.size(), 1000u);
    // Index 998 holds the last real entry and 999 the closing one, so 201 of the 1200 are left
    // out. Pushes after that add nothing, not even a second closing entry.
    EXPECT_EQ(list[998].code, "record-decode-failed");
    EXPECT_EQ(list[999].code, "diagnostic-limit-reached");
    EXPECT_EQ(list[999].message, "Additional reader diagnostics were omitted after the safety limit");
    EXPECT_EQ(list[999].stage, 5);
    EXPECT_FALSE(list[999].offset.has_value());
}

}  // namespace
}  // namespace plotwerk

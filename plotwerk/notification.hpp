#pragma once
// NotificationCollection: a bounded list of short notes that readers and
// passes add while they work. At most 1000 of each subject are kept, so that
// a flood of one kind (a record moved for each of a million repeated
// handles) crowds out no other; a summary, said once per repair, is always
// kept. A message is cut to 2000 characters; what is dropped is counted,
// by subject.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plotwerk {

// Kinds the library uses: 0 unsupported input skipped or replaced, 2 reading
// information, 3 an error that the reader got past (the only kind counted).
inline constexpr std::uint8_t kNotificationUnsupported = 0;
inline constexpr std::uint8_t kNotificationInfo = 2;
inline constexpr std::uint8_t kNotificationError = 3;

// What a note tells of, for a caller that passes some notes on: a record
// put under a new handle because another record holds its own, and a part
// of the file that the read mended or left out, and a summary of one whole
// repair (every block made for inserts of undefined blocks, every
// attribute left out), and a part of a record that a written file could not
// hold (a text cut, extended data left out), are what a user is told of;
// the others are the reader's bookkeeping.
enum class NoteSubject : std::uint8_t { reading, new_handle, mended, summary, shortened };
inline constexpr std::size_t kNoteSubjects = 5;

struct Notification {
    std::string message;
    std::uint8_t kind = 0;
    NoteSubject subject = NoteSubject::reading;
    friend bool operator==(const Notification&, const Notification&) = default;
};

class NotificationCollection {
public:
    static constexpr std::size_t kMaxNotifications = 1000;
    static constexpr std::size_t kMaxMessageChars = 2000;

    void notify(std::uint8_t kind, std::string message, NoteSubject subject = NoteSubject::reading);
    // An information note of a record put under a new handle.
    void notify_new_handle(std::string message) { notify(kNotificationInfo, std::move(message), NoteSubject::new_handle); }
    // An information note of what the read mended or left out.
    void notify_mended(std::string message) { notify(kNotificationInfo, std::move(message), NoteSubject::mended); }
    // An information note that sums up one repair of the whole drawing:
    // kept whatever the count of other notes.
    void notify_summary(std::string message) { notify(kNotificationInfo, std::move(message), NoteSubject::summary); }
    // An information note of a part of a record a written file could not
    // hold.
    void notify_shortened(std::string message) {
        notify(kNotificationInfo, std::move(message), NoteSubject::shortened);
    }
    // Takes every notification of other through notify, then adds its
    // dropped counters (saturating).
    void extend(NotificationCollection&& other);

    const std::vector<Notification>& notifications() const noexcept { return items_; }
    std::uint64_t dropped() const noexcept { return dropped_; }
    std::uint64_t dropped_errors() const noexcept { return dropped_errors_; }
    // Of the dropped ones, those a user is told of (any subject but
    // reading), so that a caller passing those on can count the rest.
    std::uint64_t dropped_told() const noexcept { return dropped_told_; }
    // Of the dropped ones, those of a subject.
    std::uint64_t dropped_of(NoteSubject subject) const noexcept {
        return dropped_of_[static_cast<std::size_t>(subject)];
    }
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    // Kept kind-3 notifications plus dropped ones, saturating.
    std::uint64_t error_count() const noexcept;

    // For tests and readers that carry counters over from elsewhere.
    void set_dropped_counters(std::uint64_t dropped, std::uint64_t dropped_errors) noexcept {
        dropped_ = dropped;
        dropped_errors_ = dropped_errors;
    }

private:
    std::vector<Notification> items_;
    std::array<std::size_t, kNoteSubjects> kept_of_{};
    std::array<std::uint64_t, kNoteSubjects> dropped_of_{};
    std::uint64_t dropped_ = 0;
    std::uint64_t dropped_errors_ = 0;
    std::uint64_t dropped_told_ = 0;
};

// A message cut to its first 2000 Unicode scalar values followed by
// "… [message truncated]" when it is longer; unchanged otherwise.
std::string truncate_message(std::string message);

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t r = a + b;
    return r < a ? UINT64_MAX : r;
}

}  // namespace plotwerk

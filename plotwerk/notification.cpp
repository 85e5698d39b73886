/*
 * Gathers notes under a separate allowance for each subject, turning whatever exceeds it into
 * counters that stop at the 64-bit maximum. Each note passes through notify, also when one
 * collection is merged into another, so the limits hold after a merge.
 */
#include "plotwerk/notification.hpp"

namespace plotwerk {

std::string truncate_message(std::string message) {
    // Count scalar values by their lead bytes (text in the model is UTF-8).
    std::size_t chars = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        auto b = static_cast<unsigned char>(message[i]);
        if ((b & 0xC0) != 0x80) {
            // Tested only at a lead byte, so the cut never splits a character: 2000 two-byte
            // characters (4000 bytes) stay whole, and a 2001st starts the cut.
            if (chars == NotificationCollection::kMaxMessageChars) {
                message.resize(i);
                message += "\xE2\x80\xA6 [message truncated]";
                return message;
            }
            ++chars;
        }
    }
    return message;
}

void NotificationCollection::notify(std::uint8_t kind, std::string message, NoteSubject subject) {
    const auto of = static_cast<std::size_t>(subject);
    if (subject != NoteSubject::summary && kept_of_[of] >= kMaxNotifications) {
        dropped_ = saturating_add(dropped_, 1);
        dropped_of_[of] = saturating_add(dropped_of_[of], 1);
        if (kind == kNotificationError) dropped_errors_ = saturating_add(dropped_errors_, 1);
        if (subject != NoteSubject::reading) dropped_told_ = saturating_add(dropped_told_, 1);
        return;
    }
    items_.push_back({truncate_message(std::move(message)), kind, subject});
    ++kept_of_[of];
}

void NotificationCollection::extend(NotificationCollection&& other) {
    // Room is counted anew here: 700 kept notes joined by 600 of the same subject, not summaries,
    // leave 1000 kept and 300 dropped. A message already cut comes out the same when cut again.
    for (auto& n : other.items_) notify(n.kind, std::move(n.message), n.subject);
    dropped_ = saturating_add(dropped_, other.dropped_);
    dropped_errors_ = saturating_add(dropped_errors_, other.dropped_errors_);
    dropped_told_ = saturating_add(dropped_told_, other.dropped_told_);
    for (std::size_t i = 0; i < kNoteSubjects; ++i) dropped_of_[i] = saturating_add(dropped_of_[i], other.dropped_of_[i]);
    other.items_.clear();
    other.kept_of_ = {};
    other.dropped_of_ = {};
    other.dropped_ = other.dropped_errors_ = other.dropped_told_ = 0;
}

std::uint64_t NotificationCollection::error_count() const noexcept {
    std::uint64_t n = 0;
    for (const auto& item : items_)
        if (item.kind == kNotificationError) ++n;
    return saturating_add(n, dropped_errors_);
}

}  // namespace plotwerk

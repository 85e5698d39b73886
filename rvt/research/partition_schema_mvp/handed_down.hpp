#pragma once
// A value that the export, a layer above the recovery, hands down for the
// whole process before it runs a recovery: a later hand-down replaces it,
// and every reader shares the value current when it asked.

#include <memory>
#include <mutex>
#include <utility>

namespace rvt::research::partition_schema_mvp {

template <typename T>
class HandedDown {
public:
    void provide(T value) {
        auto shared = std::make_shared<const T>(std::move(value));
        const std::lock_guard lock(mutex_);
        value_ = std::move(shared);
    }
    std::shared_ptr<const T> get() const {
        const std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
};

}  // namespace rvt::research::partition_schema_mvp

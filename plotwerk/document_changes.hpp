#pragma once
// Entity change recording. A recorder, registered on one thread for one
// document, keeps the state of each entity as it was before the first
// change, creation or removal made through the document's entity
// operations. No program registers one, so in normal runs every recording
// step is only a lookup.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/handle_map.hpp"

namespace plotwerk {

class CadDocument;

using SharedEntity = std::shared_ptr<EntityType>;

class EntityChangeRecorder {
public:
    // Keeps the first before-state of a handle; later recordings of the same
    // handle are dropped. A null before-state marks a created entity.
    void record(Handle handle, SharedEntity before);

    // The recorded handles in the order of their first recording.
    std::vector<Handle> handles() const;
    // Whether the handle was recorded, and its before-state (null when the
    // entity was created).
    std::optional<SharedEntity> before_state(Handle handle) const;

private:
    mutable std::mutex mutex_;
    std::vector<Handle> order_;
    HandleHashMap<SharedEntity> before_;
};

// The recorder registered for the document on the current thread, if any.
std::shared_ptr<EntityChangeRecorder> active_entity_change_recorder(const CadDocument& doc);
// Records through the active recorder, if any; otherwise only releases the
// before-state.
void record_entity_before(const CadDocument& doc, Handle handle, SharedEntity before);

// Registers (replacing) or removes the recorder of a document on the
// current thread. The registry is keyed by the document's serial.
void register_entity_change_recorder(const CadDocument& doc, std::shared_ptr<EntityChangeRecorder> recorder);
void unregister_entity_change_recorder(const CadDocument& doc);

}  // namespace plotwerk

/*
 * Keeps a registry from the handle the API hands out to its Entity, filled by the constructor and
 * emptied by the destructor, so API calls can check a handle under the shared lifetime lock before
 * touching it. Context slots are atomics, read and written with that lock only shared.
 */
#include "entity.h"

#include <unordered_map>

namespace norvadds {

namespace {

// Never destroyed, so that listener threads still running while the process exits find it.
std::unordered_map<const void *, Entity *> &live_entities() {
    static auto *entities = new std::unordered_map<const void *, Entity *>;
    return *entities;
}

}  // namespace

std::shared_mutex &lifetime_lock() {
    // Allocated once and never destroyed, like the registry.
    static auto *lock = new std::shared_mutex;
    return *lock;
}

Entity::Entity(EntityKind kind, const void *handle) : kind(kind), handle_(handle) {
    // emplace does not replace: if the handle is already registered, the earlier entity stays.
    live_entities().emplace(handle, this);
}

Entity::~Entity() { live_entities().erase(handle_); }

Entity *find_entity(const void *handle) {
    auto found = live_entities().find(handle);
    return found == live_entities().end() ? nullptr : found->second;
}

dds_ReturnCode_t missing_entity_error(const void *handle) {
    return handle == nullptr ? dds_RETCODE_BAD_PARAMETER : dds_RETCODE_ALREADY_DELETED;
}

}  // namespace norvadds

using norvadds::find_entity;
using norvadds::lifetime_lock;

extern "C" {

bool dds_Entity_set_context(void *entity, int slot, void *context) {
    // The slot is checked before any locking; an out-of-range slot fails at once.
    if (slot < 0 || slot >= dds_ENTITY_CONTEXT_SLOTS) return false;
    std::shared_lock lock(lifetime_lock());
    norvadds::Entity *live = find_entity(entity);
    if (live == nullptr) return false;
    // Atomic because several calls may hold the lifetime lock shared at the same time.
    live->context[slot].store(context);
    return true;
}

void *dds_Entity_get_context(const void *entity, int slot) {
    if (slot < 0 || slot >= dds_ENTITY_CONTEXT_SLOTS) return nullptr;
    std::shared_lock lock(lifetime_lock());
    norvadds::Entity *live = find_entity(entity);
    return live == nullptr ? nullptr : live->context[slot].load();
}

}  // extern "C"

// What participants, subscribers and readers share: context slots, and membership of the set of
// live entities that every API call checks a handle against before using it.
#pragma once

#include <array>
#include <atomic>
#include <shared_mutex>

#include "norvadds/dds.h"

namespace norvadds {

enum class EntityKind { participant, subscriber, reader };

// An entity is live from its construction to its destruction. Both happen only with
// lifetime_lock() held exclusively.
class Entity {
public:
    // handle: the address the API hands out for this entity (the derived object).
    Entity(EntityKind kind, const void *handle);
    ~Entity();
    Entity(const Entity &) = delete;
    Entity &operator=(const Entity &) = delete;

    const EntityKind kind;
    std::array<std::atomic<void *>, dds_ENTITY_CONTEXT_SLOTS> context{};

private:
    const void *handle_;
};

// Held shared by API calls while they use entities and exclusively while entities are created
// or deleted, so an entity found live stays live until the call returns. Never held while
// waiting for a listener.
std::shared_mutex &lifetime_lock();

// The live entity behind handle, or nullptr. Needs lifetime_lock() held.
Entity *find_entity(const void *handle);

// The live entity of type T behind handle, or nullptr. Needs lifetime_lock() held.
template <class T>
T *find_live(const void *handle) {
    Entity *entity = find_entity(handle);
    return entity != nullptr && entity->kind == T::entity_kind ? static_cast<T *>(entity) : nullptr;
}

// The error for a handle that designates no live entity: NULL is a bad parameter, anything
// else an entity already deleted (by shutdown).
dds_ReturnCode_t missing_entity_error(const void *handle);

}  // namespace norvadds

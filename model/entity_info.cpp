#include "entity_info.h"

EntityInfo::EntityInfo() : key_{}, alive_(false) {}

EntityInfo::EntityInfo(const DDS_EntityKey_t *key) : key_(*key), alive_(false) {}

EntityInfo::EntityInfo(const DDS_EntityKey_t *key, bool alive) : key_(*key), alive_(alive) {}

/*
 * Gives the host label value of a writer's or reader's record, taken from its participant's record
 * when there is one.
 */
#include "record_labels.h"

#include <cstdio>
#include <cstring>

std::string host_of(const orrery_monitor &monitor, const DDS_EntityKey_t &key) {
    DDS_EntityKey_t participant_key = participant_key_of(&key);
    if (const DomainParticipantInfo *participant = monitor.participants.find(participant_key))
        return std::string(participant->host_address, strnlen(participant->host_address, sizeof participant->host_address));
    char host[16];
    snprintf(host, sizeof host, "%d.%d.%d.%d", participant_key.value[0], participant_key.value[1],
             participant_key.value[2], participant_key.value[3]);
    return host;
}

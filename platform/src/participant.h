// A participant with its built-in subscriber, which holds the discovery readers and, with the
// monitoring subscription, the monitoring readers.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "entity.h"
#include "reader.h"

struct _dds_Subscriber : norvadds::Entity {
    static constexpr norvadds::EntityKind entity_kind = norvadds::EntityKind::subscriber;

    _dds_Subscriber(bool monitoring, norvadds::Dispatcher &dispatcher);

    // The reader with this name, or nullptr.
    norvadds::Reader *find(const char *name) const;

    const std::vector<std::unique_ptr<norvadds::Reader>> readers;
};

struct _dds_DomainParticipant : norvadds::Entity {
    static constexpr norvadds::EntityKind entity_kind = norvadds::EntityKind::participant;

    _dds_DomainParticipant(dds_DomainId_t domain_id, const dds_DomainParticipantQos &qos,
                           bool monitoring, norvadds::Dispatcher &dispatcher);

    // Valid until the next set_name.
    const char *name() const;
    void set_name(const char *name);

    const dds_DomainId_t domain_id;
    const dds_DomainParticipantQos qos;
    _dds_Subscriber builtin_subscriber;

private:
    mutable std::mutex name_mutex_;
    std::string name_;
};

namespace norvadds {
using Participant = _dds_DomainParticipant;
using Subscriber = _dds_Subscriber;
}  // namespace norvadds

/*
 * Implements participants, their built-in subscriber and the C functions that act on them. Each
 * participant owns one subscriber whose readers are built from the built-in sample types, leaving
 * out the monitoring ones when monitoring is off. Every C entry point takes the lifetime lock
 * shared and checks its handle with find_live before touching the entity, and the name and
 * subscriber calls also notify the factory's transport when a factory exists.
 */
#include "participant.h"

#include <cstring>

#include "factory.h"

namespace {

using norvadds::Participant;
using norvadds::Reader;
using norvadds::Subscriber;

std::vector<std::unique_ptr<Reader>> builtin_readers(bool monitoring,
                                                     norvadds::Dispatcher &dispatcher) {
    std::vector<std::unique_ptr<Reader>> readers;
    // Readers follow the order of builtin_sample_types, and find returns the first one whose name
    // matches.
    for (const norvadds::SampleType &type : norvadds::builtin_sample_types())
        if (monitoring || !type.monitoring)
            readers.push_back(std::make_unique<Reader>(type, dispatcher));
    return readers;
}

}  // namespace

_dds_Subscriber::_dds_Subscriber(bool monitoring, norvadds::Dispatcher &dispatcher)
    : Entity(entity_kind, this), readers(builtin_readers(monitoring, dispatcher)) {}

Reader *_dds_Subscriber::find(const char *name) const {
    for (const auto &reader : readers)
        if (std::strcmp(reader->type.reader_name, name) == 0) return reader.get();
    return nullptr;
}

_dds_DomainParticipant::_dds_DomainParticipant(dds_DomainId_t domain_id,
                                               const dds_DomainParticipantQos &qos,
                                               bool monitoring, norvadds::Dispatcher &dispatcher)
    : Entity(entity_kind, this),
      domain_id(domain_id),
      qos(qos),
      builtin_subscriber(monitoring, dispatcher) {}

const char *_dds_DomainParticipant::name() const {
    // The lock orders this read against set_name running on another thread.
    std::lock_guard lock(name_mutex_);
    return name_.c_str();
}

void _dds_DomainParticipant::set_name(const char *name) {
    std::lock_guard lock(name_mutex_);
    name_ = name;
}

extern "C" {

dds_ReturnCode_t dds_DomainParticipant_set_name(dds_DomainParticipant *handle, const char *name) {
    // A null name is refused before any lock is taken; an unknown or dead handle gets whatever
    // code missing_entity_error chooses.
    if (name == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    Participant *participant = norvadds::find_live<Participant>(handle);
    if (participant == nullptr) return norvadds::missing_entity_error(handle);
    participant->set_name(name);
    norvadds::Factory *factory = norvadds::current_factory();
    // current_factory requires the lifetime lock, which is held here; the transport is told of
    // every name change.
    if (factory != nullptr) factory->transport->name_changed(*participant);
    return dds_RETCODE_OK;
}

const char *dds_DomainParticipant_get_name(const dds_DomainParticipant *handle) {
    std::shared_lock lock(norvadds::lifetime_lock());
    Participant *participant = norvadds::find_live<Participant>(handle);
    return participant == nullptr ? nullptr : participant->name();
}

// -1 for a handle that designates no live participant.
dds_DomainId_t dds_DomainParticipant_get_domain_id(const dds_DomainParticipant *handle) {
    std::shared_lock lock(norvadds::lifetime_lock());
    Participant *participant = norvadds::find_live<Participant>(handle);
    return participant == nullptr ? -1 : participant->domain_id;
}

dds_ReturnCode_t dds_DomainParticipant_get_qos(const dds_DomainParticipant *handle,
                                               dds_DomainParticipantQos *qos) {
    if (qos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    Participant *participant = norvadds::find_live<Participant>(handle);
    if (participant == nullptr) return norvadds::missing_entity_error(handle);
    // The participant's QoS is copied into the caller's structure, and the copy's return code is
    // passed on unchanged.
    return dds_DomainParticipantQos_copy(qos, &participant->qos);
}

dds_Subscriber *dds_DomainParticipant_get_builtin_subscriber(dds_DomainParticipant *handle) {
    std::shared_lock lock(norvadds::lifetime_lock());
    Participant *participant = norvadds::find_live<Participant>(handle);
    if (participant == nullptr) return nullptr;
    norvadds::Factory *factory = norvadds::current_factory();
    // The transport is told on every call, not only the first.
    if (factory != nullptr) factory->transport->subscriber_requested(*participant);
    return &participant->builtin_subscriber;
}

dds_DataReader *dds_Subscriber_get_contained_datareader_by_name(dds_Subscriber *handle,
                                                                const char *name) {
    if (name == nullptr) return nullptr;
    std::shared_lock lock(norvadds::lifetime_lock());
    Subscriber *subscriber = norvadds::find_live<Subscriber>(handle);
    // Hands out the reader itself as the handle, with no transport notice, unlike the subscriber
    // call above.
    return subscriber == nullptr ? nullptr : subscriber->find(name);
}

}  // extern "C"

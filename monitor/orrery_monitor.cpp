/*
 * Creates and tears down the one process-wide monitor: a DDS participant of its own, whose builtin
 * subscriber holds the discovery and monitoring readers, each given a data-available handler from
 * the two wiring tables. orrery_monitor_init and orrery_monitor_shutdown are serialized by a spin
 * flag and create or destroy at most one instance, published through an atomic pointer that
 * discovery handlers read with orrery_monitor_get_instance. Monitoring readers instead carry the
 * monitor in context slot 0. Any failure during creation goes through the same destroy path as
 * shutdown.
 */
#include "orrery_monitor.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include <norvadds/dds.h>

#include "data_handlers.h"
#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"

namespace {

std::atomic<orrery_monitor *> ORRERY_MONITOR{nullptr};
// 0 is free and 1 is held; it guards init and shutdown only, and handlers never take it.
std::atomic<uint8_t> monitor_lock{0};

const char PARTICIPANT_NAME[] = "vodazada_monitor";
const char PARTICIPANT_USER_DATA[] = "name=monitor;namespace=/vodazada;";
const uint32_t PARTICIPANT_USER_DATA_LENGTH = 33;
const int32_t AUTOPURGE_DISPOSED_SAMPLES_DELAY_SEC = 10;

#define MONITOR_LOG_ERROR(...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, __VA_ARGS__)

typedef void (*DataAvailableHandler)(const dds_DataReader *reader);

// One reader looked up by name, the handler installed on it, and the message logged if
// installation fails.
struct ReaderWiring {
    const char *name;
    DataAvailableHandler handler;
    const char *listener_failure;
};

const ReaderWiring DISCOVERY_READERS[] = {
    {dds_BUILTIN_PARTICIPANT_READER, builtin_dp_dr_on_data_available,
     "Monitor Cannot set listener to dds_BuiltinParticipant datareader"},
    {dds_BUILTIN_PUBLICATIONS_READER, builtin_pub_dr_on_data_available,
     "Monitor Cannot set listener to dds_BuiltinPublications datareader"},
    {dds_BUILTIN_SUBSCRIPTIONS_READER, builtin_sub_dr_on_data_available,
     "Monitor Cannot set listener to dds_BuiltinSubscriptions datareader"},
    {dds_ROS_DISCOVERY_INFO_READER, ros_discovery_dr_on_data_available,
     "Monitor Cannot set listener to dds_RosDiscoveryInfo datareader"},
};

// Readers here reach the monitor through context slot 0, set before their listeners, not through
// the global pointer.
const ReaderWiring MONITORING_READERS[] = {
    {dds_PARTICIPANT_DESCRIPTION_READER, dp_desc_dr_on_data_available,
     "Monitor Cannot set listener on participant description datareader"},
    {dds_DATAWRITER_DESCRIPTION_READER, dw_desc_dr_on_data_available,
     "Monitor Cannot set listener on datawriter description datareader"},
    {dds_DATAREADER_DESCRIPTION_READER, dr_desc_dr_on_data_available,
     "Monitor Cannot set listener on datareader description datareader"},
    {dds_PARTICIPANT_STATISTICS_READER, dp_stat_dr_on_data_available,
     "Monitor Cannot set listener to participant statistics datareader"},
    {dds_DATAWRITER_STATISTICS_READER, dw_stat_dr_on_data_available,
     "Monitor Cannot set listener to datawriter statistics datareader"},
    {dds_DATAREADER_STATISTICS_READER, dr_stat_dr_on_data_available,
     "Monitor Cannot set listener to datareader statistics datareader"},
};

// Counts come from the tables, so a new row also sizes the reader arrays in the wire functions.
const size_t DISCOVERY_COUNT = sizeof DISCOVERY_READERS / sizeof DISCOVERY_READERS[0];
const size_t MONITORING_COUNT = sizeof MONITORING_READERS / sizeof MONITORING_READERS[0];

void acquire_monitor_lock() {
    // exchange returns the previous value, so only the thread that turns 0 into 1 leaves the loop;
    // others spin without sleeping.
    while (monitor_lock.exchange(1, std::memory_order_acq_rel) != 0) {
    }
}

void release_monitor_lock() { monitor_lock.store(0, std::memory_order_release); }

// Finds every reader of the table; false when any is missing.
bool find_readers(dds_Subscriber *subscriber, const ReaderWiring *wiring, size_t count,
                  dds_DataReader **readers) {
    bool all_found = true;
    // Keeps going after a missing reader so every slot is written, null where a name was not
    // found.
    for (size_t i = 0; i < count; ++i) {
        readers[i] = dds_Subscriber_get_contained_datareader_by_name(subscriber, wiring[i].name);
        if (readers[i] == nullptr) all_found = false;
    }
    return all_found;
}

bool install_listeners(dds_DataReader **readers, const ReaderWiring *wiring, size_t count) {
    // Stops at the first refusal; readers before it keep the listener already installed.
    for (size_t i = 0; i < count; ++i) {
        // Zero-initialized so no other callback is set, and the mask asks for data-available only.
        dds_DataReaderListener listener{};
        listener.on_data_available = wiring[i].handler;
        if (dds_DataReader_set_listener(readers[i], &listener, dds_DATA_AVAILABLE_STATUS) !=
            dds_RETCODE_OK) {
            MONITOR_LOG_ERROR("%s", wiring[i].listener_failure);
            return false;
        }
    }
    return true;
}

// Purges disposed instances of the discovery readers after 10 s. What the library refuses is
// ignored.
void set_autopurge_delay(dds_DataReader *reader) {
    dds_DataReaderQos qos{};
    // Fetched first so that only the autopurge delay changes; finalize releases what get_qos
    // filled.
    dds_DataReader_get_qos(reader, &qos);
    qos.reader_data_lifecycle.autopurge_disposed_samples_delay = {AUTOPURGE_DISPOSED_SAMPLES_DELAY_SEC, 0};
    dds_DataReader_set_qos(reader, &qos);
    dds_DataReaderQos_finalize(&qos);
}

dds_DomainParticipant *create_participant() {
    dds_DomainParticipantFactory *factory = dds_DomainParticipantFactory_get_instance();
    if (factory == nullptr) {
        MONITOR_LOG_ERROR("Monitor Cannot initialize DomainParticipantFactory");
        return nullptr;
    }
    // Starts from the factory's default qos; only the user data is replaced, and the domain id
    // comes from the current ORRERY_CONFIG.
    dds_DomainParticipantQos qos{};
    if (dds_DomainParticipantFactory_get_default_participant_qos(factory, &qos) != dds_RETCODE_OK) {
        MONITOR_LOG_ERROR("Monitor Cannot get default ParticipantQos");
        return nullptr;
    }
    memcpy(qos.user_data.value, PARTICIPANT_USER_DATA, sizeof PARTICIPANT_USER_DATA);
    qos.user_data.size = PARTICIPANT_USER_DATA_LENGTH;
    dds_DomainParticipant *participant = dds_DomainParticipantFactory_create_participant(
        factory, ORRERY_CONFIG.load()->domain_id, &qos, nullptr, 0);
    if (participant == nullptr) {
        MONITOR_LOG_ERROR("Monitor Cannot create DomainParticipant");
        return nullptr;
    }
    if (dds_DomainParticipant_set_name(participant, PARTICIPANT_NAME) != dds_RETCODE_OK) {
        MONITOR_LOG_ERROR("Monitor Cannot set DomainParticipant name");
        return nullptr;
    }
    return participant;
}

bool wire_discovery_readers(dds_Subscriber *subscriber) {
    dds_DataReader *readers[DISCOVERY_COUNT];
    if (!find_readers(subscriber, DISCOVERY_READERS, DISCOVERY_COUNT, readers)) {
        MONITOR_LOG_ERROR("Monitor Cannot get builtin datareaders");
        return false;
    }
    // The autopurge delay is set on all four discovery readers before any of their listeners is
    // installed.
    for (dds_DataReader *reader : readers) set_autopurge_delay(reader);
    return install_listeners(readers, DISCOVERY_READERS, DISCOVERY_COUNT);
}

bool wire_monitoring_readers(dds_Subscriber *subscriber, orrery_monitor *monitor) {
    dds_DataReader *readers[MONITORING_COUNT];
    if (!find_readers(subscriber, MONITORING_READERS, MONITORING_COUNT, readers)) {
        MONITOR_LOG_ERROR(
            "Monitor Cannot get monitoring datareaders. Please check monitoring subscription is enabled");
        return false;
    }
    // Context slot 0 is set on every monitoring reader before the listeners, so no handler reads
    // an empty slot.
    for (dds_DataReader *reader : readers) {
        if (!dds_Entity_set_context(reader, 0, monitor)) {
            MONITOR_LOG_ERROR("Monitor Cannot set context on monitoring datareaders");
            return false;
        }
    }
    return install_listeners(readers, MONITORING_READERS, MONITORING_COUNT);
}

// Shuts the DDS library down first: that joins its listener threads, so no handler runs any
// more. Only then is the monitor withdrawn (a handler under way still finds it) and freed with
// its records.
void orrery_monitor_destroy(orrery_monitor *monitor) {
    dds_DomainParticipantFactory_shutdown();
    ORRERY_MONITOR.store(nullptr);
    delete monitor;
}

// The monitor is published before any listener is installed: discovery samples of entities
// that already exist arrive at once and are not repeated, so none may find it missing. A
// failed creation withdraws it again once the library has stopped.
orrery_monitor *orrery_monitor_create(const orrery_monitor_listener *listener) {
    orrery_monitor *monitor = new orrery_monitor();
    // The listener is copied into the monitor, so the caller's struct need not outlive this call.
    if (listener != nullptr) monitor->listener = *listener;
    ORRERY_MONITOR.store(monitor);

    dds_DomainParticipant *participant = create_participant();
    dds_Subscriber *subscriber = nullptr;
    if (participant != nullptr) {
        subscriber = dds_DomainParticipant_get_builtin_subscriber(participant);
        if (subscriber == nullptr) MONITOR_LOG_ERROR("Monitor Cannot get builtin subscriber");
    }
    // Short-circuit order: monitoring readers are wired only once all discovery readers are, and a
    // missing monitoring reader fails the whole creation.
    if (subscriber == nullptr || !wire_discovery_readers(subscriber) ||
        !wire_monitoring_readers(subscriber, monitor)) {
        // destroy also clears ORRERY_MONITOR, which was published above.
        orrery_monitor_destroy(monitor);
        return nullptr;
    }
    return monitor;
}

}  // namespace

void orrery_monitor_init(const orrery_monitor_listener *listener) {
    acquire_monitor_lock();
    // A second init while a monitor exists does nothing and ignores its listener; after a failed
    // creation the pointer stays null, so a later init tries again.
    if (ORRERY_MONITOR.load() == nullptr) ORRERY_MONITOR.store(orrery_monitor_create(listener));
    release_monitor_lock();
}

// Read without the spin flag; may return null before init, after shutdown or after a failed
// creation.
orrery_monitor *orrery_monitor_get_instance() { return ORRERY_MONITOR.load(); }

void orrery_monitor_shutdown() {
    acquire_monitor_lock();
    // Nothing happens when no monitor exists; after shutdown, init can create a new one.
    if (orrery_monitor *monitor = ORRERY_MONITOR.load()) orrery_monitor_destroy(monitor);
    release_monitor_lock();
}

/*
 * Holds the process's one factory in g_factory, created on first request from the library
 * configuration and deleted by shutdown. Participants are created, connected through the factory's
 * transport and looked up under lifetime_lock, each served by the factory's shared dispatcher.
 * Shutdown stops that dispatcher first without the lock, then repeatedly takes away leftover
 * captures and destroys them outside the lock, until it finds none and can delete the factory.
 */
#include "factory.h"

#include <mutex>

#include "library_log.h"

namespace norvadds {

namespace {

constexpr std::size_t kDispatchThreads = 4;

// Guarded by lifetime_lock(); left alone at exit when the application never shuts down.
Factory *g_factory = nullptr;

dds_DomainParticipantQos default_participant_qos() {
    dds_DomainParticipantQos qos = {};
    // Everything zero except automatic enabling of created entities.
    qos.entity_factory.autoenable_created_entities = 1;
    return qos;
}

Factory *live_factory(const dds_DomainParticipantFactory *handle) {
    // Only the current factory counts, so a pointer kept from before a shutdown gets nullptr.
    return handle != nullptr && handle == g_factory ? g_factory : nullptr;
}

}  // namespace

Factory *current_factory() { return g_factory; }

}  // namespace norvadds

_dds_DomainParticipantFactory::_dds_DomainParticipantFactory(const norvadds::LibraryConfig &config)
    : config(config),
      dispatcher(std::make_shared<norvadds::Dispatcher>(norvadds::kDispatchThreads)),
      transport(norvadds::make_transport(config)) {}

std::unique_ptr<dds_Capture> _dds_DomainParticipantFactory::take_capture(const dds_Capture *handle) {
    // Hands ownership of the matching capture to the caller and removes it from the list; nullptr
    // if none matches.
    for (auto capture = captures.begin(); capture != captures.end(); ++capture)
        if (capture->get() == handle) {
            std::unique_ptr<dds_Capture> taken = std::move(*capture);
            captures.erase(capture);
            return taken;
        }
    return nullptr;
}

using norvadds::Factory;
using norvadds::g_factory;
using norvadds::lifetime_lock;

extern "C" {

dds_DomainParticipantFactory *dds_DomainParticipantFactory_get_instance(void) {
    {
        std::shared_lock lock(lifetime_lock());
        // Once the factory exists, this shared lock is all a call needs.
        if (g_factory != nullptr) return g_factory;
    }
    std::unique_lock lock(lifetime_lock());
    // Checked again because another thread may have created the factory between the two locks.
    if (g_factory != nullptr) return g_factory;
    std::optional<norvadds::LibraryConfig> config = norvadds::load_library_config();
    // If no configuration loads, NULL is returned and the next call tries again.
    if (config) g_factory = new Factory(*config);
    return g_factory;
}

dds_ReturnCode_t dds_DomainParticipantFactory_get_default_participant_qos(
    dds_DomainParticipantFactory *factory, dds_DomainParticipantQos *qos) {
    if (qos == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(lifetime_lock());
    if (norvadds::live_factory(factory) == nullptr) return norvadds::missing_entity_error(factory);
    *qos = norvadds::default_participant_qos();
    return dds_RETCODE_OK;
}

// Participant listeners are accepted for the shape of the API and never called.
dds_DomainParticipant *dds_DomainParticipantFactory_create_participant(
    dds_DomainParticipantFactory *handle, dds_DomainId_t domain_id,
    const dds_DomainParticipantQos *qos, const dds_DomainParticipantListener *, dds_StatusMask) {
    std::unique_lock lock(lifetime_lock());
    Factory *factory = norvadds::live_factory(handle);
    if (factory == nullptr) return nullptr;
    auto participant = std::make_unique<norvadds::Participant>(
        domain_id, qos != nullptr ? *qos : norvadds::default_participant_qos(),
        factory->config.monitoring_subscription, *factory->dispatcher);
    // On a failed connect the participant is destroyed here, with the lock still held exclusively.
    if (!factory->transport->connect(*participant)) return nullptr;
    factory->participants.push_back(std::move(participant));
    return factory->participants.back().get();
}

dds_DomainParticipant *dds_DomainParticipantFactory_lookup_participant(
    dds_DomainParticipantFactory *handle, dds_DomainId_t domain_id) {
    std::shared_lock lock(lifetime_lock());
    Factory *factory = norvadds::live_factory(handle);
    if (factory == nullptr) return nullptr;
    // Newest first: of two participants in the same domain, the one created later is returned.
    for (auto participant = factory->participants.rbegin(); participant != factory->participants.rend();
         ++participant)
        if ((*participant)->domain_id == domain_id) return participant->get();
    return nullptr;
}

// Listeners are stopped before anything is deleted, and without the lifetime lock held, since
// running listener calls need it to finish. Captures left running are stopped likewise (one
// started meanwhile is found on the next pass); then the factory goes, with its transport,
// which waits for type lookups under way.
dds_ReturnCode_t dds_DomainParticipantFactory_shutdown(void) {
    if (norvadds::Dispatcher::on_dispatch_thread()) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: dds_DomainParticipantFactory_shutdown called from a "
                                     "listener, which it would wait for; refused");
        return dds_RETCODE_PRECONDITION_NOT_MET;
    }
    // A second caller waits here, then finds no factory and returns dds_RETCODE_OK.
    static std::mutex one_shutdown_at_a_time;
    std::lock_guard serial(one_shutdown_at_a_time);
    std::shared_ptr<norvadds::Dispatcher> dispatcher;
    {
        std::shared_lock lock(lifetime_lock());
        if (g_factory == nullptr) return dds_RETCODE_OK;
        dispatcher = g_factory->dispatcher;
    }
    dispatcher->stop();
    for (;;) {
        std::vector<std::unique_ptr<dds_Capture>> leftover;
        {
            std::unique_lock lock(lifetime_lock());
            if (g_factory->captures.empty()) {
                delete g_factory;
                g_factory = nullptr;
                return dds_RETCODE_OK;
            }
            // Moving the captures out lets them be destroyed after the lock is released.
            leftover = std::move(g_factory->captures);
            g_factory->captures.clear();
        }
        // The loop repeats because a capture may have been added while the lock was free.
        leftover.clear();
    }
}

}  // extern "C"

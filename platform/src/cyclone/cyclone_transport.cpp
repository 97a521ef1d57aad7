#include "cyclone_transport.h"

#include <dds/dds.h>

#include <map>
#include <mutex>

#include "cyclone_capture.h"
#include "cyclone_participant.h"
#include "host_addresses.h"
#include "library_log.h"

namespace norvadds {

namespace {

class CycloneTransport : public Transport {
public:
    explicit CycloneTransport(const LibraryConfig &config)
        : cyclone_config_(config.cyclone_config), monitoring_(config.monitoring_subscription) {}

    // Type lookups under way end first, since they use the participants; then participants
    // go, each waiting for its listeners, then the domains made here.
    ~CycloneTransport() override {
        lookup_threads_.join_all();
        std::lock_guard lock(mutex_);
        participants_.clear();
        for (const auto &[domain_id, domain] : domains_) dds_delete(domain);
    }

    // The Cyclone participant starts once the name is known (Cyclone cannot rename one), or
    // when the readers are first asked for if no name is ever set.
    bool connect(Participant &participant) override {
        std::lock_guard lock(mutex_);
        if (!configure_domain(participant.domain_id)) return false;
        participants_[&participant] =
            std::make_unique<CycloneParticipant>(participant, addresses_, monitoring_);
        return true;
    }

    void name_changed(Participant &participant) override {
        std::lock_guard lock(mutex_);
        auto found = participants_.find(&participant);
        if (found != participants_.end()) found->second->start();
    }

    void subscriber_requested(Participant &participant) override {
        std::lock_guard lock(mutex_);
        auto found = participants_.find(&participant);
        if (found != participants_.end() && !found->second->started()) found->second->start();
    }

    std::unique_ptr<TransportCapture> start_capture(Participant &participant, const CaptureRequest &request,
                                                    const std::shared_ptr<CaptureReport> &report) override {
        std::lock_guard lock(mutex_);
        auto found = participants_.find(&participant);
        if (found == participants_.end() || (!found->second->started() && !found->second->start())) {
            report->state(dds_CAPTURE_FAILED, nullptr, "the library's participant is not on the Cyclone DDS network");
            return nullptr;
        }
        return start_cyclone_capture(found->second->entity(), request, report, addresses_, lookup_threads_);
    }

private:
    // Creates the domain with the configured XML once; with none, Cyclone creates it itself.
    bool configure_domain(dds_DomainId_t domain_id) {
        if (cyclone_config_.empty() || domains_.count(domain_id) > 0) return true;
        const dds_entity_t domain =
            dds_create_domain(static_cast<dds_domainid_t>(domain_id), cyclone_config_.c_str());
        if (domain == DDS_RETCODE_PRECONDITION_NOT_MET) {
            NORVADDS_LOG(LOG_CORE_WARN, "norvadds: Cyclone DDS domain %d already exists in this "
                                        "process; its configuration is kept, not DDS/cyclone_config",
                         domain_id);
            return true;
        }
        if (domain < 0) {
            NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot create Cyclone DDS domain %d with "
                                         "DDS/cyclone_config: %s", domain_id, dds_strretcode(domain));
            return false;
        }
        domains_[domain_id] = domain;
        return true;
    }

    const std::string cyclone_config_;
    const bool monitoring_;
    std::mutex mutex_;
    std::map<dds_DomainId_t, dds_entity_t> domains_;
    HostAddresses addresses_;  // outlives the participants, whose listeners read it
    std::map<const Participant *, std::unique_ptr<CycloneParticipant>> participants_;
    LookupThreads lookup_threads_;
};

}  // namespace

std::unique_ptr<Transport> make_cyclone_transport(const LibraryConfig &config) {
    return std::make_unique<CycloneTransport>(config);
}

}  // namespace norvadds

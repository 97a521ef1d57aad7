/*
 * Keeps a Cyclone participant for one library participant and feeds that participant's built-in
 * readers. start first removes any previous Cyclone participant, then creates a new one with the
 * library participant's user data and name. It then starts, in this order, the three discovery
 * feeds, the ROS discovery reader and, only with monitoring, the monitoring readers. If any of
 * these fails, stop undoes everything, so start ends either fully started or with entity_ 0.
 */
#include "cyclone_participant.h"

#include "library_log.h"
#include "monitoring_readers.h"

namespace norvadds {

namespace {

// The library participant's user data and, once set, its name.
dds_qos_t *participant_qos(const Participant &participant) {
    // The caller deletes the returned QoS. User data longer than dds_USER_DATA_MAX is cut to that
    // length, and an empty name sets none.
    dds_qos_t *qos = dds_create_qos();
    const dds_UserDataQosPolicy &user_data = participant.qos.user_data;
    if (user_data.size > 0)
        dds_qset_userdata(qos, user_data.value, std::min<uint32_t>(user_data.size, dds_USER_DATA_MAX));
    const char *name = participant.name();
    if (name[0] != '\0') dds_qset_entity_name(qos, name);
    return qos;
}

}  // namespace

CycloneParticipant::CycloneParticipant(Participant &participant, HostAddresses &addresses,
                                       bool monitoring)
    : participant_(participant), addresses_(addresses), monitoring_(monitoring) {}

CycloneParticipant::~CycloneParticipant() { stop(); }

bool CycloneParticipant::start() {
    // Deleting the old participant before making the new one lets a rename replace it.
    stop();
    dds_qos_t *qos = participant_qos(participant_);
    entity_ = dds_create_participant(participant_.domain_id, qos, nullptr);
    dds_delete_qos(qos);
    if (entity_ < 0) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot create a Cyclone DDS participant on domain %d: %s",
                     participant_.domain_id, dds_strretcode(entity_));
        // Resetting to 0 keeps started() false and stops stop() from passing an error code to
        // dds_delete.
        entity_ = 0;
        return false;
    }
    // The && chain stops at the first failure, and the stop() below then drops whatever had
    // started.
    if (start_feeds() && start_ros_discovery_reader() &&
        (!monitoring_ || connect_monitoring_readers(entity_, participant_, addresses_)))
        return true;
    stop();
    return false;
}

bool CycloneParticipant::start_feeds() {
    const std::pair<DiscoveryTopic, const char *> feeds[] = {
        {DiscoveryTopic::participant, dds_BUILTIN_PARTICIPANT_READER},
        {DiscoveryTopic::publication, dds_BUILTIN_PUBLICATIONS_READER},
        {DiscoveryTopic::subscription, dds_BUILTIN_SUBSCRIPTIONS_READER},
    };
    for (const auto &[topic, reader_name] : feeds) {
        Reader *target = participant_.builtin_subscriber.find(reader_name);
        // A built-in reader missing from the subscriber fails the whole start.
        if (target == nullptr) return false;
        feeds_.push_back(std::make_unique<DiscoveryFeed>(topic, *target, addresses_));
        if (!feeds_.back()->start(entity_)) return false;
    }
    return true;
}

bool CycloneParticipant::start_ros_discovery_reader() {
    Reader *target = participant_.builtin_subscriber.find(dds_ROS_DISCOVERY_INFO_READER);
    if (target == nullptr) return false;
    ros_discovery_reader_ = std::make_unique<RosDiscoveryReader>(*target, addresses_);
    return ros_discovery_reader_->start(entity_);
}

void CycloneParticipant::stop() {
    // The participant, with the readers made under it, is deleted before the feeds it calls back
    // into are destroyed.
    if (entity_ > 0) dds_delete(entity_);
    entity_ = 0;
    feeds_.clear();
    ros_discovery_reader_.reset();
}

}  // namespace norvadds

// A ROS 2 participant of the demo domain, emulated on Cyclone DDS as ROS 2 puts it on the wire:
// its nodes' publishers, subscriptions, services and clients under the DDS names ROS 2 gives
// them ("/chatter" is "rt/chatter", a service "/s" is "rq/sRequest" and "rr/sReply"),
// "enclave=/;" in its user data, and its node list on "ros_discovery_info", published again
// whenever it changes. SIGUSR1 removes its last node, as a node shutting down does; SIGINT or
// SIGTERM stop it.
#include <dds/dds.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ros2_discovery.h"
#include "ros2_messages.h"
#include "ros2_nodes.h"

namespace {

std::atomic<bool> stopping{false};
std::atomic<bool> removing_node{false};

void stop(int) { stopping = true; }
void remove_node(int) { removing_node = true; }

using Clock = std::chrono::steady_clock;

// One DDS reader or writer of a node's endpoint: a topic has one, a service or a client two.
struct DdsSide {
    std::string topic;
    const dds_topic_descriptor_t *type;
    bool writer;
};

std::vector<DdsSide> dds_sides(const Ros2Endpoint &endpoint) {
    const std::string &name = endpoint.name;
    const dds_topic_descriptor_t *message = nullptr;
    switch (endpoint.interface) {
    case Ros2Interface::string: message = &std_msgs_msg_dds__String__desc; break;
    case Ros2Interface::point: message = &geometry_msgs_msg_dds__Point__desc; break;
    case Ros2Interface::log: message = &rcl_interfaces_msg_dds__Log__desc; break;
    case Ros2Interface::parameter_event: message = &rcl_interfaces_msg_dds__ParameterEvent__desc; break;
    case Ros2Interface::add_two_ints: break;
    }
    const dds_topic_descriptor_t *request = &example_interfaces_srv_dds__AddTwoInts_Request__desc;
    const dds_topic_descriptor_t *response = &example_interfaces_srv_dds__AddTwoInts_Response__desc;
    switch (endpoint.role) {
    case Ros2Role::publisher: return {{"rt" + name, message, true}};
    case Ros2Role::subscription: return {{"rt" + name, message, false}};
    case Ros2Role::service: return {{"rq" + name + "Request", request, false}, {"rr" + name + "Reply", response, true}};
    case Ros2Role::client: return {{"rq" + name + "Request", request, true}, {"rr" + name + "Reply", response, false}};
    }
    return {};
}

// ROS 2 (since Iron) announces an endpoint's type hash in its user data.
void set_type_hash(dds_qos_t *qos, const char *type_hash) {
    if (type_hash == nullptr) return;
    std::string user_data = std::string("typehash=") + type_hash + ";";
    dds_qset_userdata(qos, user_data.data(), user_data.size());
}

// ROS 2's default QoS (RELIABLE, VOLATILE, KEEP_LAST 10); rosout keeps its last logs for late
// joiners.
dds_qos_t *endpoint_qos(const Ros2Endpoint &endpoint) {
    dds_qos_t *qos = dds_create_qos();
    dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
    bool rosout = endpoint.interface == Ros2Interface::log;
    dds_qset_durability(qos, rosout ? DDS_DURABILITY_TRANSIENT_LOCAL : DDS_DURABILITY_VOLATILE);
    dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, rosout ? 1000 : 10);
    set_type_hash(qos, endpoint.type_hash);
    return qos;
}

// A sample of the next message a publisher or client sends: the n-th.
void write_next(dds_entity_t writer, Ros2Interface interface, int64_t n) {
    switch (interface) {
    case Ros2Interface::string: {
        std::string data = "Hello World: " + std::to_string(n);
        std_msgs_msg_dds__String_ sample{data.data()};
        dds_write(writer, &sample);
        return;
    }
    case Ros2Interface::point: {
        geometry_msgs_msg_dds__Point_ sample{0.1 * static_cast<double>(n), 1.0, 0.0};
        dds_write(writer, &sample);
        return;
    }
    case Ros2Interface::add_two_ints: {
        example_interfaces_srv_dds__AddTwoInts_Request_ sample{n, n + 1};
        dds_write(writer, &sample);
        return;
    }
    case Ros2Interface::log:
    case Ros2Interface::parameter_event: return;
    }
}

// Takes what a reader holds; for a service, answers each request on its reply writer.
void take_and_answer(dds_entity_t reader, dds_entity_t reply_writer) {
    void *samples[16] = {};
    dds_sample_info_t infos[16];
    dds_return_t taken = dds_take(reader, samples, infos, 16, 16);
    if (taken <= 0) return;
    for (dds_return_t i = 0; i < taken && reply_writer != 0; ++i) {
        if (!infos[i].valid_data) continue;
        auto *request = static_cast<const example_interfaces_srv_dds__AddTwoInts_Request_ *>(samples[i]);
        example_interfaces_srv_dds__AddTwoInts_Response_ response{request->a + request->b};
        dds_write(reply_writer, &response);
    }
    dds_return_loan(reader, samples, taken);
}

// A node's endpoint as created: its DDS reader and writer (0 where its role has none).
struct LiveEndpoint {
    Ros2Endpoint config;
    dds_entity_t reader = 0, writer = 0;
    Clock::time_point next_write;
    int64_t written = 0;
};

struct LiveNode {
    Ros2Node config;
    std::vector<LiveEndpoint> endpoints;
};

using Gid = rmw_dds_common_msg_dds__Gid_;

// A Gid holds the entity's DDS GUID, then zeros (the 24-byte Gid of Humble).
Gid gid_of(dds_entity_t entity) {
    Gid gid{};
    dds_guid_t guid{};
    dds_get_guid(entity, &guid);
    static_assert(sizeof gid.data >= sizeof guid.v, "a Gid holds a GUID");
    memcpy(gid.data, guid.v, sizeof guid.v);
    return gid;
}

class Ros2Participant {
public:
    ~Ros2Participant() {
        if (participant_ > 0) dds_delete(participant_);
    }

    bool join(int32_t domain_id) {
        dds_qos_t *qos = dds_create_qos();
        const char enclave[] = "enclave=/;";
        dds_qset_userdata(qos, enclave, strlen(enclave));
        participant_ = dds_create_participant(domain_id, qos, nullptr);
        dds_delete_qos(qos);
        if (participant_ < 0) {
            fprintf(stderr, "demo ROS 2: cannot create participant: %s\n", dds_strretcode(participant_));
            return false;
        }
        // The other release's node lists do not deserialize here (their Gids differ in size), as
        // between real Humble and Iron nodes: Cyclone's warning about each is left out.
        dds_set_log_mask(DDS_LC_FATAL | DDS_LC_ERROR);
        if (!create_discovery_endpoints()) return false;
        for (const Ros2Node &node : ros2_demo_nodes()) {
            add_node(node);
            publish_node_list();
        }
        return true;
    }

    // Publishes what is due, takes what arrived and answers requests.
    void step(Clock::time_point now) {
        for (LiveNode &node : nodes_)
            for (LiveEndpoint &endpoint : node.endpoints) {
                if (endpoint.reader != 0)
                    take_and_answer(endpoint.reader, endpoint.config.role == Ros2Role::service ? endpoint.writer : 0);
                if (endpoint.writer == 0 || endpoint.config.rate_hz <= 0 || now < endpoint.next_write) continue;
                write_next(endpoint.writer, endpoint.config.interface, ++endpoint.written);
                endpoint.next_write += std::chrono::microseconds(static_cast<int64_t>(1e6 / endpoint.config.rate_hz));
                if (endpoint.next_write < now) endpoint.next_write = now;
            }
    }

    // Deletes the last node's endpoints and publishes the node list without it.
    void remove_last_node() {
        if (nodes_.empty()) return;
        for (const LiveEndpoint &endpoint : nodes_.back().endpoints) {
            if (endpoint.reader != 0) dds_delete(endpoint.reader);
            if (endpoint.writer != 0) dds_delete(endpoint.writer);
        }
        nodes_.pop_back();
        publish_node_list();
    }

private:
    // The participant's writer of its node lists (RELIABLE, TRANSIENT_LOCAL, KEEP_LAST 1), and a
    // reader of everyone's, as ROS 2 participants have.
    bool create_discovery_endpoints() {
        dds_entity_t topic = topic_of("ros_discovery_info", &rmw_dds_common_msg_dds__ParticipantEntitiesInfo__desc);
        dds_qos_t *qos = dds_create_qos();
        dds_qset_reliability(qos, DDS_RELIABILITY_RELIABLE, DDS_MSECS(100));
        dds_qset_durability(qos, DDS_DURABILITY_TRANSIENT_LOCAL);
        dds_qset_history(qos, DDS_HISTORY_KEEP_LAST, 1);
        set_type_hash(qos, ROS2_COMMON_TYPE_HASHES.participant_entities_info);
        discovery_writer_ = topic < 0 ? topic : dds_create_writer(participant_, topic, qos, nullptr);
        discovery_reader_ = topic < 0 ? topic : dds_create_reader(participant_, topic, qos, nullptr);
        dds_delete_qos(qos);
        if (discovery_writer_ < 0 || discovery_reader_ < 0) {
            fprintf(stderr, "demo ROS 2: cannot create the ros_discovery_info endpoints\n");
            return false;
        }
        return true;
    }

    dds_entity_t topic_of(const std::string &name, const dds_topic_descriptor_t *type) {
        auto known = topics_.find(name);
        if (known != topics_.end()) return known->second;
        dds_entity_t topic = dds_create_topic(participant_, type, name.c_str(), nullptr, nullptr);
        if (topic < 0) fprintf(stderr, "demo ROS 2: cannot create topic %s: %s\n", name.c_str(), dds_strretcode(topic));
        return topics_[name] = topic;
    }

    void add_node(Ros2Node config) {
        config.endpoints.push_back(
            {Ros2Role::publisher, "/rosout", Ros2Interface::log, ROS2_COMMON_TYPE_HASHES.log, 0});
        config.endpoints.push_back({Ros2Role::publisher, "/parameter_events", Ros2Interface::parameter_event,
                                    ROS2_COMMON_TYPE_HASHES.parameter_event, 0});
        LiveNode node{config, {}};
        for (const Ros2Endpoint &endpoint : config.endpoints) {
            LiveEndpoint live{endpoint, 0, 0, Clock::now(), 0};
            dds_qos_t *qos = endpoint_qos(endpoint);
            for (const DdsSide &side : dds_sides(endpoint)) {
                dds_entity_t topic = topic_of(side.topic, side.type);
                dds_entity_t entity = topic < 0     ? topic
                                      : side.writer ? dds_create_writer(participant_, topic, qos, nullptr)
                                                    : dds_create_reader(participant_, topic, qos, nullptr);
                if (entity < 0)
                    fprintf(stderr, "demo ROS 2: cannot create an endpoint on %s: %s\n", side.topic.c_str(),
                            dds_strretcode(entity));
                else
                    (side.writer ? live.writer : live.reader) = entity;
            }
            dds_delete_qos(qos);
            node.endpoints.push_back(live);
        }
        nodes_.push_back(node);
    }

    // The participant's Gid and, for each node, its name and its readers' and writers' Gids.
    void publish_node_list() {
        std::vector<rmw_dds_common_msg_dds__NodeEntitiesInfo_> infos(nodes_.size());
        std::vector<std::vector<Gid>> readers(nodes_.size()), writers(nodes_.size());
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const Ros2Node &node = nodes_[i].config;
            snprintf(infos[i].node_namespace, sizeof infos[i].node_namespace, "%s", node.name_space.c_str());
            snprintf(infos[i].node_name, sizeof infos[i].node_name, "%s", node.name.c_str());
            for (const LiveEndpoint &endpoint : nodes_[i].endpoints) {
                if (endpoint.reader != 0) readers[i].push_back(gid_of(endpoint.reader));
                if (endpoint.writer != 0) writers[i].push_back(gid_of(endpoint.writer));
            }
            infos[i].reader_gid_seq = gid_sequence(readers[i]);
            infos[i].writer_gid_seq = gid_sequence(writers[i]);
        }
        rmw_dds_common_msg_dds__ParticipantEntitiesInfo_ sample{};
        sample.gid = gid_of(participant_);
        sample.node_entities_info_seq._length = sample.node_entities_info_seq._maximum =
            static_cast<uint32_t>(infos.size());
        sample.node_entities_info_seq._buffer = infos.data();
        dds_write(discovery_writer_, &sample);
    }

    static dds_sequence_rmw_dds_common_msg_dds__Gid_ gid_sequence(std::vector<Gid> &gids) {
        dds_sequence_rmw_dds_common_msg_dds__Gid_ sequence{};
        sequence._length = sequence._maximum = static_cast<uint32_t>(gids.size());
        sequence._buffer = gids.data();
        return sequence;
    }

    dds_entity_t participant_ = 0;
    dds_entity_t discovery_writer_ = 0, discovery_reader_ = 0;
    std::map<std::string, dds_entity_t> topics_;
    std::vector<LiveNode> nodes_;
};

}  // namespace

int main(int argc, char **argv) {
    char *end = nullptr;
    long domain_id = argc == 2 ? strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end != '\0' || domain_id < 0 || domain_id > 232) {
        fprintf(stderr, "usage: %s <domain id, 0 to 232>\n", argv[0]);
        return 2;
    }
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    signal(SIGUSR1, remove_node);

    Ros2Participant participant;
    if (!participant.join(static_cast<int32_t>(domain_id))) return 1;
    while (!stopping) {
        if (removing_node.exchange(false)) participant.remove_last_node();
        participant.step(Clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

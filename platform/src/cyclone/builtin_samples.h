// Cyclone DDS discovery samples converted into the library's discovery layouts. Everything that
// comes from the network is bounded: topic and type names that do not fit are shortened (see
// long_names.h), the participant's entity name is cut to fit, every text is terminated, user
// data is cut to its array, unknown kinds fall back to the default with a warning, partitions
// are bounded as norvadds/endpoint_match.h tells.
#pragma once

#include <dds/dds.h>

#include <string>

#include "norvadds/dds.h"

namespace norvadds {

// A converted writer or reader sample; owns its representation sequence and match info.
template <typename Sample>
struct OwnedSample {
    OwnedSample() = default;
    ~OwnedSample() {
        dds_DataRepresentationIdSeq_delete(data.representation);
        dds_EndpointMatchInfo_delete(data.match_info);
    }
    OwnedSample(const OwnedSample &) = delete;
    OwnedSample &operator=(const OwnedSample &) = delete;

    Sample data = {};
};

// key: the 16-byte instance key delivered beside the sample (host address already applied);
// the sample's own key fields are taken from it. host_label: the participant's host address as
// text when the key cannot carry it, else "".
void convert_participant(const dds_builtintopic_participant_t &in, const unsigned char key[16],
                         const std::string &host_label, dds_ParticipantBuiltinTopicData &out);
void convert_publication(const dds_builtintopic_endpoint_t &in, const unsigned char key[16],
                         const unsigned char participant_key[16],
                         OwnedSample<dds_PublicationBuiltinTopicData> &out);
void convert_subscription(const dds_builtintopic_endpoint_t &in, const unsigned char key[16],
                          const unsigned char participant_key[16],
                          OwnedSample<dds_SubscriptionBuiltinTopicData> &out);

}  // namespace norvadds

// A large domain injected through the in-process transport, as the network would deliver it:
// 200 participants with 10,000 writers and readers on 500 topics, one of which has 100 writers
// and 100 readers whose QoS all clash. Shared by the benchmarks that feed the monitor directly.
#pragma once

#include <vector>

#include "entity_key.h"

namespace bench_domain {

const int PARTICIPANTS = 200;
const int ENDPOINTS = 10000;  // half writers, half readers
const int TOPICS = 500;
const int CLASHING_PER_SIDE = 100;

struct Endpoint {
    DDS_EntityKey_t key;
    bool writer;
    int topic;
    bool clashing;
};

std::vector<Endpoint> make_domain();
// The discovery samples of the participants.
void inject_participants();
// The discovery sample, the description (with type hash and metastring) and a statistics sample
// of one writer or reader.
void inject_discovery(const Endpoint &e);
void inject_description(const Endpoint &e);
void inject_statistics(const Endpoint &e);
// The whole domain: the participants, then every endpoint's discovery sample, description and
// statistics, until the monitor has handled them all.
void inject_domain();

}  // namespace bench_domain

/*
 * Looks up one discovered writer or reader by its library key, using a reader of the matching
 * built-in topic that exists only for this call. Samples of alive instances are taken in batches
 * of 64. Each sample's GUID is converted to the library key form and the host address is applied,
 * then all 16 bytes are compared with the requested key. The first match supplies the topic and
 * type names, the partitions, whether the topic is keyed and a copy of its type information. The
 * loan is returned and the reader deleted on every path after its creation.
 */
#include "discovered_endpoint.h"

#include <dds/ddsi/ddsi_xqos.h>  // before ddsi_typelib.h, which needs its types
#include <dds/ddsi/ddsi_typelib.h>

#include <algorithm>

#include "discovery_feed.h"
#include "library_log.h"
#include "match_info_conversion.h"

namespace norvadds {

namespace {

// A batch shorter than this means the reader's cache is empty.
constexpr uint32_t kTakeBatch = 64;

// The type information is duplicated because the sample's memory goes back with the loan. The
// result is null when the endpoint announced none.
TypeInformation type_information_of(dds_builtintopic_endpoint_t &sample) {
    const dds_typeinfo_t *information = nullptr;
    if (dds_builtintopic_get_endpoint_type_info(&sample, &information) != DDS_RETCODE_OK ||
        information == nullptr)
        return nullptr;
    return TypeInformation(ddsi_typeinfo_dup(information));
}

std::string text_or_empty(const char *text) { return text == nullptr ? std::string() : std::string(text); }

bool has_key(const dds_builtintopic_endpoint_t &sample, const std::array<unsigned char, 16> &key,
             const HostAddresses &addresses) {
    // The key is compared in the same converted, address-applied form that the library's discovery
    // uses.
    InstanceKey converted = endpoint_key(sample.key);
    addresses.apply(converted.data());
    return std::equal(key.begin(), key.end(), converted.begin());
}

}  // namespace

void TypeInformationDeleter::operator()(dds_typeinfo_t *information) const { dds_free_typeinfo(information); }

std::optional<DiscoveredEndpoint> find_discovered_endpoint(dds_entity_t cyclone_participant,
                                                           const std::array<unsigned char, 16> &key,
                                                           bool writer, const HostAddresses &addresses) {
    const dds_entity_t reader = dds_create_reader(
        cyclone_participant, writer ? DDS_BUILTIN_TOPIC_DCPSPUBLICATION : DDS_BUILTIN_TOPIC_DCPSSUBSCRIPTION,
        nullptr, nullptr);
    if (reader < 0) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: cannot read Cyclone DDS discovery to find a capture's endpoint: %s",
                     dds_strretcode(reader));
        return std::nullopt;
    }
    std::optional<DiscoveredEndpoint> found;
    void *samples[kTakeBatch];
    dds_sample_info_t infos[kTakeBatch];
    for (;;) {
        std::fill(std::begin(samples), std::end(samples), nullptr);
        // Taking empties only this call's own reader. The instance-state mask leaves out disposed
        // and unregistered endpoints.
        const dds_return_t count = dds_take_mask(reader, samples, infos, kTakeBatch, kTakeBatch,
                                                 DDS_ANY_SAMPLE_STATE | DDS_ANY_VIEW_STATE | DDS_ALIVE_INSTANCE_STATE);
        if (count <= 0) break;
        // Samples after a match in the same batch are skipped, but their loan is still returned
        // below.
        for (dds_return_t i = 0; i < count && !found; ++i) {
            auto &sample = *static_cast<dds_builtintopic_endpoint_t *>(samples[i]);
            if (!infos[i].valid_data || !has_key(sample, key, addresses)) continue;
            found = DiscoveredEndpoint{text_or_empty(sample.topic_name), text_or_empty(sample.type_name),
                                       partition_names(sample.qos),
                                       key_kind_of_entity(sample.key.v[sizeof sample.key.v - 1]) != dds_TOPIC_NO_KEY,
                                       type_information_of(sample)};
        }
        dds_return_loan(reader, samples, count);
        // For example, a full batch of 64 loops again; the next take returns 0 and the loop ends.
        if (found || static_cast<uint32_t>(count) < kTakeBatch) break;
    }
    dds_delete(reader);
    return found;
}

}  // namespace norvadds

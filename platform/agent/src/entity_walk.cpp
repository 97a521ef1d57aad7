/*
 * Lists a participant's writers and readers by walking its entity tree two levels down, and
 * derives their 16-byte keys and type hashes from Cyclone's GUIDs and type information.
 * children_of sizes the buffer for dds_get_children. A writer or reader is recognised by which
 * matched-status getter succeeds on it. Both key functions start from the entity's whole GUID and
 * differ only in how they treat its last four bytes.
 */
#include "entity_walk.h"

#include <dds/ddsi/ddsi_xqos.h>
#include <dds/ddsi/ddsi_typelib.h>
#include <dds/ddsi/ddsi_xt_typeinfo.h>

#include <algorithm>
#include <cstring>

namespace monitoring_agent {

namespace {

// Starts with 32 slots and grows to the count Cyclone reports, then asks again; with 40 children
// the first call returns 40, the buffer grows to 40 and the second call fills it. It loops because
// the count can change between calls. A negative return gives an empty list.
std::vector<dds_entity_t> children_of(dds_entity_t entity) {
    std::vector<dds_entity_t> children(32);
    for (;;) {
        dds_return_t count = dds_get_children(entity, children.data(), children.size());
        if (count < 0) return {};
        if (size_t(count) <= children.size()) {
            children.resize(size_t(count));
            return children;
        }
        children.resize(size_t(count));
    }
}

// Only writers have a publication-matched status, only readers a subscription-matched one.
bool is_writer(dds_entity_t entity) {
    dds_publication_matched_status_t status;
    return dds_get_publication_matched_status(entity, &status) == DDS_RETCODE_OK;
}

bool is_reader(dds_entity_t entity) {
    dds_subscription_matched_status_t status;
    return dds_get_subscription_matched_status(entity, &status) == DDS_RETCODE_OK;
}

bool copy_equivalence_hash(const ddsi_typeid_t *id, std::array<unsigned char, 16> &hash) {
    if (id == nullptr) return false;
    // A type identifier is the XTypes TypeIdentifier union.
    const auto *identifier = reinterpret_cast<const DDS_XTypes_TypeIdentifier *>(id);
    // Only complete and minimal identifiers carry an equivalence hash; for any other kind the hash
    // is left untouched.
    if (identifier->_d != DDS_XTypes_EK_COMPLETE && identifier->_d != DDS_XTypes_EK_MINIMAL)
        return false;
    memcpy(hash.data(), identifier->_u.equivalence_hash, sizeof identifier->_u.equivalence_hash);
    return true;
}

Key prefix_of(dds_entity_t entity) {
    Key key{};
    dds_guid_t guid;
    // Copies all 16 GUID bytes (prefix and entity id); if the GUID cannot be read the key stays
    // all zero.
    if (dds_get_guid(entity, &guid) == DDS_RETCODE_OK) memcpy(key.data(), guid.v, 16);
    return key;
}

}  // namespace

std::vector<Endpoint> list_endpoints(dds_entity_t participant, dds_entity_t skipped_publisher) {
    std::vector<Endpoint> endpoints;
    for (dds_entity_t group : children_of(participant)) {
        if (group == skipped_publisher) continue;
        // Second-level entities that are neither writers nor readers are ignored.
        for (dds_entity_t entity : children_of(group)) {
            if (is_writer(entity))
                endpoints.push_back({entity, true});
            else if (is_reader(entity))
                endpoints.push_back({entity, false});
        }
    }
    return endpoints;
}

Key participant_key(dds_entity_t participant) {
    Key key = prefix_of(participant);
    // Bytes 12 to 15 hold the entity id; zeroing them leaves only the prefix.
    std::fill(key.begin() + 12, key.end(), 0);
    return key;
}

Key endpoint_key(dds_entity_t endpoint) {
    Key key = prefix_of(endpoint);
    // The entity id bytes a b c d become d c b a, while the prefix is kept as is.
    std::reverse(key.begin() + 12, key.end());
    return key;
}

std::array<unsigned char, 16> type_hash(dds_entity_t endpoint) {
    std::array<unsigned char, 16> hash{};
    dds_typeinfo_t *info = nullptr;
    if (dds_get_typeinfo(endpoint, &info) != DDS_RETCODE_OK) return hash;
    // The minimal identifier is tried only when the complete one has no hash; if neither has one,
    // the hash stays zero.
    if (!copy_equivalence_hash(ddsi_typeinfo_complete_typeid(info), hash))
        copy_equivalence_hash(ddsi_typeinfo_minimal_typeid(info), hash);
    dds_free_typeinfo(info);
    return hash;
}

}  // namespace monitoring_agent

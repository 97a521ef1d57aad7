/*
 * Deep-copies and frees built-in samples by layout rather than by C type. clone copies the whole
 * struct bytewise, then walks the offsets listed in the SampleType and replaces each owned pointer
 * with its own copy. destroy frees those same members before the struct. builtin_sample_types
 * supplies one layout per built-in reader, so these two routines serve every reader.
 */
#include "sample_types.h"

#include <cstdlib>
#include <cstring>

#include "norvadds/dds.h"

namespace norvadds {

namespace {

template <class T>
T &member(void *sample, std::size_t offset) {
    // Reinterprets the bytes at offset within the sample as a member of type T, so one routine
    // serves every layout.
    return *reinterpret_cast<T *>(static_cast<unsigned char *>(sample) + offset);
}

// Replaces the pointer by a pointer to a copy (NULL stays NULL); false when out of memory,
// leaving NULL behind.
bool copy_text(char *&text) {
    if (text == nullptr) return true;
    // On failure strdup's NULL replaces the pointer, so the copy no longer refers to the source's
    // text.
    text = strdup(text);
    return text != nullptr;
}

bool copy_representation(dds_DataRepresentationIdSeq *&representation) {
    if (representation == nullptr) return true;
    representation = dds_DataRepresentationIdSeq_clone(representation);
    return representation != nullptr;
}

bool copy_match_info(dds_EndpointMatchInfo *&info) {
    if (info == nullptr) return true;
    info = dds_EndpointMatchInfo_clone(info);
    return info != nullptr;
}

bool copy_bytes(dds_SerializedSample &sample) {
    if (sample.data == nullptr || sample.length == 0) {
        // A NULL or zero-length payload becomes {0, nullptr}, so destroy later frees a null
        // pointer.
        sample = dds_SerializedSample{0, nullptr};
        return true;
    }
    const unsigned char *bytes = sample.data;
    sample.data = static_cast<unsigned char *>(std::malloc(sample.length));
    if (sample.data == nullptr) return false;
    std::memcpy(sample.data, bytes, sample.length);
    return true;
}

}  // namespace

void *SampleType::clone(const void *sample) const {
    void *copy = std::malloc(size);
    if (copy == nullptr) return nullptr;
    // After this memcpy every owned pointer in copy still refers to the source's storage; the
    // loops below replace each one.
    std::memcpy(copy, sample, size);
    bool complete = true;
    // &= keeps going after a failure, so every owned member is either copied or NULL before
    // destroy runs. Stopping early would leave source pointers in copy, and destroy would free the
    // source's storage.
    for (std::size_t offset : text_offsets) complete &= copy_text(member<char *>(copy, offset));
    for (std::size_t offset : representation_offsets)
        complete &= copy_representation(member<dds_DataRepresentationIdSeq *>(copy, offset));
    for (std::size_t offset : match_info_offsets)
        complete &= copy_match_info(member<dds_EndpointMatchInfo *>(copy, offset));
    // A serialized type is a bare dds_SerializedSample at offset 0.
    if (serialized) complete &= copy_bytes(member<dds_SerializedSample>(copy, 0));
    if (complete) return copy;
    destroy(copy);
    return nullptr;
}

// Frees the owned members at the same offsets clone copied, then the struct itself.
void SampleType::destroy(void *sample) const {
    if (sample == nullptr) return;
    for (std::size_t offset : text_offsets) std::free(member<char *>(sample, offset));
    for (std::size_t offset : representation_offsets)
        dds_DataRepresentationIdSeq_delete(member<dds_DataRepresentationIdSeq *>(sample, offset));
    for (std::size_t offset : match_info_offsets)
        dds_EndpointMatchInfo_delete(member<dds_EndpointMatchInfo *>(sample, offset));
    if (serialized) std::free(member<dds_SerializedSample>(sample, 0).data);
    std::free(sample);
}

// Each entry gives reader name, monitoring flag and size, then text, representation and match-info
// offsets; only the last entry sets serialized. Nested offsets such as qos.representation point
// into an embedded QoS.
const std::vector<SampleType> &builtin_sample_types() {
    using WriterDescription = DDSMonitoring_DataWriterDescription;
    using ReaderDescription = DDSMonitoring_DataReaderDescription;
    // Never destroyed: loans may outlive everything else until the process exits.
    static const auto *types = new std::vector<SampleType>{
        {dds_BUILTIN_PARTICIPANT_READER, false, sizeof(dds_ParticipantBuiltinTopicData), {}, {}, {}},
        {dds_BUILTIN_PUBLICATIONS_READER, false, sizeof(dds_PublicationBuiltinTopicData), {},
         {offsetof(dds_PublicationBuiltinTopicData, representation)},
         {offsetof(dds_PublicationBuiltinTopicData, match_info)}},
        {dds_BUILTIN_SUBSCRIPTIONS_READER, false, sizeof(dds_SubscriptionBuiltinTopicData), {},
         {offsetof(dds_SubscriptionBuiltinTopicData, representation)},
         {offsetof(dds_SubscriptionBuiltinTopicData, match_info)}},
        {dds_PARTICIPANT_DESCRIPTION_READER, true,
         sizeof(DDSMonitoring_DomainParticipantDescription), {}, {}, {}},
        {dds_DATAWRITER_DESCRIPTION_READER, true, sizeof(WriterDescription),
         {offsetof(WriterDescription, type_name), offsetof(WriterDescription, topic_name),
          offsetof(WriterDescription, metastring)},
         {offsetof(WriterDescription, qos.representation)}, {}},
        {dds_DATAREADER_DESCRIPTION_READER, true, sizeof(ReaderDescription),
         {offsetof(ReaderDescription, type_name), offsetof(ReaderDescription, topic_name),
          offsetof(ReaderDescription, metastring)},
         {offsetof(ReaderDescription, qos.representation)}, {}},
        {dds_PARTICIPANT_STATISTICS_READER, true,
         sizeof(DDSMonitoring_SimpleDomainParticipantEntityStatistics), {}, {}, {}},
        {dds_DATAWRITER_STATISTICS_READER, true,
         sizeof(DDSMonitoring_SimpleDataWriterEntityStatistics), {}, {}, {}},
        {dds_DATAREADER_STATISTICS_READER, true,
         sizeof(DDSMonitoring_SimpleDataReaderEntityStatistics), {}, {}, {}},
        {dds_ROS_DISCOVERY_INFO_READER, false, sizeof(dds_SerializedSample), {}, {}, {}, true},
    };
    return *types;
}

}  // namespace norvadds

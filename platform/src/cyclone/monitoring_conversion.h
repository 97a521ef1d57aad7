// Monitoring samples converted from their wire types into the library's description and
// statistics layouts. Everything from the network is bounded: names longer than 255 bytes are
// shortened as discovery shortens them (long_names.h), a missing (empty) name becomes absent so
// that the monitor refuses the sample,
// the metastring is cut to its own limit, and kinds travel as the numbers they are.
#pragma once

#include <memory>
#include <string>

#include "norvadds/dds_monitoring.h"
#include "vodazada_monitoring.h"

namespace norvadds {

// A converted writer or reader description: the layout and the storage its pointers use.
template <typename Layout>
class OwnedDescription {
public:
    OwnedDescription() = default;
    ~OwnedDescription() { dds_DataRepresentationIdSeq_delete(layout.qos.representation); }
    OwnedDescription(const OwnedDescription &) = delete;
    OwnedDescription &operator=(const OwnedDescription &) = delete;

    Layout layout = {};
    std::string type_name;
    std::string topic_name;
    std::string metastring;
};

using OwnedWriterDescription = OwnedDescription<DDSMonitoring_DataWriterDescription>;
using OwnedReaderDescription = OwnedDescription<DDSMonitoring_DataReaderDescription>;

void convert_description(const VodazadaMonitoring_DomainParticipantDescription &in,
                         DDSMonitoring_DomainParticipantDescription &out);
void convert_description(const VodazadaMonitoring_DataWriterDescription &in,
                         OwnedWriterDescription &out);
void convert_description(const VodazadaMonitoring_DataReaderDescription &in,
                         OwnedReaderDescription &out);

void convert_statistics(const VodazadaMonitoring_DomainParticipantEntityStatistics &in,
                        DDSMonitoring_SimpleDomainParticipantEntityStatistics &out);
void convert_statistics(const VodazadaMonitoring_DataWriterEntityStatistics &in,
                        DDSMonitoring_SimpleDataWriterEntityStatistics &out);
void convert_statistics(const VodazadaMonitoring_DataReaderEntityStatistics &in,
                        DDSMonitoring_SimpleDataReaderEntityStatistics &out);

}  // namespace norvadds

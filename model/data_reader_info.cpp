/*
 * Fills the record of one remote data reader from its three kinds of sample. Discovery and
 * description updates both rewrite the names and rebuild the QoS from zero: discovery sets only
 * the policies it carries and the match facts, a description takes its leading QoS block, type
 * hash and metastring. Statistics updates keep the latest sample and add it to a history made on
 * first use.
 */
#include "data_reader_info.h"

#include <cstring>

#include "record_text.h"

// The leading part of the QoS that a description carries.
const size_t READER_QOS_BLOCK_SIZE = 384;

DataReaderInfo::DataReaderInfo(const DDS_EntityKey_t *key, bool alive) : EntityInfo(key, alive) {}

DataReaderInfo::~DataReaderInfo() { dds_DataReaderQos_finalize(&qos); }

void DataReaderInfo::update(const dds_SubscriptionBuiltinTopicData *data) {
    copy_entity_name(topic_name, data->topic_name);
    copy_entity_name(type_name, data->type_name);
    // Finalizing before zeroing lets go of what the previous QoS held, whichever update built it.
    dds_DataReaderQos_finalize(&qos);
    memset(&qos, 0, sizeof qos);
    qos.durability = data->durability;
    qos.deadline = data->deadline;
    qos.latency_budget = data->latency_budget;
    qos.liveliness = data->liveliness;
    qos.reliability = data->reliability;
    qos.ownership = data->ownership;
    qos.destination_order = data->destination_order;
    qos.user_data = data->user_data;
    qos.time_based_filter = data->time_based_filter;
    qos.type_consistency = data->type_consistency;
    qos.representation = dds_DataRepresentationIdSeq_clone(data->representation);
    match.update(data->match_info);
}

void DataReaderInfo::update(const DDSMonitoring_DataReaderDescription *desc) {
    copy_entity_name(topic_name, desc->topic_name);
    copy_entity_name(type_name, desc->type_name);
    dds_DataReaderQos_finalize(&qos);
    memset(&qos, 0, sizeof qos);
    // Only the first 384 bytes come from the description; the memset leaves the rest zero.
    memcpy(&qos, &desc->qos, READER_QOS_BLOCK_SIZE);
    dds_DataReaderQos_copy(&qos, &qos);
    has_description = true;
    memcpy(typehash, desc->typehash, sizeof typehash);
    // A null metastring leaves the previous one in place.
    if (desc->metastring != nullptr) metastring = desc->metastring;
}

void DataReaderInfo::update(const DDSMonitoring_SimpleDataReaderEntityStatistics *stat) {
    // has_statistics tells a real all-zero sample from the record's zeroed start.
    statistics = *stat;
    has_statistics = true;
    // The history exists only once a statistics sample has arrived.
    if (!history) history = std::make_unique<ReaderHistory>();
    history->add(*stat);
}

std::string DataReaderInfo::to_string() const { return record_text("DataReader", get_entity_key()); }

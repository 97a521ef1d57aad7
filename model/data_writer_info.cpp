/*
 * Fills the record of one remote data writer. A discovery sample resets the QoS and sets the
 * policies it announces, durability service, lifespan and ownership strength among them, plus the
 * match facts. A description replaces the QoS with its leading 392-byte block and records the type
 * hash and metastring. A statistics sample becomes the latest statistics and joins a history
 * created with the first one.
 */
#include "data_writer_info.h"

#include <cstring>

#include "record_text.h"

// The leading part of the QoS that a description carries.
const size_t WRITER_QOS_BLOCK_SIZE = 392;

DataWriterInfo::DataWriterInfo(const DDS_EntityKey_t *key, bool alive) : EntityInfo(key, alive) {}

DataWriterInfo::~DataWriterInfo() { dds_DataWriterQos_finalize(&qos); }

void DataWriterInfo::update(const dds_PublicationBuiltinTopicData *data) {
    copy_entity_name(topic_name, data->topic_name);
    copy_entity_name(type_name, data->type_name);
    // Finalizing before the memset lets go of what the old QoS held, whichever update built it,
    // before its fields are zeroed.
    dds_DataWriterQos_finalize(&qos);
    memset(&qos, 0, sizeof qos);
    qos.durability = data->durability;
    qos.durability_service = data->durability_service;
    qos.deadline = data->deadline;
    qos.latency_budget = data->latency_budget;
    qos.liveliness = data->liveliness;
    qos.reliability = data->reliability;
    qos.destination_order = data->destination_order;
    qos.lifespan = data->lifespan;
    qos.user_data = data->user_data;
    qos.ownership = data->ownership;
    qos.ownership_strength = data->ownership_strength;
    qos.representation = dds_DataRepresentationIdSeq_clone(data->representation);
    match.update(data->match_info);
}

void DataWriterInfo::update(const DDSMonitoring_DataWriterDescription *desc) {
    copy_entity_name(topic_name, desc->topic_name);
    copy_entity_name(type_name, desc->type_name);
    dds_DataWriterQos_finalize(&qos);
    memset(&qos, 0, sizeof qos);
    // The block overwrites only the start of the zeroed QoS; has_description then marks the QoS as
    // the description's rather than discovery's.
    memcpy(&qos, &desc->qos, WRITER_QOS_BLOCK_SIZE);
    dds_DataWriterQos_copy(&qos, &qos);
    has_description = true;
    memcpy(typehash, desc->typehash, sizeof typehash);
    // A null metastring keeps the one an earlier description gave.
    if (desc->metastring != nullptr) metastring = desc->metastring;
}

void DataWriterInfo::update(const DDSMonitoring_SimpleDataWriterEntityStatistics *stat) {
    statistics = *stat;
    // The flag separates a real sample of zeros from the record's zeroed start.
    has_statistics = true;
    // Created lazily, so records that never report statistics carry no history.
    if (!history) history = std::make_unique<WriterHistory>();
    history->add(*stat);
}

std::string DataWriterInfo::to_string() const { return record_text("DataWriter", get_entity_key()); }

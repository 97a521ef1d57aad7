// One record as JSON: its key as the entity-id column shows it, names, alive flag, QoS (and
// whether it came from discovery only), type hash and metastring once described, statistics once
// received (absent before, never zeros), and for writers and readers the two fault flags of the
// window's status and their findings.
#pragma once

#include <nlohmann/json.hpp>

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"

// A participant without its writers and readers.
nlohmann::ordered_json entity_json(const DomainParticipantInfo &participant);
nlohmann::ordered_json entity_json(const DataWriterInfo &writer);
nlohmann::ordered_json entity_json(const DataReaderInfo &reader);

/* The monitoring agent for applications on Cyclone DDS. Attached to a participant, it publishes
   on that participant the description of the participant and of each of its data writers and
   data readers as they appear (full QoS, type hash, the type's IDL text when given), and every
   statistics period their statistics: sample and byte counts that the application reports,
   DDS status counts, and process CPU time and memory for the participant. It runs a thread of
   its own; every function may be called from any thread. */
#ifndef VODAZADA_AGENT_H
#define VODAZADA_AGENT_H

#include <stdint.h>

#include <dds/dds.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vodazada_agent vodazada_agent;

typedef struct vodazada_agent_config {
    uint32_t statistics_period_ms; /* between two statistics samples; default 1000 */
    uint32_t name_suffix;          /* shown after the participant's name; default the process id */
} vodazada_agent_config;

/* Fills config with the defaults. */
void vodazada_agent_config_init(vodazada_agent_config *config);

/* Starts publishing for participant (config NULL: the defaults). NULL when participant is not
   a participant or the monitoring topics cannot be created (the reason is printed on stderr). */
vodazada_agent *vodazada_agent_attach(dds_entity_t participant, const vodazada_agent_config *config);

/* Stops the agent's thread and deletes the entities it created. NULL does nothing. */
void vodazada_agent_detach(vodazada_agent *agent);

/* The IDL text of the type of writer_or_reader, published as its metastring. Its description
   is published again with the text. */
dds_return_t vodazada_agent_set_type_idl(vodazada_agent *agent, dds_entity_t writer_or_reader,
                                         const char *idl_text);

/* Samples and bytes the application wrote with writer, or read with reader, since the last
   call; they add up into the running counts of the statistics. */
dds_return_t vodazada_agent_count_written(vodazada_agent *agent, dds_entity_t writer,
                                          uint64_t samples, uint64_t bytes);
dds_return_t vodazada_agent_count_read(vodazada_agent *agent, dds_entity_t reader,
                                       uint64_t samples, uint64_t bytes);

#ifdef __cplusplus
}
#endif

#endif

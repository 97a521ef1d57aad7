/* The DDS API of libnorvadds: participant factory, participant, built-in subscriber, readers,
   listeners, take and return of loans, sequences and entity context slots.

   Threads: every function may be called from any thread. Listener callbacks run on the
   library's own dispatch threads, never on the thread that delivered the data; callbacks of
   one reader never overlap, callbacks of different readers may run at the same time. */
#ifndef NORVADDS_DDS_H
#define NORVADDS_DDS_H

#include "norvadds/dds_builtin.h"
#include "norvadds/dds_monitoring.h"
#include "norvadds/dds_qos.h"
#include "norvadds/dds_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _dds_DomainParticipantFactory dds_DomainParticipantFactory;
typedef struct _dds_DomainParticipant dds_DomainParticipant;
typedef struct _dds_Subscriber dds_Subscriber;
typedef struct _dds_DataReader dds_DataReader;

/* Names of the readers of the built-in subscriber. The six monitoring readers exist only when
   the library's configuration enables the monitoring subscription. */
#define dds_BUILTIN_PARTICIPANT_READER "dds_BuiltinParticipant"
#define dds_BUILTIN_PUBLICATIONS_READER "dds_BuiltinPublications"
#define dds_BUILTIN_SUBSCRIPTIONS_READER "dds_BuiltinSubscriptions"
#define dds_PARTICIPANT_DESCRIPTION_READER "dds_DomainParticipantDescription"
#define dds_DATAWRITER_DESCRIPTION_READER "dds_DataWriterDescription"
#define dds_DATAREADER_DESCRIPTION_READER "dds_DataReaderDescription"
#define dds_PARTICIPANT_STATISTICS_READER "dds_DomainParticipantEntityStatistics"
#define dds_DATAWRITER_STATISTICS_READER "dds_DataWriterEntityStatistics"
#define dds_DATAREADER_STATISTICS_READER "dds_DataReaderEntityStatistics"
/* The reader of ROS 2's node lists (topic "ros_discovery_info"; samples dds_SerializedSample).
   It exists on every participant: a plain subscriber that never publishes. */
#define dds_ROS_DISCOVERY_INFO_READER "dds_RosDiscoveryInfo"

/* Listeners. Only on_data_available is ever called; the other slots exist for the shape of
   the API and must be NULL. */
typedef void (*dds_DataReaderListener_DataAvailableListener)(const dds_DataReader *reader);
typedef void (*dds_DataReaderListener_StatusListener)(const dds_DataReader *reader,
                                                      const void *status);
typedef struct dds_DataReaderListener {
    dds_DataReaderListener_StatusListener on_requested_deadline_missed;
    dds_DataReaderListener_StatusListener on_requested_incompatible_qos;
    dds_DataReaderListener_StatusListener on_sample_rejected;
    dds_DataReaderListener_StatusListener on_liveliness_changed;
    dds_DataReaderListener_DataAvailableListener on_data_available;
    dds_DataReaderListener_StatusListener on_subscription_matched;
    dds_DataReaderListener_StatusListener on_sample_lost;
} dds_DataReaderListener;

/* Participant listeners are accepted for the shape of the API; pass NULL. */
typedef struct dds_DomainParticipantListener {
    void *reserved;
} dds_DomainParticipantListener;

/* Sequences used by take. A data sequence holds addresses of loaned samples (NULL for a
   sample without data); a sample-information sequence holds their information. */
typedef struct dds_DataSeq dds_DataSeq;
typedef struct dds_SampleInfoSeq dds_SampleInfoSeq;

NORVADDS_EXPORT dds_DataSeq *dds_DataSeq_create(uint32_t maximum);
NORVADDS_EXPORT uint32_t dds_DataSeq_length(const dds_DataSeq *seq);
NORVADDS_EXPORT void *dds_DataSeq_get(const dds_DataSeq *seq, uint32_t index);
/* Deleting a sequence that still holds a loan returns the loan. */
NORVADDS_EXPORT void dds_DataSeq_delete(dds_DataSeq *seq);

NORVADDS_EXPORT dds_SampleInfoSeq *dds_SampleInfoSeq_create(uint32_t maximum);
NORVADDS_EXPORT uint32_t dds_SampleInfoSeq_length(const dds_SampleInfoSeq *seq);
NORVADDS_EXPORT dds_SampleInfo *dds_SampleInfoSeq_get(const dds_SampleInfoSeq *seq, uint32_t index);
NORVADDS_EXPORT void dds_SampleInfoSeq_delete(dds_SampleInfoSeq *seq);

/* The factory. The first get_instance (and the first after a shutdown) reads the library's
   configuration file named by the environment variable VODAZADA_CONFIG; it returns NULL when
   that file exists but is invalid (the reason is logged on LOG_CORE_GLOBAL_INSTANCE). */
NORVADDS_EXPORT dds_DomainParticipantFactory *dds_DomainParticipantFactory_get_instance(void);
NORVADDS_EXPORT dds_ReturnCode_t dds_DomainParticipantFactory_get_default_participant_qos(
    dds_DomainParticipantFactory *factory, dds_DomainParticipantQos *qos);
/* Creates a participant with its built-in subscriber and readers. NULL on failure (logged). */
NORVADDS_EXPORT dds_DomainParticipant *dds_DomainParticipantFactory_create_participant(
    dds_DomainParticipantFactory *factory, dds_DomainId_t domain_id,
    const dds_DomainParticipantQos *qos, const dds_DomainParticipantListener *listener,
    dds_StatusMask mask);
/* The most recently created participant on the domain, or NULL. */
NORVADDS_EXPORT dds_DomainParticipant *dds_DomainParticipantFactory_lookup_participant(
    dds_DomainParticipantFactory *factory, dds_DomainId_t domain_id);
/* Stops all callbacks (waiting for running ones to return), deletes every entity and the
   factory. Must not be called from a listener. A second call does nothing. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DomainParticipantFactory_shutdown(void);

NORVADDS_EXPORT dds_ReturnCode_t dds_DomainParticipant_set_name(dds_DomainParticipant *participant,
                                                                const char *name);
NORVADDS_EXPORT const char *dds_DomainParticipant_get_name(const dds_DomainParticipant *participant);
NORVADDS_EXPORT dds_DomainId_t dds_DomainParticipant_get_domain_id(
    const dds_DomainParticipant *participant);
/* Copies the participant's QoS out (a deep copy the caller owns). */
NORVADDS_EXPORT dds_ReturnCode_t dds_DomainParticipant_get_qos(
    const dds_DomainParticipant *participant, dds_DomainParticipantQos *qos);
NORVADDS_EXPORT dds_Subscriber *dds_DomainParticipant_get_builtin_subscriber(
    dds_DomainParticipant *participant);

NORVADDS_EXPORT dds_DataReader *dds_Subscriber_get_contained_datareader_by_name(
    dds_Subscriber *subscriber, const char *name);

NORVADDS_EXPORT const char *dds_DataReader_get_name(const dds_DataReader *reader);
/* get_qos fills qos with a deep copy the caller releases with dds_DataReaderQos_finalize. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReader_get_qos(const dds_DataReader *reader,
                                                        dds_DataReaderQos *qos);
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReader_set_qos(dds_DataReader *reader,
                                                        const dds_DataReaderQos *qos);
/* Installs (or with NULL removes) the listener. The mask must include
   dds_DATA_AVAILABLE_STATUS for on_data_available to be called. A reader that already holds
   samples is notified at once. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReader_set_listener(dds_DataReader *reader,
                                                             const dds_DataReaderListener *listener,
                                                             dds_StatusMask mask);

/* Takes at most max_samples samples (dds_LENGTH_UNLIMITED: all) on loan into the two
   sequences, oldest first. dds_RETCODE_NO_DATA when the reader holds none;
   dds_RETCODE_PRECONDITION_NOT_MET when a sequence still holds a loan. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReader_take(const dds_DataReader *reader,
                                                     dds_DataSeq *data, dds_SampleInfoSeq *infos,
                                                     int32_t max_samples,
                                                     dds_SampleStateMask sample_states,
                                                     dds_ViewStateMask view_states,
                                                     dds_InstanceStateMask instance_states);
/* Frees the loaned samples and empties both sequences. */
NORVADDS_EXPORT dds_ReturnCode_t dds_DataReader_return_loan(const dds_DataReader *reader,
                                                            dds_DataSeq *data,
                                                            dds_SampleInfoSeq *infos);

/* Context slots: one pointer per slot on any entity (participant, subscriber, reader).
   Slots 0 to dds_ENTITY_CONTEXT_SLOTS - 1 exist. set returns false for a bad entity or slot. */
#define dds_ENTITY_CONTEXT_SLOTS 4
NORVADDS_EXPORT bool dds_Entity_set_context(void *entity, int slot, void *context);
NORVADDS_EXPORT void *dds_Entity_get_context(const void *entity, int slot);

#ifdef __cplusplus
}
#endif

#endif

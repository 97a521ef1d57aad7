/* Data capture: a reader, made on demand, of the topic of one discovered writer or reader, with
   the type that endpoint's DDS implementation announced, so that the monitor can show the samples
   on that topic. The only reader of the library that carries user data; like every entity of the
   library it never writes.

   The reader is BEST_EFFORT, VOLATILE, KEEP_LAST 1 per instance, in the partitions given, with
   the time-based filter given, and exists only between start and stop: peers see it matched
   meanwhile, as any subscriber.

   Transports: the Cyclone DDS transport captures; the `none` transport answers
   dds_CAPTURE_NOT_AVAILABLE.

   Threads: start and stop may be called from any thread but a callback of the same capture. The
   callbacks run on library or transport threads; the calls of one capture never overlap. */
#ifndef NORVADDS_CAPTURE_H
#define NORVADDS_CAPTURE_H

#include "norvadds/dds.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dds_Capture dds_Capture;

typedef enum dds_CaptureMode {
    /* With the endpoint's type, resolved by type lookup from the type information it announced. */
    dds_CAPTURE_DECODED = 0,
    /* The serialized bytes only, with a reader that announces no type and so matches the
       topic's writers by type name: for endpoints that announced no type information. */
    dds_CAPTURE_RAW = 1
} dds_CaptureMode;

typedef enum dds_CaptureState {
    /* The endpoint's type is being looked up; no reader yet. */
    dds_CAPTURE_STARTING = 0,
    /* The reader exists; samples come through on_sample. */
    dds_CAPTURE_READING = 1,
    /* Final states: no reader exists, none will. */
    dds_CAPTURE_NO_TYPE_INFORMATION = 2,   /* the endpoint announced none (decoded mode) */
    dds_CAPTURE_TYPE_LOOKUP_TIMED_OUT = 3, /* announced, but not resolved within the timeout */
    dds_CAPTURE_ENDPOINT_UNKNOWN = 4,      /* no such endpoint is discovered (or it left) */
    dds_CAPTURE_NOT_AVAILABLE = 5,         /* the transport cannot capture */
    dds_CAPTURE_FAILED = 6                 /* the reason says why (a type the description
                                              cannot express, a DDS error) */
} dds_CaptureState;

typedef struct dds_CaptureRequest {
    /* The key of a discovered writer or reader, as its discovery sample's key gives it. */
    unsigned char endpoint_key[16];
    dds_Boolean endpoint_is_writer;
    dds_CaptureMode mode;
    /* NULL: the endpoint's own partitions as discovered. Otherwise partition_count names (0:
       the default partition). */
    const char *const *partitions;
    uint32_t partition_count;
    /* The reader's time-based filter: at most one sample per instance in each such period.
       {0, 0}: every sample. */
    dds_Duration_t minimum_separation;
    /* How long the type lookup may take (decoded mode). */
    dds_Duration_t type_lookup_timeout;
} dds_CaptureRequest;

typedef struct dds_CaptureSample {
    /* The serialized sample, encapsulation header first, as the writer sent it. Valid during
       the call only. */
    const unsigned char *data;
    uint32_t size;
    dds_Time_t source_timestamp;
    /* The writing writer's key, as its discovery sample's key gives it (all zero when the
       writer is not known). */
    unsigned char writer_key[16];
} dds_CaptureSample;

/* type_description: with dds_CAPTURE_READING in decoded mode, the type as JSON text (below);
   NULL otherwise. reason: a line of text saying why, with the final states; NULL otherwise. Both
   are valid during the call only.

   The type description is one JSON object, a type; every type has "kind" and, by kind:
   - "boolean", "octet", "char", "int8", "uint8", "int16", "uint16", "int32", "uint32",
     "int64", "uint64", "float32", "float64": nothing more;
   - "string": "bound" (0: unbounded);
   - "enumeration": "name", "bit_bound", "enumerators": [{"name", "value"}];
   - "structure": "name", "extensibility" ("final", "appendable" or "mutable"),
     "members": [{"name", "id", "key" (true or false), "type"}], a base type's members first;
   - "sequence": "element" (a type), "bound" (0: unbounded);
   - "array": "element", "dimensions": [numbers];
   - "union": "name", "extensibility", "discriminator" (a type),
     "cases": [{"name", "id", "type", "labels": [numbers], "default" (true or false)}].
   Aliases are replaced by the types they name; a type used in several places is repeated. */
typedef struct dds_CaptureListener {
    void (*on_state)(void *context, dds_CaptureState state, const char *type_description,
                     const char *reason);
    void (*on_sample)(void *context, const dds_CaptureSample *sample);
    void *context;
} dds_CaptureListener;

/* Starts a capture: on_state is called with dds_CAPTURE_STARTING or at once with a final state,
   then as the state changes. Returns NULL only for a NULL or invalid argument; a capture that
   cannot run still returns a handle, which reports why through on_state and must be stopped. */
NORVADDS_EXPORT dds_Capture *dds_DomainParticipant_start_capture(
    dds_DomainParticipant *participant, const dds_CaptureRequest *request,
    const dds_CaptureListener *listener);

/* Deletes the capture's reader and the capture. No callback runs after it returns. It does not
   wait for a type lookup under way to end. NULL does nothing. Captures still running when the
   factory shuts down are stopped then, and their handles become invalid. */
NORVADDS_EXPORT void dds_Capture_stop(dds_Capture *capture);

#ifdef __cplusplus
}
#endif

#endif

/* A growable text built by formatted appends. */
#ifndef NORVADDS_TEXT_STREAM_H
#define NORVADDS_TEXT_STREAM_H

#include <stdbool.h>
#include <stddef.h>

#include "norvadds/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct text_stream {
    char *buffer;    /* NUL-terminated text, or NULL before the first use */
    size_t length;   /* characters before the NUL */
    size_t capacity; /* bytes allocated */
} text_stream;

/* Starts an empty text with room for initial_capacity bytes. false when out of memory. */
NORVADDS_EXPORT bool text_stream_init(text_stream *stream, size_t initial_capacity);
/* Appends printf-style text, growing as needed. false when out of memory (text unchanged). */
NORVADDS_EXPORT bool text_stream_append_fmt(text_stream *stream, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
/* Hands the text to the caller, who releases it with free(); the stream is empty afterwards.
   An empty stream yields an allocated "". NULL only when out of memory. */
NORVADDS_EXPORT char *text_stream_get(text_stream *stream);
/* Releases what the stream still holds. */
NORVADDS_EXPORT void text_stream_finalize(text_stream *stream);

#ifdef __cplusplus
}
#endif

#endif

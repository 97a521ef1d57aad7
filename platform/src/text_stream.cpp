/*
 * Builds a growable NUL-terminated string. append_fmt measures formatted output with a first
 * vsnprintf pass, then writes it in place. get hands the buffer to the caller and resets the
 * stream.
 */
#include "norvadds/text_stream.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Makes room for needed bytes (NUL included); on failure the stream is left as it was.
bool reserve(text_stream *stream, size_t needed) {
    if (needed <= stream->capacity) return true;
    size_t capacity = stream->capacity < 16 ? 16 : stream->capacity;
    while (capacity < needed) capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    char *grown = static_cast<char *>(realloc(stream->buffer, capacity));
    if (grown == nullptr) return false;
    // A first buffer starts with a NUL so that an empty stream reads as an empty string.
    if (stream->buffer == nullptr) grown[0] = '\0';
    stream->buffer = grown;
    stream->capacity = capacity;
    return true;
}

}  // namespace

bool text_stream_init(text_stream *stream, size_t initial_capacity) {
    *stream = text_stream{};
    return reserve(stream, initial_capacity == 0 ? 1 : initial_capacity);
}

bool text_stream_append_fmt(text_stream *stream, const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list measuring;
    // The measuring pass consumes its va_list, so it works on a copy and args stays usable for
    // writing.
    va_copy(measuring, args);
    int added = vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    bool appended = added >= 0 && reserve(stream, stream->length + static_cast<size_t>(added) + 1);
    if (appended) {
        vsnprintf(stream->buffer + stream->length, static_cast<size_t>(added) + 1, format, args);
        stream->length += static_cast<size_t>(added);
    }
    va_end(args);
    return appended;
}

char *text_stream_get(text_stream *stream) {
    if (stream->buffer == nullptr && !reserve(stream, 1)) return nullptr;
    char *text = stream->buffer;
    *stream = text_stream{};
    return text;
}

void text_stream_finalize(text_stream *stream) {
    free(stream->buffer);
    *stream = text_stream{};
}

/*
 * Turns monitoring samples into bytes for a recording and back. Each known reader has a Layout:
 * its struct's size and where the struct holds pointers. encode_sample copies the struct as raw
 * bytes in host layout and byte order, zeroes its pointer slots and appends each pointee in the
 * layout's order as a 32-bit length (ABSENT for null) followed by its contents.
 * DecodedSample::decode copies the struct back, reads that tail through TailReader into the
 * DecodedSample's own containers, and writes their addresses into the pointer slots. reader_id and
 * reader_name_of map reader names to indexes of the layout table and back.
 */
#include "sample_codec.h"

#include <cstdint>
#include <cstring>

#include <norvadds/dds.h>
#include <norvadds/dds_builtin.h>
#include <norvadds/dds_monitoring.h>

namespace {

enum class Pointer { text, representation, match_info, bytes };

struct PointerField {
    size_t offset;
    Pointer kind;
    // Used only by Pointer::bytes; the other kinds carry their length in the tail.
    size_t length_offset = 0;  // bytes: where the sample holds their 32-bit length
};

struct Layout {
    const char *reader_name;
    size_t size;
    std::vector<PointerField> pointers;
};

const uint32_t ABSENT = 0xffffffffu;

// The kinds a match info records, unknown first.
const dds_TopicKeyKind KEY_KINDS[] = {dds_TOPIC_KEY_UNKNOWN, dds_TOPIC_WITH_KEY, dds_TOPIC_NO_KEY};
const dds_TypeInformationKind TYPE_INFORMATION_KINDS[] = {
    dds_TYPE_INFORMATION_UNKNOWN, dds_TYPE_INFORMATION_ANNOUNCED, dds_TYPE_INFORMATION_ABSENT};

// The kind a recorded number stands for; unknown (the first) for a number that is none.
template <typename Kind, size_t Count>
Kind kind_of(uint32_t number, const Kind (&kinds)[Count]) {
    // A number this build does not know decodes as the unknown kind rather than failing.
    for (Kind kind : kinds)
        if (number == static_cast<uint32_t>(kind)) return kind;
    return kinds[0];
}

template <typename Description>
Layout description_layout(const char *reader_name) {
    // Three texts, then the QoS representation sequence, in the order their tails are written and
    // read.
    return {reader_name,
            sizeof(Description),
            {{offsetof(Description, type_name), Pointer::text},
             {offsetof(Description, topic_name), Pointer::text},
             {offsetof(Description, metastring), Pointer::text},
             {offsetof(Description, qos.representation), Pointer::representation}}};
}

const std::vector<Layout> &layouts() {
    // Built once on first use. An entry with no pointer fields is copied whole and has an empty
    // tail.
    static const std::vector<Layout> all = {
        {dds_BUILTIN_PARTICIPANT_READER, sizeof(dds_ParticipantBuiltinTopicData), {}},
        {dds_BUILTIN_PUBLICATIONS_READER,
         sizeof(dds_PublicationBuiltinTopicData),
         {{offsetof(dds_PublicationBuiltinTopicData, match_info), Pointer::match_info},
          {offsetof(dds_PublicationBuiltinTopicData, representation), Pointer::representation}}},
        {dds_BUILTIN_SUBSCRIPTIONS_READER,
         sizeof(dds_SubscriptionBuiltinTopicData),
         {{offsetof(dds_SubscriptionBuiltinTopicData, match_info), Pointer::match_info},
          {offsetof(dds_SubscriptionBuiltinTopicData, representation), Pointer::representation}}},
        {dds_PARTICIPANT_DESCRIPTION_READER, sizeof(DDSMonitoring_DomainParticipantDescription), {}},
        description_layout<DDSMonitoring_DataWriterDescription>(dds_DATAWRITER_DESCRIPTION_READER),
        description_layout<DDSMonitoring_DataReaderDescription>(dds_DATAREADER_DESCRIPTION_READER),
        {dds_PARTICIPANT_STATISTICS_READER, sizeof(DDSMonitoring_SimpleDomainParticipantEntityStatistics), {}},
        {dds_DATAWRITER_STATISTICS_READER, sizeof(DDSMonitoring_SimpleDataWriterEntityStatistics), {}},
        {dds_DATAREADER_STATISTICS_READER, sizeof(DDSMonitoring_SimpleDataReaderEntityStatistics), {}},
        {dds_ROS_DISCOVERY_INFO_READER,
         sizeof(dds_SerializedSample),
         {{offsetof(dds_SerializedSample, data), Pointer::bytes, offsetof(dds_SerializedSample, length)}}}};
    return all;
}

const Layout *layout_of(const char *reader_name) {
    // A null name has no layout, so encoding refuses it and decoding reports "(none)".
    if (reader_name == nullptr) return nullptr;
    for (const Layout &layout : layouts())
        if (strcmp(layout.reader_name, reader_name) == 0) return &layout;
    return nullptr;
}

template <typename Pointee>
Pointee *pointer_at(const void *sample, size_t offset) {
    Pointee *pointer;
    // memcpy reads from any byte offset, so the buffer need not be aligned; decode also reads from
    // a raw byte blob.
    memcpy(&pointer, static_cast<const unsigned char *>(sample) + offset, sizeof pointer);
    return pointer;
}

uint32_t u32_at(const void *sample, size_t offset) {
    uint32_t value;
    memcpy(&value, static_cast<const unsigned char *>(sample) + offset, sizeof value);
    return value;
}

void append_bytes(std::vector<unsigned char> *bytes, const void *from, size_t size) {
    const auto *first = static_cast<const unsigned char *>(from);
    bytes->insert(bytes->end(), first, first + size);
}

void append_u32(std::vector<unsigned char> *bytes, uint32_t value) { append_bytes(bytes, &value, sizeof value); }

void append_text(std::vector<unsigned char> *bytes, const char *text) {
    // "ab" is written as the length 2 and then 'a', 'b': six bytes with no terminating NUL.
    if (text == nullptr) return append_u32(bytes, ABSENT);
    append_u32(bytes, static_cast<uint32_t>(strlen(text)));
    append_bytes(bytes, text, strlen(text));
}

void append_match_info(std::vector<unsigned char> *bytes, const dds_EndpointMatchInfo *info) {
    // Written as the partition count, each partition as a text, then the omitted count, the key
    // kind and the type information, each a u32.
    if (info == nullptr) return append_u32(bytes, ABSENT);
    const uint32_t count = dds_EndpointMatchInfo_partition_count(info);
    append_u32(bytes, count);
    for (uint32_t i = 0; i < count; ++i) append_text(bytes, dds_EndpointMatchInfo_partition(info, i));
    append_u32(bytes, dds_EndpointMatchInfo_partitions_omitted(info));
    append_u32(bytes, static_cast<uint32_t>(dds_EndpointMatchInfo_key_kind(info)));
    append_u32(bytes, static_cast<uint32_t>(dds_EndpointMatchInfo_type_information(info)));
}

void append_pointee(std::vector<unsigned char> *bytes, const void *sample, const PointerField &field) {
    if (field.kind == Pointer::text) return append_text(bytes, pointer_at<const char>(sample, field.offset));
    if (field.kind == Pointer::match_info)
        return append_match_info(bytes, pointer_at<const dds_EndpointMatchInfo>(sample, field.offset));
    if (field.kind == Pointer::bytes) {
        const auto *data = pointer_at<const unsigned char>(sample, field.offset);
        if (data == nullptr) return append_u32(bytes, ABSENT);
        // The length comes from the struct's own length field.
        const uint32_t length = u32_at(sample, field.length_offset);
        append_u32(bytes, length);
        return append_bytes(bytes, data, length);
    }
    // The remaining kind, representation: length elements of dds_DataRepresentationId_t each, or
    // ABSENT when the sequence or its buffer is null.
    const auto *sequence = pointer_at<const dds_DataRepresentationIdSeq>(sample, field.offset);
    if (sequence == nullptr || sequence->buffer == nullptr) return append_u32(bytes, ABSENT);
    append_u32(bytes, sequence->length);
    append_bytes(bytes, sequence->buffer, sequence->length * sizeof(dds_DataRepresentationId_t));
}

}  // namespace

// Reads what the encoding holds past the layout, never past its end.
class TailReader {
public:
    TailReader(const unsigned char *bytes, size_t size) : at_(bytes), left_(size) {}
    bool read_u32(uint32_t *value) { return read(value, sizeof *value); }
    bool read(void *into, size_t size) {
        // Nothing is consumed when fewer bytes are left than asked for.
        if (size > left_) return false;
        if (size == 0) return true;  // an empty text or sequence: into may be null
        memcpy(into, at_, size);
        at_ += size;
        left_ -= size;
        return true;
    }
    size_t left() const { return left_; }

private:
    const unsigned char *at_;
    size_t left_;
};

int reader_id(const char *reader_name) {
    const Layout *layout = layout_of(reader_name);
    // The index in the layout table is the id, or -1 for an unknown name.
    return layout == nullptr ? -1 : static_cast<int>(layout - layouts().data());
}

// vector::at throws std::out_of_range for an id outside the table.
const char *reader_name_of(int id) { return layouts().at(static_cast<size_t>(id)).reader_name; }

bool encode_sample(const char *reader_name, const void *data, std::vector<unsigned char> *bytes) {
    const Layout *layout = layout_of(reader_name);
    if (layout == nullptr) return false;
    // bytes may already hold data, so field offsets are taken from where this sample starts.
    size_t start = bytes->size();
    append_bytes(bytes, data, layout->size);
    for (const PointerField &field : layout->pointers) {
        // Zeroed so the stored struct holds no address of this process; decode writes its own
        // pointers over these slots.
        memset(bytes->data() + start + field.offset, 0, sizeof(void *));
        append_pointee(bytes, data, field);
    }
    return true;
}

bool DecodedSample::decode(const char *reader_name, const unsigned char *bytes, size_t size, int format_version,
                           std::string *problem) {
    const Layout *layout = layout_of(reader_name);
    if (layout == nullptr) {
        *problem = std::string("unknown reader ") + (reader_name != nullptr ? reader_name : "(none)");
        return false;
    }
    auto malformed = [&](const std::string &what) {
        *problem = std::string("a ") + layout->reader_name + " sample of " + std::to_string(size) + " bytes " + what;
        return false;
    };
    // Refused before anything is cleared, so the contents of an earlier decode remain.
    if (bytes == nullptr || size < layout->size) return malformed("is shorter than its layout");
    texts_.clear();
    byte_arrays_.clear();
    identifiers_.clear();
    sequences_.clear();
    match_infos_.clear();
    // Rounded up to whole std::max_align_t units: a 100-byte layout with 16-byte units takes 7
    // units, 112 bytes.
    layout_.assign((layout->size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), {});
    memcpy(layout_.data(), bytes, layout->size);
    TailReader tail(bytes + layout->size, size - layout->size);
    for (const PointerField &field : layout->pointers) {
        void *pointee = nullptr;
        bool complete = true;
        switch (field.kind) {
        case Pointer::text: complete = read_pointee(&tail, true, &pointee); break;
        case Pointer::representation: complete = read_pointee(&tail, false, &pointee); break;
        case Pointer::bytes:
            complete = read_bytes(&tail, u32_at(bytes, field.length_offset), &pointee);
            break;
        // Before match infos were recorded, their slot held reserved bytes: it designates none.
        case Pointer::match_info:
            // A version before match infos reads no tail for this field and leaves the pointer
            // null over the reserved bytes.
            complete = format_version < FIRST_VERSION_WITH_MATCH_INFO || read_match_info(&tail, &pointee);
            break;
        }
        if (!complete)
            return malformed("has a text, sequence, partition list or byte array that runs past its end or "
                             "disagrees with its length");
        // Each rebuilt pointer, or null when the tail held ABSENT, replaces the zeroed slot.
        memcpy(reinterpret_cast<unsigned char *>(layout_.data()) + field.offset, &pointee, sizeof pointee);
    }
    // The tail has to be used up exactly; any surplus fails the whole sample.
    if (tail.left() != 0) return malformed("has bytes left over past its texts and sequences");
    return true;
}

bool DecodedSample::read_match_info(TailReader *tail, void **pointee) {
    uint32_t count = 0;
    if (!tail->read_u32(&count)) return false;
    if (count == ABSENT) return true;
    // Each name takes at least its length: a count beyond the bytes left is refused unallocated.
    if (size_t{count} * sizeof count > tail->left()) return false;
    dds_EndpointMatchInfo *info = match_infos_.emplace_back(dds_EndpointMatchInfo_create()).get();
    if (info == nullptr) return false;
    *pointee = info;
    for (uint32_t i = 0; i < count; ++i) {
        void *name = nullptr;
        // A partition written as ABSENT is refused: a partition list holds no null names.
        if (!read_pointee(tail, true, &name) || name == nullptr) return false;
        dds_EndpointMatchInfo_add_partition(info, static_cast<const char *>(name));
    }
    uint32_t omitted = 0, key_kind = 0, type_information = 0;
    if (!tail->read_u32(&omitted) || !tail->read_u32(&key_kind) || !tail->read_u32(&type_information))
        return false;
    dds_EndpointMatchInfo_set_partitions_omitted(info, omitted);
    dds_EndpointMatchInfo_set_key_kind(info, kind_of(key_kind, KEY_KINDS));
    dds_EndpointMatchInfo_set_type_information(info, kind_of(type_information, TYPE_INFORMATION_KINDS));
    return true;
}

bool DecodedSample::read_bytes(TailReader *tail, uint32_t length, void **pointee) {
    uint32_t count = 0;
    if (!tail->read_u32(&count)) return false;
    // ABSENT is accepted only when the struct's own length field is 0.
    if (count == ABSENT) return length == 0;
    // The count has to equal the struct's length, be at most dds_SERIALIZED_SAMPLE_MAX and fit in
    // what is left, all checked before allocating.
    if (count != length || count > dds_SERIALIZED_SAMPLE_MAX || count > tail->left()) return false;
    std::vector<unsigned char> &data = byte_arrays_.emplace_back(count);
    *pointee = data.data();
    return tail->read(data.data(), count);
}

bool DecodedSample::read_pointee(TailReader *tail, bool text, void **pointee) {
    uint32_t length = 0;
    if (!tail->read_u32(&length)) return false;
    if (length == ABSENT) return true;
    // A text takes length bytes; a sequence takes length identifiers, 4 bytes each for a 4-byte id
    // type.
    size_t size = text ? length : size_t{length} * sizeof(dds_DataRepresentationId_t);
    if (size > tail->left()) return false;
    if (text) {
        // Filled in place; std::string keeps a NUL after its last character, so the text ends in
        // one.
        std::string &chars = texts_.emplace_back(length, '\0');
        *pointee = chars.data();
        return tail->read(chars.data(), size);
    }
    auto &identifiers = identifiers_.emplace_back(length);
    *pointee = &sequences_.emplace_back(dds_DataRepresentationIdSeq{length, length, identifiers.data()});
    return tail->read(identifiers.data(), size);
}

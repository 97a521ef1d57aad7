#include "ros_discovery_info.h"

#include <algorithm>
#include <cstring>

namespace {

const size_t ENCAPSULATION_SIZE = 4;
const size_t NAME_MAX = 256;  // string<256>
const size_t GUID_SIZE = 16;
const size_t HUMBLE_GID_SIZE = 24;

// Reads CDR from the bytes after the encapsulation header; every read checks the bytes left and
// the first failure is kept.
class CdrReader {
public:
    CdrReader(const uint8_t *data, size_t size, bool little_endian)
        : data_(data), size_(size), little_endian_(little_endian) {}

    bool u32(uint32_t *value) {
        align(4);
        if (!take(4, "a count")) return false;
        const uint8_t *bytes = data_ + at_ - 4;
        *value = little_endian_ ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24
                                : uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
        return true;
    }

    bool string(std::string *text, const char *what) {
        uint32_t length = 0;
        if (!u32(&length)) return false;
        if (length == 0 || length > NAME_MAX + 1) return fail(std::string(what) + " of " + std::to_string(length) + " bytes");
        if (!take(length, what)) return false;
        const char *bytes = reinterpret_cast<const char *>(data_ + at_ - length);
        if (bytes[length - 1] != '\0') return fail(std::string(what) + " without its terminator");
        text->assign(bytes, strnlen(bytes, length - 1));
        return true;
    }

    // A Gid: its GUID kept, a Humble Gid's last 8 bytes required to be zero.
    bool gid(size_t gid_size, RosGid *guid) {
        if (!take(gid_size, "a Gid")) return false;
        const uint8_t *bytes = data_ + at_ - gid_size;
        std::copy(bytes, bytes + GUID_SIZE, guid->begin());
        if (std::any_of(bytes + GUID_SIZE, bytes + gid_size, [](uint8_t b) { return b != 0; }))
            return fail("a Gid of 24 bytes whose last 8 are not zero");
        return true;
    }

    // A count of elements each at least element_size bytes long: never more than the bytes left.
    bool count(uint32_t *value, size_t element_size, const char *what) {
        if (!u32(value)) return false;
        if (*value > (size_ - at_) / element_size)
            return fail(std::string(what) + " of " + std::to_string(*value) + " elements in " +
                        std::to_string(size_ - at_) + " bytes");
        return true;
    }

    // Only the padding CDR allows after the last field (to a multiple of 4) may be left.
    bool at_end() {
        if (size_ - at_ < 4 && std::all_of(data_ + at_, data_ + size_, [](uint8_t b) { return b == 0; })) return true;
        return fail(std::to_string(size_ - at_) + " bytes left over");
    }

    const std::string &error() const { return error_; }

private:
    void align(size_t alignment) { at_ = std::min(size_, (at_ + alignment - 1) / alignment * alignment); }
    bool take(size_t bytes, const char *what) {
        if (bytes > size_ - at_) return fail(std::string("truncated in ") + what);
        at_ += bytes;
        return true;
    }
    bool fail(const std::string &why) {
        if (error_.empty()) error_ = why;
        return false;
    }

    const uint8_t *data_;
    size_t size_;
    bool little_endian_;
    size_t at_ = 0;
    std::string error_;
};

bool read_gids(CdrReader &cdr, size_t gid_size, std::vector<RosGid> *gids, const char *what) {
    uint32_t count = 0;
    if (!cdr.count(&count, gid_size, what)) return false;
    gids->resize(count);
    for (RosGid &gid : *gids)
        if (!cdr.gid(gid_size, &gid)) return false;
    return true;
}

// The smallest node: two empty strings (length and terminator, padded) and two empty sequences.
const size_t NODE_MIN_SIZE = 4 * 6;

bool read_info(CdrReader &cdr, size_t gid_size, ParticipantEntitiesInfo *info) {
    info->gid_size = gid_size;
    uint32_t nodes = 0;
    if (!cdr.gid(gid_size, &info->participant) || !cdr.count(&nodes, NODE_MIN_SIZE, "the node list")) return false;
    info->nodes.resize(nodes);
    for (RosNode &node : info->nodes)
        if (!cdr.string(&node.name_space, "a node namespace") || !cdr.string(&node.name, "a node name") ||
            !read_gids(cdr, gid_size, &node.readers, "a reader list") ||
            !read_gids(cdr, gid_size, &node.writers, "a writer list"))
            return false;
    return cdr.at_end();
}

}  // namespace

bool decode_participant_entities_info(const uint8_t *data, size_t size, ParticipantEntitiesInfo *info,
                                      std::string *error) {
    if (data == nullptr || size < ENCAPSULATION_SIZE) {
        *error = "no encapsulation header";
        return false;
    }
    if (data[0] != 0 || data[1] > 1) {
        *error = "not plain CDR (encapsulation " + std::to_string(data[0]) + "." + std::to_string(data[1]) + ")";
        return false;
    }
    const bool little_endian = data[1] == 1;
    // A sample reads as one of the two only: a Humble one read with 16-byte Gids leaves bytes
    // over, an Iron one read with 24-byte Gids runs short or finds a Gid's last 8 bytes not zero.
    std::string humble_error;
    for (size_t gid_size : {HUMBLE_GID_SIZE, GUID_SIZE}) {
        CdrReader cdr(data + ENCAPSULATION_SIZE, size - ENCAPSULATION_SIZE, little_endian);
        ParticipantEntitiesInfo decoded;
        if (read_info(cdr, gid_size, &decoded)) {
            *info = std::move(decoded);
            return true;
        }
        if (gid_size == HUMBLE_GID_SIZE) humble_error = cdr.error();
        else *error = cdr.error() + " (with 24-byte Gids: " + humble_error + ")";
    }
    return false;
}

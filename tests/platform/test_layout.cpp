// Sample layouts. The public headers pin every offset and size with static asserts, so including
// them here makes this file fail to compile when a layout moves. At run time, one sample of each
// reader's layout goes through inject, take and return: bytes copied exactly, texts,
// representation sequences and match infos deep-copied.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "inprocess_participant.h"
#include "norvadds/dds.h"
#include "norvadds/dds_builtin.h"
#include "norvadds/dds_monitoring.h"
#include "norvadds/dds_qos.h"
#include "norvadds/dds_types.h"

namespace {

// One reader's sample type, described without naming the type: its size in bytes, plus the offsets
// of its pointer members grouped by what they point to. This lets a single test fill, free and
// compare any reader's sample. Any of the offset lists may be empty.
struct LayoutCase {
    const char *reader_name;
    size_t size;
    std::vector<size_t> text_offsets;
    std::vector<size_t> representation_offsets;
    std::vector<size_t> match_info_offsets;
};

using WriterDescription = DDSMonitoring_DataWriterDescription;
using ReaderDescription = DDSMonitoring_DataReaderDescription;

// One row per instantiated test, named after reader_name, so reader names must be distinct. Rows
// with three empty lists have no pointer members here, so their round trip checks only the flat
// bytes.
const LayoutCase kLayouts[] = {
    {dds_BUILTIN_PARTICIPANT_READER, sizeof(dds_ParticipantBuiltinTopicData), {}, {}, {}},
    {dds_BUILTIN_PUBLICATIONS_READER, sizeof(dds_PublicationBuiltinTopicData), {},
     {offsetof(dds_PublicationBuiltinTopicData, representation)},
     {offsetof(dds_PublicationBuiltinTopicData, match_info)}},
    {dds_BUILTIN_SUBSCRIPTIONS_READER, sizeof(dds_SubscriptionBuiltinTopicData), {},
     {offsetof(dds_SubscriptionBuiltinTopicData, representation)},
     {offsetof(dds_SubscriptionBuiltinTopicData, match_info)}},
    {dds_PARTICIPANT_DESCRIPTION_READER, sizeof(DDSMonitoring_DomainParticipantDescription), {},
     {}, {}},
    {dds_DATAWRITER_DESCRIPTION_READER, sizeof(WriterDescription),
     {offsetof(WriterDescription, type_name), offsetof(WriterDescription, topic_name),
      offsetof(WriterDescription, metastring)},
     {offsetof(WriterDescription, qos.representation)}, {}},
    {dds_DATAREADER_DESCRIPTION_READER, sizeof(ReaderDescription),
     {offsetof(ReaderDescription, type_name), offsetof(ReaderDescription, topic_name),
      offsetof(ReaderDescription, metastring)},
     {offsetof(ReaderDescription, qos.representation)}, {}},
    {dds_PARTICIPANT_STATISTICS_READER,
     sizeof(DDSMonitoring_SimpleDomainParticipantEntityStatistics), {}, {}, {}},
    {dds_DATAWRITER_STATISTICS_READER, sizeof(DDSMonitoring_SimpleDataWriterEntityStatistics), {},
     {}, {}},
    {dds_DATAREADER_STATISTICS_READER, sizeof(DDSMonitoring_SimpleDataReaderEntityStatistics), {},
     {}, {}},
};

// Makes googletest print a case by its reader name instead of dumping the struct's bytes.
void PrintTo(const LayoutCase &layout, std::ostream *out) { *out << layout.reader_name; }

// Views the bytes at offset as a T and returns a reference, so callers can both read and assign a
// member. The offset must come from offsetof on the reader's type, and sample must span at least
// layout.size bytes.
template <class T>
T &member(void *sample, size_t offset) {
    return *reinterpret_cast<T *>(static_cast<unsigned char *>(sample) + offset);
}

// A sample whose bytes all differ from zero (so names run to the end of their arrays without a
// NUL), with owned texts (every second one NULL), representation sequences and match infos.
class OwnedSample {
public:
    // The pointer members are written after the byte pattern so the pattern does not overwrite
    // them.
    explicit OwnedSample(const LayoutCase &layout) : layout_(layout), bytes_(layout.size) {
        // i % 251 + 1 runs from 1 to 251, so no byte is zero. For example, byte 0 holds 1, byte
        // 250 holds 251, and byte 251 holds 1 again.
        for (size_t i = 0; i < bytes_.size(); ++i)
            bytes_[i] = static_cast<unsigned char>(i % 251 + 1);
        for (size_t i = 0; i < layout.text_offsets.size(); ++i) {
            // Entries at even indexes get a text naming their offset and entries at odd indexes
            // are NULL. With three text offsets, entries 0 and 2 are set and entry 1 is NULL.
            texts_.push_back(i % 2 == 0 ? "text at " + std::to_string(layout.text_offsets[i]) : "");
            // strdup gives the sample its own heap copy, which release() frees with free.
            member<char *>(bytes_.data(), layout.text_offsets[i]) =
                i % 2 == 0 ? strdup(texts_.back().c_str()) : nullptr;
        }
        for (size_t offset : layout.representation_offsets) {
            // Two ids are appended in a fixed order; the taken copy must show both ids in that
            // same order.
            dds_DataRepresentationIdSeq *seq = dds_DataRepresentationIdSeq_create(1);
            dds_DataRepresentationIdSeq_append(seq, dds_XCDR2_DATA_REPRESENTATION);
            dds_DataRepresentationIdSeq_append(seq, dds_XML_DATA_REPRESENTATION);
            member<dds_DataRepresentationIdSeq *>(bytes_.data(), offset) = seq;
        }
        for (size_t offset : layout.match_info_offsets) {
            // Two partitions and a key kind, each checked one by one after take.
            dds_EndpointMatchInfo *info = dds_EndpointMatchInfo_create();
            dds_EndpointMatchInfo_add_partition(info, "a");
            dds_EndpointMatchInfo_add_partition(info, "b*");
            dds_EndpointMatchInfo_set_key_kind(info, dds_TOPIC_NO_KEY);
            member<dds_EndpointMatchInfo *>(bytes_.data(), offset) = info;
        }
    }

    // Frees the texts and sequences and scribbles over the bytes, as a caller may after inject.
    void release() {
        // Matches the strdup above. The NULL entries are harmless because free(nullptr) does
        // nothing.
        for (size_t offset : layout_.text_offsets) std::free(member<char *>(bytes_.data(), offset));
        for (size_t offset : layout_.representation_offsets)
            dds_DataRepresentationIdSeq_delete(
                member<dds_DataRepresentationIdSeq *>(bytes_.data(), offset));
        for (size_t offset : layout_.match_info_offsets)
            dds_EndpointMatchInfo_delete(member<dds_EndpointMatchInfo *>(bytes_.data(), offset));
        // Zeroing the bytes after freeing means the taken sample can only match if inject copied
        // both the bytes and everything they point to.
        bytes_.assign(bytes_.size(), 0);
    }

    // The expected bytes with the pointer members cleared, and the texts they point to.
    std::vector<unsigned char> flat_bytes() const { return without_pointers(bytes_.data()); }
    const std::vector<std::string> &texts() const { return texts_; }
    const void *data() const { return bytes_.data(); }

    // Copies layout.size bytes from any sample and nulls each pointer member. Two samples then
    // compare equal whenever their non-pointer bytes match, whatever addresses they own.
    std::vector<unsigned char> without_pointers(const void *sample) const {
        auto *start = static_cast<const unsigned char *>(sample);
        std::vector<unsigned char> flat(start, start + layout_.size);
        for (size_t offset : layout_.text_offsets) member<char *>(flat.data(), offset) = nullptr;
        for (size_t offset : layout_.representation_offsets)
            member<dds_DataRepresentationIdSeq *>(flat.data(), offset) = nullptr;
        for (size_t offset : layout_.match_info_offsets)
            member<dds_EndpointMatchInfo *>(flat.data(), offset) = nullptr;
        return flat;
    }

private:
    // Held by reference, so the LayoutCase must outlive the sample; the rows of kLayouts are
    // static.
    const LayoutCase &layout_;
    std::vector<unsigned char> bytes_;
    std::vector<std::string> texts_; // "" stands for NULL
};

// googletest builds a new fixture object for each instantiated case.
class LayoutRoundTrip : public InProcessParticipant,
                        public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutRoundTrip, InjectedSampleIsTakenAsADeepCopy) {
    const LayoutCase &layout = GetParam();
    dds_DataReader *target = reader(layout.reader_name);
    ASSERT_NE(target, nullptr);
    OwnedSample sample(layout);
    // Captured before inject and release, because release() zeroes the bytes this is computed
    // from.
    std::vector<unsigned char> expected = sample.flat_bytes();
    auto key = key_of(0x5a);
    ASSERT_EQ(norvadds_testing_inject(layout.reader_name, sample.data(), key.data()),
              dds_RETCODE_OK);
    // Runs after inject has returned, so anything the reader kept pointing into the sample would
    // now see freed or zeroed memory.
    sample.release();

    Loan loan;
    // Taking with no length limit must yield exactly the one sample that was injected.
    ASSERT_EQ(loan.take(target, dds_LENGTH_UNLIMITED), dds_RETCODE_OK);
    ASSERT_EQ(loan.length(), 1u);
    void *taken = loan.sample(0);
    EXPECT_EQ(sample.without_pointers(taken), expected);
    for (size_t i = 0; i < layout.text_offsets.size(); ++i) {
        const char *text = member<char *>(taken, layout.text_offsets[i]);
        // An empty expected text stands for a member that was NULL, and it must stay NULL in the
        // copy.
        if (sample.texts()[i].empty())
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, sample.texts()[i].c_str());
    }
    for (size_t offset : layout.representation_offsets) {
        const auto *seq = member<dds_DataRepresentationIdSeq *>(taken, offset);
        ASSERT_EQ(dds_DataRepresentationIdSeq_length(seq), 2u);
        EXPECT_EQ(dds_DataRepresentationIdSeq_get(seq, 0), dds_XCDR2_DATA_REPRESENTATION);
        EXPECT_EQ(dds_DataRepresentationIdSeq_get(seq, 1), dds_XML_DATA_REPRESENTATION);
    }
    for (size_t offset : layout.match_info_offsets) {
        const auto *info = member<dds_EndpointMatchInfo *>(taken, offset);
        ASSERT_EQ(dds_EndpointMatchInfo_partition_count(info), 2u);
        EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, 0), "a");
        EXPECT_STREQ(dds_EndpointMatchInfo_partition(info, 1), "b*");
        EXPECT_EQ(dds_EndpointMatchInfo_key_kind(info), dds_TOPIC_NO_KEY);
    }
    EXPECT_EQ(loan.info(0).valid_data, 1);
    // The instance handle must carry the same key bytes that were given to inject.
    EXPECT_EQ(std::memcmp(loan.info(0).instance_handle, key.data(), key.size()), 0);
    // Giving the loan back empties it, so its length drops to zero.
    EXPECT_EQ(loan.give_back(target), dds_RETCODE_OK);
    EXPECT_EQ(loan.length(), 0u);
}

// Names each test after its reader, so a failure shows which layout broke.
INSTANTIATE_TEST_SUITE_P(EveryReader, LayoutRoundTrip, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) {
                             return std::string(info.param.reader_name);
                         });

}  // namespace

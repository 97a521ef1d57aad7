// Factory, participants, the built-in subscriber and its readers, QoS copies and context slots,
// including what they do with bad input.
#include <array>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "inprocess_participant.h"

namespace {

// The nine names the built-in subscriber must resolve; BuiltinSubscriberHoldsTheNineReadersByName
// checks that they give nine distinct readers.
const char *const kReaderNames[] = {
    dds_BUILTIN_PARTICIPANT_READER,     dds_BUILTIN_PUBLICATIONS_READER,
    dds_BUILTIN_SUBSCRIPTIONS_READER,   dds_PARTICIPANT_DESCRIPTION_READER,
    dds_DATAWRITER_DESCRIPTION_READER,  dds_DATAREADER_DESCRIPTION_READER,
    dds_PARTICIPANT_STATISTICS_READER,  dds_DATAWRITER_STATISTICS_READER,
    dds_DATAREADER_STATISTICS_READER,
};

// Starts from a sequence of maximum 0, so every id goes through append's growth path; the caller
// owns the result and must delete it or hand it to a QoS that finalize releases.
dds_DataRepresentationIdSeq *representation_of(std::initializer_list<int16_t> ids) {
    dds_DataRepresentationIdSeq *seq = dds_DataRepresentationIdSeq_create(0);
    for (int16_t id : ids) dds_DataRepresentationIdSeq_append(seq, id);
    return seq;
}

// Copies the ids into a vector so that two sequences can be compared by content while their
// pointers differ.
std::vector<int16_t> ids_of(const dds_DataRepresentationIdSeq *seq) {
    std::vector<int16_t> ids;
    for (uint32_t i = 0; i < dds_DataRepresentationIdSeq_length(seq); ++i)
        ids.push_back(dds_DataRepresentationIdSeq_get(seq, i));
    return ids;
}

// Four threads race on the first get_instance call, and each writes only its own slot, so no lock
// is needed before the joins.
TEST(Factory, IsCreatedOnceAcrossThreadsAndAgainAfterShutdown) {
    test_support::ScopedEnv config_variable("VODAZADA_CONFIG");
    test_support::TempDir dir;
    test_support::use_inprocess_dds(dir);
    std::vector<dds_DomainParticipantFactory *> seen(4);
    std::vector<std::thread> threads;
    for (auto &slot : seen)
        threads.emplace_back([&slot] { slot = dds_DomainParticipantFactory_get_instance(); });
    for (auto &thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    // The set drops duplicate pointers, so a size of 1 means all four threads got the same
    // factory.
    EXPECT_EQ(std::set<dds_DomainParticipantFactory *>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(dds_DomainParticipantFactory_get_instance(), seen[0]);

    // After shutdown, get_instance must yield a factory that can create participants again;
    // whether it is the same address is not checked.
    ASSERT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);
    dds_DomainParticipantFactory *again = dds_DomainParticipantFactory_get_instance();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(dds_DomainParticipantFactory_create_participant(again, 0, nullptr, nullptr, 0),
              nullptr);
    EXPECT_EQ(dds_DomainParticipantFactory_shutdown(), dds_RETCODE_OK);
}

// The factory exists but no participant has been created, so a valid name and key are refused with
// PRECONDITION_NOT_MET rather than BAD_PARAMETER.
TEST(Factory, InjectNeedsAParticipant) {
    test_support::ScopedEnv config_variable("VODAZADA_CONFIG");
    test_support::TempDir dir;
    test_support::use_inprocess_dds(dir);
    ASSERT_NE(dds_DomainParticipantFactory_get_instance(), nullptr);
    auto key = key_of(1);
    EXPECT_EQ(norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, nullptr, key.data()),
              dds_RETCODE_PRECONDITION_NOT_MET);
    // Ends the factory this test made; its return code is not checked here.
    dds_DomainParticipantFactory_shutdown();
}

using Entities = InProcessParticipant;

TEST_F(Entities, DefaultParticipantQosHasNoUserDataAndAutoenable) {
    dds_DomainParticipantQos qos;
    // Filling with 0xff makes any byte the getter leaves unwritten show up, so the zero in
    // user_data.value[0] proves the buffer is cleared, not just its size.
    std::memset(&qos, 0xff, sizeof qos);
    ASSERT_EQ(dds_DomainParticipantFactory_get_default_participant_qos(factory_, &qos),
              dds_RETCODE_OK);
    EXPECT_EQ(qos.user_data.size, 0u);
    EXPECT_EQ(qos.user_data.value[0], 0);
    EXPECT_EQ(qos.entity_factory.autoenable_created_entities, 1);
}

// A second participant in domain 7 gets its own name, user data and built-in subscriber, and an
// injected sample reaches only its reader, not the fixture's older participant.
TEST_F(Entities, ParticipantsKeepNameDomainAndUserDataAndTheLastOneReceives) {
    dds_DomainParticipantQos qos;
    dds_DomainParticipantFactory_get_default_participant_qos(factory_, &qos);
    // Five bytes with no terminator: size alone carries the length, which is why the check below
    // builds its string from pointer and size.
    std::memcpy(qos.user_data.value, "hello", 5);
    qos.user_data.size = 5;
    dds_DomainParticipant *second =
        dds_DomainParticipantFactory_create_participant(factory_, 7, &qos, nullptr, 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(dds_DomainParticipant_set_name(second, "monitor"), dds_RETCODE_OK);

    EXPECT_STREQ(dds_DomainParticipant_get_name(second), "monitor");
    EXPECT_EQ(dds_DomainParticipant_get_domain_id(second), 7);
    EXPECT_EQ(dds_DomainParticipantFactory_lookup_participant(factory_, 7), second);
    EXPECT_EQ(dds_DomainParticipantFactory_lookup_participant(factory_, 8), nullptr);
    dds_DomainParticipantQos kept;
    ASSERT_EQ(dds_DomainParticipant_get_qos(second, &kept), dds_RETCODE_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(kept.user_data.value), kept.user_data.size),
              "hello");

    dds_Subscriber *second_subscriber = dds_DomainParticipant_get_builtin_subscriber(second);
    ASSERT_NE(second_subscriber, subscriber_);
    auto key = key_of(1);
    ASSERT_EQ(norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, nullptr, key.data()),
              dds_RETCODE_OK);
    Loan first_loan, second_loan;
    // The fixture's reader has nothing, although the same reader name was injected, so the sample
    // went only to the participant created last.
    EXPECT_EQ(first_loan.take(reader(dds_BUILTIN_PARTICIPANT_READER), 1), dds_RETCODE_NO_DATA);
    EXPECT_EQ(second_loan.take(dds_Subscriber_get_contained_datareader_by_name(
                                   second_subscriber, dds_BUILTIN_PARTICIPANT_READER),
                               1),
              dds_RETCODE_OK);
}

TEST_F(Entities, BuiltinSubscriberHoldsTheNineReadersByName) {
    std::set<dds_DataReader *> readers;
    for (const char *name : kReaderNames) {
        dds_DataReader *found = reader(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_STREQ(dds_DataReader_get_name(found), name);
        readers.insert(found);
    }
    EXPECT_EQ(readers.size(), 9u);
    // An unknown name and a null name both give null rather than an error code.
    EXPECT_EQ(reader("dds_NoSuchReader"), nullptr);
    EXPECT_EQ(reader(nullptr), nullptr);
}

// get_qos hands out a caller-owned copy whose representation is a fresh sequence each time, and
// set_qos copies in, so the reader's settings outlive the caller's QoS.
TEST_F(Entities, ReaderQosHasDefaultsAndIsCopiedInAndOut) {
    dds_DataReader *target = reader(dds_BUILTIN_PUBLICATIONS_READER);
    dds_DataReaderQos qos, again;
    ASSERT_EQ(dds_DataReader_get_qos(target, &qos), dds_RETCODE_OK);
    EXPECT_EQ(qos.reliability.kind, dds_RELIABLE_RELIABILITY_QOS);
    EXPECT_EQ(qos.durability.kind, dds_TRANSIENT_LOCAL_DURABILITY_QOS);
    EXPECT_EQ(qos.history.kind, dds_KEEP_LAST_HISTORY_QOS);
    EXPECT_EQ(qos.history.depth, 1);
    ASSERT_EQ(dds_DataReader_get_qos(target, &again), dds_RETCODE_OK);
    // Two reads give two separate sequences with equal contents, so each must be finalized by its
    // caller.
    EXPECT_NE(qos.representation, again.representation);
    EXPECT_EQ(ids_of(qos.representation), ids_of(again.representation));
    dds_DataReaderQos_finalize(&again);

    qos.history = {dds_KEEP_ALL_HISTORY_QOS, 5};
    // The sequence from get_qos is deleted before its pointer is replaced, or it would be lost.
    dds_DataRepresentationIdSeq_delete(qos.representation);
    qos.representation = representation_of({dds_XCDR2_DATA_REPRESENTATION});
    ASSERT_EQ(dds_DataReader_set_qos(target, &qos), dds_RETCODE_OK);
    // The caller's QoS is finalized before reading back, so the values below can only come from
    // the reader's own copy.
    dds_DataReaderQos_finalize(&qos);
    ASSERT_EQ(dds_DataReader_get_qos(target, &again), dds_RETCODE_OK);
    EXPECT_EQ(again.history.kind, dds_KEEP_ALL_HISTORY_QOS);
    EXPECT_EQ(again.history.depth, 5);
    EXPECT_EQ(ids_of(again.representation), std::vector<int16_t>{dds_XCDR2_DATA_REPRESENTATION});
    dds_DataReaderQos_finalize(&again);
}

// Copying a QoS onto itself gives it its own representation and leaves the old one to its
// owner; finalize releases and clears, and repeating it is harmless.
template <class Qos>
void check_copy_onto_itself(dds_ReturnCode_t (*copy)(Qos *, const Qos *),
                            dds_ReturnCode_t (*finalize)(Qos *)) {
    // Zeroed so that fields the test does not set hold no garbage for copy and finalize to follow.
    Qos qos = {};
    qos.history.depth = 3;
    dds_DataRepresentationIdSeq *owned = representation_of({dds_XML_DATA_REPRESENTATION});
    qos.representation = owned;
    ASSERT_EQ(copy(&qos, &qos), dds_RETCODE_OK);
    EXPECT_NE(qos.representation, owned);
    EXPECT_EQ(ids_of(qos.representation), ids_of(owned));
    EXPECT_EQ(qos.history.depth, 3);
    // The test deletes owned itself, so the self-copy must have left it alive; had copy released
    // it, this would delete it a second time.
    dds_DataRepresentationIdSeq_delete(owned);

    EXPECT_EQ(finalize(&qos), dds_RETCODE_OK);
    EXPECT_EQ(qos.representation, nullptr);
    EXPECT_EQ(finalize(&qos), dds_RETCODE_OK);
    // These run after finalize, when qos.representation is null, and each null argument is refused
    // with BAD_PARAMETER.
    EXPECT_EQ(copy(nullptr, &qos), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(copy(&qos, nullptr), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(finalize(nullptr), dds_RETCODE_BAD_PARAMETER);
}

// The participant QoS has no representation sequence, so only its user data size is checked to
// survive a self-copy.
TEST(Qos, CopyOntoItselfGivesFreshPointersAndFinalizeIsRepeatable) {
    check_copy_onto_itself(dds_DataWriterQos_copy, dds_DataWriterQos_finalize);
    check_copy_onto_itself(dds_DataReaderQos_copy, dds_DataReaderQos_finalize);
    dds_DomainParticipantQos participant = {};
    participant.user_data.size = 2;
    EXPECT_EQ(dds_DomainParticipantQos_copy(&participant, &participant), dds_RETCODE_OK);
    EXPECT_EQ(participant.user_data.size, 2u);
    EXPECT_EQ(dds_DomainParticipantQos_finalize(&participant), dds_RETCODE_OK);
}

TEST(Qos, RepresentationSequenceGrowsPastItsMaximum) {
    // A maximum of 1 with ten appends shows append grows the storage instead of refusing.
    dds_DataRepresentationIdSeq *seq = dds_DataRepresentationIdSeq_create(1);
    std::vector<int16_t> expected;
    for (int16_t id = 0; id < 10; ++id) {
        ASSERT_EQ(dds_DataRepresentationIdSeq_append(seq, id), dds_RETCODE_OK);
        expected.push_back(id);
    }
    EXPECT_EQ(ids_of(seq), expected);
    // Valid indexes are 0 to 9; index 10 yields -1 rather than an error code.
    EXPECT_EQ(dds_DataRepresentationIdSeq_get(seq, 10), -1);
    dds_DataRepresentationIdSeq *clone = dds_DataRepresentationIdSeq_clone(seq);
    // The original is deleted before the clone is read, so the clone must own its own storage.
    dds_DataRepresentationIdSeq_delete(seq);
    EXPECT_EQ(ids_of(clone), expected);
    dds_DataRepresentationIdSeq_delete(clone);

    EXPECT_EQ(dds_DataRepresentationIdSeq_clone(nullptr), nullptr);
    EXPECT_EQ(dds_DataRepresentationIdSeq_append(nullptr, 0), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DataRepresentationIdSeq_length(nullptr), 0u);
    // Deleting null must simply return.
    dds_DataRepresentationIdSeq_delete(nullptr);
}

// Every slot of each of the four entities gets a distinct address, and each reads back unchanged,
// so slots are neither shared between entities nor between slot numbers.
TEST_F(Entities, ContextSlotsBelongToEachLiveEntity) {
    void *entities[] = {participant_, subscriber_, reader(dds_BUILTIN_PARTICIPANT_READER),
                        reader(dds_BUILTIN_PUBLICATIONS_READER)};
    // Only the addresses of these ints are used; their contents are never read.
    int values[4][dds_ENTITY_CONTEXT_SLOTS];
    for (int e = 0; e < 4; ++e)
        for (int slot = 0; slot < dds_ENTITY_CONTEXT_SLOTS; ++slot)
            ASSERT_TRUE(dds_Entity_set_context(entities[e], slot, &values[e][slot]));
    for (int e = 0; e < 4; ++e)
        for (int slot = 0; slot < dds_ENTITY_CONTEXT_SLOTS; ++slot)
            EXPECT_EQ(dds_Entity_get_context(entities[e], slot), &values[e][slot]);

    int not_an_entity = 0;
    // A plain int, the factory and null are each refused: set returns false and get returns null.
    for (void *bad : {static_cast<void *>(&not_an_entity), static_cast<void *>(factory_),
                      static_cast<void *>(nullptr)}) {
        EXPECT_FALSE(dds_Entity_set_context(bad, 0, &not_an_entity));
        EXPECT_EQ(dds_Entity_get_context(bad, 0), nullptr);
    }
    // -1 and the slot count itself lie just outside the valid range 0 to dds_ENTITY_CONTEXT_SLOTS
    // - 1.
    for (int bad_slot : {-1, dds_ENTITY_CONTEXT_SLOTS}) {
        EXPECT_FALSE(dds_Entity_set_context(participant_, bad_slot, &not_an_entity));
        EXPECT_EQ(dds_Entity_get_context(participant_, bad_slot), nullptr);
    }
}

TEST_F(Entities, BadParametersAreRefused) {
    dds_DataReader *target = reader(dds_BUILTIN_PARTICIPANT_READER);
    auto key = key_of(1);
    EXPECT_EQ(norvadds_testing_inject("dds_NoSuchReader", nullptr, key.data()),
              dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(norvadds_testing_inject(nullptr, nullptr, key.data()), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, nullptr, nullptr),
              dds_RETCODE_BAD_PARAMETER);

    // The reader now holds a sample, so the take refusals below come from their arguments, not
    // from a lack of data.
    ASSERT_EQ(norvadds_testing_inject(dds_BUILTIN_PARTICIPANT_READER, nullptr, key.data()),
              dds_RETCODE_OK);
    Loan loan;
    // Zero and -2 are refused as maximum lengths.
    EXPECT_EQ(loan.take(target, 0), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(loan.take(target, -2), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DataReader_take(target, nullptr, loan.infos, 1, dds_ANY_SAMPLE_STATE,
                                  dds_ANY_VIEW_STATE, dds_ANY_INSTANCE_STATE),
              dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(loan.take(nullptr, 1), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DataReader_return_loan(target, loan.data, nullptr), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DataReader_get_qos(target, nullptr), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DataReader_set_qos(target, nullptr), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DataReader_set_listener(nullptr, nullptr, 0), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DomainParticipant_set_name(participant_, nullptr), dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DomainParticipant_get_qos(participant_, nullptr), dds_RETCODE_BAD_PARAMETER);
    // The domain id getter signals a null participant with -1.
    EXPECT_EQ(dds_DomainParticipant_get_domain_id(nullptr), -1);
    // A reader is no participant, and the other way round.
    EXPECT_EQ(dds_DomainParticipant_get_name(reinterpret_cast<dds_DomainParticipant *>(target)),
              nullptr);
    EXPECT_EQ(dds_DataReader_get_name(reinterpret_cast<dds_DataReader *>(participant_)), nullptr);
    EXPECT_EQ(dds_DomainParticipantFactory_get_default_participant_qos(factory_, nullptr),
              dds_RETCODE_BAD_PARAMETER);
    dds_DomainParticipantQos qos;
    EXPECT_EQ(dds_DomainParticipantFactory_get_default_participant_qos(nullptr, &qos),
              dds_RETCODE_BAD_PARAMETER);
    EXPECT_EQ(dds_DomainParticipantFactory_create_participant(nullptr, 0, nullptr, nullptr, 0),
              nullptr);

    // No take in this test succeeded, so the loan's sequences hold nothing and index 0 gives null.
    EXPECT_EQ(dds_DataSeq_length(nullptr), 0u);
    EXPECT_EQ(dds_DataSeq_get(loan.data, 0), nullptr);
    EXPECT_EQ(dds_SampleInfoSeq_get(loan.infos, 0), nullptr);
    dds_DataSeq_delete(nullptr);
    dds_SampleInfoSeq_delete(nullptr);
}

}  // namespace

// Fixture for the DDS library's tests: a factory on the in-process transport with one
// participant, shut down at the end; and a loan that deletes its sequences.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "norvadds/dds.h"
#include "norvadds/testing.h"
#include "test_support.h"

class InProcessParticipant : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::use_inprocess_dds(dir_);
        factory_ = dds_DomainParticipantFactory_get_instance();
        ASSERT_NE(factory_, nullptr);
        participant_ = dds_DomainParticipantFactory_create_participant(factory_, 0, nullptr,
                                                                       nullptr, 0);
        ASSERT_NE(participant_, nullptr);
        subscriber_ = dds_DomainParticipant_get_builtin_subscriber(participant_);
    }

    void TearDown() override { dds_DomainParticipantFactory_shutdown(); }

    dds_DataReader *reader(const char *name) {
        return dds_Subscriber_get_contained_datareader_by_name(subscriber_, name);
    }

    test_support::ScopedEnv config_variable_{"VODAZADA_CONFIG"};
    test_support::TempDir dir_;
    dds_DomainParticipantFactory *factory_ = nullptr;
    dds_DomainParticipant *participant_ = nullptr;
    dds_Subscriber *subscriber_ = nullptr;
};

// The two sequences of one take, deleted (with any loan they still hold) at the end.
struct Loan {
    Loan() = default;
    Loan(const Loan &) = delete;
    Loan &operator=(const Loan &) = delete;
    ~Loan() {
        dds_DataSeq_delete(data);
        dds_SampleInfoSeq_delete(infos);
    }

    dds_ReturnCode_t take(const dds_DataReader *reader, int32_t max_samples) {
        return dds_DataReader_take(reader, data, infos, max_samples, dds_ANY_SAMPLE_STATE,
                                   dds_ANY_VIEW_STATE, dds_ANY_INSTANCE_STATE);
    }
    dds_ReturnCode_t give_back(const dds_DataReader *reader) {
        return dds_DataReader_return_loan(reader, data, infos);
    }
    uint32_t length() const { return dds_DataSeq_length(data); }
    void *sample(uint32_t index) const { return dds_DataSeq_get(data, index); }
    const dds_SampleInfo &info(uint32_t index) const {
        return *dds_SampleInfoSeq_get(infos, index);
    }

    dds_DataSeq *data = dds_DataSeq_create(1);
    dds_SampleInfoSeq *infos = dds_SampleInfoSeq_create(1);
};

// A 16-byte instance key whose bytes all equal fill.
inline std::array<unsigned char, 16> key_of(unsigned char fill) {
    std::array<unsigned char, 16> key;
    key.fill(fill);
    return key;
}

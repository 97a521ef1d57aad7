// The match analysis kept per topic for the window: a refused pair marks both sides and clears
// when it goes, counts per topic, a topic without endpoints forgotten, and the deadline that
// bounds one refresh.
#include <gtest/gtest.h>

#include <algorithm>

#include "monitor_fixture.h"
#include "topic_verdicts.h"

using namespace monitor_test;

namespace {

const uint8_t KEYLESS_READER_KIND = 0x04;
const auto NO_DEADLINE = std::chrono::steady_clock::time_point::max();

class TopicVerdictsTest : public MonitorTest {
protected:
    TopicVerdicts::Refreshed refresh(std::chrono::steady_clock::time_point deadline = NO_DEADLINE) {
        std::lock_guard<std::mutex> lock(monitor()->lock);
        return verdicts.refresh(*monitor(), deadline);
    }
    TopicVerdicts verdicts;
};

bool holds(const std::vector<const EntityInfo *> &endpoints, const EntityInfo *endpoint) {
    return std::find(endpoints.begin(), endpoints.end(), endpoint) != endpoints.end();
}

TEST_F(TopicVerdictsTest, ARefusedPairMarksBothSidesUntilItGoes) {
    const DDS_EntityKey_t keyless_reader = endpoint_key(make_key(2), 1, KEYLESS_READER_KIND);
    inject_writer(writer_key(1, 1), publication("t", "T"));
    inject_reader(keyless_reader, subscription("t", "T"));
    inject_writer(writer_key(3, 1), publication("u", "U"));
    inject_reader(reader_key(4, 1), subscription("u", "U"));
    flush();
    verdicts.mark_stale("t");
    verdicts.mark_stale("u");
    TopicVerdicts::Refreshed refreshed = refresh();

    const EntityInfo *writer_t = writer(writer_key(1, 1)), *reader_t = reader(keyless_reader);
    EXPECT_TRUE(verdicts.will_not_match(writer_t));
    EXPECT_TRUE(verdicts.will_not_match(reader_t));
    EXPECT_FALSE(verdicts.will_not_match(writer(writer_key(3, 1))));
    EXPECT_TRUE(holds(refreshed.endpoints, writer_t) && holds(refreshed.endpoints, reader_t));
    EXPECT_EQ(refreshed.endpoints.size(), 2u);
    const TopicSummary *t = verdicts.summary("t"), *u = verdicts.summary("u");
    ASSERT_TRUE(t != nullptr && u != nullptr);
    EXPECT_EQ((std::vector<size_t>{t->writers, t->readers, t->pairs, t->matched_pairs, t->errors, t->warnings}),
              (std::vector<size_t>{1, 1, 1, 0, 1, 2}));
    EXPECT_EQ((std::vector<size_t>{u->writers, u->readers, u->pairs, u->matched_pairs, u->errors, u->warnings}),
              (std::vector<size_t>{1, 1, 1, 1, 0, 0}));

    // The reader leaves: the writer is refused by nobody any more, and both rows change.
    dispose_reader(keyless_reader);
    flush();
    verdicts.mark_stale("t");
    refreshed = refresh();
    EXPECT_FALSE(verdicts.will_not_match(writer_t));
    EXPECT_FALSE(verdicts.will_not_match(reader_t));
    EXPECT_TRUE(holds(refreshed.endpoints, writer_t) && holds(refreshed.endpoints, reader_t));
    EXPECT_EQ(verdicts.summary("t")->readers, 0u);

    // The writer leaves too: the topic is gone, and nothing else is analysed again for it.
    dispose_writer(writer_key(1, 1));
    flush();
    verdicts.mark_stale("t");
    refresh();
    EXPECT_EQ(verdicts.summary("t"), nullptr);
    EXPECT_FALSE(verdicts.has_stale());
}

// A burst of changes is analysed topic by topic: a deadline already past still analyses one,
// and the rest wait for the next refresh. A topic that appears makes the others stale: their near
// misses may have changed.
TEST_F(TopicVerdictsTest, ARefreshStopsAtItsDeadlineAndNewTopicsMakeOthersStale) {
    for (const char *topic : {"a", "b", "c"}) {
        inject_writer(writer_key(static_cast<uint8_t>(topic[0]), 1), publication(topic, "T"));
        verdicts.mark_stale(topic);
    }
    flush();
    TopicVerdicts::Refreshed first = refresh(std::chrono::steady_clock::now());
    EXPECT_EQ(first.topics, std::vector<std::string>{"a"});
    EXPECT_TRUE(verdicts.has_stale());
    refresh();
    EXPECT_FALSE(verdicts.has_stale());

    inject_reader(reader_key(9, 1), subscription("A", "T"));  // a near miss of "a"
    flush();
    verdicts.mark_stale("A");
    TopicVerdicts::Refreshed refreshed = refresh();
    EXPECT_EQ(refreshed.topics, (std::vector<std::string>{"A", "a", "b", "c"}));
    EXPECT_EQ(verdicts.summary("a")->warnings, 1u);  // no reader of 'a'; did you mean 'A'?
}

// A record about to be deleted leaves the analysis at once: a new record at its address starts
// clean.
TEST_F(TopicVerdictsTest, AForgottenEndpointIsNoLongerMarked) {
    inject_writer(writer_key(1, 1), publication("t", "T"));
    inject_reader(endpoint_key(make_key(2), 1, KEYLESS_READER_KIND), subscription("t", "T"));
    flush();
    verdicts.mark_stale("t");
    refresh();
    const EntityInfo *writer_t = writer(writer_key(1, 1));
    ASSERT_TRUE(verdicts.will_not_match(writer_t));
    verdicts.forget(writer_t);
    EXPECT_FALSE(verdicts.will_not_match(writer_t));
}

}  // namespace

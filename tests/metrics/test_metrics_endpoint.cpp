// The HTTP endpoint on a free port of 127.0.0.1, from a monitor on the in-process transport:
// /metrics in the text format promtool accepts, /healthz, /snapshot.json equal to the document
// --snapshot writes (times aside), other paths not found; and what keeps it from being served.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "../monitor/monitor_fixture.h"
#include "../snapshot/snapshot_text.h"
#include "http_get.h"
#include "metrics_endpoint.h"

using namespace monitor_test;
using test_support::http_get;
using test_support::HttpReply;

namespace {

// Port 0 asks for any free port. The version and domain id are fixed so that the tests can look
// for exact series on the page.
std::unique_ptr<MetricsEndpoint> start_endpoint(std::string *error, int port = 0) {
    MetricsSettings settings;
    settings.version = "1.2.3";
    settings.domain_id = [] { return 7; };
    return MetricsEndpoint::start("127.0.0.1", port, settings, error);
}

// The document without its time, which differs between two pictures of one domain.
nlohmann::ordered_json timeless(const std::string &text) {
    // The parse throws on text that is not JSON, which fails the test.
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(text);
    document.erase("time");
    return document;
}

class MetricsEndpointTest : public MonitorTest {};

TEST_F(MetricsEndpointTest, ServesMetricsThatPromtoolAcceptsHealthAndTheSnapshotDocument) {
    inject_participant(make_key(1), "name=talker;");
    inject_reliability_clash(writer_key(1, 1), reader_key(2, 1), "clash", "T");
    // The topic name holds a byte that is not UTF-8, quotes and a backslash, all of which the page
    // must render in a form promtool accepts.
    inject_writer(writer_key(1, 2), publication("bad\xff name \"quoted\"\\", "T"));
    DDSMonitoring_SimpleDataWriterEntityStatistics sent{};
    sent.sent_sample_count = {42, 2};
    // The writer is flushed in before its statistics are injected, and both are flushed before the
    // endpoint starts, so the first scrape already sees them.
    flush();
    inject_writer_statistics(writer_key(1, 2), sent);
    flush();
    std::string error;
    std::unique_ptr<MetricsEndpoint> endpoint = start_endpoint(&error);
    ASSERT_NE(endpoint, nullptr) << error;
    // The endpoint reports the port it actually bound, not the 0 it was asked for.
    EXPECT_NE(endpoint->port(), 0);
    EXPECT_EQ(endpoint->url(), "http://127.0.0.1:" + std::to_string(endpoint->port()));

    HttpReply metrics = http_get("127.0.0.1", endpoint->port(), "/metrics");
    ASSERT_EQ(metrics.status, 200) << metrics.error;
    // The single reliability clash counts 2 incompatible_qos findings.
    EXPECT_NE(metrics.body.find("vodazada_findings{kind=\"incompatible_qos\",severity=\"error\"} 2"), std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("vodazada_writer_sent_samples_total{"), std::string::npos);
    // No line of the page starts with "exposer_", so every series carries the vodazada_ prefix
    // alone.
    EXPECT_EQ(metrics.body.find("\nexposer_"), std::string::npos) << "one prefix";
    const std::string page = dir.write("metrics.txt", metrics.body);
    // Stderr is merged into the captured output, so an empty output means promtool printed no
    // warnings either.
    test_support::CommandResult lint = test_support::run_command("promtool check metrics < " + page + " 2>&1");
    EXPECT_EQ(lint.exit_status, 0) << lint.output;
    EXPECT_EQ(lint.output, "") << "promtool finds nothing to say";

    HttpReply health = http_get("127.0.0.1", endpoint->port(), "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");

    HttpReply snapshot = http_get("127.0.0.1", endpoint->port(), "/snapshot.json");
    ASSERT_EQ(snapshot.status, 200) << snapshot.error;
    EXPECT_EQ(timeless(snapshot.body), timeless(snapshot_test::snapshot_text(*monitor())));

    EXPECT_EQ(http_get("127.0.0.1", endpoint->port(), "/other").status, 404);
}

// Without the fixture no monitor runs, so health and snapshot answer 503, while /metrics still
// serves the build info and no findings.
TEST(MetricsEndpointWithoutMonitor, ServesTheMonitorsOwnSeriesAndSaysItIsNotRunning) {
    std::string error;
    std::unique_ptr<MetricsEndpoint> endpoint = start_endpoint(&error);
    ASSERT_NE(endpoint, nullptr) << error;
    HttpReply health = http_get("127.0.0.1", endpoint->port(), "/healthz");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(http_get("127.0.0.1", endpoint->port(), "/snapshot.json").status, 503);
    HttpReply metrics = http_get("127.0.0.1", endpoint->port(), "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_NE(metrics.body.find("vodazada_build_info{version=\"1.2.3\"} 1"), std::string::npos) << metrics.body;
    EXPECT_EQ(metrics.body.find("vodazada_findings"), std::string::npos);
}

TEST(MetricsEndpointWithoutMonitor, APortTakenOrASecondEndpointIsRefusedWithTheReason) {
    int port = 0;
    // The socket stays open and listening, which keeps the port taken until it is closed below.
    const int taken = test_support::listen_on_free_port(&port);
    ASSERT_GE(taken, 0);

    std::string error;
    EXPECT_EQ(start_endpoint(&error, port), nullptr);
    EXPECT_NE(error.find("Cannot serve the metrics at 127.0.0.1:" + std::to_string(port) + ": "), std::string::npos)
        << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    close(taken);

    std::unique_ptr<MetricsEndpoint> first = start_endpoint(&error);
    ASSERT_NE(first, nullptr) << error;
    // Only one endpoint is allowed per process while the first one lives.
    EXPECT_EQ(start_endpoint(&error), nullptr);
    EXPECT_NE(error.find("this process serves them already"), std::string::npos) << error;
    // Destroying the first endpoint frees the slot for a new one.
    first.reset();
    EXPECT_NE(start_endpoint(&error), nullptr) << "free again once the first one stopped: " << error;
}

}  // namespace

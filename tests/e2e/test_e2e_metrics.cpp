// The metrics end to end: a real Prometheus server (Debian's prometheus, on 127.0.0.1 with a
// one-second scrape) scrapes the monitor on the demo domain over loopback, and promtool's
// queries answer with the demo's incompatible endpoints, its topics and a writer's rising
// sample counter; and the real executable's --metrics, served or refused for a port taken.
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "cyclone_fixture.h"
#include "demo_domain.h"
#include "http_get.h"
#include "metrics_endpoint.h"

using namespace e2e;
using json = nlohmann::json;

namespace {

class MetricsEndToEndTest : public CycloneMonitorTest {
protected:
    // Starts Prometheus scraping 127.0.0.1:target_port every second and waits until it is ready.
    bool start_prometheus(int target_port) {
        prometheus_port_ = free_tcp_port();
        const std::string config = dir.write(
            "prometheus.yml", "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\nscrape_configs:\n"
                              "  - job_name: vodazada\n    static_configs:\n      - targets: ['127.0.0.1:" +
                                  std::to_string(target_port) + "']\n");
        spawn("prometheus", {"prometheus", "--config.file=" + config, "--storage.tsdb.path=" + dir.path() + "/tsdb",
                             "--web.listen-address=127.0.0.1:" + std::to_string(prometheus_port_)});
        return wait_until([&] { return test_support::http_get("127.0.0.1", prometheus_port_, "/-/ready").status == 200; });
    }

    // The instant vector promtool gives for expr: [{"metric": {...}, "value": [time, "text"]}].
    json query(const std::string &expr) {
        test_support::CommandResult result = test_support::run_command(
            "promtool query instant -o json http://127.0.0.1:" + std::to_string(prometheus_port_) + " '" + expr +
            "' 2>/dev/null");
        json vector = json::parse(result.output, nullptr, false);
        return result.exit_status == 0 && vector.is_array() ? vector : json::array();
    }
    // The value of expr's first sample once it has one, polled for up to a minute.
    std::optional<double> first_value(const std::string &expr) {
        json vector;
        if (!wait_until([&] { return !(vector = query(expr)).empty(); }, std::chrono::seconds(60))) return std::nullopt;
        return std::stod(vector[0]["value"][1].get<std::string>());
    }

private:
    int prometheus_port_ = 0;
};

TEST_F(MetricsEndToEndTest, PrometheusQueriesTheDemosIncompatibleEndpointsTopicsAndARisingCounter) {
    spawn("demo", demo_command(VODAZADA_DEMO_EXE, dir, domain_id, 60));
    start_monitor();
    std::string error;
    MetricsSettings settings;
    settings.version = "e2e";
    std::unique_ptr<MetricsEndpoint> endpoint = MetricsEndpoint::start("127.0.0.1", 0, settings, &error);
    ASSERT_NE(endpoint, nullptr) << error;
    ASSERT_TRUE(start_prometheus(endpoint->port())) << "Prometheus did not get ready";

    // The chatter and telemetry clashes: their writers (the talker's) and readers (the listener's
    // and the recorder's) flagged; the alert rule of the fleet's gate fires.
    EXPECT_TRUE(wait_until([&] { return first_value("sum(vodazada_findings{kind=\"incompatible_qos\"})") == 4; },
                           std::chrono::seconds(60)))
        << query("vodazada_findings").dump();
    EXPECT_EQ(first_value("sum(vodazada_writers{status=\"incompatible_qos\"})"), 2);
    EXPECT_EQ(first_value("sum(vodazada_readers{status=\"incompatible_qos\"})"), 2);
    EXPECT_FALSE(query("vodazada_findings{severity=\"error\"} > 0").empty());
    EXPECT_GE(first_value("vodazada_topic_unmatched_pairs{topic=\"chatter\"}").value_or(0), 1);

    std::set<std::string> topics;
    for (const json &sample : query("vodazada_topic_writers")) topics.insert(sample["metric"]["topic"].get<std::string>());
    for (const char *topic : {"chatter", "telemetry", "status", "image", "rosout"})
        EXPECT_EQ(topics.count(topic), 1u) << topic;

    // The talker's telemetry writer (50 samples a second) counts on between two scrapes.
    const std::string talker = "vodazada_writer_sent_samples_total{topic=\"telemetry\"}";
    json first;
    ASSERT_TRUE(wait_until([&] { return !(first = query(talker)).empty(); }, std::chrono::seconds(60)));
    const std::string writer = first[0]["metric"]["writer"];
    const double before = std::stod(first[0]["value"][1].get<std::string>());
    const std::string one_writer = "vodazada_writer_sent_samples_total{writer=\"" + writer + "\"}";
    EXPECT_TRUE(wait_until([&] { return first_value(one_writer).value_or(0) > before; }, std::chrono::seconds(30)))
        << writer << " stayed at " << before;
}

TEST_F(MetricsEndToEndTest, TheExecutableServesTheMetricsOrExitsWith2WhenThePortIsTaken) {
    int taken_port = 0;
    const int taken = test_support::listen_on_free_port(&taken_port);
    ASSERT_GE(taken, 0);
    const std::string port = std::to_string(taken_port);

    MonitorRun refused = run_snapshot(VODAZADA_MONITOR_EXE, snapshot_monitor_file(), "--settle=0 --metrics=" + port);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_NE(refused.standard_error.find("vodazada_monitor: Cannot serve the metrics at 127.0.0.1:" + port + ": "),
              std::string::npos)
        << refused.standard_error;
    EXPECT_EQ(refused.standard_output, "");
    close(taken);

    MonitorRun served = run_snapshot(VODAZADA_MONITOR_EXE, snapshot_monitor_file(), "--settle=0 --metrics=0");
    EXPECT_EQ(served.exit_status, 0) << served.standard_error;
    EXPECT_NE(served.standard_error.find("vodazada_monitor: metrics served at http://127.0.0.1:"), std::string::npos)
        << served.standard_error;
    EXPECT_NO_THROW(json::parse(served.standard_output)) << "standard output is the document alone";
}

}  // namespace

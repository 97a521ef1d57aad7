// The real executable's --capture mode on loopback: the samples of capture_writer's topic printed
// as JSON lines with the values the writer printed and the monitor's key of the writer; exit
// status 2 and the reason when nobody writes the topic or its writers announce no type; the
// configured minimum separation thinning a fast writer; SIGINT ending a capture with status 0;
// ddsperf's topic, whose type ddsperf announces, decoded.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../app/monitor_yaml.h"
#include "capture_writer_output.h"
#include "cyclone_fixture.h"

using namespace e2e;
using json = nlohmann::json;

namespace {

const std::string kTopic = "capture/readings";

// capture_reference::Reading's members in their declared order.
const std::vector<std::string> kMembers = {"id",    "mark",  "position", "track",   "label",   "color",
                                          "stamp", "counter", "ratio",  "payload", "grid", "ok"};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "2026-12-13T19:20:01.123456789Z" as seconds since 1970; NaN for any other text.
double seconds_of(const std::string &utc) {
    std::tm parts{};
    const char *rest = strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%S", &parts);
    unsigned nanosec = 0;
    char zone = 0, after = 0;
    if (rest == nullptr || std::sscanf(rest, ".%9u%c%c", &nanosec, &zone, &after) != 2 || zone != 'Z') return NAN;
    return double(timegm(&parts)) + nanosec / 1e9;
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<std::string> member_names(const nlohmann::ordered_json &object) {
    std::vector<std::string> names;
    for (const auto &member : object.items()) names.push_back(member.key());
    return names;
}

// A captured sample against the one the writer printed, member by member. Numbers compare by
// value (the writer prints a float64 of 3 as 3, the monitor as 3.0); the 64-bit extremes must be
// printed exactly, which a comparison by value would not see.
void expect_written_values(const json &captured, const json &written) {
    for (const std::string &member : kMembers)
        EXPECT_EQ(captured.value(member, json()), written.value(member, json())) << member;
    EXPECT_EQ(captured.value("stamp", json()).dump(), "-9223372036854775808");
    EXPECT_EQ(captured.value("counter", json()).dump(), "18446744073709551615");
}

class HeadlessCaptureTest : public CycloneMonitorTest {
protected:
    // capture_writer on topic, rate samples a second until killed; its output in <name>.out.
    void start_writer(const std::string &name, const std::string &topic, const std::string &rate,
                      const std::vector<std::string> &options = {}) {
        std::vector<std::string> argv = {CAPTURE_WRITER_EXE, std::to_string(domain_id), topic, rate, "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        spawn(name, argv);
    }
    WriterOutput writer_output(const std::string &name) const {
        return read_writer_output(dir.path() + "/" + name + ".out");
    }
};

TEST_F(HeadlessCaptureTest, CountedSamplesCarryTheWritersValuesAndItsKey) {
    start_writer("writer", kTopic, "20");
    const double started = now_seconds();
    MonitorRun run = run_monitor(VODAZADA_MONITOR_EXE, snapshot_monitor_file(),
                                 "--capture=" + kTopic + " --count=5 --timeout=30");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const std::vector<std::string> lines = lines_of(run.standard_output);
    ASSERT_EQ(lines.size(), 5u) << run.standard_output;

    const WriterOutput written = writer_output("writer");
    ASSERT_FALSE(written.guid.empty());
    std::map<std::string, json> written_by_label;
    for (const json &sample : written.samples) written_by_label[sample.at("label")] = sample;
    int previous_number = -1;
    for (const std::string &line : lines) {
        SCOPED_TRACE(line);
        const json captured = json::parse(line, nullptr, false);
        ASSERT_TRUE(captured.is_object());
        EXPECT_EQ(member_names(nlohmann::ordered_json::parse(line)),
                  (std::vector<std::string>{"topic", "source_timestamp", "writer", "sample"}));
        EXPECT_EQ(captured.value("topic", ""), kTopic);
        EXPECT_EQ(captured.value("writer", ""), entity_key_text(written.monitor_key()));
        const double source_time = seconds_of(captured.value("source_timestamp", ""));
        EXPECT_GE(source_time, started - 1);
        EXPECT_LE(source_time, now_seconds() + 1);

        const json &sample = captured.at("sample");
        EXPECT_EQ(member_names(nlohmann::ordered_json::parse(line).at("sample")), kMembers);
        const std::string label = sample.value("label", "");
        ASSERT_EQ(written_by_label.count(label), 1u) << "the writer printed no sample labelled " << label;
        expect_written_values(sample, written_by_label[label]);
        const int number = std::stoi(label.substr(label.find(' ') + 1));
        EXPECT_GT(number, previous_number) << "printed in the order written";
        previous_number = number;
    }
}

// What keeps the capture from starting: status 2 and the reason on standard error.
TEST_F(HeadlessCaptureTest, NoWriterOrNoTypeInformationGivesStatus2AndTheReason) {
    struct Case {
        const char *writer_options;  // null: nobody writes the topic
        std::string topic;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {nullptr, "capture/nobody", "nobody writes 'capture/nobody': no writer within 4 s"},
        {"--no-type-info", "capture/untyped",
         "the writers of 'capture/untyped' sent no type information within 4 s (their DDS implementation did not "
         "send any)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.topic);
        if (c.writer_options != nullptr) start_writer("writer", c.topic, "20", {c.writer_options});
        MonitorRun run = run_monitor(VODAZADA_MONITOR_EXE, snapshot_monitor_file(),
                                     "--capture=" + c.topic + " --timeout=4");
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.standard_error.find("vodazada_monitor: " + c.reason + "\n"), std::string::npos)
            << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
    }
}

// ddsperf's writers announce their type, so its topic is captured like any other, decoded.
TEST_F(HeadlessCaptureTest, DdsperfAnnouncesItsTypeAndItsSamplesAreDecoded) {
    const std::string topic = "DDSPerfRDataKS";
    spawn("publisher", {"ddsperf", "-i" + std::to_string(domain_id), "-D600", "pub", "100Hz"});
    start_probe();
    std::string writer_key;
    ASSERT_TRUE(wait_until([&] {
        for (const ProbeEntity &entity : entities_of(probe(), "ddsperf"))
            if (entity.kind == "writer" && entity.fields.count("topic") && entity.fields.at("topic") == topic)
                writer_key = entity_key_text(monitor_key(entity));
        return !writer_key.empty();
    })) << "the probe did not see ddsperf's writer";

    MonitorRun run = run_monitor(VODAZADA_MONITOR_EXE, snapshot_monitor_file(),
                                 "--capture=" + topic + " --count=3 --timeout=30");
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const std::vector<std::string> lines = lines_of(run.standard_output);
    ASSERT_EQ(lines.size(), 3u) << run.standard_output;
    int64_t previous_seq = -1;
    for (const std::string &line : lines) {
        SCOPED_TRACE(line);
        const json captured = json::parse(line, nullptr, false);
        ASSERT_TRUE(captured.is_object());
        EXPECT_EQ(captured.value("writer", ""), writer_key);
        const json sample = captured.value("sample", json());
        EXPECT_EQ(member_names(nlohmann::ordered_json::parse(line).at("sample")),
                  (std::vector<std::string>{"seq", "keyval", "baggage"}));
        ASSERT_TRUE(sample.value("seq", json()).is_number_unsigned());
        EXPECT_GT(sample.at("seq").get<int64_t>(), previous_seq);
        previous_seq = sample.at("seq").get<int64_t>();
    }
}

// The monitor's configured minimum separation of 0.1 s on a 1 kHz writer of one instance: about
// ten samples a second, measured by their source timestamps. SIGINT then ends it with status 0.
TEST_F(HeadlessCaptureTest, TheConfiguredSeparationThinsAFastWriterAndSigintEndsWithStatus0) {
    start_writer("fast", kTopic, "1000");
    std::string monitor_file = snapshot_monitor_file();
    const std::string unfiltered = monitor_yaml::data_capture_section();
    monitor_file.replace(monitor_file.find(unfiltered), unfiltered.size(),
                         monitor_yaml::data_capture_section("0", "100000000"));
    std::vector<std::string> command = monitor_command(VODAZADA_MONITOR_EXE, monitor_file);
    command.push_back("--capture=" + kTopic);
    Process &monitor = spawn("monitor", command);
    const std::string output = dir.path() + "/monitor.out";
    ASSERT_TRUE(wait_until([&] { return !lines_of(test_support::read_file(output)).empty(); }))
        << "no sample printed";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    monitor.signal(SIGINT);
    const int status = monitor.wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by its teardown";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<double> times;
    for (const std::string &line : lines_of(test_support::read_file(output)))
        times.push_back(seconds_of(json::parse(line, nullptr, false).value("source_timestamp", "")));
    ASSERT_GE(times.size(), 10u);
    const double per_second = (times.size() - 1) / (times.back() - times.front());
    std::printf("--capture of a 1 kHz writer with 0.1 s separation: %zu samples, %.1f samples/s\n", times.size(),
                per_second);
    EXPECT_GE(per_second, 5);
    EXPECT_LE(per_second, 20);
}

}  // namespace

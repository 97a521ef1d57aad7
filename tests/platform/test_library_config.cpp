// The library's configuration file (VODAZADA_CONFIG): what each kind of file leads to, and the
// messages it writes on the library's logger (standard output).
#include <string>
#include <vector>

#include "inprocess_participant.h"

namespace {

// The order matters: the test reads outcome >= kDiscoveryOnly as "a participant is created", so
// both participant outcomes must stay last.
enum Outcome {
    kNoFactory,      // get_instance returns NULL
    kNoParticipant,  // the factory exists, create_participant returns NULL
    kDiscoveryOnly,  // a participant without the monitoring readers
    kAllReaders,     // a participant with the discovery and the monitoring readers
};

// One configuration file and everything it should lead to.
struct ConfigCase {
    const char *name;
    const char *yaml; // nullptr: the file does not exist
    Outcome outcome;
    // Each expected message is found in its own line; "<file>" stands for the file's path.
    std::vector<std::string> messages;
    // When true, the output may hold more lines than messages. Otherwise the counts must be equal,
    // so any unexpected message fails the case.
    bool parser_adds_lines = false; // the YAML reader reports the fault in lines of its own
};

// The defaults join a real Cyclone DDS domain: CYCLONEDDS_URI keeps it on loopback.
const char kLoopbackCyclone[] =
    "<CycloneDDS><Domain Id=\"any\"><General><Interfaces><NetworkInterface name=\"lo\"/>"
    "</Interfaces><AllowMulticast>false</AllowMulticast></General><Discovery><Peers>"
    "<Peer Address=\"localhost\"/></Peers><ParticipantIndex>auto</ParticipantIndex>"
    "<MaxAutoParticipantIndex>50</MaxAutoParticipantIndex></Discovery></Domain></CycloneDDS>";

// Each yaml text is written to a file. Keys are reported as paths from the root, such as
// /DDS/tranport. TransportWithoutValue matches only the end of its message, without the level
// prefix.
const ConfigCase kCases[] = {
    {"MissingFileMeansDefaults", nullptr, kAllReaders, {}},
    {"EmptyFileMeansDefaults", "", kAllReaders, {}},
    {"TransportNone", "DDS:\n  transport: none\n  cyclone_config: \"\"\n", kAllReaders, {}},
    {"TransportCyclone", "DDS:\n  transport: cyclone\nMONITORING:\n  subscription: false\n",
     kDiscoveryOnly, {}},
    {"CycloneConfigThatCycloneRefuses",
     "DDS:\n  transport: cyclone\n  cyclone_config: file:///nonexistent/c.xml\n", kNoParticipant,
     {" ERROR norvadds norvadds: cannot create Cyclone DDS domain 0 with DDS/cyclone_config"}},
    {"SubscriptionFalse", "DDS:\n  transport: none\nMONITORING:\n  subscription: false\n",
     kDiscoveryOnly, {}},
    {"UnknownKeysAreWarnedAndIgnored",
     "DDS:\n  transport: none\n  tranport: x\nMONITORING:\n  subscriptions: false\nTOP: 1\n",
     kAllReaders,
     {" WARN norvadds norvadds: unknown key /DDS/tranport in <file> ignored",
      " WARN norvadds norvadds: unknown key /MONITORING/subscriptions in <file> ignored",
      " WARN norvadds norvadds: unknown key /TOP in <file> ignored"}},
    {"BadTransportValue", "DDS:\n  transport: udp\n", kNoFactory,
     {" ERROR norvadds norvadds: /DDS/transport in <file> must be cyclone or none"}},
    {"TransportWithoutValue", "DDS:\n  transport:\n", kNoFactory,
     {"/DDS/transport in <file> must be cyclone or none"}},
    {"SubscriptionNotABoolean", "DDS:\n  transport: none\nMONITORING:\n  subscription: maybe\n",
     kNoFactory,
     {" ERROR norvadds norvadds: /MONITORING/subscription in <file> must be true or false"}},
    {"CycloneConfigNotAString", "DDS:\n  transport: none\n  cyclone_config: [a, b]\n", kNoFactory,
     {" ERROR norvadds norvadds: /DDS/cyclone_config in <file> must be a string"}},
    {"SectionNotAMapping", "DDS: none\n", kNoFactory,
     {" ERROR norvadds norvadds: /DDS in <file> must be a mapping of keys"}},
    {"MalformedYaml", "DDS:\n  transport: [none\n", kNoFactory,
     {" ERROR norvadds norvadds: cannot read the library configuration <file>"}, true},
};

// Makes googletest print a case by its name.
void PrintTo(const ConfigCase &config, std::ostream *out) { *out << config.name; }

std::string with_file(std::string message, const std::string &file) {
    size_t at = message.find("<file>");
    if (at != std::string::npos) message.replace(at, 6, file);
    return message;
}

class LibraryConfig : public ::testing::TestWithParam<ConfigCase> {
protected:
    // Shutting the factory down lets the next case's get_instance read its own file.
    void TearDown() override { dds_DomainParticipantFactory_shutdown(); }

    test_support::ScopedEnv config_variable_{"VODAZADA_CONFIG"};
    // Every case gets a CYCLONEDDS_URI that keeps any Cyclone domain on loopback.
    test_support::ScopedEnv cyclone_uri_{"CYCLONEDDS_URI", kLoopbackCyclone};
    test_support::TempDir dir_;
};

TEST_P(LibraryConfig, FileDecidesWhatIsCreatedAndWhatIsLogged) {
    const ConfigCase &config = GetParam();
    // For the missing-file case the path points inside the temporary directory, where nothing is
    // ever written.
    std::string file = config.yaml != nullptr ? dir_.write("norvadds.yaml", config.yaml)
                                              : dir_.path() + "/absent.yaml";
    setenv("VODAZADA_CONFIG", file.c_str(), 1);
    dds_DomainParticipantFactory *factory = nullptr;
    dds_DomainParticipant *participant = nullptr;
    // Both calls run inside the capture because reading the file can already log.
    std::string output = test_support::capture_stdout([&] {
        factory = dds_DomainParticipantFactory_get_instance();
        if (factory != nullptr)
            participant = dds_DomainParticipantFactory_create_participant(factory, 0, nullptr,
                                                                          nullptr, 0);
    });

    // For example, kNoParticipant expects a factory but no participant, and kNoFactory expects
    // neither.
    EXPECT_EQ(factory != nullptr, config.outcome != kNoFactory);
    EXPECT_EQ(participant != nullptr, config.outcome >= kDiscoveryOnly);
    if (participant != nullptr) {
        dds_Subscriber *subscriber = dds_DomainParticipant_get_builtin_subscriber(participant);
        EXPECT_NE(dds_Subscriber_get_contained_datareader_by_name(
                      subscriber, dds_BUILTIN_SUBSCRIPTIONS_READER),
                  nullptr);
        bool monitoring = dds_Subscriber_get_contained_datareader_by_name(
                              subscriber, dds_DATAREADER_DESCRIPTION_READER) != nullptr;
        EXPECT_EQ(monitoring, config.outcome == kAllReaders);
        auto key = key_of(1);
        // Injecting with a null sample returns OK only when the description reader exists and
        // BAD_PARAMETER when it does not. This ties injection to whether the monitoring readers
        // were created.
        EXPECT_EQ(norvadds_testing_inject(dds_DATAREADER_DESCRIPTION_READER, nullptr, key.data()),
                  monitoring ? dds_RETCODE_OK : dds_RETCODE_BAD_PARAMETER);
    }

    std::vector<std::string> lines = test_support::lines_of(output);
    for (const std::string &message : config.messages) {
        std::string expected = with_file(message, file);
        size_t matching = 0;
        // Counts the lines that contain the expected text, so a message logged twice fails as
        // surely as one that is missing.
        for (const std::string &line : lines) matching += line.find(expected) != std::string::npos;
        EXPECT_EQ(matching, 1u) << "expected once: " << expected << "\nin:\n" << output;
    }
    if (config.parser_adds_lines)
        EXPECT_GT(lines.size(), config.messages.size()) << output;
    else
        EXPECT_EQ(lines.size(), config.messages.size()) << output;
}

TEST(LibraryConfigVariable, UnsetMeansDefaults) {
    test_support::ScopedEnv unset("VODAZADA_CONFIG");
    test_support::ScopedEnv cyclone_uri("CYCLONEDDS_URI", kLoopbackCyclone);
    // get_instance runs outside the capture; only participant creation has to stay silent.
    dds_DomainParticipantFactory *factory = dds_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory, nullptr);
    std::string output = test_support::capture_stdout([&] {
        EXPECT_NE(dds_DomainParticipantFactory_create_participant(factory, 0, nullptr, nullptr, 0),
                  nullptr);
    });
    EXPECT_EQ(output, "");
    // Shuts down so later tests read their own configuration.
    dds_DomainParticipantFactory_shutdown();
}

// The file is read again by the first get_instance after a shutdown.
TEST(LibraryConfigVariable, IsReadAgainAfterShutdown) {
    test_support::ScopedEnv config_variable("VODAZADA_CONFIG");
    test_support::TempDir dir;
    // The second argument is false here and true below, and the statistics reader is expected
    // absent and then present. The difference can only show if the file is read again after
    // shutdown.
    test_support::use_inprocess_dds(dir, false);
    dds_DomainParticipantFactory *factory = dds_DomainParticipantFactory_get_instance();
    dds_DomainParticipant *participant =
        dds_DomainParticipantFactory_create_participant(factory, 0, nullptr, nullptr, 0);
    EXPECT_EQ(dds_Subscriber_get_contained_datareader_by_name(
                  dds_DomainParticipant_get_builtin_subscriber(participant),
                  dds_PARTICIPANT_STATISTICS_READER),
              nullptr);
    dds_DomainParticipantFactory_shutdown();

    test_support::use_inprocess_dds(dir, true);
    factory = dds_DomainParticipantFactory_get_instance();
    participant = dds_DomainParticipantFactory_create_participant(factory, 0, nullptr, nullptr, 0);
    EXPECT_NE(dds_Subscriber_get_contained_datareader_by_name(
                  dds_DomainParticipant_get_builtin_subscriber(participant),
                  dds_PARTICIPANT_STATISTICS_READER),
              nullptr);
    dds_DomainParticipantFactory_shutdown();
}

// Names each test after its case.
INSTANTIATE_TEST_SUITE_P(Files, LibraryConfig, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConfigCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace

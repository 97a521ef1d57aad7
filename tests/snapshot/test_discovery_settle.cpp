// The settle watch on a running monitor: new entities postpone it up to the limit; updates of
// entities already known do not.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "../monitor/monitor_fixture.h"
#include "discovery_settle.h"

using namespace monitor_test;
using namespace std::chrono_literals;

namespace {

class SettleTest : public MonitorTest {
protected:
    void SetUp() override {
        orrery_monitor_listener listener{};
        discovery_settle_listener(&listener);
        start("info", true, &listener);
    }
    // Waits as the headless mode does while inject(i) runs every 50 ms with i = 1, 2, ...
    static bool settles_while(const std::function<void(uint8_t)> &inject) {
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            for (uint8_t i = 1; !stop; ++i) {
                inject(i);
                std::this_thread::sleep_for(50ms);
            }
        });
        bool settled = discovery_settle_wait(300ms, 1000ms);
        stop = true;
        feeder.join();
        return settled;
    }
};

TEST_F(SettleTest, NewEntitiesPostponeItUntilTheLimitAndUpdatesDoNot) {
    EXPECT_FALSE(settles_while([](uint8_t i) { inject_writer(writer_key(1, i), publication("t", "T")); }))
        << "a new writer every 50 ms, a quiet time of 300 ms";
    EXPECT_TRUE(discovery_settle_wait(300ms, 5000ms)) << "once the new writers stopped";
    EXPECT_TRUE(settles_while([](uint8_t) { inject_writer(writer_key(1, 1), publication("t", "T")); }))
        << "the same writer again and again";
}

}  // namespace

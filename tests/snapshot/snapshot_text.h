// The snapshot's text of a running monitor, for tests that compare or parse it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "orrery_monitor.h"
#include "snapshot_document.h"

namespace snapshot_test {

const std::chrono::system_clock::time_point NOON{std::chrono::seconds(1797163200)};  // 2026-12-13 12:00 UTC

// The whole text for domain 7 at NOON, written through a sink that keeps it, under the lock.
inline std::string snapshot_text(orrery_monitor &monitor) {
    std::string text;
    std::lock_guard<std::mutex> lock(monitor.lock);
    EXPECT_TRUE(snapshot_stream(monitor, 7, NOON, [&](const std::string &piece) {
        text += piece;
        return true;
    }));
    return text;
}

}  // namespace snapshot_test

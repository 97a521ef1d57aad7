// The participant factory: the library's configuration, its listener threads, its transport and
// every participant. It exists from the first get_instance to shutdown.
#pragma once

#include <memory>
#include <vector>

#include "capture_handle.h"
#include "dispatcher.h"
#include "library_config.h"
#include "participant.h"
#include "transport.h"

struct _dds_DomainParticipantFactory {
    explicit _dds_DomainParticipantFactory(const norvadds::LibraryConfig &config);

    const norvadds::LibraryConfig config;
    // Shared so that flush can wait on it without holding the lifetime lock.
    const std::shared_ptr<norvadds::Dispatcher> dispatcher;
    // Grows only with the lifetime lock held exclusively; the last one receives injected samples.
    std::vector<std::unique_ptr<norvadds::Participant>> participants;
    // Declared after the participants so it is destroyed first, stopping deliveries before the
    // readers go.
    const std::unique_ptr<norvadds::Transport> transport;
    // The running captures; changed only with the lifetime lock held exclusively. Shutdown
    // stops them all before the factory goes.
    std::vector<std::unique_ptr<dds_Capture>> captures;

    // The capture behind handle, no longer the factory's, or nullptr when it is not running.
    std::unique_ptr<dds_Capture> take_capture(const dds_Capture *handle);
};

namespace norvadds {

using Factory = _dds_DomainParticipantFactory;

// The factory, or nullptr before get_instance and after shutdown. Needs lifetime_lock() held.
Factory *current_factory();

}  // namespace norvadds

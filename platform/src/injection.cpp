// Injection: deliver samples to the live participant's readers as a transport would.
#include "norvadds/injection.h"

#include "factory.h"
#include "library_log.h"

extern "C" {

dds_ReturnCode_t norvadds_inject(const char *reader_name, const void *sample, const unsigned char key[16]) {
    if (reader_name == nullptr || key == nullptr) return dds_RETCODE_BAD_PARAMETER;
    std::shared_lock lock(norvadds::lifetime_lock());
    norvadds::Factory *factory = norvadds::current_factory();
    if (factory == nullptr || factory->participants.empty())
        return dds_RETCODE_PRECONDITION_NOT_MET;
    norvadds::Reader *reader = factory->participants.back()->builtin_subscriber.find(reader_name);
    if (reader == nullptr) return dds_RETCODE_BAD_PARAMETER;
    return reader->deliver(sample, key);
}

// The wait happens without the lifetime lock, holding the dispatcher alive by itself.
void norvadds_inject_flush(void) {
    if (norvadds::Dispatcher::on_dispatch_thread()) {
        NORVADDS_LOG(LOG_CORE_ERROR, "norvadds: norvadds_inject_flush called from a listener, "
                                     "which it would wait for; refused");
        return;
    }
    std::shared_ptr<norvadds::Dispatcher> dispatcher;
    {
        std::shared_lock lock(norvadds::lifetime_lock());
        if (norvadds::current_factory() != nullptr)
            dispatcher = norvadds::current_factory()->dispatcher;
    }
    if (dispatcher) dispatcher->flush();
}

}  // extern "C"

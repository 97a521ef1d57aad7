/*
 * Serves /metrics, /healthz and /snapshot.json through prometheus-cpp's Exposer. start claims the
 * process-wide serving pointer with a compare-and-swap before the Exposer exists, so a second
 * endpoint fails at once. serve_request reads that pointer on each request. While the Exposer
 * starts, the first message civetweb logs is kept, so a failed bind can report its reason. The
 * destructor stops the Exposer first, then clears the pointer only if it still names this
 * endpoint.
 */
#include "metrics_endpoint.h"

#include <CivetServer.h>  // CivetCallbacks
#include <civetweb.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include <prometheus/text_serializer.h>

#include "orrery_config.h"
#include "orrery_monitor.h"
#include "snapshot_document.h"

namespace {

// The endpoint being served: civetweb's callbacks are plain functions without a pointer of
// ours, so they find it here.
std::atomic<const MetricsEndpoint *> serving{nullptr};

// What civetweb logged while the endpoint started: the reason it could not bind.
std::mutex start_log_mutex;
// Written from civetweb's threads and read by start, always under start_log_mutex, and cleared
// before each start.
std::string start_log;

// Only the first message of a start is kept; the nonzero return tells civetweb the message was
// dealt with.
int keep_start_log(const mg_connection *, const char *message) {
    std::lock_guard<std::mutex> lock(start_log_mutex);
    if (start_log.empty()) start_log = message;
    return 1;
}

// Returns the status, whose nonzero value tells begin_request's caller that the request was
// answered. Content-Length is the body's byte count.
int send_text(mg_connection *connection, int status, const char *type, const std::string &body) {
    mg_response_header_start(connection, status);
    mg_response_header_add(connection, "Content-Type", type, -1);
    mg_response_header_add(connection, "Content-Length", std::to_string(body.size()).c_str(), -1);
    mg_response_header_send(connection);
    mg_write(connection, body.data(), body.size());
    return status;
}

// The document is made under the monitor's lock into memory, then sent without it, so that a
// slow client never holds the listener threads or the window back.
int send_snapshot(mg_connection *connection, const MetricsEndpoint &endpoint, orrery_monitor &monitor) {
    const MetricsSettings &settings = endpoint.settings();
    // The domain id comes from the settings' callback when one is set, else from the loaded
    // config, else it stays 0.
    int32_t domain_id = 0;
    if (settings.domain_id)
        domain_id = settings.domain_id();
    else if (const orrery_config *config = ORRERY_CONFIG.load())
        domain_id = config->domain_id;
    std::optional<SnapshotRecording> recording = settings.recording ? settings.recording() : std::nullopt;
    std::string document;
    {
        // The whole document is built in one hold of the lock. The sink appends each piece and
        // always returns true.
        std::lock_guard<std::mutex> lock(monitor.lock);
        snapshot_stream(monitor, domain_id, std::chrono::system_clock::now(),
                        [&document](const std::string &piece) {
                            document += piece;
                            return true;
                        },
                        recording ? &*recording : nullptr);
    }
    return send_text(connection, 200, "application/json", document);
}

const char METRICS_TYPE[] = "text/plain; version=0.0.4; charset=utf-8";

// /metrics, /healthz and /snapshot.json; every other path goes on to civetweb, which finds
// nothing there (no document root).
int serve_request(mg_connection *connection) {
    // Returning 0 from here hands the request back to civetweb.
    const mg_request_info *request = mg_get_request_info(connection);
    const MetricsEndpoint *endpoint = serving.load();
    // A null local_uri counts as the empty path, so the request goes on to civetweb.
    const std::string path = request->local_uri != nullptr ? request->local_uri : "";
    if (endpoint == nullptr || (path != "/metrics" && path != "/healthz" && path != "/snapshot.json")) return 0;
    // The method is checked only after the path, so unknown paths still go on to civetweb; a POST
    // to /metrics gets 405.
    if (strcmp(request->request_method, "GET") != 0)
        return send_text(connection, 405, "text/plain", "Only GET is served here\n");
    if (path == "/metrics")
        return send_text(connection, 200, METRICS_TYPE, prometheus::TextSerializer().Serialize(endpoint->metrics().Collect()));
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return send_text(connection, 503, "text/plain", "The monitor is not running\n");
    return path == "/healthz" ? send_text(connection, 200, "text/plain", "ok\n")
                              : send_snapshot(connection, *endpoint, *monitor);
}

std::string host_part(const std::string &address) {
    return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

}  // namespace

// metrics_ is built from settings_ after the move, which holds because settings_ is declared
// first.
MetricsEndpoint::MetricsEndpoint(MetricsSettings settings)
    : settings_(std::move(settings)), metrics_(settings_) {}

std::unique_ptr<MetricsEndpoint> MetricsEndpoint::start(const std::string &address, int port,
                                                        MetricsSettings settings, std::string *error) {
    const std::string where = host_part(address) + ":" + std::to_string(port);
    const MetricsEndpoint *none = nullptr;
    std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint(std::move(settings)));
    // The exchange succeeds only while serving is null. On failure the new endpoint is destroyed,
    // and its destructor leaves the other endpoint's claim in place.
    if (!serving.compare_exchange_strong(none, endpoint.get())) {
        *error = "Cannot serve the metrics at " + where + ": this process serves them already";
        return nullptr;
    }
    // The Exposer runs with two threads and these callbacks.
    CivetCallbacks callbacks{};
    callbacks.begin_request = serve_request;
    callbacks.log_message = keep_start_log;
    {
        std::lock_guard<std::mutex> lock(start_log_mutex);
        // Cleared first so that the message kept belongs to this start.
        start_log.clear();
    }
    try {
        endpoint->exposer_ = std::make_unique<prometheus::Exposer>(where, 2, &callbacks);
    } catch (const std::exception &failure) {
        std::lock_guard<std::mutex> lock(start_log_mutex);
        *error = "Cannot serve the metrics at " + where + ": " + (start_log.empty() ? failure.what() : start_log);
        // Releases the claim so that a later start can succeed.
        serving.store(nullptr);
        return nullptr;
    }
    std::vector<int> ports = endpoint->exposer_->GetListeningPorts();
    // With port 0, the port the system picked comes from GetListeningPorts; if that list is empty,
    // the requested port is used.
    endpoint->port_ = ports.empty() ? port : ports.front();
    // The URL uses the address as given, not the one bound.
    endpoint->url_ = "http://" + host_part(address) + ":" + std::to_string(endpoint->port_);
    return endpoint;
}

MetricsEndpoint::~MetricsEndpoint() {
    exposer_.reset();  // waits for the requests under way
    const MetricsEndpoint *self = this;
    // Clears serving only if it still points here.
    serving.compare_exchange_strong(self, nullptr);
}

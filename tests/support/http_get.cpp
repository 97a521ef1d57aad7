#include "http_get.h"

#include <civetweb.h>

namespace test_support {

HttpReply http_get(const std::string &host, int port, const std::string &path) {
    static const unsigned initialised = mg_init_library(0);
    (void)initialised;
    HttpReply reply;
    char error[256] = "";
    mg_connection *connection = mg_download(host.c_str(), port, 0, error, sizeof error,
                                            "GET %s HTTP/1.0\r\nHost: %s\r\n\r\n", path.c_str(), host.c_str());
    if (connection == nullptr) {
        reply.error = error;
        return reply;
    }
    reply.status = mg_get_response_info(connection)->status_code;
    char buffer[16384];
    for (int read; (read = mg_read(connection, buffer, sizeof buffer)) > 0;) reply.body.append(buffer, read);
    mg_close_connection(connection);
    return reply;
}

}  // namespace test_support

/*
 * Issues one GET with civetweb's client and collects the status and whole body, or the client's
 * error text when no connection is made; the other function binds a loopback listening socket to a
 * port the kernel picks and reports it.
 */
#include "http_get.h"

#include <civetweb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

HttpReply http_get(const std::string &host, int port, const std::string &path) {
    // A function-local static, so the library is initialised exactly once, on the first call,
    // however many tests fetch.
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
    // The request is HTTP/1.0, so the body ends when the server closes; reading until mg_read
    // returns zero or less collects all of it.
    for (int read; (read = mg_read(connection, buffer, sizeof buffer)) > 0;) reply.body.append(buffer, read);
    mg_close_connection(connection);
    return reply;
}

int listen_on_free_port(int *port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the value-initialisation, which lets bind pick a free port;
    // getsockname then reads back which one.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // On any failed step the socket is closed and *port is left unwritten.
        if (fd >= 0) close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace test_support

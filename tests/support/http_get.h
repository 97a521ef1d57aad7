// HTTP for the tests: a plain GET through civetweb's client (the status and the whole body),
// and a port kept taken.
#pragma once

#include <string>

namespace test_support {

struct HttpReply {
    int status = 0;  // 0: no answer (error says why)
    std::string body;
    std::string error;
};

HttpReply http_get(const std::string &host, int port, const std::string &path);

// A socket listening on a port of 127.0.0.1 the system picks, which stays taken until the socket
// is closed; -1 when it cannot be made. *port: the port.
int listen_on_free_port(int *port);

}  // namespace test_support

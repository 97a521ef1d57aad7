// A plain HTTP GET for the tests, through civetweb's client: the status and the whole body.
#pragma once

#include <string>

namespace test_support {

struct HttpReply {
    int status = 0;  // 0: no answer (error says why)
    std::string body;
    std::string error;
};

HttpReply http_get(const std::string &host, int port, const std::string &path);

}  // namespace test_support

/*
 * Joins a port stored by the constructor to the caller's path, adding no slash between them.
 */
#include "support/http_test_server.h"

namespace certlist::testing {

std::string TestHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + port_ + std::string(path);
}

std::string TestHttpServer::closedUrl(std::string_view path) const {
  return "http://127.0.0.1:" + closedPort_ + std::string(path);
}

}  // namespace certlist::testing

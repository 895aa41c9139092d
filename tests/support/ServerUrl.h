#ifndef VARNHOLT_TESTS_SUPPORT_SERVERURL_H_
#define VARNHOLT_TESTS_SUPPORT_SERVERURL_H_

#include <string>
#include <string_view>

namespace varnholt_test {

// The servers that scripts/test-windows starts on the Linux side, by the
// environment variables through which it hands over their URLs (without a
// trailing slash).
//   VARNHOLT_TEST_HTTP_URL             the test server, http://localhost:PORT
//   VARNHOLT_TEST_HTTP_OTHER_HOST_URL  the same server, http://127.0.0.1:PORT
//   VARNHOLT_TEST_HTTPS_URL            nginx with a certificate of the test CA
//                                      for localhost, passing requests on to
//                                      the test server
//   VARNHOLT_TEST_HTTPS_UNTRUSTED_URL  nginx with a certificate of a CA that
//                                      is not trusted
//   VARNHOLT_TEST_HTTPS_WRONG_HOST_URL nginx with a certificate of the test
//                                      CA for another host name
//   VARNHOLT_TEST_CLOSED_PORT_URL      http://localhost:PORT where nothing
//                                      listens
// Throws std::runtime_error when the variable is not set.
std::string ServerUrl(const char* variable);

// Percent-encodes every byte but letters and digits, for a query value in a
// URL of the test server.
std::string QueryEncoded(std::string_view text);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_SERVERURL_H_

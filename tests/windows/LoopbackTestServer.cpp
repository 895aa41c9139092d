// loopback-test-server: the HTTP server on 127.0.0.1 that the Windows suite
// talks to from under Wine. It runs on the Linux side, started and stopped
// by scripts/test-windows, and is built on the Linux tests' own loopback
// server and request helpers.
//
//   loopback-test-server          serves; prints its port once it listens,
//                                 until SIGTERM or SIGINT
//
// Every connection carries one request and is closed after the response.
// What it answers, by path:
//   /echo...                 200, the request as it arrived (request line,
//                            header lines, body), as application/octet-stream
//   /echo-hex...             the same, hex-encoded (two lowercase digits a
//                            byte), so that the bytes survive any code page
//   /reply?status=S&type=T&body=HEX
//                            status S (default 200) with Content-Type T
//                            (percent-decoded, none when absent) and the
//                            hex-decoded body
//   /redirect?status=S&to=URL
//                            status S (default 302) with Location URL
//                            (percent-decoded)
//   /hops/N                  302 to /hops/N-1; /hops/0 answers 200 "arrived"
//   /silent                  reads the request and never answers

#include <signal.h>
#include <sys/socket.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "HexText.h"
#include "LoopbackServer.h"
#include "WireRequest.h"

namespace {

using varnholt_test::HexDecoded;
using varnholt_test::HexDigitValue;
using varnholt_test::HexEncoded;

constexpr std::size_t kLargestRequest = 64 << 20;

// Decodes %XX escapes, and "+" as a space, of a query value.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 +
                                      HexDigitValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

// The percent-decoded value of a query parameter, or fallback.
std::string QueryParameter(std::string_view query, std::string_view name,
                           std::string fallback) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return equals == std::string_view::npos
                 ? std::string()
                 : PercentDecoded(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return fallback;
}

std::string Response(int status, const std::string& headers,
                     const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " Test\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The answer to `request` (raw, whole) for `target`; nothing for /silent.
std::string Answer(const std::string& request, const std::string& target) {
  const std::size_t question = target.find('?');
  const std::string path = target.substr(0, question);
  const std::string query = question == std::string::npos
                                ? std::string()
                                : target.substr(question + 1);
  if (path.rfind("/echo-hex", 0) == 0) {
    return Response(200, "Content-Type: text/plain\r\n", HexEncoded(request));
  }
  if (path.rfind("/echo", 0) == 0) {
    return Response(200, "Content-Type: application/octet-stream\r\n", request);
  }
  if (path == "/reply") {
    const std::string type = QueryParameter(query, "type", "");
    return Response(
        std::atoi(QueryParameter(query, "status", "200").c_str()),
        type.empty() ? std::string() : "Content-Type: " + type + "\r\n",
        HexDecoded(QueryParameter(query, "body", "")));
  }
  if (path == "/redirect") {
    return Response(std::atoi(QueryParameter(query, "status", "302").c_str()),
                    "Location: " + QueryParameter(query, "to", "/") + "\r\n",
                    "");
  }
  if (path.rfind("/hops/", 0) == 0) {
    const int left = std::atoi(path.c_str() + 6);
    return left <= 0 ? Response(200, "Content-Type: text/plain\r\n", "arrived")
                     : Response(302,
                                "Location: /hops/" + std::to_string(left - 1) +
                                    "\r\n",
                                "");
  }
  if (path == "/silent") return std::string();
  return Response(404, "Content-Type: text/plain\r\n", "no such test page");
}

class SuiteServer final : public varnholt_test::LoopbackServer {
 public:
  SuiteServer() { start(); }
  ~SuiteServer() override { stop(); }

 private:
  void serveConnection(int connection) override {
    std::string request;
    std::size_t length = 0;
    bool complete = true;
    while ((length = varnholt_test::CompleteRequestLength(request)) == 0) {
      if (request.size() > kLargestRequest ||
          !varnholt_test::ReceiveMore(connection, request)) {
        complete = false;
        break;
      }
    }
    if (complete) {
      request.resize(length);
      std::string target;
      try {
        target = varnholt_test::ParseWireRequest(request).target;
      } catch (const std::exception&) {
        target = "/not-a-request";
      }
      const std::string answer = Answer(request, target);
      if (answer.empty()) {
        // /silent: holds the connection until the client gives up.
        while (varnholt_test::ReceiveMore(connection, request)) {
        }
      } else {
        varnholt_test::SendAll(connection, answer);
        shutdown(connection, SHUT_WR);
      }
    }
    release(connection);
  }
};

int Serve() {
  // Waited for below, not delivered: the server stops and joins its
  // threads before the process ends.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const SuiteServer server;
  std::cout << server.port() << std::endl;
  int received = 0;
  sigwait(&stopSignals, &received);
  return 0;
}

}  // namespace

int main(int argc, char** /*argv*/) {
  try {
    if (argc == 1) return Serve();
    std::cerr << "usage: loopback-test-server\n";
    return 2;
  } catch (const std::exception& failure) {
    std::cerr << "loopback-test-server: " << failure.what() << '\n';
    return 1;
  }
}

// loopback-test-server: the HTTP server on 127.0.0.1 that the Windows suite
// talks to from under Wine. It runs on the Linux side, started and stopped
// by scripts/test-windows.
//
//   loopback-test-server          serves; prints its port once it listens
//   loopback-test-server --free-ports N
//                                 prints N ports that are free right now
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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kLargestRequest = 64 << 20;

int ListeningSocket(unsigned short* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 +
                                      HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

std::string HexDecoded(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(
        static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
  }
  return out;
}

std::string HexEncoded(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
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

std::string LowerCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Reads one request: the head up to the blank line, then a body of
// Content-Length bytes. Returns an empty text when the peer gave up.
std::string ReadRequest(int fd) {
  std::string request;
  std::size_t headEnd = std::string::npos;
  std::size_t total = std::string::npos;
  char buffer[65536];
  while (total == std::string::npos || request.size() < total) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::string();
    request.append(buffer, static_cast<std::size_t>(got));
    if (request.size() > kLargestRequest) return std::string();
    if (headEnd == std::string::npos) {
      headEnd = request.find("\r\n\r\n");
      if (headEnd == std::string::npos) continue;
      std::size_t length = 0;
      const std::string head = LowerCased(request.substr(0, headEnd));
      const std::size_t field = head.find("\r\ncontent-length:");
      if (field != std::string::npos) {
        length = std::strtoul(head.c_str() + field + 17, nullptr, 10);
      }
      total = headEnd + 4 + length;
    }
  }
  return request;
}

std::string Response(int status, const std::string& headers,
                     const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " Test\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

void Serve(int fd) {
  const std::string request = ReadRequest(fd);
  if (request.empty()) {
    close(fd);
    return;
  }
  const std::size_t targetStart = request.find(' ') + 1;
  const std::size_t targetEnd = request.find(' ', targetStart);
  const std::string target =
      request.substr(targetStart, targetEnd - targetStart);
  const std::size_t question = target.find('?');
  const std::string path = target.substr(0, question);
  const std::string query = question == std::string::npos
                                ? std::string()
                                : target.substr(question + 1);

  std::string response;
  if (path.rfind("/echo-hex", 0) == 0) {
    response =
        Response(200, "Content-Type: text/plain\r\n", HexEncoded(request));
  } else if (path.rfind("/echo", 0) == 0) {
    response =
        Response(200, "Content-Type: application/octet-stream\r\n", request);
  } else if (path == "/reply") {
    const std::string type = QueryParameter(query, "type", "");
    response = Response(
        std::atoi(QueryParameter(query, "status", "200").c_str()),
        type.empty() ? std::string() : "Content-Type: " + type + "\r\n",
        HexDecoded(QueryParameter(query, "body", "")));
  } else if (path == "/redirect") {
    response =
        Response(std::atoi(QueryParameter(query, "status", "302").c_str()),
                 "Location: " + QueryParameter(query, "to", "/") + "\r\n", "");
  } else if (path.rfind("/hops/", 0) == 0) {
    const int left = std::atoi(path.c_str() + 6);
    response =
        left <= 0
            ? Response(200, "Content-Type: text/plain\r\n", "arrived")
            : Response(302,
                       "Location: /hops/" + std::to_string(left - 1) + "\r\n",
                       "");
  } else if (path == "/silent") {
    // Holds the connection until the client gives up.
    while (recv(fd, const_cast<char*>(request.data()), 1, 0) > 0) {
    }
  } else {
    response =
        Response(404, "Content-Type: text/plain\r\n", "no such test page");
  }
  SendAll(fd, response);
  shutdown(fd, SHUT_WR);
  close(fd);
}

int PrintFreePorts(int count) {
  std::vector<int> sockets;
  for (int i = 0; i < count; ++i) {
    unsigned short port = 0;
    const int fd = ListeningSocket(&port);
    if (fd < 0) return 1;
    sockets.push_back(fd);
    std::cout << port << '\n';
  }
  for (const int fd : sockets) close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--free-ports") {
    return PrintFreePorts(std::atoi(argv[2]));
  }
  if (argc != 1) {
    std::cerr << "usage: loopback-test-server [--free-ports N]\n";
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  unsigned short port = 0;
  const int listener = ListeningSocket(&port);
  if (listener < 0) {
    std::perror("loopback-test-server: listen");
    return 1;
  }
  std::cout << port << std::endl;
  while (true) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("loopback-test-server: accept");
      return 1;
    }
    std::thread(Serve, fd).detach();
  }
}

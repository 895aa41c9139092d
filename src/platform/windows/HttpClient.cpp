#include "platform/HttpClient.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HeaderName.h"
#include "platform/HttpExchange.h"
#include "platform/HttpRequest.h"
#include "platform/PlatformException.h"
#include "platform/RedirectRules.h"
#include "platform/SendFailure.h"
#include "platform/windows/SystemMessage.h"
#include "platform/windows/Url.h"
#include "platform/windows/Utf16.h"
#include "platform/windows/WinHttpSession.h"
#include "platform/windows/WinHttpTrace.h"

namespace varnholt::platform {
namespace {

constexpr unsigned long long kMaxContentBytes = 0xFFFFFFFFULL;

// A failed exchange: the general text, caused by the system's reason.
[[noreturn]] void ThrowSystemFailure(DWORD code) {
  ThrowSendFailure(SystemMessage(code));
}

// The one time limit of a whole exchange, redirects included.
class Deadline {
 public:
  explicit Deadline(std::chrono::steady_clock::time_point end) : end_(end) {}

  // Milliseconds left, at least 1; fails the exchange once none are left.
  DWORD remainingMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) ThrowSystemFailure(ERROR_WINHTTP_TIMEOUT);
    return static_cast<DWORD>(left.count());
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

void SetDword(HINTERNET handle, DWORD option, DWORD value) {
  if (WinHttpSetOption(handle, option, &value, sizeof value) == FALSE) {
    throw PlatformError("WinHTTP refused an option: " +
                        SystemMessage(GetLastError()));
  }
}

// Every wait of WinHTTP ends when the exchange's time is up: each blocking
// step gets what is left of it.
void ApplyTimeLeft(HINTERNET request, const Deadline& deadline) {
  const DWORD ms = deadline.remainingMs();
  const int limit = ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
  if (WinHttpSetTimeouts(request, limit, limit, limit, limit) == FALSE) {
    ThrowSystemFailure(GetLastError());
  }
  SetDword(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, ms);
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
        hex(text[i + 2]) >= 0) {
      out.push_back(
          static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned long group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) |
              (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out.push_back(k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F]
                               : '=');
    }
  }
  return out;
}

// The user information of a URL as Basic credentials, as libcurl and
// browsers send it: "user:password", percent-decoded.
std::string BasicCredentials(const std::string& userInfo) {
  const std::size_t colon = userInfo.find(':');
  std::string plain = PercentDecoded(userInfo.substr(0, colon));
  plain.push_back(':');
  if (colon != std::string::npos) {
    plain += PercentDecoded(std::string_view(userInfo).substr(colon + 1));
  }
  return "Basic " + Base64(plain);
}

void AddHeader(HINTERNET request, const std::string& name,
               const std::string& value) {
  const std::wstring line = Utf8ToUtf16(name + ": " + value);
  // WINHTTP_ADDREQ_FLAG_REPLACE with an empty value removes the header
  // instead of sending it: an empty value is added alone.
  const DWORD flags =
      value.empty() ? WINHTTP_ADDREQ_FLAG_ADD
                    : WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE;
  if (WinHttpAddRequestHeaders(request, line.c_str(),
                               static_cast<DWORD>(line.size()),
                               flags) == FALSE) {
    throw PlatformException(
        UnicodeString::fromValidUtf8("The header '" + name +
                                     "' was refused by WinHTTP."),
        PlatformError(SystemMessage(GetLastError())));
  }
}

template <typename Headers>
void AddHeaders(HINTERNET request, const Headers& headers,
                const HttpRequest& hop) {
  bool hasContentType = false;
  bool hasAuthorization = false;
  for (const auto& header : headers) {
    const bool isCredential = IsCredentialHeader(header.name);
    if (!hop.withCredentials && isCredential) continue;
    hasContentType =
        hasContentType || SameHeaderName(header.name, "Content-Type");
    hasAuthorization =
        hasAuthorization || SameHeaderName(header.name, "Authorization");
    AddHeader(request, header.name, header.value);
  }
  if (!hasAuthorization && !hop.url.userInfo.empty()) {
    AddHeader(request, "Authorization", BasicCredentials(hop.url.userInfo));
  }
  if (hop.content != nullptr && !hasContentType) {
    AddHeader(request, "Content-Type", kJsonContentType);
  }
}

// The text of a response header, or nothing when the response has none.
std::optional<std::wstring> QueryHeader(HINTERNET request, DWORD query) {
  DWORD bytes = 0;
  if (WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX,
                          WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                          WINHTTP_NO_HEADER_INDEX) != FALSE) {
    return std::wstring();
  }
  const DWORD error = GetLastError();
  if (error == ERROR_WINHTTP_HEADER_NOT_FOUND) return std::nullopt;
  if (error != ERROR_INSUFFICIENT_BUFFER) ThrowSystemFailure(error);
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX,
                          text.data(), &bytes,
                          WINHTTP_NO_HEADER_INDEX) == FALSE) {
    ThrowSystemFailure(GetLastError());
  }
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

DWORD QueryStatus(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (WinHttpQueryHeaders(request,
                          WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                          WINHTTP_NO_HEADER_INDEX) == FALSE) {
    ThrowSystemFailure(GetLastError());
  }
  return status;
}

std::string ReadBody(HINTERNET request, const Deadline& deadline) {
  const auto limit =
      static_cast<std::size_t>(HttpClient::kMaxResponseBodyBytes);
  std::string body;
  while (true) {
    ApplyTimeLeft(request, deadline);
    DWORD available = 0;
    if (WinHttpQueryDataAvailable(request, &available) == FALSE) {
      ThrowSystemFailure(GetLastError());
    }
    if (available == 0) return body;
    if (available > limit - body.size()) ThrowResponseBodyTooLarge();
    const std::size_t start = body.size();
    body.resize(start + available);
    DWORD read = 0;
    if (WinHttpReadData(request, body.data() + start, available, &read) ==
        FALSE) {
      ThrowSystemFailure(GetLastError());
    }
    body.resize(start + read);
  }
}

// The method's name as WinHTTP takes it; method names are ASCII.
std::wstring Verb(const HttpRequest& request) {
  const std::string_view name = MethodName(request.method);
  return std::wstring(name.begin(), name.end());
}

// The options of one request: redirects are followed by HttpClient::send,
// which refuses a step down from https to http; cookies are not kept, since
// the session is shared; the user's Windows credentials are never sent on
// their own; gzip and deflate are decoded where the system can (Windows 8.1
// on), and elsewhere no encoding is advertised and the body arrives as it
// is.
void SetRequestOptions(HINTERNET request) {
  SetDword(request, WINHTTP_OPTION_REDIRECT_POLICY,
           WINHTTP_OPTION_REDIRECT_POLICY_NEVER);
  SetDword(request, WINHTTP_OPTION_DISABLE_FEATURE,
           WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES);
  SetDword(request, WINHTTP_OPTION_AUTOLOGON_POLICY,
           WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
  WinHttpSetOption(request, WINHTTP_OPTION_DECOMPRESSION, &decompression,
                   sizeof decompression);
}

// Sends the request with its content (nullptr: none).
void SendRequest(HINTERNET request, const std::string* content) {
  if (content != nullptr && content->size() > kMaxContentBytes) {
    throw PlatformError("The request body exceeds the limit of " +
                        std::to_string(kMaxContentBytes) + " bytes");
  }
  const auto contentSize =
      static_cast<DWORD>(content == nullptr ? 0 : content->size());
  void* contentData = content == nullptr || content->empty()
                          ? WINHTTP_NO_REQUEST_DATA
                          : const_cast<char*>(content->data());
  if (WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, contentData,
                         contentSize, contentSize, 0) == FALSE) {
    ThrowSystemFailure(GetLastError());
  }
}

// One request and its response over the shared session. Every option is set
// on this request's own handle, so nothing of it reaches another request.
HopResult Exchange(const HttpRequest& request, const HttpHeaders& headers,
                   const Deadline& deadline, WinHttpTrace& trace) {
  const std::wstring host = Utf8ToUtf16(request.url.host);
  const WinHttpHandle connection(
      WinHttpConnect(WinHttpSession(), host.c_str(), request.url.port, 0));
  if (connection.get() == nullptr) ThrowSystemFailure(GetLastError());

  // The target is percent-encoded already: WinHTTP sends it as it is.
  const std::wstring target = Utf8ToUtf16(request.url.target);
  const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                      (request.url.scheme == "https" ? WINHTTP_FLAG_SECURE : 0);
  const WinHttpHandle handle(WinHttpOpenRequest(
      connection.get(), Verb(request).c_str(), target.c_str(), nullptr,
      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (handle.get() == nullptr) ThrowSystemFailure(GetLastError());
  const HINTERNET winHttp = handle.get();

  SetRequestOptions(winHttp);
  AddHeaders(winHttp, headers, request);

  ApplyTimeLeft(winHttp, deadline);
  SendRequest(winHttp, request.content);
  trace.sent(winHttp);
  ApplyTimeLeft(winHttp, deadline);
  if (WinHttpReceiveResponse(winHttp, nullptr) == FALSE) {
    ThrowSystemFailure(GetLastError());
  }
  trace.received(winHttp);

  HopResult hop;
  hop.status = static_cast<long>(QueryStatus(winHttp));
  if (IsFollowedRedirect(hop.status)) {
    if (const auto location = QueryHeader(winHttp, WINHTTP_QUERY_LOCATION)) {
      // WinHTTP gives the Location as the server wrote it.
      hop.location =
          location->empty()
              ? std::string()
              : ResolveReference(request.url, Utf16ToUtf8(*location).utf8())
                    .takeUtf8();
      if (!hop.location.empty()) return hop;
    }
  }
  if (const auto type = QueryHeader(winHttp, WINHTTP_QUERY_CONTENT_TYPE)) {
    hop.contentType = Utf16ToUtf8(*type).takeUtf8();
  }
  hop.body = ReadBody(winHttp, deadline);
  trace.bodyRead(hop.body.size());
  return hop;
}

}  // namespace

HttpClient::HttpClient() { WinHttpSession(); }

HttpClient::~HttpClient() = default;

// WinHTTP's session is the process's; a call keeps nothing of its own.
struct HttpExchange::Connections {};

HttpExchange::HttpExchange(const HttpHeaders& headers, CallTrace* trace)
    : headers_(headers), trace_(trace) {}

HttpExchange::~HttpExchange() = default;

HopResult HttpExchange::hop(const HttpRequest& request,
                            std::chrono::steady_clock::time_point deadline) {
  WinHttpTrace trace(trace_);
  return Exchange(request, headers_, Deadline(deadline), trace);
}

}  // namespace varnholt::platform

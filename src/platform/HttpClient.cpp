#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "platform/CurlGlobal.h"
#include "platform/HeaderName.h"
#include "platform/PlatformException.h"
#include "platform/ResponseText.h"
#include "platform/Url.h"
#include "platform/Utf8.h"

namespace varnholt::platform {
namespace {

constexpr int kMaxRedirects = 50;
constexpr char kJsonContentType[] = "application/json; charset=utf-8";
constexpr char kSendFailure[] = "An error occurred while sending the request.";

struct EasyHandleDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsRedirect(long status) noexcept {
  return (status >= 300 && status <= 303) || status == 307 || status == 308;
}

// A request as it goes on the wire; a redirect turns one into the next.
struct Request {
  HttpUrl url;
  bool isDelete = false;
  const std::string* content = nullptr;  // nullptr: no content (GET, DELETE)
  bool withCredentials = true;           // Authorization and Cookie are sent
};

// What one transfer leaves behind. libcurl calls back into C++ through C
// frames, so a callback never lets an exception escape: it records it, stops
// the transfer, and the exception is raised once libcurl has returned.
struct Transfer {
  std::string body;
  std::exception_ptr error;
  bool bodyTooLarge = false;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count,
                       void* context) noexcept {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t length = size * count;
  const auto limit = static_cast<std::size_t>(HttpClient::kMaxResponseBodyBytes);
  if (length > limit - transfer->body.size()) {
    transfer->bodyTooLarge = true;
    return 0;
  }
  try {
    transfer->body.append(data, length);
  } catch (...) {
    transfer->error = std::current_exception();
    return 0;
  }
  return length;
}

template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  const CURLcode result = curl_easy_setopt(handle, option, value);
  if (result != CURLE_OK) {
    throw PlatformError(std::string("libcurl refused an option: ") +
                        curl_easy_strerror(result));
  }
}

// The trust store: libcurl's built-in bundle and directory, unless the
// standard OpenSSL variables name others.
void SetTrustStore(CURL* handle) {
  const char* file = std::getenv("SSL_CERT_FILE");
  if (file != nullptr && *file != '\0') SetOption(handle, CURLOPT_CAINFO, file);
  const char* directory = std::getenv("SSL_CERT_DIR");
  if (directory != nullptr && *directory != '\0') {
    SetOption(handle, CURLOPT_CAPATH, directory);
  }
}

void Append(HeaderList& list, const std::string& line) {
  curl_slist* extended = curl_slist_append(list.get(), line.c_str());
  if (extended == nullptr) throw std::bad_alloc();
  if (!list) list.reset(extended);
}

template <typename Headers>
HeaderList BuildHeaderList(const Headers& headers, const Request& request) {
  HeaderList list;
  bool hasContentType = false;
  bool hasExpect = false;
  for (const auto& header : headers) {
    if (!request.withCredentials &&
        (EqualsIgnoringCase(header.name, "Authorization") ||
         EqualsIgnoringCase(header.name, "Cookie"))) {
      continue;
    }
    hasContentType =
        hasContentType || EqualsIgnoringCase(header.name, "Content-Type");
    hasExpect = hasExpect || EqualsIgnoringCase(header.name, "Expect");
    // libcurl drops a "Name:" line; "Name;" is how it sends an empty value.
    Append(list, header.value.empty() ? header.name + ";"
                                      : header.name + ": " + header.value);
  }
  if (request.content != nullptr) {
    if (!hasContentType) {
      Append(list, std::string("Content-Type: ") + kJsonContentType);
    }
    // No "Expect: 100-continue" round trip before a large body.
    if (!hasExpect) Append(list, "Expect:");
  }
  return list;
}

// The message of a failed transfer: libcurl's detailed text where it wrote
// one, its general text for the code otherwise.
std::string FailureMessage(CURLcode result, const char* errorBuffer) {
  if (errorBuffer[0] != '\0') return errorBuffer;
  return curl_easy_strerror(result);
}

std::string InfoText(CURL* handle, CURLINFO info) {
  char* text = nullptr;
  if (curl_easy_getinfo(handle, info, &text) != CURLE_OK || text == nullptr) {
    return std::string();
  }
  return text;
}

}  // namespace

UnicodeString HttpResponse::readAsString() && {
  return DecodeResponseBody(std::move(body_), contentType_);
}

HttpClient::HttpClient() { EnsureCurlInitialised(); }

HttpClient::~HttpClient() = default;

void HttpClient::addHeader(const UnicodeString& name,
                           const UnicodeString& value) {
  if (!IsHttpToken(name.utf8())) {
    throw PlatformError("The header name is not valid: it must be a token");
  }
  if (value.utf8().find_first_of(std::string_view("\r\n\0", 3)) !=
      std::string::npos) {
    throw PlatformError("The header value is not valid: it holds CR, LF or NUL");
  }
  headers_.push_back({name.utf8(), value.utf8()});
}

HttpResponse HttpClient::sendPost(const UnicodeString& url,
                                  const UnicodeString& content) {
  return send(Method::kPost, url, &content);
}

HttpResponse HttpClient::sendGet(const UnicodeString& url) {
  return send(Method::kGet, url, nullptr);
}

HttpResponse HttpClient::sendDelete(const UnicodeString& url) {
  return send(Method::kDelete, url, nullptr);
}

HttpResponse HttpClient::send(Method method, const UnicodeString& url,
                              const UnicodeString* content) {
  Request request;
  request.url = ParseHttpUrl(url);
  request.isDelete = method == Method::kDelete;
  request.content = content == nullptr ? nullptr : &content->utf8();

  const EasyHandle handle(curl_easy_init());
  if (!handle) throw PlatformError("libcurl could not create a transfer");
  const auto deadline = std::chrono::steady_clock::now() + timeout_;

  // Redirects are followed here rather than by libcurl, so that every hop is
  // checked: the scheme, no step down from https to http, and no credentials
  // for another host.
  for (int redirects = 0;; ++redirects) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    Transfer transfer;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = handle.get();
    curl_easy_reset(curl);
    SetOption(curl, CURLOPT_URL, request.url.text.c_str());
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(curl, CURLOPT_HTTP_VERSION,
              static_cast<long>(CURL_HTTP_VERSION_1_1));
    SetOption(curl, CURLOPT_SSLVERSION,
              static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                  static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT));
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    SetTrustStore(curl);
    SetOption(curl, CURLOPT_TIMEOUT_MS,
              static_cast<long>(left.count() > 0 ? left.count() : 1));
    SetOption(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    SetOption(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    SetOption(curl, CURLOPT_WRITEDATA, &transfer);
    SetOption(curl, CURLOPT_MAXFILESIZE_LARGE,
              static_cast<curl_off_t>(kMaxResponseBodyBytes));
    if (request.content != nullptr) {
      SetOption(curl, CURLOPT_POST, 1L);
      SetOption(curl, CURLOPT_POSTFIELDS, request.content->data());
      SetOption(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                static_cast<curl_off_t>(request.content->size()));
    } else if (request.isDelete) {
      SetOption(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else {
      SetOption(curl, CURLOPT_HTTPGET, 1L);
    }
    const HeaderList headerList = BuildHeaderList(headers_, request);
    SetOption(curl, CURLOPT_HTTPHEADER, headerList.get());

    const CURLcode result = curl_easy_perform(curl);
    if (transfer.error) std::rethrow_exception(transfer.error);
    if (transfer.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      throw PlatformException(
          UnicodeString::fromValidUtf8(kSendFailure),
          PlatformError("The response body exceeds the limit of " +
                        std::to_string(kMaxResponseBodyBytes) + " bytes"));
    }
    if (result != CURLE_OK) {
      throw PlatformException(UnicodeString::fromValidUtf8(kSendFailure),
                              PlatformError(FailureMessage(result, errorBuffer)));
    }

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const std::string location = InfoText(curl, CURLINFO_REDIRECT_URL);
    if (!IsRedirect(status) || location.empty()) {
      return HttpResponse(static_cast<int>(status), std::move(transfer.body),
                          InfoText(curl, CURLINFO_CONTENT_TYPE));
    }
    if (redirects == kMaxRedirects) {
      throw PlatformError("Too many redirects: more than " +
                          std::to_string(kMaxRedirects));
    }
    HttpUrl next;
    try {
      next = ParseHttpUrl(DecodeUtf8(location));
    } catch (const PlatformException& refused) {
      throw PlatformError("The redirect was refused. " +
                          refused.message().utf8());
    }
    if (request.url.scheme == "https" && next.scheme == "http") {
      throw PlatformError("The redirect from https to http was refused");
    }
    if (next.scheme != request.url.scheme || next.host != request.url.host ||
        next.port != request.url.port) {
      request.withCredentials = false;
    }
    // 303 turns any request into a GET; 301 and 302 turn a POST into one, as
    // browsers and the platform's client do. 307 and 308 repeat the request.
    const bool becomesGet =
        status == 303 || ((status == 301 || status == 302) &&
                          request.content != nullptr);
    if (becomesGet) {
      request.content = nullptr;
      request.isDelete = false;
    }
    request.url = std::move(next);
  }
}

}  // namespace varnholt::platform

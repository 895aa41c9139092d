#include "Contenders.h"

#include <curl/curl.h>

#include <map>
#include <stdexcept>
#include <string>

#include "Varnholt.h"

namespace varnholt_bench {
namespace {

void Check(const char* who, const ExchangeCase& exchange, long status,
           std::size_t bodySize) {
  if (status != 200 || bodySize != exchange.expectedBodySize) {
    throw std::runtime_error(
        std::string(who) + ": " + exchange.method + " " + exchange.url +
        " answered " + std::to_string(status) + " with " +
        std::to_string(bodySize) + " bytes, expected 200 with " +
        std::to_string(exchange.expectedBodySize));
  }
}

class VarnholtCaller : public Caller {
 public:
  explicit VarnholtCaller(const ExchangeCase& exchange) : exchange_(exchange) {}

  void call() override {
    const std::pair<int, std::string> reply = Varnholt::doHttpRequestResponse(
        exchange_.method, exchange_.url, headers_, exchange_.body);
    Check("Varnholt", exchange_, reply.first, reply.second.size());
  }

 private:
  const ExchangeCase& exchange_;
  const std::map<std::string, std::string> headers_;
};

std::size_t AppendToString(char* data, std::size_t size, std::size_t count,
                           void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The headers that the library sends with a POST of JSON, so that both sides
// send the same request.
curl_slist* PostHeaders() {
  static curl_slist* const headers = [] {
    curl_slist* list = curl_slist_append(
        nullptr, "Content-Type: application/json; charset=utf-8");
    return curl_slist_append(list, "Expect:");
  }();
  return headers;
}

template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    throw std::runtime_error("libcurl refused an option");
  }
}

// What a careful libcurl user sets for one kind of call: HTTP/1.1, full
// certificate verification against the bundle file, no signals.
void Configure(CURL* handle, const ExchangeCase& exchange, std::string* body) {
  SetOption(handle, CURLOPT_URL, exchange.url.c_str());
  SetOption(handle, CURLOPT_HTTP_VERSION,
            static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(handle, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  SetOption(handle, CURLOPT_CAINFO, exchange.caBundle.c_str());
  SetOption(handle, CURLOPT_WRITEFUNCTION, &AppendToString);
  SetOption(handle, CURLOPT_WRITEDATA, body);
  if (exchange.method == "POST") {
    SetOption(handle, CURLOPT_POSTFIELDS, exchange.body.data());
    SetOption(handle, CURLOPT_POSTFIELDSIZE_LARGE,
              static_cast<curl_off_t>(exchange.body.size()));
    SetOption(handle, CURLOPT_HTTPHEADER, PostHeaders());
  } else {
    SetOption(handle, CURLOPT_HTTPGET, 1L);
  }
}

void Perform(const char* who, CURL* handle, const ExchangeCase& exchange,
             const std::string& body) {
  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string(who) + ": " + exchange.url + ": " +
                             curl_easy_strerror(result));
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  Check(who, exchange, status, body.size());
}

// The easy handle of one thread, closed when the thread ends.
struct ThreadHandle {
  ThreadHandle() : handle(curl_easy_init()) {}
  ~ThreadHandle() { curl_easy_cleanup(handle); }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  CURL* const handle;
};

thread_local ThreadHandle _threadHandle;

class ReusedHandleCaller : public Caller {
 public:
  explicit ReusedHandleCaller(const ExchangeCase& exchange)
      : exchange_(exchange), handle_(_threadHandle.handle) {
    if (handle_ == nullptr) throw std::runtime_error("curl_easy_init failed");
    // Options from the thread's previous case go; connections stay.
    curl_easy_reset(handle_);
    Configure(handle_, exchange_, &body_);
  }

  void call() override {
    body_.clear();
    Perform("reused handle", handle_, exchange_, body_);
  }

 private:
  const ExchangeCase& exchange_;
  CURL* const handle_;
  std::string body_;
};

class FreshHandleCaller : public Caller {
 public:
  explicit FreshHandleCaller(const ExchangeCase& exchange)
      : exchange_(exchange) {}

  void call() override {
    CURL* handle = curl_easy_init();
    if (handle == nullptr) throw std::runtime_error("curl_easy_init failed");
    std::string body;
    try {
      Configure(handle, exchange_, &body);
      Perform("fresh handle", handle, exchange_, body);
    } catch (...) {
      curl_easy_cleanup(handle);
      throw;
    }
    curl_easy_cleanup(handle);
  }

 private:
  const ExchangeCase& exchange_;
};

}  // namespace

const char* ContenderName(Contender contender) {
  switch (contender) {
    case Contender::kVarnholt:
      return "(1) Varnholt";
    case Contender::kReusedHandle:
      return "(2) reused handle";
    case Contender::kFreshHandle:
      return "(3) fresh handle";
  }
  return "?";
}

std::unique_ptr<Caller> MakeCaller(Contender contender,
                                   const ExchangeCase& exchange) {
  switch (contender) {
    case Contender::kVarnholt:
      return std::make_unique<VarnholtCaller>(exchange);
    case Contender::kReusedHandle:
      return std::make_unique<ReusedHandleCaller>(exchange);
    case Contender::kFreshHandle:
      return std::make_unique<FreshHandleCaller>(exchange);
  }
  throw std::logic_error("unknown contender");
}

}  // namespace varnholt_bench

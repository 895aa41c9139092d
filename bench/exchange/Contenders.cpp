#include "Contenders.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PeerCallers.h"
#include "Varnholt.h"

namespace varnholt_bench {
namespace {

class VarnholtCaller : public Caller {
 public:
  explicit VarnholtCaller(const ExchangeCase& exchange) : exchange_(exchange) {}

  void call() override {
    const std::string& url = exchange_.urlOfCall(calls_++);
    const std::pair<int, std::string> reply = Varnholt::doHttpRequestResponse(
        exchange_.method, url, exchange_.headers, exchange_.body);
    CheckAnswer("Varnholt", exchange_, url, reply.first, reply.second.size());
  }

 private:
  const ExchangeCase& exchange_;
  std::uint64_t calls_ = 0;
};

std::size_t AppendToString(char* data, std::size_t size, std::size_t count,
                           void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The content's type that the library sends with a POST, and the line that
// keeps libcurl from sending "Expect: 100-continue".
constexpr char kJsonContentType[] =
    "Content-Type: application/json; charset=utf-8";
constexpr char kNoExpect[] = "Expect:";

// The headers that the library sends with a POST of JSON, so that both sides
// send the same request.
curl_slist* PostHeaders() {
  static curl_slist* const headers = [] {
    curl_slist* list = curl_slist_append(nullptr, kJsonContentType);
    return curl_slist_append(list, kNoExpect);
  }();
  return headers;
}

using HeaderList = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

bool CaseNamesHeader(const ExchangeCase& exchange, const char* name) {
  return std::any_of(exchange.headers.begin(), exchange.headers.end(),
                     [name](const auto& header) {
                       return strcasecmp(header.first.c_str(), name) == 0;
                     });
}

// The header lines of a raw libcurl contender for the case: the case's
// own, in the map's order ("Name;" for an empty value, as libcurl takes
// one), then, with `libraryHeaders`, the User-Agent and Accept-Encoding
// that the library adds, and with POST the content's type and the empty
// Expect: that the library sends; each of these only where the case does
// not name it. Null where there is no line.
HeaderList RequestHeaders(const ExchangeCase& exchange, bool libraryHeaders) {
  std::vector<std::string> lines;
  for (const auto& header : exchange.headers) {
    lines.push_back(header.second.empty()
                        ? header.first + ";"
                        : header.first + ": " + header.second);
  }
  const auto unlessNamed = [&](const char* name, const std::string& line) {
    if (!CaseNamesHeader(exchange, name)) lines.push_back(line);
  };
  if (libraryHeaders) {
    unlessNamed("User-Agent", "User-Agent: Varnholt/" VARNHOLT_VERSION);
    unlessNamed("Accept-Encoding", "Accept-Encoding: gzip, deflate, br, zstd");
  }
  if (exchange.method == "POST") {
    unlessNamed("Content-Type", kJsonContentType);
    unlessNamed("Expect", kNoExpect);
  }
  HeaderList list(nullptr, &curl_slist_free_all);
  for (const std::string& line : lines) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (longer == nullptr) throw std::runtime_error("curl_slist_append failed");
    if (!list) list.reset(longer);
  }
  return list;
}

template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    throw std::runtime_error("libcurl refused an option");
  }
}

// What a careful libcurl user sets for one kind of call: HTTP/1.1, full
// certificate verification against the bundle file (and no CA directory:
// Debian's libcurl names one by default, which also keeps libcurl from
// caching the parsed bundle on a multi handle), no signals.
void Configure(CURL* handle, const ExchangeCase& exchange, std::string* body) {
  SetOption(handle, CURLOPT_URL, exchange.url.c_str());
  SetOption(handle, CURLOPT_HTTP_VERSION,
            static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(handle, CURLOPT_NOSIGNAL, 1L);
  SetOption(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  SetOption(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  SetOption(handle, CURLOPT_CAINFO, exchange.caBundle.c_str());
  SetOption(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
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

// Checks the outcome of a transfer that handle has made.
void CheckTransfer(const char* who, CURL* handle, CURLcode result,
                   const ExchangeCase& exchange, const std::string& url,
                   const std::string& body) {
  if (result != CURLE_OK) {
    throw std::runtime_error(std::string(who) + ": " + url + ": " +
                             curl_easy_strerror(result));
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  CheckAnswer(who, exchange, url, status, body.size());
}

void Perform(const char* who, CURL* handle, const ExchangeCase& exchange,
             const std::string& url, const std::string& body) {
  CheckTransfer(who, handle, curl_easy_perform(handle), exchange, url, body);
}

// Points handle at the URL of call number `call` where the case has more
// than one (else Configure has).
void SetCallUrl(CURL* handle, const ExchangeCase& exchange,
                std::uint64_t call) {
  if (!exchange.urls.empty()) {
    SetOption(handle, CURLOPT_URL, exchange.urlOfCall(call).c_str());
  }
}

using EasyHandle = std::unique_ptr<CURL, void (*)(CURL*)>;

EasyHandle NewEasyHandle() {
  EasyHandle handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) throw std::runtime_error("curl_easy_init failed");
  return handle;
}

// The easy handle of one thread, closed when the thread ends.
struct ThreadHandle {
  ThreadHandle() : handle(curl_easy_init()) {}
  ~ThreadHandle() { curl_easy_cleanup(handle); }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  CURL* const handle;
};

// One for each contender that reuses a handle, so that each keeps its own
// connections and neither sets up the other's handle.
thread_local ThreadHandle _bareHandle;
thread_local ThreadHandle _sameRequestHandle;

// Calls on the thread's handle, set up for the case, with the header lines
// of headers instead of Configure's where there are any.
class ReusedHandleCaller : public Caller {
 public:
  ReusedHandleCaller(const char* who, ThreadHandle& thread,
                     const ExchangeCase& exchange, HeaderList headers)
      : who_(who),
        exchange_(exchange),
        handle_(thread.handle),
        headers_(std::move(headers)) {
    if (handle_ == nullptr) throw std::runtime_error("curl_easy_init failed");
    // Options from the thread's previous case go; connections stay.
    curl_easy_reset(handle_);
    Configure(handle_, exchange_, &body_);
    if (headers_) SetOption(handle_, CURLOPT_HTTPHEADER, headers_.get());
  }

  void call() override {
    body_.clear();
    SetCallUrl(handle_, exchange_, calls_);
    Perform(who_, handle_, exchange_, exchange_.urlOfCall(calls_++), body_);
  }

 private:
  const char* const who_;
  const ExchangeCase& exchange_;
  CURL* const handle_;
  const HeaderList headers_;
  std::string body_;
  std::uint64_t calls_ = 0;
};

class FreshHandleCaller : public Caller {
 public:
  explicit FreshHandleCaller(const ExchangeCase& exchange)
      : exchange_(exchange) {}

  void call() override {
    const EasyHandle handle = NewEasyHandle();
    std::string body;
    Configure(handle.get(), exchange_, &body);
    SetCallUrl(handle.get(), exchange_, calls_);
    Perform("fresh handle", handle.get(), exchange_,
            exchange_.urlOfCall(calls_++), body);
  }

 private:
  const ExchangeCase& exchange_;
  std::uint64_t calls_ = 0;
};

// Runs easy on multi to the end of the transfer, as curl_easy_perform runs
// it on a multi handle of its own.
CURLcode PerformOnMulti(CURLM* multi, CURL* easy) {
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_FAILED_INIT;
  int running = 1;
  while (curl_multi_perform(multi, &running) == CURLM_OK) {
    if (running == 0) {
      int queued = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  curl_multi_remove_handle(multi, easy);
  return result;
}

// A process-wide pool of connections as a careful libcurl user would build
// one: a mutex-guarded stack of holders, each a multi handle (whose
// connection cache keeps one idle connection for each of up to
// kHostsPerHolder hosts) with one easy handle that its calls reuse, set up
// again only for another case; every easy handle on one share of TLS
// sessions, with lock functions. The last holder given back is the next
// one taken, so a thread that calls again soon gets its own back. The pool
// has no bound (it holds as many holders as calls were ever made at once)
// and is never destroyed.
class RawPool {
 public:
  static constexpr long kHostsPerHolder = 64;

  struct Holder {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    const ExchangeCase* configuredFor = nullptr;
    std::string body;  // of the last call
  };

  static RawPool& Instance() {
    static RawPool* const pool = new RawPool;
    return *pool;
  }

  Holder* checkOut() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        Holder* holder = idle_.back();
        idle_.pop_back();
        return holder;
      }
    }
    auto holder = std::make_unique<Holder>();
    holder->multi = curl_multi_init();
    holder->easy = curl_easy_init();
    if (holder->multi == nullptr || holder->easy == nullptr) {
      throw std::runtime_error("raw pool: libcurl cannot make a holder");
    }
    if (curl_multi_setopt(holder->multi, CURLMOPT_MAXCONNECTS,
                          kHostsPerHolder) != CURLM_OK) {
      throw std::runtime_error("libcurl refused CURLMOPT_MAXCONNECTS");
    }
    return holder.release();
  }

  void giveBack(Holder* holder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(holder);
  }

  CURLSH* share() const { return share_; }

 private:
  RawPool() : share_(curl_share_init()) {
    if (share_ == nullptr ||
        curl_share_setopt(share_, CURLSHOPT_SHARE,
                          CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK ||
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock) != CURLSHE_OK ||
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock) !=
            CURLSHE_OK ||
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this) != CURLSHE_OK) {
      throw std::runtime_error("raw pool: libcurl cannot make the share");
    }
  }

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
    static_cast<RawPool*>(pool)->locks_[data].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* pool) {
    static_cast<RawPool*>(pool)->locks_[data].unlock();
  }

  std::mutex mutex_;
  std::vector<Holder*> idle_;
  CURLSH* const share_;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

class RawPoolCaller : public Caller {
 public:
  explicit RawPoolCaller(const ExchangeCase& exchange) : exchange_(exchange) {}

  void call() override {
    RawPool& pool = RawPool::Instance();
    RawPool::Holder* holder = pool.checkOut();
    try {
      if (holder->configuredFor != &exchange_) {
        curl_easy_reset(holder->easy);
        holder->configuredFor = nullptr;
        Configure(holder->easy, exchange_, &holder->body);
        SetOption(holder->easy, CURLOPT_SHARE, pool.share());
        holder->configuredFor = &exchange_;
      }
      holder->body.clear();
      SetCallUrl(holder->easy, exchange_, calls_);
      CheckTransfer("raw pool", holder->easy,
                    PerformOnMulti(holder->multi, holder->easy), exchange_,
                    exchange_.urlOfCall(calls_++), holder->body);
    } catch (...) {
      pool.giveBack(holder);
      throw;
    }
    pool.giveBack(holder);
  }

 private:
  const ExchangeCase& exchange_;
  std::uint64_t calls_ = 0;
};

// The trust store of the case, loaded once for the process and shared by
// every TLS context, as a client that keeps one X509_STORE does.
X509_STORE* SharedTrustStore(const std::string& bundle) {
  static X509_STORE* const store = [&bundle] {
    X509_STORE* loaded = X509_STORE_new();
    if (loaded == nullptr ||
        X509_STORE_load_file(loaded, bundle.c_str()) != 1) {
      throw std::runtime_error("cannot load the trust store " + bundle);
    }
    // OpenSSL caches each certificate's extensions on first use; doing it
    // now keeps concurrent verifications from racing to.
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(loaded);
    for (int index = 0; index < sk_X509_OBJECT_num(objects); ++index) {
      X509* certificate =
          X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, index));
      if (certificate != nullptr) X509_check_purpose(certificate, -1, 0);
    }
    return loaded;
  }();
  return store;
}

CURLcode UseTrustStore(CURL*, void* sslContext, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext),
                          static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

// What a thread of the per-thread design owns: a multi handle with its
// connection cache (libcurl's default size) and the thread's TLS sessions,
// closed when the thread ends.
struct ThreadConnections {
  ThreadConnections() : multi(curl_multi_init()), share(curl_share_init()) {
    if (share != nullptr) {
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  }
  ~ThreadConnections() {
    curl_multi_cleanup(multi);
    curl_share_cleanup(share);
  }
  ThreadConnections(const ThreadConnections&) = delete;
  ThreadConnections& operator=(const ThreadConnections&) = delete;
  CURLM* const multi;
  CURLSH* const share;
};

thread_local ThreadConnections _threadConnections;

// The design that keeps connections per thread: a fresh easy handle per
// call on the thread's multi handle and share, verified against the trust
// store that the process loaded once.
class PerThreadDesignCaller : public Caller {
 public:
  explicit PerThreadDesignCaller(const ExchangeCase& exchange)
      : exchange_(exchange),
        connections_(_threadConnections),
        store_(SharedTrustStore(exchange.caBundle)) {
    if (connections_.multi == nullptr || connections_.share == nullptr) {
      throw std::runtime_error("per-thread design: libcurl failed");
    }
  }

  void call() override {
    const EasyHandle handle = NewEasyHandle();
    std::string body;
    Configure(handle.get(), exchange_, &body);
    SetOption(handle.get(), CURLOPT_CAINFO, static_cast<const char*>(nullptr));
    SetOption(handle.get(), CURLOPT_SSL_CTX_FUNCTION, &UseTrustStore);
    SetOption(handle.get(), CURLOPT_SSL_CTX_DATA, static_cast<void*>(store_));
    SetOption(handle.get(), CURLOPT_SHARE, connections_.share);
    SetCallUrl(handle.get(), exchange_, calls_);
    CheckTransfer("per-thread design", handle.get(),
                  PerformOnMulti(connections_.multi, handle.get()), exchange_,
                  exchange_.urlOfCall(calls_++), body);
  }

 private:
  const ExchangeCase& exchange_;
  ThreadConnections& connections_;
  X509_STORE* const store_;
  std::uint64_t calls_ = 0;
};

}  // namespace

void CheckAnswer(const char* who, const ExchangeCase& exchange,
                 const std::string& url, long status, std::size_t bodySize) {
  if (status != 200 || bodySize != exchange.expectedBodySize) {
    throw std::runtime_error(std::string(who) + ": " + exchange.method + " " +
                             url + " answered " + std::to_string(status) +
                             " with " + std::to_string(bodySize) +
                             " bytes, expected 200 with " +
                             std::to_string(exchange.expectedBodySize));
  }
}

const char* ContenderName(Contender contender) {
  switch (contender) {
    case Contender::kVarnholt:
      return "(1) Varnholt";
    case Contender::kReusedHandle:
      return "(2) reused handle";
    case Contender::kSameRequest:
      return "same request";
    case Contender::kFreshHandle:
      return "(3) fresh handle";
    case Contender::kRawPool:
      return "(4) raw pool";
    case Contender::kPerThreadDesign:
      return "(5) per-thread";
    case Contender::kCppHttplib:
      return "cpp-httplib";
    case Contender::kPoco:
      return "Poco";
    case Contender::kBeast:
      return "Beast";
  }
  return "?";
}

std::unique_ptr<Caller> MakeCaller(Contender contender,
                                   const ExchangeCase& exchange) {
  switch (contender) {
    case Contender::kVarnholt:
      return std::make_unique<VarnholtCaller>(exchange);
    case Contender::kReusedHandle:
      return std::make_unique<ReusedHandleCaller>(
          "reused handle", _bareHandle, exchange,
          RequestHeaders(exchange, false));
    case Contender::kSameRequest:
      return std::make_unique<ReusedHandleCaller>(
          "same request", _sameRequestHandle, exchange,
          RequestHeaders(exchange, true));
    case Contender::kFreshHandle:
      return std::make_unique<FreshHandleCaller>(exchange);
    case Contender::kRawPool:
      return std::make_unique<RawPoolCaller>(exchange);
    case Contender::kPerThreadDesign:
      return std::make_unique<PerThreadDesignCaller>(exchange);
    case Contender::kCppHttplib:
      return MakeHttplibCaller(exchange);
    case Contender::kPoco:
      return MakePocoCaller(exchange);
    case Contender::kBeast:
      return MakeBeastCaller(exchange);
  }
  throw std::logic_error("unknown contender");
}

}  // namespace varnholt_bench

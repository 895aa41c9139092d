#include "platform/posix/TrustStore.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "platform/PlatformException.h"
#include "platform/posix/CurlOption.h"
#include "platform/posix/ProcessLife.h"
#include "platform/posix/ServerCertificateChecks.h"
#include "platform/posix/TlsClosure.h"

namespace varnholt::platform {
namespace {

struct Locations {
  std::string file;
  std::string directory;
};

// libcurl's built-in locations, as the library it runs on reports them.
// Made with new, not in a NeverDestroyed (ProcessLife.h): a late call may
// read the paths at any time, so nothing gives them back, and a copy of
// the library that is unloaded leaves them behind; so they stay reachable
// from an object that LeakSanitizer traces to the program that unloaded it
// (tests/sanitizers/lsan.supp).
const Locations& BuiltInLocations() {
  static const Locations& builtIn = *new Locations([] {
    Locations locations;
    CURL* probe = curl_easy_init();
    if (probe == nullptr) return locations;
    char* file = nullptr;
    char* directory = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &file) == CURLE_OK &&
        file != nullptr) {
      locations.file = file;
    }
    if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &directory) == CURLE_OK &&
        directory != nullptr) {
      locations.directory = directory;
    }
    curl_easy_cleanup(probe);
    return locations;
  }());
  return builtIn;
}

// The locations that a connection made now would use: the environment's
// where it names them, else libcurl's own. Views, so that the common case,
// the same locations as the last call's, copies nothing.
struct LocationsInUse {
  std::string_view file;
  std::string_view directory;

  bool operator==(const Locations& other) const {
    return file == other.file && directory == other.directory;
  }
  Locations copy() const {
    return Locations{std::string(file), std::string(directory)};
  }
};

LocationsInUse CurrentLocations() {
  const Locations& builtIn = BuiltInLocations();
  LocationsInUse locations{builtIn.file, builtIn.directory};
  const char* file = std::getenv("SSL_CERT_FILE");
  if (file != nullptr && *file != '\0') locations.file = file;
  const char* directory = std::getenv("SSL_CERT_DIR");
  if (directory != nullptr && *directory != '\0') {
    locations.directory = directory;
  }
  return locations;
}

bool LibcurlUsesOpenSsl() {
  static const bool openSsl = [] {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr &&
           std::strncmp(info->ssl_version, "OpenSSL/", 8) == 0;
  }();
  return openSsl;
}

// OpenSSL works out a certificate's extensions (key identifiers and the
// like) on first use and stores them in the certificate; concurrent first
// uses of one shared certificate race. Working them out once, while the
// store belongs to one thread, leaves only reads for the connections.
void CacheCertificateExtensions(X509_STORE* store) {
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
    if (certificate != nullptr) X509_check_purpose(certificate, -1, 0);
  }
}

// Loads a store as libcurl would for one connection, with the flags it sets
// (an intermediate certificate in the store may anchor a chain, and trusted
// certificates are preferred when building one), and with the checks of the
// server's own certificate that libcurl leaves out.
X509_STORE* Load(const Locations& locations) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) throw std::bad_alloc();
  if (!locations.file.empty() &&
      X509_STORE_load_file(store, locations.file.c_str()) != 1) {
    X509_STORE_free(store);
    throw PlatformError("The CA certificates could not be read from " +
                        locations.file);
  }
  if (!locations.directory.empty() &&
      X509_STORE_load_path(store, locations.directory.c_str()) != 1) {
    X509_STORE_free(store);
    throw PlatformError("The CA certificate directory could not be read: " +
                        locations.directory);
  }
  X509_STORE_set_flags(store,
                       X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
  AddServerCertificateChecks(store);
  CacheCertificateExtensions(store);
  return store;
}

// Prepares the TLS context of each new connection: the shared store, and
// the record of how the connection ends.
CURLcode PrepareContext(CURL* /*handle*/, void* sslContext, void* data) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  // set1 takes a reference of its own: the context may outlive the call.
  SSL_CTX_set1_cert_store(context, static_cast<X509_STORE*>(data));
  CloseNotifyWatch::Install(context);
  return CURLE_OK;
}

}  // namespace

struct TrustStore::Shared {
  explicit Shared(Locations where) : locations(std::move(where)) {}
  ~Shared() {
    if (store != nullptr) X509_STORE_free(store);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  X509_STORE* loadedStore() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (store == nullptr) store = Load(locations);
    return store;
  }

  const Locations locations;
  std::mutex mutex;
  X509_STORE* store = nullptr;
};

namespace {

// The store a thread used last, and the fork generation it was current in.
struct LastTrustStore {
  TrustStore store;
  ForkGeneration forkGeneration;
};

// The current store and the fork generation it was made in.
struct CurrentStore {
  // Guards which generation is current, and the two below.
  ForkSafeMutex mutex;
  std::shared_ptr<TrustStore::Shared> shared;
  ForkGeneration forkGeneration;
};

CurrentStore& TheCurrentStore() { return Lasting<CurrentStore>(); }

}  // namespace

TrustStore TrustStore::Current() {
  CurrentStore& current = TheCurrentStore();
  static std::atomic<unsigned> generation{0};

  const LocationsInUse locations = CurrentLocations();
  // Each thread keeps the store it used last: while no thread has made a
  // new one and this thread's locations are the same, no lock is taken.
  LastTrustStore* last = ThreadState<LastTrustStore>();
  if (last != nullptr && last->store.shared_ &&
      last->store.generation_ == generation.load() &&
      last->forkGeneration.isCurrent() &&
      locations == last->store.shared_->locations) {
    return last->store;
  }
  const std::lock_guard<std::mutex> lock(current.mutex);
  if (!current.shared || !(locations == current.shared->locations) ||
      !current.forkGeneration.isCurrent()) {
    current.shared = std::make_shared<Shared>(locations.copy());
    current.forkGeneration = ForkGeneration();
    generation.fetch_add(1);
  }
  TrustStore store;
  store.shared_ = current.shared;
  store.generation_ = generation.load();
  if (last != nullptr) {
    last->store = store;
    last->forkGeneration = ForkGeneration();
  }
  return store;
}

void TrustStore::Release() noexcept {
  std::shared_ptr<Shared> released;
  CurrentStore& current = TheCurrentStore();
  const std::lock_guard<std::mutex> lock(current.mutex);
  // A fork() parent's store is left as it is: its lock may have been held
  // by a thread the child does not have.
  if (current.forkGeneration.isCurrent()) released.swap(current.shared);
}

void TrustStore::applyTo(CURL* handle) const {
  const Locations& locations = shared_->locations;
  if (!LibcurlUsesOpenSsl()) {
    if (!locations.file.empty()) {
      SetOption(handle, CURLOPT_CAINFO, locations.file.c_str());
    }
    if (!locations.directory.empty()) {
      SetOption(handle, CURLOPT_CAPATH, locations.directory.c_str());
    }
    return;
  }
  // libcurl loads nothing itself; the shared store takes the place of the
  // empty one it would have filled.
  X509_STORE* store = shared_->loadedStore();
  SetOption(handle, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  SetOption(handle, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  SetOption(handle, CURLOPT_SSL_CTX_FUNCTION, &PrepareContext);
  SetOption(handle, CURLOPT_SSL_CTX_DATA, store);
}

}  // namespace varnholt::platform

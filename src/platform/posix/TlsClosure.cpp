#include "platform/posix/TlsClosure.h"

#include <new>

namespace varnholt::platform {
namespace {

using Record = std::shared_ptr<std::atomic<bool>>;

// Frees a connection's record with its SSL object; a transfer that follows
// it keeps its own reference.
void FreeRecord(void* /*parent*/, void* record, CRYPTO_EX_DATA* /*data*/,
                int /*index*/, long /*argl*/, void* /*argp*/) {
  delete static_cast<Record*>(record);
}

// The slot of the record in each SSL object, or -1 where OpenSSL has none.
int RecordIndex() noexcept {
  static const int index =
      SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &FreeRecord);
  return index;
}

// Sees every alert, the client's own (SSL_CB_WRITE_ALERT) included.
void NoteAlert(const SSL* tls, int where, int alert) {
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT ||
      (alert & 0xff) != SSL_AD_CLOSE_NOTIFY) {
    return;
  }
  auto* record = static_cast<Record*>(SSL_get_ex_data(tls, RecordIndex()));
  if (record != nullptr) (*record)->store(true);
}

}  // namespace

void CloseNotifyWatch::Install(SSL_CTX* context) noexcept {
  if (RecordIndex() >= 0) SSL_CTX_set_info_callback(context, &NoteAlert);
}

void CloseNotifyWatch::follow(CURL* handle) noexcept {
  received_.reset();
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK ||
      session == nullptr || session->backend != CURLSSLBACKEND_OPENSSL ||
      session->internals == nullptr || RecordIndex() < 0) {
    return;
  }
  auto* tls = static_cast<SSL*>(session->internals);
  if (SSL_CTX_get_info_callback(SSL_get_SSL_CTX(tls)) != &NoteAlert) return;
  auto* record = static_cast<Record*>(SSL_get_ex_data(tls, RecordIndex()));
  if (record == nullptr) {
    try {
      record = new Record(std::make_shared<std::atomic<bool>>(false));
    } catch (const std::bad_alloc&) {
      return;  // unknown, as where OpenSSL is not in use
    }
    if (SSL_set_ex_data(tls, RecordIndex(), record) != 1) {
      delete record;
      return;
    }
  }
  received_ = *record;
}

bool CloseNotifyWatch::closeNotifyReceived() const noexcept {
  return !received_ || received_->load();
}

std::string TlsClosureFailure(bool responseBegan) {
  if (responseBegan) {
    return "The server ended the TLS connection without closing it "
           "properly, so the response may be cut short";
  }
  return "The server ended the TLS connection without closing it properly, "
         "before any response arrived";
}

}  // namespace varnholt::platform

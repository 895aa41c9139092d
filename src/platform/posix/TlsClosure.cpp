#include "platform/posix/TlsClosure.h"

namespace varnholt::platform {
namespace {

// The connection that the thread's transfer follows, and whether its
// close_notify has arrived. Trivially destructible, so a call late in the
// thread's life finds it too.
struct Followed {
  const SSL* tls;
  bool closeNotify;
};
thread_local Followed _followed = {nullptr, false};

// Sees every alert, the client's own (SSL_CB_WRITE_ALERT) included, on
// the thread that reads or writes it: the alerts of a connection that a
// thread closes for the pool are not its transfer's.
void NoteAlert(const SSL* tls, int where, int alert) {
  if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT &&
      (alert & 0xff) == SSL_AD_CLOSE_NOTIFY && tls == _followed.tls) {
    _followed.closeNotify = true;
  }
}

}  // namespace

void CloseNotifyWatch::Install(SSL_CTX* context) noexcept {
  SSL_CTX_set_info_callback(context, &NoteAlert);
}

void CloseNotifyWatch::follow(CURL* handle) noexcept {
  followed_ = nullptr;
  curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK ||
      session == nullptr || session->backend != CURLSSLBACKEND_OPENSSL ||
      session->internals == nullptr) {
    return;
  }
  const auto* tls = static_cast<const SSL*>(session->internals);
  if (SSL_CTX_get_info_callback(SSL_get_SSL_CTX(tls)) != &NoteAlert) return;
  followed_ = tls;
  _followed = {tls, false};
}

bool CloseNotifyWatch::closeNotifyReceived() const noexcept {
  return followed_ == nullptr ||
         (_followed.tls == followed_ && _followed.closeNotify);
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

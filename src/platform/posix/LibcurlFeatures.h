#ifndef VARNHOLT_PLATFORM_POSIX_LIBCURLFEATURES_H_
#define VARNHOLT_PLATFORM_POSIX_LIBCURLFEATURES_H_

namespace varnholt::platform {

// What the libcurl loaded at run time can be trusted with, where versions
// differ; the one place that decides by version.

// Whether an easy handle may serve one transfer after another, keeping its
// options (TransferHandle). libcurl before 8.1 reads freed memory when a
// reused handle meets a header line that starts with whitespace (curl
// issue 11101), so there every transfer gets a fresh handle.
bool EasyHandlesCanBeReused() noexcept;

// Whether libcurl itself refuses to reuse an idle connection on which input
// waits or whose peer has closed it (it polls the connection before reuse
// and takes anything readable for a dead connection), so that the socket
// watch of ConnectionSockets would only look a second time. libcurl 7.88
// reuses such a connection and reads the bytes as the next answer; 8.14.1
// refuses it. The versions between are not tested, so they keep the watch.
bool LibcurlRefusesUncleanConnections() noexcept;

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_POSIX_LIBCURLFEATURES_H_

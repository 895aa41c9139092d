# The libcurl builds the Linux suites run against: the system's and, where
# that is Debian 12's 7.88.1, libcurl 8.14.1 from bookworm-backports too,
# unpacked (not installed) by scripts/install-deps. Sourced by scripts/test,
# scripts/test-sanitizers and scripts/install-deps.
#
#   LibcurlVersions    prints the versions to run against, one a line
#   WithLibcurl VERSION DIR CMD...
#                      runs CMD with VARNHOLT_EXPECT_LIBCURL=VERSION, the
#                      version the suite must find; for the backported one
#                      with its library, unpacked into DIR, first on
#                      LD_LIBRARY_PATH

varnholt_backported_libcurl=8.14.1

_SystemLibcurl() {
  curl-config --version | sed 's/^libcurl //'
}

LibcurlVersions() {
  local system
  system=$(_SystemLibcurl)
  echo "$system"
  if [[ $system == 7.* ]]; then
    echo "$varnholt_backported_libcurl"
  fi
}

WithLibcurl() {
  local version=$1 directory=$2 library
  shift 2
  if [[ $version == "$(_SystemLibcurl)" ]]; then
    VARNHOLT_EXPECT_LIBCURL=$version "$@"
    return
  fi
  library=$("$(dirname "${BASH_SOURCE[0]}")/../install-deps" \
    --unpack-libcurl-backports "$directory" | tail -n 1) || {
    echo "libcurl $version from backports could not be unpacked into $directory" >&2
    return 1
  }
  LD_LIBRARY_PATH=$library${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    VARNHOLT_EXPECT_LIBCURL=$version "$@"
}

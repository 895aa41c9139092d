# The libcurl builds the Linux suites run against: the system's and, where
# that is Debian 12's 7.88.1, libcurl 8.14.1 from bookworm-backports too,
# unpacked (not installed) by scripts/install-deps. Sourced by scripts/test,
# scripts/test-sanitizers, scripts/test-arm64 and scripts/install-deps.
#
#   LibcurlVersions [SYSROOT]
#                      prints the versions to run against, one a line: the
#                      system's, or the one in SYSROOT (an arm64 sysroot,
#                      scripts/install-deps --unpack-arm64-sysroot), and
#                      8.14.1 where that is 7.88.1
#   WithLibcurl [--arch ARCH SYSROOT] VERSION DIR CMD...
#                      runs CMD with VARNHOLT_EXPECT_LIBCURL=VERSION, the
#                      version the suite must find; for the backported one
#                      with its library, unpacked into DIR, first on
#                      LD_LIBRARY_PATH. With --arch, for programs of
#                      architecture ARCH whose libraries are in SYSROOT

varnholt_backported_libcurl=8.14.1

# The version of the system's libcurl, or of the one in the sysroot $1.
_SystemLibcurl() {
  "${1:-}${1:+/usr/bin/}curl-config" --version | sed 's/^libcurl //'
}

LibcurlVersions() {
  local system
  system=$(_SystemLibcurl "${1:-}")
  echo "$system"
  if [[ $system == 7.* ]]; then
    echo "$varnholt_backported_libcurl"
  fi
}

WithLibcurl() {
  local archOption=() sysroot=""
  if [[ $1 == --arch ]]; then
    archOption=("$2")
    sysroot=$3
    shift 3
  fi
  local version=$1 directory=$2 library
  shift 2
  if [[ $version == "$(_SystemLibcurl "$sysroot")" ]]; then
    VARNHOLT_EXPECT_LIBCURL=$version "$@"
    return
  fi
  library=$("$(dirname "${BASH_SOURCE[0]}")/../install-deps" \
    --unpack-libcurl-backports "$directory" "${archOption[@]}" | tail -n 1) || {
    echo "libcurl $version from backports could not be unpacked into $directory" >&2
    return 1
  }
  LD_LIBRARY_PATH=$library${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    VARNHOLT_EXPECT_LIBCURL=$version "$@"
}

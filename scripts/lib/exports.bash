# The export checks: the library, libVarnholt.so or Varnholt.dll, exports the
# four operations of class Varnholt and nothing else; the C interface's
# library exports its C functions and nothing else. Sourced by scripts/test
# (the installed ELF libraries) and scripts/test-windows (the DLLs).
#
#   CheckExports FILE   fails, saying what FILE exports, unless it exports
#                       exactly those operations; a name ending in .dll is
#                       read with the mingw-w64 objdump, any other with nm
#   CheckCExports FILE  the same for the C library, libvarnholt-c.so or
#                       VarnholtC.dll: exactly the functions of varnholt_c.h

# The operations, demangled, one a line; the two overloads of
# doHttpRequestResponse differ only in their parameter lists, which
# _OperationNames takes off.
_ExpectedOperations() {
  printf '%s\n' \
    "Varnholt::doHttpRequestResponse" "Varnholt::doHttpRequestResponse" \
    "Varnholt::operator=(Varnholt const&)" "Varnholt::operator=(Varnholt&&)" |
    LC_ALL=C sort
}

# The demangled names of what FILE exports, one a line.
_ExportedNames() {
  if [[ $1 == *.dll ]]; then
    x86_64-w64-mingw32-objdump -p "$1" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p'
  else
    nm -D --defined-only -P "$1" | cut -d' ' -f1 | sed 's/@.*//'
  fi | c++filt | LC_ALL=C sort
}

_OperationNames() {
  sed 's/^\(Varnholt::doHttpRequestResponse\)(.*/\1/' | LC_ALL=C sort
}

# Passes where the names $3 are the expected $4; else says what FILE $1
# exports ($2, whole) against what $5 names.
_CompareExports() {
  local file=$1 exported=$2 names=$3 expected=$4 what=$5
  if [[ $names != "$expected" ]]; then
    echo "export check: $file exports" >&2
    echo "$exported" >&2
    echo "export check: expected exactly $what:" >&2
    echo "$expected" >&2
    return 1
  fi
  echo "$(basename "$file") exports exactly:"
  echo "$names"
}

CheckExports() {
  local file=$1 exported
  exported=$(_ExportedNames "$file") || return 1
  _CompareExports "$file" "$exported" "$(_OperationNames <<<"$exported")" \
    "$(_ExpectedOperations)" "these operations of Varnholt"
}

# The functions of the C interface, varnholt_c.h.
_ExpectedCFunctions() {
  printf '%s\n' varnholt_free varnholt_request | LC_ALL=C sort
}

CheckCExports() {
  local file=$1 exported
  exported=$(_ExportedNames "$file") || return 1
  _CompareExports "$file" "$exported" "$exported" "$(_ExpectedCFunctions)" \
    "the functions of varnholt_c.h"
}

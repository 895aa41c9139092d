# Network isolation for the suites: a command runs in a network namespace of
# its own, with loopback as its only interface, so that no test can reach
# anything beyond this machine. Sourced by scripts/test,
# scripts/test-sanitizers and scripts/test-windows.
#
#   NetworkNamespace   prints the words that give a command such a namespace
#                      ("unshare -n", or "unshare -rn" where only a user
#                      namespace of its own allows it); fails where the
#                      machine allows neither
#   ProbeIsolation     finds out, once, whether the machine allows it, and
#                      says so
#   Isolated CMD...    runs CMD in such a namespace where the machine allows
#                      it, else as it is (probing first, if no call did)

NetworkNamespace() {
  local isolation
  for isolation in "unshare -n" "unshare -rn"; do
    if $isolation sh -c 'ip link set lo up' 2>/dev/null; then
      echo "$isolation"
      return 0
    fi
  done
  return 1
}

ProbeIsolation() {
  [[ -z ${_isolation+set} ]] || return 0
  _isolation=$(NetworkNamespace) || _isolation=""
  if [[ -n $_isolation ]]; then
    echo "== the tests run in a network namespace of their own, loopback only ($_isolation)"
  else
    echo "note: this machine allows no network namespace here; the network is not isolated"
  fi
}

Isolated() {
  ProbeIsolation
  if [[ -n $_isolation ]]; then
    $_isolation sh -c 'ip link set lo up && exec "$@"' sh "$@"
  else
    "$@"
  fi
}

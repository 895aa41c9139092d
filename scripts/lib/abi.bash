# The ABI check: an installed library's interface, as libabigail reads it
# from the library's debugging information, against the baseline of the
# release that fixed it, abi/SONAME.abi (for the amd64 build). The export
# check compares the names the library exports; this one also their types:
# a changed return or parameter type, a changed size or layout of a type
# that crosses the interface. Sourced by scripts/test and
# scripts/write-abi-baseline.
#
#   AbiDump FILE            prints FILE's interface (abidw), without the
#                           paths of the machine it was built on
#   CheckAbi FILE BASELINE  passes where abidiff finds FILE's interface the
#                           same as BASELINE's; else prints abidiff's report
#                           and fails

# Only what the exported functions reach; no corpus or build directory,
# no source locations, and no translation unit's path (abidw has no option
# for that one), so that the file does not depend on where it was built.
AbiDump() {
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs \
    --exported-interfaces-only --drop-undefined-syms "$1" |
    sed -E "/^ *<abi-instr /s| path='[^']*'||"
}

# abidiff's exit status is a bit set: 1 an error, 2 a usage error, 4 a
# change of the interface, 8 an incompatible one. Any change fails: an
# addition that keeps compatibility is a new release, with a new baseline.
CheckAbi() {
  local file=$1 baseline=$2 report status=0
  report=$(abidiff "$baseline" "$file" 2>&1) || status=$?
  if ((status == 0)); then
    echo "ok: $(basename "$file") has the interface of $(basename "$baseline")"
    return 0
  fi
  echo "ABI check: abidiff exits $status: $(basename "$file") differs from $baseline:" >&2
  echo "$report" >&2
  return 1
}

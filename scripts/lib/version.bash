# The project's version, as include/Varnholt.h names it (CMakeLists.txt's
# project() reads it from there). Sourced by the scripts that check what
# the build or a package says of itself.
#
#   ProjectVersion   prints it, e.g. 1.0.0

ProjectVersion() {
  local header
  header=$(dirname "${BASH_SOURCE[0]}")/../../include/Varnholt.h
  sed -n 's/^#define VARNHOLT_VERSION "\([0-9.]*\)"$/\1/p' "$header"
}

# The project's version, as CMakeLists.txt's project() names it. Sourced by
# the scripts that check what the build or a package says of itself.
#
#   ProjectVersion   prints it, e.g. 1.0.0

ProjectVersion() {
  local lists
  lists=$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt
  sed -n 's/^project(Varnholt VERSION \([0-9.]*\).*/\1/p' "$lists"
}

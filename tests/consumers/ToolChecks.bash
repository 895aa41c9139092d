# Checks of the installed varnholt tool against the test service
# (TestService.bash): options, output, exit statuses. Sourced by
# check-consumers.
#
#   CheckTool TOOL URL VERSION SCRATCH    fails when any case fails

# One case: runs the tool with ARGS (stdin from $tool_stdin, empty by
# default) and compares exit status, stdout and stderr with the
# expectations. An expected text starting with "=" is compared exactly, one
# starting with "~" is a glob pattern.
_ToolCase() {
  local name=$1 expected_exit=$2 expected_out=$3 expected_err=$4
  shift 4
  local exit_status=0
  printf '%s' "${tool_stdin:-}" >"$_tool_scratch/in"
  "$_tool" "$@" <"$_tool_scratch/in" >"$_tool_scratch/out" 2>"$_tool_scratch/err" ||
    exit_status=$?
  local out err problems=()
  # Keep a final newline visible: $(...) would drop it.
  out=$(cat "$_tool_scratch/out"; echo .)
  out=${out%.}
  err=$(cat "$_tool_scratch/err"; echo .)
  err=${err%.}
  ((exit_status == expected_exit)) ||
    problems+=("exit status $exit_status, expected $expected_exit")
  _TextMatches "$out" "$expected_out" || problems+=("stdout differs")
  _TextMatches "$err" "$expected_err" || problems+=("stderr differs")
  if ((${#problems[@]} == 0)); then
    echo "ok: varnholt $name"
    return 0
  fi
  {
    echo "FAILED: varnholt $name: ${problems[*]}"
    echo "  arguments: $*"
    echo "  stdout:   $(printf '%q' "$out")"
    echo "  expected: $(printf '%q' "${expected_out:1}") (${expected_out:0:1})"
    echo "  stderr:   $(printf '%q' "$err")"
    echo "  expected: $(printf '%q' "${expected_err:1}") (${expected_err:0:1})"
  } >&2
  _tool_failures=$((_tool_failures + 1))
}

_TextMatches() {
  local text=$1 expectation=$2
  case ${expectation:0:1} in
    =) [[ $text == "${expectation:1}" ]] ;;
    "~") [[ $text == ${expectation:1} ]] ;;  # the pattern is unquoted on purpose
    *) echo "ToolChecks: expectation must start with = or ~: $expectation" >&2; return 1 ;;
  esac
}

CheckTool() {
  _tool=$1
  local url=$2 version=$3
  _tool_scratch=$4
  _tool_failures=0
  local items='[{"id":1,"name":"gear"},{"id":2,"name":"spring"}]'
  local not_found='{"error":"not found"}' unavailable='{"error":"unavailable"}'
  local json='{"name":"bolt","size":7}'
  # The library sends a body as JSON in UTF-8; the media type may carry a
  # charset parameter.
  local echoed_post="~method=POST one= two= type=application/json* length=${#json} body=$json"
  printf '%s' "$json" >"$_tool_scratch/body.json"
  tool_stdin=""

  _ToolCase "--version" 0 "=varnholt $version"$'\n' "=" --version
  _ToolCase "--help" 0 "~usage: varnholt *-X*-H*-d*-i*--fail*Exit status:*22*" "=" --help
  _ToolCase "GET by default" 0 "=$items" $'=status: 200\n' "$url/items"
  _ToolCase "-i writes the status line first" 0 $'=HTTP 200\n'"$items" $'=status: 200\n' \
    -i "$url/items"
  _ToolCase "-X DELETE" 0 "=method=DELETE one= two= type= length= body=" $'=status: 200\n' \
    -X DELETE "$url/echo"
  _ToolCase "-H, repeated" 0 "=method=GET one=1 two=2 type= length= body=" $'=status: 200\n' \
    -H 'X-One: 1' -H 'X-Two:2' "$url/echo"
  _ToolCase "-H, the same name twice: the last wins" 0 \
    "=method=GET one=second two= type= length= body=" $'=status: 200\n' \
    -H 'X-One: first' -H 'X-One: second' "$url/echo"
  _ToolCase "-d JSON posts it" 0 "$echoed_post" $'=status: 200\n' -d "$json" "$url/echo"
  _ToolCase "-d @FILE" 0 "$echoed_post" $'=status: 200\n' \
    -d "@$_tool_scratch/body.json" "$url/echo"
  tool_stdin=$json
  _ToolCase "-d @- reads stdin" 0 "$echoed_post" $'=status: 200\n' -d @- "$url/echo"
  tool_stdin=""
  _ToolCase "404 without --fail" 0 "=$not_found" $'=status: 404\n' "$url/missing"
  _ToolCase "404 with --fail" 22 "=$not_found" \
    $'=status: 404\nvarnholt: the server answered with status 404\n' --fail "$url/missing"
  _ToolCase "503 with -f" 22 "=$unavailable" \
    $'=status: 503\nvarnholt: the server answered with status 503\n' -f "$url/broken"
  _ToolCase "200 with --fail" 0 "=$items" $'=status: 200\n' --fail "$url/items"
  _ToolCase "a refused URL scheme" 1 "=" $'~Http Request: ?*\n' "ftp://127.0.0.1/"
  _ToolCase "an unknown method" 1 "=" $'=Http Request: unknown method\n' -X PUT "$url/items"
  _ToolCase "an unknown option" 2 "=" \
    "~varnholt: unknown option --bogus"$'\n'"usage: varnholt *" --bogus "$url/items"
  _ToolCase "no URL" 2 "=" "~varnholt: a URL is required"$'\n'"usage: *" -i
  _ToolCase "a header without a colon" 2 "=" "~varnholt: a header must look like *" \
    -H 'X-One' "$url/echo"
  _ToolCase "-d twice" 2 "=" "~varnholt: only one -d may be given*" -d 1 -d 2 "$url/echo"
  _ToolCase "-d @FILE that does not exist" 3 "=" \
    "=varnholt: cannot read $_tool_scratch/absent.json: No such file or directory"$'\n' \
    -d "@$_tool_scratch/absent.json" "$url/echo"

  ((_tool_failures == 0))
}

# Checks of the installed varnholt tool against the test service
# (TestService.bash): options, output, exit statuses. Sourced by
# check-consumers.
#
#   CheckTool TOOL URL VERSION SCRATCH    over http://; fails when any case
#                                         fails
#   CheckToolTls TOOL URL CA SCRATCH      over https:// with the test CA
#                                         CA (--cacert); the same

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

# Checks what a case left in FILE: EXPECTED is "=TEXT" for its exact
# content, or "!" for no file at all.
_ToolFileIs() {
  local name=$1 file=$2 expected=$3 problem=""
  if [[ $expected == "!" ]]; then
    [[ ! -e $file ]] || problem="$file exists"
  elif [[ ! -f $file ]]; then
    problem="no $file"
  else
    local content
    content=$(cat "$file"; echo .)
    content=${content%.}
    [[ $content == "${expected:1}" ]] ||
      problem="$file holds $(printf '%q' "$content"), expected $(printf '%q' "${expected:1}")"
  fi
  if [[ -z $problem ]]; then
    echo "ok: varnholt $name"
    return 0
  fi
  echo "FAILED: varnholt $name: $problem" >&2
  _tool_failures=$((_tool_failures + 1))
}

# Runs the tool with ARGS and its stdout on a pipe whose reader has gone
# (a FIFO opened for reading and writing, then closed for reading, so that
# the first write fails with EPIPE however fast the tool is). It must end
# with EXPECTED_EXIT, not by SIGPIPE, and write EXPECTED_ERR to stderr.
_ToolClosedPipeCase() {
  local name=$1 expected_exit=$2 expected_err=$3
  shift 3
  local fifo=$_tool_scratch/closed-pipe exit_status=0 reader writer err
  rm -f "$fifo"
  mkfifo "$fifo"
  exec {reader}<>"$fifo"
  exec {writer}>"$fifo"
  exec {reader}<&-
  "$_tool" "$@" </dev/null 1>&"$writer" 2>"$_tool_scratch/err" || exit_status=$?
  exec {writer}>&-
  rm -f "$fifo"
  err=$(cat "$_tool_scratch/err"; echo .)
  err=${err%.}
  if ((exit_status == expected_exit)) && _TextMatches "$err" "$expected_err"; then
    echo "ok: varnholt $name"
    return 0
  fi
  {
    echo "FAILED: varnholt $name: exit status $exit_status, expected $expected_exit"
    echo "  arguments: $*"
    echo "  stderr:   $(printf '%q' "$err")"
    echo "  expected: $(printf '%q' "${expected_err:1}") (${expected_err:0:1})"
  } >&2
  _tool_failures=$((_tool_failures + 1))
}

# Every option that --help lists must be described by the man page next to
# the tool (../share/man/man1/varnholt.1.gz, as installed and as packaged).
# The unit test of the command line checks the table of options against the
# sources of --help and the man page.
_ToolDocumentsEveryOption() {
  local help man_page manual option options=() missing_man=()
  help=$("$_tool" --help) || { echo "FAILED: varnholt --help failed" >&2; _tool_failures=$((_tool_failures + 1)); return; }
  # The options' lines of --help: "  -X, --request METHOD ..." or
  # "      --json DATA ...".
  mapfile -t options < <(sed -n 's/^  \(-[A-Za-z]\), \(--[a-z-]*\).*/\1\n\2/p
    s/^      \(--[a-z-]*\).*/\1/p' <<<"$help")
  man_page=$(dirname "$_tool")/../share/man/man1/varnholt.1.gz
  manual=$(gzip -dc "$man_page" 2>/dev/null | sed 's/\\-/-/g') || manual=""
  for option in "${options[@]}"; do
    [[ $manual == *"$option"* ]] || missing_man+=("$option")
  done
  if ((${#options[@]} > 0 && ${#missing_man[@]} == 0)) && [[ -n $manual ]]; then
    echo "ok: the man page describes each of the ${#options[@]} options of varnholt --help"
    return 0
  fi
  [[ -n $manual ]] || missing_man=("(no man page)")
  echo "FAILED: varnholt: ${#options[@]} options in --help; not in $man_page: ${missing_man[*]:-}" >&2
  _tool_failures=$((_tool_failures + 1))
}

CheckTool() {
  _tool=$1
  local url=$2 version=$3
  _tool_scratch=$4
  _tool_failures=0
  local items='[{"id":1,"name":"gear"},{"id":2,"name":"spring"}]'
  local not_found='{"error":"not found"}'
  local json='{"name":"bolt","size":7}'
  # The library sends a body as JSON in UTF-8; the media type may carry a
  # charset parameter.
  local echoed_post="~method=POST one= two= type=application/json* length=${#json} body=$json"
  # /headers: the request line, then User-Agent, Authorization, Accept.
  local direct_get="~request=GET /headers HTTP/1.1 agent=* authorization= accept=*"
  local proxied_get="~request=GET http://localhost:1/headers HTTP/1.1 agent=* authorization= accept=*"
  # Nothing listens on port 1: a call through this proxy fails.
  local dead_proxy=http://127.0.0.1:1 refused=$'~Http Request: *port 1 *\n'
  local status_200=$'=status: 200\n'
  printf '%s' "$json" >"$_tool_scratch/body.json"
  tool_stdin=""

  # The libraries as loaded: the very libcurl where the run names it.
  local libcurl=${VARNHOLT_EXPECT_LIBCURL:-[0-9]*.[0-9]*.[0-9]*}
  _ToolCase "--version, with the loaded libraries' versions" 0 \
    "~varnholt $version"$'\n'"libcurl $libcurl"$'\n'"OpenSSL [0-9]*.[0-9]*"$'\n'"libidn2 [0-9]*.[0-9]*"$'\n' \
    "=" --version
  _ToolCase "--help" 0 "~usage: varnholt *Exit status*22*23*" "=" --help
  _ToolDocumentsEveryOption
  _ToolCase "GET by default" 0 "=$items" "$status_200" "$url/items"
  _ToolCase "-i writes the status line first" 0 $'=HTTP 200\n'"$items" "$status_200" \
    -i "$url/items"
  _ToolCase "-X DELETE" 0 "=method=DELETE one= two= type= length= body=" "$status_200" \
    -X DELETE "$url/echo"
  _ToolCase "-H, repeated" 0 "=method=GET one=1 two=2 type= length= body=" "$status_200" \
    -H 'X-One: 1' -H 'X-Two:2' "$url/echo"
  _ToolCase "-H, the same name twice: the last wins" 0 \
    "=method=GET one=second two= type= length= body=" "$status_200" \
    -H 'X-One: first' -H 'X-One: second' "$url/echo"
  _ToolCase "-d JSON posts it" 0 "$echoed_post" "$status_200" -d "$json" "$url/echo"
  _ToolCase "-d @FILE" 0 "$echoed_post" "$status_200" \
    -d "@$_tool_scratch/body.json" "$url/echo"
  tool_stdin=$json
  _ToolCase "-d @- reads stdin" 0 "$echoed_post" "$status_200" -d @- "$url/echo"
  tool_stdin=""
  _ToolCase "--data-binary @FILE" 0 "$echoed_post" "$status_200" \
    --data-binary "@$_tool_scratch/body.json" "$url/echo"
  _ToolCase "--data-raw sends @ as it stands" 0 \
    "~method=POST one= two= type=application/json* length=6 body=@-file" "$status_200" \
    --data-raw @-file "$url/echo"

  # curl's habits: -L and --compressed change nothing, as the library
  # always follows redirects and decodes; -H 'Name;' and 'Name:'.
  _ToolCase "-fsSL follows a redirect" 0 "=$items" "=" -fsSL "$url/moved"
  _ToolCase "--compressed" 0 "=$items" "$status_200" --compressed "$url/items"
  _ToolCase "-H 'Accept;' sends an empty Accept" 0 \
    "~request=GET /headers HTTP/1.1 agent=* authorization= accept=" "$status_200" \
    -H 'Accept;' "$url/headers"
  _ToolCase "-H 'Accept:' cannot remove the header" 2 "=" \
    "~varnholt: -H 'Accept:' removes a header in curl, which the library cannot do; -H 'Accept;' sends it with an empty value"$'\n'"usage: *" \
    -H 'Accept:' "$url/headers"

  # Combined short options and attached values, as getopt reads them.
  _ToolCase "-XDELETE, the value attached" 0 "=method=DELETE one= two= type= length= body=" \
    "$status_200" -XDELETE "$url/echo"
  _ToolCase "--request=DELETE" 0 "=method=DELETE one= two= type= length= body=" \
    "$status_200" --request=DELETE "$url/echo"
  _ToolCase "-sXDELETE, combined with a value" 0 \
    "=method=DELETE one= two= type= length= body=" "=" -sXDELETE "$url/echo"
  _ToolCase "-H'X-One: 1', the value attached" 0 "=method=GET one=1 two= type= length= body=" \
    "$status_200" "-HX-One: 1" "$url/echo"
  _ToolCase "options after the URL" 0 $'=HTTP 200\n'"$items" "$status_200" "$url/items" -i
  _ToolCase "-if, combined: --fail writes no status line or body" 22 "=" \
    $'=status: 404\nvarnholt: the server answered with status 404\n' -if "$url/missing"
  _ToolCase "-if on 200" 0 $'=HTTP 200\n'"$items" "$status_200" -if "$url/items"

  # --json: -d with Accept: application/json; -H names win.
  _ToolCase "--json posts it as JSON" 0 "$echoed_post" "$status_200" --json "$json" "$url/echo"
  _ToolCase "--json sends Accept: application/json" 0 \
    "~request=POST /headers HTTP/1.1 agent=* authorization= accept=application/json" \
    "$status_200" --json "$json" "$url/headers"
  _ToolCase "--json @FILE" 0 "$echoed_post" "$status_200" \
    --json "@$_tool_scratch/body.json" "$url/echo"
  _ToolCase "--json with -H 'Accept: ...': -H wins" 0 \
    "~request=POST /headers HTTP/1.1 agent=* authorization= accept=text/plain" \
    "$status_200" -H 'accept: text/plain' --json "$json" "$url/headers"

  # -A and -u: the headers that arrive.
  _ToolCase "-A sets the User-Agent" 0 \
    "~request=GET /headers HTTP/1.1 agent=tester/1.0 (tool checks) authorization= accept=*" \
    "$status_200" -A 'tester/1.0 (tool checks)' "$url/headers"
  _ToolCase "--user-agent=..., replaced by -H User-Agent" 0 \
    "~request=GET /headers HTTP/1.1 agent=mine/2 authorization= accept=*" \
    "$status_200" --user-agent=theirs/1 -H 'user-agent: mine/2' "$url/headers"
  # RFC 7617's example (two padding characters), one and none.
  _ToolCase "-u: Basic Authorization" 0 \
    "~request=GET /headers HTTP/1.1 agent=* authorization=Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ== accept=*" \
    "$status_200" -u 'Aladdin:open sesame' "$url/headers"
  _ToolCase "--user with an empty password" 0 \
    "~request=GET /headers HTTP/1.1 agent=* authorization=Basic dXNlcjo= accept=*" \
    "$status_200" --user user: "$url/headers"
  _ToolCase "-u ab:c:d, a colon in the password, no padding" 0 \
    "~request=GET /headers HTTP/1.1 agent=* authorization=Basic YWI6Yzpk accept=*" \
    "$status_200" -u ab:c:d "$url/headers"
  _ToolCase "-u without a colon" 2 "=" "~varnholt: -u needs USER:PASSWORD*" -u user "$url/headers"

  # -v: the library's trace of the call on stderr, before the status line;
  # the Authorization of -u redacted.
  _ToolCase "-v traces the call on stderr" 0 \
    "~request=GET /headers HTTP/1.1 agent=* authorization=Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ== accept=*" \
    "~varnholt\[*\] \* GET $url/headers"$'\n'"*\] > GET /headers HTTP/1.1"$'\n'"*\] > Authorization: Basic \[redacted\]"$'\n'"*\] < HTTP/1.1 200 *\] \* returned: status 200, body *"$'\n'"status: 200"$'\n' \
    -v -u 'Aladdin:open sesame' "$url/headers"
  if [[ $(<"$_tool_scratch/err") == *QWxhZGRpbjpvcGVuIHNlc2FtZQ* ]]; then
    echo "FAILED: varnholt -v: the trace shows the credentials" >&2
    _tool_failures=$((_tool_failures + 1))
  fi

  # -x and --noproxy: what the proxy (the test service itself) is asked.
  _ToolCase "-x sends through the proxy" 0 "$proxied_get" "$status_200" \
    -x "$url" http://localhost:1/headers
  http_proxy=$dead_proxy _ToolCase "-x replaces http_proxy" 0 "$proxied_get" "$status_200" \
    --proxy "$url" http://localhost:1/headers
  http_proxy=$dead_proxy all_proxy=$dead_proxy _ToolCase "-x '' uses no proxy" 0 \
    "$direct_get" "$status_200" -x '' "$url/headers"
  _ToolCase "--noproxy lists a host to reach directly" 0 "$direct_get" "$status_200" \
    -x "$dead_proxy" --noproxy 'example.invalid,127.0.0.1' "$url/headers"
  no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 _ToolCase "--noproxy '' replaces no_proxy" 1 "=" \
    "$refused" -x "$dead_proxy" --noproxy '' "$url/headers"

  # -o: the response goes to FILE; made only when something is written.
  _ToolCase "-o FILE" 0 "=" "$status_200" -o "$_tool_scratch/out.json" "$url/items"
  _ToolFileIs "-o FILE holds the body" "$_tool_scratch/out.json" "=$items"
  _ToolCase "--output FILE with -i" 0 "=" "$status_200" -i --output "$_tool_scratch/out.json" \
    "$url/items"
  _ToolFileIs "--output FILE with -i holds the status line and the body" \
    "$_tool_scratch/out.json" $'=HTTP 200\n'"$items"
  _ToolCase "-o - is stdout" 0 "=$items" "$status_200" -o - "$url/items"
  _ToolCase "-o FILE with --fail on 404" 22 "=" \
    $'=status: 404\nvarnholt: the server answered with status 404\n' \
    --fail -o "$_tool_scratch/failed.json" "$url/missing"
  _ToolFileIs "-o FILE with --fail on 404 makes no file" "$_tool_scratch/failed.json" "!"
  _ToolCase "-o FILE that cannot be made" 23 "=" \
    $'=status: 200\nvarnholt: cannot write '"$_tool_scratch/absent/out.json"$': No such file or directory\n' \
    -o "$_tool_scratch/absent/out.json" "$url/items"
  _ToolCase "-o twice" 2 "=" "~varnholt: only one -o may be given*" -o a -o b "$url/items"

  # -s and -S: what goes to stderr.
  _ToolCase "-s: no status line" 0 "=$items" "=" -s "$url/items"
  _ToolCase "--silent: no failure text" 1 "=" "=" --silent "ftp://127.0.0.1/"
  _ToolCase "-sS: the failure text all the same" 1 "=" $'~Http Request: ?*\n' \
    -sS "ftp://127.0.0.1/"
  _ToolCase "-s --fail on 404: exit 22 only" 22 "=" "=" -s --fail "$url/missing"
  _ToolCase "--show-error alone changes nothing" 0 "=$items" "$status_200" --show-error \
    "$url/items"
  _ToolCase "-s with a usage error: still reported" 2 "=" "~varnholt: a URL is required*" -s

  # -w: after the body, on stdout.
  _ToolCase "-w %{http_code} %{size_download}\\n" 0 "=200 ${#items}"$'\n' "=" \
    -s -o /dev/null -w '%{http_code} %{size_download}\n' "$url/items"
  _ToolCase "--write-out after the body: %{response_code}, %%, \\t" 0 \
    "=$not_found"$'\t'"404 100%" $'=status: 404\n' \
    --write-out '\t%{response_code} 100%%' "$url/missing"
  _ToolCase "-w when no response came: 000" 1 "=000 0" "=" \
    -s -w '%{http_code} %{size_download}' "ftp://127.0.0.1/"
  _ToolCase "-w with --fail on 404: no body written" 22 "=404 0" "=" \
    -s --fail -w '%{http_code} %{size_download}' "$url/missing"
  _ToolCase "-w with an unknown variable" 2 "=" \
    "~varnholt: unknown --write-out variable: %{time_total}*" -w '%{time_total}' "$url/items"
  _ToolCase "-w @FILE" 2 "=" "~varnholt: -w @FILE is not supported*" -w @format "$url/items"

  # --fail and --fail-with-body.
  _ToolCase "404 without --fail" 0 "=$not_found" $'=status: 404\n' "$url/missing"
  _ToolCase "404 with --fail: no body" 22 "=" \
    $'=status: 404\nvarnholt: the server answered with status 404\n' --fail "$url/missing"
  _ToolCase "503 with -f: no body" 22 "=" \
    $'=status: 503\nvarnholt: the server answered with status 503\n' -f "$url/broken"
  _ToolCase "200 with --fail" 0 "=$items" "$status_200" --fail "$url/items"
  _ToolCase "404 with --fail-with-body" 22 "=$not_found" \
    $'=status: 404\nvarnholt: the server answered with status 404\n' \
    --fail-with-body "$url/missing"
  _ToolCase "200 with --fail-with-body" 0 "=$items" "$status_200" --fail-with-body "$url/items"
  _ToolCase "--fail and --fail-with-body" 2 "=" \
    "~varnholt: --fail and --fail-with-body exclude each other*" \
    --fail --fail-with-body "$url/missing"

  _ToolClosedPipeCase "a closed stdout pipe: exit 23, no SIGPIPE" 23 \
    $'=status: 200\nvarnholt: cannot write to stdout: Broken pipe\n' "$url/items"
  _ToolClosedPipeCase "-s and a closed stdout pipe: exit 23, silently" 23 "=" -s "$url/items"

  _ToolCase "a refused URL scheme" 1 "=" $'~Http Request: ?*\n' "ftp://127.0.0.1/"
  _ToolCase "an unknown method: a usage error" 2 "=" \
    "~varnholt: -X must be POST, GET or DELETE, in capitals *: PUT"$'\n'"usage: *" \
    -X PUT "$url/items"
  _ToolCase "-X get: a usage error" 2 "=" \
    "~varnholt: -X must be POST, GET or DELETE, in capitals *: get"$'\n'"usage: *" \
    -X get "$url/items"
  _ToolCase "an unknown option" 2 "=" \
    "~varnholt: unknown option --bogus"$'\n'"usage: varnholt *" --bogus "$url/items"
  _ToolCase "an unknown short option in a group" 2 "=" \
    "~varnholt: unknown option -z"$'\n'"usage: varnholt *" -sz "$url/items"
  _ToolCase "an option without its value" 2 "=" \
    "~varnholt: option -X needs a value"$'\n'"usage: varnholt *" "$url/items" -X
  _ToolCase "no URL" 2 "=" "~varnholt: a URL is required"$'\n'"usage: *" -i
  _ToolCase "two URLs" 2 "=" "~varnholt: only one URL may be given*" "$url/items" "$url/echo"
  _ToolCase "a header without a colon" 2 "=" "~varnholt: a header must look like *" \
    -H 'X-One' "$url/echo"
  _ToolCase "-d twice" 2 "=" "~varnholt: only one -d, --data-binary, --data-raw or --json may be given*" \
    -d 1 -d 2 "$url/echo"
  _ToolCase "-d and --json" 2 "=" "~varnholt: only one -d, --data-binary, --data-raw or --json may be given*" \
    -d 1 --json 2 "$url/echo"
  _ToolCase "-X GET with -d" 2 "=" \
    "~varnholt: -d gives a body, which a GET request does not send*" \
    -X GET -d "$json" "$url/echo"
  _ToolCase "-X DELETE with --json" 2 "=" \
    "~varnholt: --json gives a body, which a DELETE request does not send*" \
    -X DELETE --json "$json" "$url/echo"
  _ToolCase "-d @FILE that does not exist" 3 "=" \
    "=varnholt: cannot read $_tool_scratch/absent.json: No such file or directory"$'\n' \
    -d "@$_tool_scratch/absent.json" "$url/echo"

  ((_tool_failures == 0))
}

# --cacert against the test service over HTTPS, whose certificate the test
# CA signed; SSL_CERT_FILE and SSL_CERT_DIR are unset on entry.
CheckToolTls() {
  _tool=$1
  local url=$2 ca=$3
  _tool_scratch=$4
  _tool_failures=0
  local items='[{"id":1,"name":"gear"},{"id":2,"name":"spring"}]'
  local status_200=$'=status: 200\n'
  tool_stdin=""

  _ToolCase "https without --cacert: the test CA is not trusted" 1 "=" \
    $'~Http Request: SSL certificate problem: *\n' "$url/items"
  _ToolCase "--cacert CA" 0 "=$items" "$status_200" --cacert "$ca" "$url/items"
  SSL_CERT_FILE=$_tool_scratch/absent.crt _ToolCase "--cacert replaces SSL_CERT_FILE" 0 \
    "=$items" "$status_200" --cacert "$ca" "$url/items"
  _ToolCase "--cacert FILE that does not exist" 1 "=" \
    "=Http Request: The CA certificates could not be read from $_tool_scratch/absent.crt"$'\n' \
    --cacert "$_tool_scratch/absent.crt" "$url/items"
  _ToolCase "--cacert ''" 2 "=" "~varnholt: --cacert needs a file name*" --cacert '' \
    "$url/items"
  _ToolCase "-x sets https_proxy too" 1 "=" $'~Http Request: *port 1 *\n' \
    --cacert "$ca" -x http://127.0.0.1:1 "$url/items"

  ((_tool_failures == 0))
}

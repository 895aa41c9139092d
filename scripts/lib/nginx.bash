# nginx started from bash for the scripts' test services: Debian's
# /usr/sbin/nginx, one process in the foreground, with a prefix directory of
# its own, on 127.0.0.1 ports that the kernel chose. Sourced by
# tests/consumers/TestService.bash and scripts/test-windows.
#
#   FreeLoopbackPorts N   prints N distinct ports that are free on 127.0.0.1
#   AwaitPorts PID PORT...
#                         waits, for 10 s at the most, until something
#                         accepts connections on each 127.0.0.1:PORT; fails
#                         when the process PID ends first
#   StartNginx DIR N WRITE_HTTP
#                         starts nginx with DIR as its prefix and
#                         DIR/nginx.conf, whose http block's contents the
#                         command WRITE_HTTP prints, given DIR and N free
#                         ports; waits until nginx holds them all; sets
#                         nginx_pid and nginx_ports (an array)
#   StopProcess PID       stops a process this shell started, by its pid,
#                         and waits for it to end (nothing when PID is empty)
#
# The kernel chooses the ports as it does for tests/support's nginx: a
# listening socket is bound to port 0 and closed again. Bash cannot bind a
# socket, so perl does it, from perl-base, which every Debian system has (it
# is an Essential package; python3 is not). A port can be taken by someone
# else before nginx binds it; nginx then exits, and StartNginx tries again
# with other ports, five times at the most.

nginx_pid=""
nginx_ports=()

FreeLoopbackPorts() {
  perl -MIO::Socket::INET -e '
    my @sockets = map {
      IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1)
        or die "no free port on 127.0.0.1: $!\n"
    } 1 .. $ARGV[0];
    print $_->sockport, "\n" for @sockets;' "$1"
}

AwaitPorts() {
  local pid=$1 port deadline=$((SECONDS + 10))
  shift
  for port in "$@"; do
    until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
      kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)) || return 1
      sleep 0.05
    done
  done
}

# nginx writes its pid file once it has bound every port; a port that
# answers before that is someone else's.
_AwaitNginx() {
  local dir=$1 pid=$2
  shift 2
  local deadline=$((SECONDS + 10))
  until [[ -s $dir/nginx.pid ]]; do
    kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  AwaitPorts "$pid" "$@"
}

_WriteNginxConfig() {
  local dir=$1 writer=$2
  shift 2
  cat <<CONF
daemon off;
master_process off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 256; }
http {
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
CONF
  "$writer" "$dir" "$@"
  echo "}"
}

StartNginx() {
  local dir=$1 count=$2 writer=$3 attempt
  mkdir -p "$dir"
  for ((attempt = 1; attempt <= 5; attempt++)); do
    mapfile -t nginx_ports < <(FreeLoopbackPorts "$count")
    ((${#nginx_ports[@]} == count)) || return 1
    _WriteNginxConfig "$dir" "$writer" "${nginx_ports[@]}" >"$dir/nginx.conf" || return 1
    # A unix socket left by an earlier attempt cannot be listened on again.
    rm -f "$dir/nginx.pid" "$dir"/*.sock
    /usr/sbin/nginx -p "$dir/" -c "$dir/nginx.conf" -e "$dir/error.log" \
      </dev/null >>"$dir/output.log" 2>&1 &
    nginx_pid=$!
    if _AwaitNginx "$dir" "$nginx_pid" "${nginx_ports[@]}"; then
      return 0
    fi
    StopProcess "$nginx_pid"
    nginx_pid=""
  done
  echo "nginx did not start in $dir (5 attempts):" >&2
  cat "$dir/error.log" "$dir/output.log" >&2 2>/dev/null || true
  return 1
}

StopProcess() {
  [[ -n $1 ]] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

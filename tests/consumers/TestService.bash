# The test service of the consumer, example and tool checks, and the
# demo's JSON service: nginx (Debian's /usr/sbin/nginx) with a prefix of its
# own on 127.0.0.1 on a free port, over plain HTTP or, given a PKI directory
# (server.crt and server.key, as tests/support/make-test-pki.sh makes them),
# over HTTPS. Sourced by check-consumers and scripts/demo.
#
#   StartTestService DIR [PKI]
#                          starts it with its files in DIR; sets
#                          test_service_url (http://127.0.0.1:PORT, or
#                          https:// with PKI) and test_service_pid
#   StopTestService        stops it (by its pid) and waits for it to end
#
# What it answers:
#   GET    /items   200 [{"id":1,"name":"gear"},{"id":2,"name":"spring"}]
#   POST   /items   201 {"id":3,"received":BODY}
#   DELETE /items/1 200 {"deleted":1}
#   ANY  /echo      200 method=M one=H1 two=H2 type=T length=L body=BODY
#                   (H1, H2: the X-One and X-Two headers; T, L: the
#                   request's Content-Type and Content-Length)
#   ANY  /headers   200 request=LINE agent=A authorization=U accept=C
#                   (LINE: the request line, e.g. "GET /headers HTTP/1.1",
#                   or "GET http://HOST/headers HTTP/1.1" through a proxy;
#                   A, U, C: the User-Agent, Authorization and Accept
#                   headers)
#   ANY  /broken    503 {"error":"unavailable"}
#   anything else   404 {"error":"not found"}
# The bodies are single-line and sent without a final newline; the JSON
# ones have Content-Type application/json; charset=utf-8.

test_service_url=""
test_service_pid=""
_test_service_dir=""
_test_service_pki=""

# True when something accepts TCP connections on 127.0.0.1:PORT.
_TestServicePortAnswers() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# The request body reaches the inner server (on a unix socket) in headers,
# since nginx's `return` cannot show it; $request_body is filled for
# locations that pass the request on.
_WriteTestServiceConfig() {
  local port=$1 root=$_test_service_dir listen=$1
  if [[ -n $_test_service_pki ]]; then
    listen="$port ssl;
    ssl_certificate $_test_service_pki/server.crt;
    ssl_certificate_key $_test_service_pki/server.key;
    ssl_protocols TLSv1.2 TLSv1.3"
  fi
  cat >"$root/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $root/nginx.pid;
error_log $root/error.log;
events { worker_connections 64; }
http {
  access_log $root/access.log;
  client_body_temp_path $root/body;
  proxy_temp_path $root/proxy;
  fastcgi_temp_path $root/fastcgi;
  uwsgi_temp_path $root/uwsgi;
  scgi_temp_path $root/scgi;
  default_type application/json;
  charset utf-8;
  charset_types application/json text/plain;
  server {
    listen 127.0.0.1:$listen;
    location = /items {
      if (\$request_method = GET) {
        return 200 '[{"id":1,"name":"gear"},{"id":2,"name":"spring"}]';
      }
      proxy_set_header X-Received-Item \$request_body;
      proxy_pass http://unix:$root/inner.sock;
    }
    location = /echo {
      proxy_set_header X-Echo-Method \$request_method;
      proxy_set_header X-Echo-Type \$content_type;
      proxy_set_header X-Echo-Length \$content_length;
      proxy_set_header X-Echo-Body \$request_body;
      proxy_pass http://unix:$root/inner.sock;
    }
    location = /headers {
      default_type text/plain;
      return 200 'request=\$request agent=\$http_user_agent authorization=\$http_authorization accept=\$http_accept';
    }
    location = /items/1 {
      return 200 '{"deleted":1}';
    }
    location = /broken {
      return 503 '{"error":"unavailable"}';
    }
    location / {
      return 404 '{"error":"not found"}';
    }
  }
  server {
    listen unix:$root/inner.sock;
    location = /items {
      return 201 '{"id":3,"received":\$http_x_received_item}';
    }
    location = /echo {
      default_type text/plain;
      return 200 'method=\$http_x_echo_method one=\$http_x_one two=\$http_x_two type=\$http_x_echo_type length=\$http_x_echo_length body=\$http_x_echo_body';
    }
  }
}
CONF
}

# Waits until nginx has bound its port (it writes its pid file after
# binding) and answers. Fails when nginx exits first, e.g. because the port
# was taken meanwhile.
_WaitForTestService() {
  local port=$1 deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    kill -0 "$test_service_pid" 2>/dev/null || return 1
    if [[ -s $_test_service_dir/nginx.pid ]] && _TestServicePortAnswers "$port"; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

StartTestService() {
  _test_service_dir=$1
  _test_service_pki=${2:-}
  mkdir -p "$_test_service_dir"
  local attempt port
  for attempt in $(seq 1 20); do
    port=$((20000 + RANDOM % 30000))
    _TestServicePortAnswers "$port" && continue
    _WriteTestServiceConfig "$port"
    rm -f "$_test_service_dir/nginx.pid" "$_test_service_dir/inner.sock"
    /usr/sbin/nginx -p "$_test_service_dir/" -c "$_test_service_dir/nginx.conf" \
      -e "$_test_service_dir/error.log" </dev/null >>"$_test_service_dir/output.log" 2>&1 &
    test_service_pid=$!
    if _WaitForTestService "$port"; then
      test_service_url=$([[ -n $_test_service_pki ]] && echo https || echo http)://127.0.0.1:$port
      return 0
    fi
    StopTestService
  done
  echo "test service: nginx did not start ($attempt attempts)" >&2
  cat "$_test_service_dir/error.log" "$_test_service_dir/output.log" >&2 2>/dev/null || true
  return 1
}

StopTestService() {
  if [[ -n $test_service_pid ]] && kill -0 "$test_service_pid" 2>/dev/null; then
    kill "$test_service_pid"
    wait "$test_service_pid" 2>/dev/null || true
  fi
  test_service_pid=""
  test_service_url=""
}

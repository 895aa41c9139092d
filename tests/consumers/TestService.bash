# The test service of the consumer, example and tool checks, and the
# demo's JSON service: nginx (Debian's /usr/sbin/nginx) with a prefix of its
# own on 127.0.0.1, on a port that the kernel chose (scripts/lib/nginx.bash),
# over plain HTTP or, given a PKI directory (server.crt and server.key, as
# tests/support/make-test-pki.sh makes them), over HTTPS. Sourced by
# check-consumers, scripts/demo and scripts/test-windows.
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

# shellcheck source=../../scripts/lib/nginx.bash
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/nginx.bash"

test_service_url=""
test_service_pid=""
_test_service_pki=""

# The contents of nginx's http block, given its prefix DIR and its PORT
# (scripts/lib/nginx.bash writes the rest). The request body reaches the
# inner server (on a unix socket) in headers, since nginx's `return` cannot
# show it; $request_body is filled for locations that pass the request on.
_WriteTestServiceHttp() {
  local root=$1 port=$2 listen=$2
  if [[ -n $_test_service_pki ]]; then
    listen="$port ssl;
    ssl_certificate $_test_service_pki/server.crt;
    ssl_certificate_key $_test_service_pki/server.key;
    ssl_protocols TLSv1.2 TLSv1.3"
  fi
  cat <<CONF
  access_log $root/access.log;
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
    location = /moved {
      return 302 /items;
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
CONF
}

StartTestService() {
  _test_service_pki=${2:-}
  if ! StartNginx "$1" 1 _WriteTestServiceHttp; then
    echo "test service: nginx did not start" >&2
    return 1
  fi
  test_service_pid=$nginx_pid
  test_service_url=$([[ -n $_test_service_pki ]] && echo https || echo http)://127.0.0.1:${nginx_ports[0]}
}

StopTestService() {
  StopProcess "$test_service_pid"
  test_service_pid=""
  test_service_url=""
}

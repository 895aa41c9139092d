#!/bin/sh
# Generates a private test PKI into DIR, for HTTPS servers on 127.0.0.1:
#
#   ca.crt, ca.key                  the test CA that tests and the demo trust
#   certs/                          ca.crt once more, as an OpenSSL hashed
#                                   directory (for SSL_CERT_DIR)
#   server.crt, server.key          signed by the test CA, for IP:127.0.0.1
#                                   and DNS:localhost
#   wronghost.crt, wronghost.key    signed by the test CA, for
#                                   DNS:wrong-host.invalid only
#   untrusted-ca.crt                a second CA that nobody trusts
#   untrusted.crt, untrusted.key    signed by that second CA, for
#                                   IP:127.0.0.1 and DNS:localhost
#   expired.crt, expired.key        signed by the test CA, for IP:127.0.0.1
#                                   and DNS:localhost, valid from 60 to 30
#                                   days ago
#   notyetvalid.crt, notyetvalid.key
#                                   the same, valid from a year from now
#   cnonly.crt, cnonly.key          signed by the test CA, with CN=localhost
#                                   and no subject alternative name
#   caleaf.crt, caleaf.key          signed by the test CA, for IP:127.0.0.1
#                                   and DNS:localhost, but marked CA:TRUE
#   selfsigned.crt, selfsigned.key  self-signed, CA:TRUE, for IP:127.0.0.1
#                                   and DNS:localhost: trusted as itself
#
#   tests/support/make-test-pki.sh DIR
#
# Keys are EC P-256, certificates (but the two dated ones) valid from now
# for 30 days. A DIR that
# already holds a complete PKI valid for at least another day is left as it
# is. Prints nothing unless something fails.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1

if ! command -v openssl >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "$0: openssl is missing; run as root or: apt-get install openssl" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update >/dev/null
  apt-get install -y --no-install-recommends openssl >/dev/null
fi

mkdir -p "$dir"

IsComplete() {
  for file in ca.crt ca.key server.crt server.key wronghost.crt wronghost.key \
      untrusted-ca.crt untrusted.crt untrusted.key expired.crt expired.key \
      notyetvalid.crt notyetvalid.key cnonly.crt cnonly.key caleaf.crt \
      caleaf.key selfsigned.crt selfsigned.key; do
    [ -s "$dir/$file" ] || return 1
  done
  [ -n "$(ls "$dir/certs" 2>/dev/null)" ] || return 1
  tomorrow=$(($(date +%s) + 86400))
  openssl verify -attime "$tomorrow" -CAfile "$dir/ca.crt" \
    "$dir/server.crt" "$dir/wronghost.crt" "$dir/cnonly.crt" \
    "$dir/caleaf.crt" >/dev/null 2>&1 || return 1
  openssl verify -attime "$tomorrow" -CAfile "$dir/selfsigned.crt" \
    "$dir/selfsigned.crt" >/dev/null 2>&1 || return 1
  openssl verify -attime "$tomorrow" -CAfile "$dir/untrusted-ca.crt" \
    "$dir/untrusted.crt" >/dev/null 2>&1
}

if IsComplete; then
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/test-pki.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs one openssl command, showing its output only when it fails.
Quietly() {
  if ! "$@" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "$0: failed: $*" >&2
    exit 1
  fi
}

cat >"$work/extensions.cnf" <<'EOF'
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[loopback]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[wronghost]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:wrong-host.invalid
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[cnonly]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[caleaf]
basicConstraints = critical, CA:TRUE
keyUsage = critical, digitalSignature, keyCertSign
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[selfsigned]
basicConstraints = critical, CA:TRUE
keyUsage = critical, digitalSignature, keyCertSign
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
EOF

# NewCa NAME SUBJECT
NewCa() {
  Quietly openssl req -new -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
    -noenc -keyout "$work/$1.key" -subj "$2" -days 30 \
    -config "$work/extensions.cnf" -extensions ca -out "$work/$1.crt"
}

# NewLeaf NAME SUBJECT EXTENSIONS CA
NewLeaf() {
  Quietly openssl req -new -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
    -noenc -keyout "$work/$1.key" -subj "$2" -days 30 \
    -CA "$work/$4.crt" -CAkey "$work/$4.key" \
    -config "$work/extensions.cnf" -extensions "$3" -out "$work/$1.crt"
}

NewCa ca "/CN=Varnholt Test CA"
NewLeaf server "/CN=localhost" loopback ca
NewLeaf wronghost "/CN=wrong-host.invalid" wronghost ca
NewLeaf cnonly "/CN=localhost" cnonly ca
NewLeaf caleaf "/CN=localhost" caleaf ca
NewCa untrusted-ca "/CN=Varnholt Untrusted Test CA"
NewLeaf untrusted "/CN=localhost" loopback untrusted-ca
Quietly openssl req -new -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
  -noenc -keyout "$work/selfsigned.key" -subj "/CN=localhost" -days 30 \
  -config "$work/extensions.cnf" -extensions selfsigned \
  -out "$work/selfsigned.crt"

# NewDatedLeaf NAME START END: a leaf for 127.0.0.1/localhost signed by the
# test CA and valid from START to END (GNU date expressions, UTC). openssl
# req cannot date a certificate in the past; openssl ca can.
NewDatedLeaf() {
  mkdir -p "$work/issued"
  : >"$work/index.txt"
  echo 01 >"$work/serial"
  cat >"$work/dated-ca.cnf" <<EOF
[ca]
default_ca = dated
[dated]
database = $work/index.txt
new_certs_dir = $work/issued
serial = $work/serial
default_md = sha256
policy = anything
[anything]
commonName = supplied
EOF
  Quietly openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 \
    -noenc -keyout "$work/$1.key" -subj "/CN=localhost" -out "$work/$1.csr"
  Quietly openssl ca -batch -notext -config "$work/dated-ca.cnf" \
    -cert "$work/ca.crt" -keyfile "$work/ca.key" -in "$work/$1.csr" \
    -startdate "$(date -u -d "$2" +%Y%m%d%H%M%SZ)" \
    -enddate "$(date -u -d "$3" +%Y%m%d%H%M%SZ)" \
    -extfile "$work/extensions.cnf" -extensions loopback -out "$work/$1.crt"
}

NewDatedLeaf expired "60 days ago" "30 days ago"
NewDatedLeaf notyetvalid "1 year" "1 year 30 days"

mkdir -p "$work/certs"
cp "$work/ca.crt" "$work/certs/ca.crt"
Quietly openssl rehash "$work/certs"

rm -rf "$dir/certs"
for file in ca.crt ca.key server.crt server.key wronghost.crt wronghost.key \
    untrusted-ca.crt untrusted.crt untrusted.key expired.crt expired.key \
    notyetvalid.crt notyetvalid.key cnonly.crt cnonly.key caleaf.crt \
    caleaf.key selfsigned.crt selfsigned.key; do
  cp "$work/$file" "$dir/$file"
done
cp -R "$work/certs" "$dir/certs"
chmod 600 "$dir"/*.key

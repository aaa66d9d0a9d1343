#!/bin/sh
# The online tests' certificates in $1: a test CA and a server certificate
# for 127.0.0.1 signed by it, and an unrelated CA with its own server
# certificate (a server the program must not trust).
set -eu
out=$1
mkdir -p "$out"
cd "$out"
make_pair() {
  name=$1
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -subj "/CN=Test $name CA" -keyout "$name-ca.key" -out "$name-ca.pem" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -subj "/CN=127.0.0.1" -keyout "$name-server.key" -out "$name-server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' > "$name-ext.cnf"
  openssl x509 -req -in "$name-server.csr" -CA "$name-ca.pem" -CAkey "$name-ca.key" -CAcreateserial \
    -days 3650 -extfile "$name-ext.cnf" -out "$name-server.pem" 2>/dev/null
}
make_pair test
make_pair rogue

#!/usr/bin/env bash
# Creates the test PKI used by the integration tests and makes the system trust it.
#
#   scripts/test-ca.sh [--no-sudo] DIR
#
# With --no-sudo (CTest's fixture runs it so) the script never asks for a password: when the system
# store does not trust the CA yet and only sudo could change that, it fails and says which command
# to run first. A prompt inside CTest would wait unseen until the test times out.
#
# DIR receives ca.crt, ca.key, localhost.crt and localhost.key (SAN DNS:localhost, IP:127.0.0.1).
# Existing files are reused while both certificates stay valid for more than 30 days and the leaf
# still chains to the CA, so a second run costs a few openssl calls. Verification stays on
# everywhere: the tests only add a trusted root, because WebKit checks TLS against the system store.
#
# The CA itself is one per machine (TALLYGROVE_TEST_CA_HOME, default /var/lib/tallygrove-test-ca
# for root) and only copied into DIR. The system store holds a single file under a fixed name, so
# a CA per DIR would have two build folders (or the tests and the startup benchmark) replace each
# other's trusted root while the other is still serving with a leaf it signed.
set -euo pipefail

readonly MIN_VALID_SECONDS=$((30 * 24 * 3600))
readonly CA_DAYS=3650
readonly LEAF_DAYS=825
readonly TRUST_FILE=/usr/local/share/ca-certificates/tallygrove-test-ca.crt

die() { echo "test-ca: $*" >&2; exit 1; }

no_sudo=0
if [[ ${1:-} == --no-sudo ]]; then
  no_sudo=1
  shift
fi
[[ $# -eq 1 ]] || die "usage: $0 [--no-sudo] DIR"
mkdir -p "$1"
dir=$(cd "$1" && pwd)
if [[ $(id -u) -eq 0 ]]; then
  ca_home=${TALLYGROVE_TEST_CA_HOME:-/var/lib/tallygrove-test-ca}
else
  ca_home=${TALLYGROVE_TEST_CA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tallygrove-test-ca}
fi
mkdir -p "$ca_home"
chmod 700 "$ca_home"

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif [[ $no_sudo -eq 1 ]]; then
    die "the system does not trust the test CA yet; run scripts/test-ca.sh $dir before ctest (it uses sudo once)"
  else
    sudo "$@"
  fi
}

# Scratch files of an interrupted run must not linger next to the keys.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

valid_long_enough() {
  openssl x509 -in "$1" -noout -checkend "$MIN_VALID_SECONDS" >/dev/null 2>&1
}

same_public_key() {
  local cert=$1 key=$2
  [[ "$(openssl x509 -in "$cert" -noout -pubkey 2>/dev/null)" == \
     "$(openssl pkey -in "$key" -pubout 2>/dev/null)" ]]
}

ca_is_usable() {
  local folder=$1
  [[ -s "$folder/ca.crt" && -s "$folder/ca.key" ]] || return 1
  valid_long_enough "$folder/ca.crt" && same_public_key "$folder/ca.crt" "$folder/ca.key"
}

leaf_is_usable() {
  [[ -s "$dir/localhost.crt" && -s "$dir/localhost.key" ]] || return 1
  cmp -s "$dir/ca.crt" "$ca_home/ca.crt" || return 1
  valid_long_enough "$dir/localhost.crt" || return 1
  openssl verify -CAfile "$dir/ca.crt" "$dir/localhost.crt" >/dev/null 2>&1 || return 1
  same_public_key "$dir/localhost.crt" "$dir/localhost.key" || return 1
  openssl x509 -in "$dir/localhost.crt" -noout -ext subjectAltName 2>/dev/null \
    | grep -q 'DNS:localhost, IP Address:127.0.0.1'
}

new_key() {
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
  chmod 600 "$1"
}

# Files are made in the scratch folder and moved in at the end, so an interrupted run never leaves
# a certificate without its key.
create_ca() {
  new_key "$scratch/ca.key"
  openssl req -x509 -new -key "$scratch/ca.key" -sha256 -days "$CA_DAYS" \
    -subj "/O=Tallygrove tests/CN=Tallygrove test CA" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" \
    -out "$scratch/ca.crt"
  mv -f "$scratch/ca.key" "$ca_home/ca.key"
  mv -f "$scratch/ca.crt" "$ca_home/ca.crt"
  echo "test-ca: created the machine's test CA in $ca_home"
}

create_leaf() {
  new_key "$scratch/localhost.key"
  openssl req -new -key "$scratch/localhost.key" -subj "/O=Tallygrove tests/CN=localhost" \
    -out "$scratch/localhost.csr"
  cat >"$scratch/leaf.ext" <<'EOF'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
  openssl x509 -req -in "$scratch/localhost.csr" -CA "$ca_home/ca.crt" -CAkey "$ca_home/ca.key" \
    -set_serial "0x$(openssl rand -hex 16)" -sha256 -days "$LEAF_DAYS" \
    -extfile "$scratch/leaf.ext" -out "$scratch/localhost.crt" 2>/dev/null
  install -m 644 "$ca_home/ca.crt" "$dir/ca.crt"
  install -m 600 "$ca_home/ca.key" "$dir/ca.key"
  mv -f "$scratch/localhost.key" "$dir/localhost.key"
  install -m 644 "$scratch/localhost.crt" "$dir/localhost.crt"
  echo "test-ca: created $dir"
}

install_trust() {
  if [[ -f "$TRUST_FILE" ]] && cmp -s "$ca_home/ca.crt" "$TRUST_FILE"; then
    return
  fi
  as_root install -D -m 644 "$ca_home/ca.crt" "$TRUST_FILE"
  as_root update-ca-certificates >/dev/null 2>&1
  echo "test-ca: installed $TRUST_FILE"
}

# Several build folders may run this at once: one writer for the CA, then one per DIR.
exec 8>"$ca_home/.lock"
flock 8
ca_is_usable "$ca_home" || create_ca
install_trust

exec 9>"$dir/.lock"
flock 9
if leaf_is_usable; then
  echo "test-ca: reusing $dir"
else
  create_leaf
  leaf_is_usable || die "the new certificate in $dir does not check out"
fi

#!/usr/bin/env bash
# Makes the test PKI of the integration tests, makes the system trust its CA, and copies the
# certificates into a build folder.
#
#   scripts/test-ca.sh [--no-sudo] DIR
#   scripts/test-ca.sh --remove
#
# The CA can sign for loopback names only: critical X.509 name constraints confine it to localhost
# and its subdomains, 127.0.0.1 and ::1. Every certificate the suite needs is made in the same run
# that makes the CA, and then the CA's key is deleted: it never reaches a disk folder that outlives
# the run, and nobody can sign anything with it afterwards. So a trusted test root on this machine
# is worth nothing to an attacker, even inside its constraints.
#
# The set, kept once per machine (TALLYGROVE_TEST_CA_HOME, default /var/lib/tallygrove-test-pki for
# root) beside the CA's certificate, and copied into DIR:
#   ca.crt                            the root the system store trusts;
#   localhost.crt, localhost.key      for the stand-in: DNS:localhost, IP:127.0.0.1, IP:::1;
#   wrong-localhost.crt, .key         DNS:wrong.localhost, inside the constraints: it verifies as a
#                                     chain and fails only a check of the host name;
#   outside.crt                       a name outside the constraints; this script shows with openssl
#                                     that it does not verify, and nothing else uses it.
# A new CA with a new set is made only when a certificate of the set nears its expiry (30 days), or
# when the set on the machine is not what this script makes.
#
# With --no-sudo (CTest's fixture runs it so) the script never asks for a password: when the system
# store does not trust the CA yet and only sudo could change that, it fails and says which command
# to run first. A prompt inside CTest would wait unseen until the test times out.
#
# --remove takes the test CA out of the system store and deletes the machine's set (and the older,
# unconfined test CA that earlier versions of this script made, key and all).
set -euo pipefail

readonly MIN_VALID_SECONDS=$((30 * 24 * 3600))
# The CA cannot outlive its leaves usefully: without its key it signs nothing new.
readonly SET_DAYS=825
readonly TRUST_FILE=/usr/local/share/ca-certificates/tallygrove-test-pki.crt
readonly LEGACY_TRUST_FILE=/usr/local/share/ca-certificates/tallygrove-test-ca.crt
readonly LEGACY_CA_HOME=/var/lib/tallygrove-test-ca
readonly OUTSIDE_NAME=tallygrove-outside.example
readonly SET_FILES=(ca.crt localhost.crt localhost.key wrong-localhost.crt wrong-localhost.key outside.crt)

die() { echo "test-ca: $*" >&2; exit 1; }

no_sudo=0
remove=0
case ${1:-} in
  --no-sudo) no_sudo=1; shift ;;
  --remove) remove=1; shift ;;
esac
if [[ $remove -eq 1 ]]; then
  [[ $# -eq 0 ]] || die "usage: $0 --remove"
else
  [[ $# -eq 1 ]] || die "usage: $0 [--no-sudo] DIR | $0 --remove"
fi

if [[ $(id -u) -eq 0 ]]; then
  ca_home=${TALLYGROVE_TEST_CA_HOME:-/var/lib/tallygrove-test-pki}
else
  ca_home=${TALLYGROVE_TEST_CA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tallygrove-test-pki}
fi

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif [[ $no_sudo -eq 1 ]]; then
    die "the system does not trust the test CA yet; run scripts/test-ca.sh $dir before ctest (it uses sudo once)"
  else
    sudo "$@"
  fi
}

if [[ $remove -eq 1 ]]; then
  for trusted in "$TRUST_FILE" "$LEGACY_TRUST_FILE"; do
    [[ -e $trusted ]] && as_root rm -f "$trusted"
  done
  as_root update-ca-certificates --fresh >/dev/null 2>&1
  rm -rf "$ca_home"
  [[ -e $LEGACY_CA_HOME ]] && as_root rm -rf "$LEGACY_CA_HOME"
  echo "test-ca: removed the test CA from the system store and deleted $ca_home"
  exit 0
fi

mkdir -p "$1"
dir=$(cd "$1" && pwd)
mkdir -p "$ca_home"
chmod 700 "$ca_home"

# The CA's key lives only here, in memory where the system offers a tmpfs, for the few seconds the
# set takes to make; the trap deletes it however the run ends.
scratch=$(mktemp -d -p "$( [[ -d /dev/shm && -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$scratch"' EXIT

valid_long_enough() {
  openssl x509 -in "$1" -noout -checkend "$MIN_VALID_SECONDS" >/dev/null 2>&1
}

same_public_key() {
  local cert=$1 key=$2
  [[ "$(openssl x509 -in "$cert" -noout -pubkey 2>/dev/null)" == \
     "$(openssl pkey -in "$key" -pubout 2>/dev/null)" ]]
}

chain_verifies() {
  local folder=$1 cert=$2
  openssl verify -purpose sslserver -CAfile "$folder/ca.crt" "$folder/$cert" >/dev/null 2>&1
}

# The certificate outside the constraints must fail for that reason, not for any other.
outside_is_refused() {
  local folder=$1 answer
  if answer=$(openssl verify -purpose sslserver -CAfile "$folder/ca.crt" "$folder/outside.crt" 2>&1); then
    return 1
  fi
  grep -q "permitted subtree violation" <<<"$answer"
}

names_of() {
  openssl x509 -in "$1" -noout -ext subjectAltName 2>/dev/null | tail -n +2 | tr -d ' '
}

set_is_usable() {
  local folder=$1 file
  for file in "${SET_FILES[@]}"; do
    [[ -s "$folder/$file" ]] || return 1
  done
  # A CA whose key still exists is not one this script leaves behind.
  [[ ! -e "$folder/ca.key" ]] || return 1
  for file in ca.crt localhost.crt wrong-localhost.crt; do
    valid_long_enough "$folder/$file" || return 1
  done
  openssl x509 -in "$folder/ca.crt" -noout -ext nameConstraints 2>/dev/null | grep -q "critical" || return 1
  chain_verifies "$folder" localhost.crt && chain_verifies "$folder" wrong-localhost.crt || return 1
  outside_is_refused "$folder" || return 1
  same_public_key "$folder/localhost.crt" "$folder/localhost.key" || return 1
  same_public_key "$folder/wrong-localhost.crt" "$folder/wrong-localhost.key" || return 1
  [[ $(names_of "$folder/localhost.crt") == "DNS:localhost,IPAddress:127.0.0.1,IPAddress:0:0:0:0:0:0:0:1" ]] \
    || return 1
  [[ $(names_of "$folder/wrong-localhost.crt") == "DNS:wrong.localhost" ]]
}

new_key() {
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
  chmod 600 "$1"
}

# new_leaf NAME CN SAN: NAME.key and NAME.crt in the scratch folder, signed by the scratch CA.
new_leaf() {
  local name=$1 cn=$2 san=$3
  new_key "$scratch/$name.key"
  openssl req -new -key "$scratch/$name.key" -subj "/O=Tallygrove tests/CN=$cn" -out "$scratch/$name.csr"
  cat >"$scratch/$name.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$san
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF
  openssl x509 -req -in "$scratch/$name.csr" -CA "$scratch/ca.crt" -CAkey "$scratch/ca.key" \
    -set_serial "0x$(openssl rand -hex 16)" -sha256 -days "$SET_DAYS" \
    -extfile "$scratch/$name.ext" -out "$scratch/$name.crt" 2>/dev/null
}

create_set() {
  new_key "$scratch/ca.key"
  openssl req -x509 -new -key "$scratch/ca.key" -sha256 -days "$SET_DAYS" \
    -subj "/O=Tallygrove tests/CN=Tallygrove test CA $(date -u +%Y-%m-%d)" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,permitted;DNS:localhost,permitted;IP:127.0.0.1/255.255.255.255,permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff" \
    -addext "subjectKeyIdentifier=hash" \
    -out "$scratch/ca.crt"
  new_leaf localhost localhost "DNS:localhost,IP:127.0.0.1,IP:::1"
  new_leaf wrong-localhost wrong.localhost "DNS:wrong.localhost"
  new_leaf outside "$OUTSIDE_NAME" "DNS:$OUTSIDE_NAME"
  # The CA's key is gone from here on: nothing can be signed with it again.
  rm -f "$scratch/ca.key" "$scratch/outside.key"

  set_is_usable "$scratch" || die "the new set does not check out"
  echo "test-ca: $OUTSIDE_NAME lies outside the CA's constraints; openssl says:"
  openssl verify -purpose sslserver -CAfile "$scratch/ca.crt" "$scratch/outside.crt" 2>&1 | sed 's/^/  /' || true

  rm -f "$ca_home/ca.key"
  local file
  for file in "${SET_FILES[@]}"; do
    install -m "$([[ $file == *.key ]] && echo 600 || echo 644)" "$scratch/$file" "$ca_home/$file.new"
  done
  for file in "${SET_FILES[@]}"; do
    mv -f "$ca_home/$file.new" "$ca_home/$file"
  done
  echo "test-ca: created a new test CA and its certificates in $ca_home; the CA's key is deleted"
}

install_trust() {
  if [[ -f "$TRUST_FILE" ]] && cmp -s "$ca_home/ca.crt" "$TRUST_FILE"; then
    return
  fi
  as_root install -D -m 644 "$ca_home/ca.crt" "$TRUST_FILE"
  as_root update-ca-certificates >/dev/null 2>&1
  echo "test-ca: installed $TRUST_FILE (remove it with: scripts/test-ca.sh --remove)"
}

dir_matches() {
  local file
  for file in "${SET_FILES[@]}"; do
    cmp -s "$ca_home/$file" "$dir/$file" || return 1
  done
  [[ ! -e "$dir/ca.key" ]]
}

copy_to_dir() {
  local file
  for file in "${SET_FILES[@]}"; do
    install -m "$([[ $file == *.key ]] && echo 600 || echo 644)" "$ca_home/$file" "$dir/$file"
  done
  # Earlier versions of this script copied the CA's key here.
  rm -f "$dir/ca.key"
  echo "test-ca: copied the test certificates to $dir"
}

# Several build folders may run this at once: one writer for the set, then one per DIR.
exec 8>"$ca_home/.lock"
flock 8
set_is_usable "$ca_home" || create_set
install_trust
if [[ -e $LEGACY_CA_HOME/ca.key || -e $LEGACY_TRUST_FILE ]]; then
  echo "test-ca: an older test CA without name constraints is still on this machine (its key in" \
       "$LEGACY_CA_HOME); scripts/test-ca.sh --remove deletes it once no older work tree needs it" >&2
fi

exec 9>"$dir/.lock"
flock 9
if dir_matches; then
  echo "test-ca: reusing $dir"
else
  copy_to_dir
fi

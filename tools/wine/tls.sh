#!/usr/bin/env bash
# HTTPS for the tests: a test CA trusted in the test prefix only, a certificate for "localhost"
# from it, a self-signed one that nothing trusts, and the TLS front (tls_front.py) that serves both
# on 127.0.0.1 until stop.sh.    tls.sh STATE    (the bed's wine server must be running)
set -eu
state=$1
here=$(dirname "$0")
. "$here/env.sh"
qh_wine_env "$state"
dir=$state/tls
mkdir -p "$dir"

if [ ! -s "$dir/ca.der" ]; then
  ( cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=QingHe Test CA" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -keyout ca.key -out ca.pem
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr
    printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
      -extfile server.ext -out server.pem
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=localhost" \
      -addext "subjectAltName=DNS:localhost" -keyout untrusted.key -out untrusted.pem
    openssl x509 -in ca.pem -outform DER -out ca.der ) >/dev/null 2>&1
fi

# The CA goes into this prefix's machine Root store: a serialised certificate (property 32,
# the DER bytes) under its SHA-1 thumbprint.
thumb=$(openssl x509 -in "$dir/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g' | tr a-f A-F)
size=$(stat -c %s "$dir/ca.der")
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
blob=$(le32 32)$(le32 1)$(le32 "$size")$(xxd -p "$dir/ca.der" | tr -d '\n')
"$QH_WINE" reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" \
  /v Blob /t REG_BINARY /d "$blob" /f </dev/null >/dev/null 2>&1

rm -f "$dir/server-port" "$dir/untrusted-port"
setsid /usr/bin/python3 "$here/tls_front.py" "$state" </dev/null >/dev/null 2>&1 &
echo $! > "$state/tls-front.pid"
for _ in $(seq 1 100); do
  [ -s "$dir/server-port" ] && [ -s "$dir/untrusted-port" ] && break
  sleep 0.05
done
[ -s "$dir/untrusted-port" ] || { echo "TLS front did not start" >&2; exit 1; }

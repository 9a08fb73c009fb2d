#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and a deb-src entry for the
# third-party source packages. Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
  cmake make dpkg-dev xz-utils patch
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  libz-mingw-w64-dev nasm googletest
  wine64 xvfb x11-utils libxtst6 fonts-wqy-microhei imagemagick locales
  fonts-droid-fallback python3-fonttools
  python3 openssl xxd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

add_deb_src() {
  local f=/etc/apt/sources.list.d/debian.sources
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 1
  fi
  [ -f "$f" ] || { echo "no $f to copy a deb-src entry from" >&2; return 1; }
  # Same mirrors and suites as the binary entries, for source packages only.
  sed -e 's/^Types: deb$/Types: deb-src/' "$f" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  return 0
}

need_update=0
add_deb_src && need_update=1
[ ${#missing[@]} -eq 0 ] || need_update=1
if [ "$need_update" -eq 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Sourced by the Wine scripts: the private environment of one test bed, kept in the folder $1.
# Never the default prefix ~/.wine, never a display this bed did not start.
qh_wine_env() {
  local state=$1
  export WINEPREFIX=$state/prefix
  export HOME=$state/home           # Wine links the prefix's Desktop and Documents to $HOME
  export LOCPATH=$state/locale
  { export LC_ALL=zh_CN.UTF-8; } 2>/dev/null   # ANSI code page 936; bash itself cannot load it
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY NO_PROXY
  if [ -s "$state/display" ]; then
    local display
    display=$(cat "$state/display")
    case "$display" in
      *:*) export DISPLAY=$display ;;
      *) export DISPLAY=:$display ;;
    esac
  fi
  # The TLS front of tls.sh, when it runs: tests find its ports here.
  if [ -s "$state/tls/untrusted-port" ]; then
    export QH_TEST_HTTPS_PORT=$(cat "$state/tls/server-port")
    export QH_TEST_HTTPS_UNTRUSTED_PORT=$(cat "$state/tls/untrusted-port")
  fi
  # The bed's pointer (pointer.py), when it runs: the driver gives its real input there.
  if [ -s "$state/pointer-port" ]; then
    export QH_TEST_POINTER_PORT=$(cat "$state/pointer-port")
  else
    unset QH_TEST_POINTER_PORT
  fi
  QH_WINE=/usr/lib/wine/wine64
  QH_WINESERVER=/usr/lib/wine/wineserver64
}

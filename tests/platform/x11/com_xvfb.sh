#!/usr/bin/env bash
# Runs a test program on a real X server of its own (Xvfb, 1024x768), with
# no window manager or with openbox, the program's Qt on the xcb platform.
# Usage: com_xvfb.sh <sem-gerenciador|openbox> <program> [arguments]
# Exit 77 (skipped) where Xvfb, or openbox for that mode, is not installed.
set -uo pipefail
MODO="$1"
shift
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb not installed"; exit 77; }
if [[ $MODO == openbox ]]; then
  command -v openbox >/dev/null || { echo "SKIP: openbox not installed"; exit 77; }
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../display/x_real.sh"

TMP="$(mktemp -d "${TMPDIR:-/tmp}/x11-teste.XXXXXX")"
PIDS=()
encerra() {
  sinaliza TERM "${PIDS[@]}"
  sleep 0.3
  sinaliza KILL "${PIDS[@]}"
  rm -rf "$TMP"
}
trap encerra EXIT

# A server that does not come up as this run's own is replaced (three tries).
for _ in 1 2 3; do
  rm -f "$TMP/tela"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -noreset -nolisten tcp 5>"$TMP/tela" >"$TMP/x.log" 2>&1 &
  XPID=$!
  PIDS+=("$XPID")
  espera_servidor_x "$TMP/tela" "$XPID" && break
  sinaliza TERM "$XPID"
  wait "$XPID" 2>/dev/null
done
verifica_servidor_x "$XPID" || { tail -n 20 "$TMP/x.log"; echo "FAIL: the X server did not start"; exit 1; }
if [[ $MODO == openbox ]]; then
  openbox >"$TMP/openbox.log" 2>&1 &
  PIDS+=($!)
  # The manager is up once it names itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi
export QT_QPA_PLATFORM=xcb X11_MODO="$MODO"
"$@"

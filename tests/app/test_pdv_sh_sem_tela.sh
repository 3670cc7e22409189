#!/usr/bin/env bash
# pdv.sh run on a machine without a display stops before building and tells
# the way the README gives: a virtual screen, a window manager and the
# program, each in the background; never xvfb-run.
set -uo pipefail
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$(cd "$ROOT_REPO" && env -u DISPLAY -u WAYLAND_DISPLAY PDV_JOBS=1 bash ./pdv.sh run 2>&1)"
rc=$?
[[ $rc -eq 1 ]] || fail "exit status $rc: $out"
[[ $out == *"no display"* ]] || fail "message: $out"
[[ $out != *"installing"* && $out != *"-- Configuring"* ]] || fail "it went on to build: $out"

# Each line of the README's block for a machine without a display is in the
# message, as the user would copy it.
block="$(sed -n '/^`run` needs a display/,/^Nothing shows on the terminal/p' "$ROOT_REPO/README.md" |
  sed -n '/^```sh$/,/^```$/p' | grep -v '^```')"
[[ -n $block ]] || fail "the README's block for a machine without a display was not found"
while IFS= read -r line; do
  [[ $out == *"$line"* ]] || fail "the message lacks the README's line [$line]: $out"
done <<<"$block"
if grep -q 'xvfb-run \./pdv\.sh\|xvfb-run ./pdv' <<<"$out"; then fail "the message suggests xvfb-run: $out"; fi
echo "ok"

#!/usr/bin/env bash
# The README's way to run the program on a machine without a display, line
# by line as it stands there, from a checkout's folder: a virtual screen, a
# window manager and `./pdv.sh run`, each in the background of one shell;
# the picture of the screen; the login typed through xdotool, "Sair" by its
# key on the main window; the window manager and the screen ended by their
# job numbers. The checkout is a small one of its own whose build folder
# holds the programs this build made (pdv.sh then builds nothing), so that
# its first run makes the demo shop as a user's does. The README's display
# :99 becomes a number no X server of the machine has.
# Usage: test_pdv_sh_leiame_tela.sh <pdv> <pdv-dbtool>
set -uo pipefail
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PDV="$1" DBTOOL="$2"
fail() { echo "FAIL: $*" >&2; [[ -f $TMP/run.log ]] && tail -n 20 "$TMP/run.log" >&2; exit 1; }
for c in Xvfb openbox xdotool import identify xwd; do
  command -v "$c" >/dev/null || { echo "SKIP: $c not installed"; exit 77; }
done
TMP="$(mktemp -d "${TMPDIR:-/tmp}/leiame-tela.XXXXXX")"
source "$ROOT_REPO/tests/display/x_real.sh"
fim() {
  # What the README's lines left running, if the test stopped before its
  # own last line: this shell's jobs only.
  sinaliza TERM $(jobs -p)
  sleep 0.5
  sinaliza KILL $(jobs -p)
  rm -rf "$TMP"
}
trap fim EXIT

# The README's block, and its lines on the picture and the end.
readme="$ROOT_REPO/README.md"
bloco="$(sed -n '/^`run` needs a display/,/^Nothing shows on the terminal/p' "$readme" | sed -n '/^```sh$/,/^```$/p' |
  grep -v '^```')"
[[ $(wc -l <<<"$bloco") == 3 ]] || fail "the README's block for a machine without a display was not found: $bloco"
paragrafo="$(sed -n '/^Nothing shows on the terminal/,/^$/p' "$readme" | tr '\n' ' ')"
foto="$(grep -o '`DISPLAY=:99 import -window root tela.png`' <<<"$paragrafo" | tr -d '`')"
foto_xwd="$(grep -o '`xwd -root -display :99 -out tela.xwd`' <<<"$paragrafo" | tr -d '`')"
sair="$(grep -o '`DISPLAY=:99 xdotool key alt+s`' <<<"$paragrafo" | tr -d '`')"
termina="$(grep -o '`kill %2 %1`' <<<"$paragrafo" | tr -d '`')"
[[ -n $foto && -n $foto_xwd && -n $sair && -n $termina ]] || fail "the README's lines on the picture and the end were not found: $paragrafo"
[[ $paragrafo == *"xdotool ..."* && $paragrafo == *"Esc on"*"the login"* ]] || fail "the README no longer says how to type: $paragrafo"

# The checkout: pdv.sh, the files its run reads, and the build folder with
# this build's programs, stamped as built from these very files.
co="$TMP/co"
mkdir -p "$co/db" "$co/schemas/nfe" "$co/build/bin"
cp "$ROOT_REPO/pdv.sh" "$co/"
cp -R "$ROOT_REPO/db/schema" "$ROOT_REPO/db/demo" "$co/db/"
cp -R "$ROOT_REPO/schemas/nfe/PL_010_V1.30" "$co/schemas/nfe/"
ln -s "$PDV" "$co/build/bin/pdv"
ln -s "$DBTOOL" "$co/build/bin/pdv-dbtool"
(source "$co/pdv.sh" && top_level_names >"$co/build/.pdv-built")
[[ -s $co/build/.pdv-built ]] || fail "the build stamp could not be made"

# A display number no X server of this machine has (the README's is 99).
numero=""
for n in $(seq 99 399); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
  numero=$n
  break
done
[[ -n $numero ]] || fail "no free display number"
linha() { printf '%s\n' "${1//:99/:$numero}"; }

cd "$co" || fail "no checkout"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
unset QT_QPA_PLATFORM DISPLAY
# The three lines, in this shell's background, as the README runs them (the
# program's output to a file of its own: the terminal's).
mapfile -t linhas <<<"$bloco"
eval "$(linha "${linhas[0]}")"
XPID=$!
export DISPLAY=":$numero"
for _ in $(seq 300); do verifica_servidor_x "$XPID" && break; sleep 0.1; done
verifica_servidor_x "$XPID" || fail "the README's Xvfb line did not start a server on $DISPLAY (another took the number?)"
unset DISPLAY
eval "$(linha "${linhas[1]}")"
# (its output to a file outside the checkout: a new name there would be a
# change of the checkout, built again)
programa="$(linha "${linhas[2]}")"
[[ $programa == *" &" ]] || fail "the README's line does not start the program in the background: $programa"
eval "${programa% &} >\"\$TMP/run.log\" 2>&1 &"
PDV_PID=$!

export DISPLAY=":$numero"
ULTIMA=0
# The first run makes the demo shop, then the login shows, the keyboard on it.
espera_janela "^Login" 600 >/dev/null || fail "no login window after ./pdv.sh run"
grep -q "creating the demo database" "$TMP/run.log" || fail "the run did not make the demo shop"
grep -q -- "-- Configuring\|Building" "$TMP/run.log" && fail "pdv.sh built the checkout"
unset DISPLAY

eval "$(linha "$foto")"
[[ $(identify -format '%wx%h' tela.png 2>/dev/null) == 1024x768 ]] || fail "the README's picture is not the 1024x768 screen"
eval "$(linha "$foto_xwd")"
[[ $(identify -format '%wx%h' tela.xwd 2>/dev/null) == 1024x768 ]] || fail "the README's xwd picture is not the 1024x768 screen"
echo "ok: the README's pictures of the screen ($(stat -c %s tela.png) and $(stat -c %s tela.xwd) bytes)"

# The login typed, then Sair on the main window.
export DISPLAY=":$numero"
w="$(espera_janela "^Login" 30)" || fail "no login window"
for _ in $(seq 300); do [[ $(xdotool getwindowfocus 2>/dev/null) == "$w" ]] && break; sleep 0.1; done
xdotool type --delay 60 CAIXA; xdotool key Return; sleep 0.3
xdotool type --delay 60 1234; xdotool key Return
espera_janela "^PDV-NFCE ZelkorSoft\$" 120 >/dev/null || fail "the main window did not open after the login"
w="$(espera_janela "^PDV-NFCE ZelkorSoft\$" 5)"
for _ in $(seq 300); do [[ $(xdotool getwindowfocus 2>/dev/null) == "$w" ]] && break; sleep 0.1; done
unset DISPLAY
eval "$(linha "$sair")"
for _ in $(seq 300); do filho_do_script "$PDV_PID" || break; sleep 0.1; done
filho_do_script "$PDV_PID" && fail "the program did not end after the README's Sair"
wait "$PDV_PID"
rc=$?
FIM_NAO_JULGADO=""
if ((rc == 1)) && grep -q "o encerramento não terminou" "$TMP/run.log"; then
  # Its orderly end ran past its own 5 s: a failure on a quiet machine; on a
  # busy one (the sanitizer build's end took 3 to 7 s at load 40) not judged.
  maquina_ocupada || fail "the program's end after Sair ran past its own limit"
  FIM_NAO_JULGADO="pdv_sh_leiame_tela: the end after Sair ran past its 5 s (load $(cut -d' ' -f1 /proc/loadavg))"
  echo "not judged: $FIM_NAO_JULGADO"
else
  ((rc == 0)) || fail "the program ended with status $rc after Sair"
  echo "ok: logged in by xdotool and left by the README's Sair, status 0"
fi

# The window manager and the screen, by the README's job numbers.
eval "$termina"
for _ in $(seq 300); do
  [[ -z $(jobs -rp) ]] && break
  sleep 0.1
done
[[ -z $(jobs -rp) ]] || fail "the README's kill left jobs running: $(jobs -l)"
[[ ! -e /tmp/.X$numero-lock ]] || { sleep 1; [[ ! -e /tmp/.X$numero-lock ]]; } || fail "the screen's lock file is still there"
echo "ok: the README's kill ended the window manager and the screen"
if [[ -n $FIM_NAO_JULGADO ]]; then
  echo "SKIP: máquina ocupada: o fim do programa passou dos seus 5 s: $FIM_NAO_JULGADO"
  exit 77
fi

#!/usr/bin/env bash
# Endings of the real program under load: several stations at once, each on
# a demo data folder, a temporary folder and an X server of its own, with two
# CPU hogs running and the README's isql line tried beside each station over
# and over. Each station is ended in turn by "Sair", SIGTERM and the end of
# its X server at the main window, and by SIGTERM and the end of its X server
# at the sale with items (the open sale kept in the database); every end is
# timed from the way out to the process gone, with its exit status and
# whether the end's own time limit (5 s) had to cut it.
#
# Long (ten minutes or more): run by hand, not by the test suite. On the
# program ./pdv.sh run builds (plain, no sanitizers):
#   ./pdv.sh run   (once, then close it)
#   bench/encerramentos_sob_carga.sh build/bin/pdv build/bin/pdv-dbtool [endings=200] [stations=4]
# Prints one line per end, the figures per way of ending, and
#   budget: endings over 5 s: N of M (budget 0) ok|OVER BUDGET
# Exit status 2 when over budget, 1 when the run itself failed.
set -uo pipefail

[[ $# -ge 2 ]] || { awk 'NR > 1 && /^#/ { print; next } NR > 1 { exit }' "$0"; exit 1; }
PDV="$(realpath "$1")" DBTOOL="$(realpath "$2")"
TOTAL="${3:-200}" ESTACOES="${4:-4}"
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LIMITE_MS=5000
# After this the program is taken as hung and killed (counted over 5 s).
DESISTE_MS=20000

for c in Xvfb xdotool xwininfo isql-fb; do
  command -v "$c" >/dev/null || { echo "$c is not installed" >&2; exit 1; }
done

TMP="$(mktemp -d "${TMPDIR:-/tmp}/encerramentos.XXXXXX")"
CARGA=()
encerra() {
  local p
  for p in "${CARGA[@]}" $(jobs -p); do kill "$p" 2>/dev/null; done
  sleep 0.5
  for p in $(jobs -p); do kill -9 "$p" 2>/dev/null; done
  rm -rf "$TMP"
}
trap encerra EXIT
source "$ROOT_REPO/tests/display/x_real.sh"

# A step that did not come: said, and the station goes on with the next end.
falha() { echo "station $ESTACAO: $*" >>"$TMP/problemas"; return 1; }

# True while the process `$1` runs (a zombie has ended); no process forked.
vivo() {
  local linha
  { read -r linha <"/proc/$1/stat"; } 2>/dev/null || return 1
  linha="${linha##*) }"
  [[ ${linha:0:1} != Z ]]
}
agora_ms() { local t; read -r t _ </proc/uptime; t="${t/./}"; echo $((10#$t * 10)); }

inicia() {
  local tentativa
  for tentativa in 1 2 3; do
    rm -f "$T/tela"
    Xvfb -displayfd 5 -screen 0 1024x768x24 -noreset -nolisten tcp 5>"$T/tela" >"$T/x.log" 2>&1 &
    XPID=$!
    espera_servidor_x "$T/tela" "$XPID" && break
    fecha_x
    ((tentativa < 3)) || { falha "no X server"; return 1; }
  done
  ULTIMA=0
  PDV_HOME="$DADOS" TMPDIR="$T/tmp" "$PDV" >"$T/pdv.log" 2>&1 &
  PDV_PID=$!
  JANELA_PID=$PDV_PID
}
fecha_x() { kill "$XPID" 2>/dev/null; wait "$XPID" 2>/dev/null; return 0; }
fecha_tudo() {
  vivo "$PDV_PID" && kill -9 "$PDV_PID" 2>/dev/null
  wait "$PDV_PID" 2>/dev/null
  fecha_x
}

vai_principal() {
  espera_janela "^Login" 90 >/dev/null || { falha "no login window"; return 1; }
  digita CAIXA; tecla Return; digita 1234; tecla Return
  espera_janela "^PDV-NFCE ZelkorSoft\$" 90 >/dev/null || { falha "no main window"; return 1; }
}
# One more item on the open sale; the product table opening after it shows
# that the item was taken.
vai_venda() {
  vai_principal || return 1
  tecla Return
  espera_janela "^Vendas " 90 >/dev/null || { falha "no sale screen"; return 1; }
  sleep 0.5
  xdotool type --delay 30 7891234000071; xdotool key Return
  tecla F2
  espera_janela "^Tabela de Produtos" 60 novo >/dev/null || { falha "the item was not taken"; return 1; }
  tecla Escape
  espera_sumir "^Tabela de Produtos" || return 1
}

# The register opened by keyboard, as a cashier opens it.
abre_caixa() {
  local sim="shift+Tab Return"
  inicia || return 1
  vai_principal || return 1
  tecla Return
  espera_janela "^PDV-NFCE ZelkorSoft\$" 60 novo >/dev/null || { falha "no question of the closed register"; return 1; }
  tecla $sim
  espera_janela "^Abertura do Caixa" 60 >/dev/null || { falha "no register opening"; return 1; }
  tecla alt+a
  espera_janela "^PDV-NFCE ZelkorSoft\$" 60 novo >/dev/null && tecla $sim
  espera_janela "^PDV-NFCE ZelkorSoft\$" 60 novo >/dev/null && tecla $sim
  espera_janela "^Visualização" 60 >/dev/null && tecla Escape
  espera_janela "^PDV-NFCE ZelkorSoft\$" 60 novo >/dev/null && tecla $sim
  espera_janela "^Vendas " 90 >/dev/null || { falha "no sale screen after the opening"; return 1; }
  tecla Escape
  espera_janela "^PDV-NFCE ZelkorSoft\$" 60 >/dev/null
  tecla alt+s
  for _ in $(seq 200); do vivo "$PDV_PID" || break; sleep 0.1; done
  fecha_tudo
}

# One end: the screen reached, the way out taken and timed.
caso() {
  local tela="$1" saida="$2" inicio fim rc limite=0
  inicia || return 1
  "vai_$tela" || { fecha_tudo; return 1; }
  inicio=$(agora_ms)
  case "$saida" in
    sair) xdotool key alt+s ;;
    sigterm) kill -TERM "$PDV_PID" ;;
    x) kill "$XPID" ;;
  esac
  while vivo "$PDV_PID" && (($(agora_ms) - inicio < DESISTE_MS)); do sleep 0.02; done
  fim=$(agora_ms)
  if vivo "$PDV_PID"; then
    kill -9 "$PDV_PID"
    limite=2
  fi
  wait "$PDV_PID"
  rc=$?
  grep -q "o encerramento não terminou" "$T/pdv.log" && limite=1
  fecha_x
  echo "$ESTACAO $tela $saida $((fim - inicio)) $rc $limite" | tee -a "$TMP/resultados"
}

# One station: its data folder, the README's isql line beside it, then its
# share of the ends, the ways and screens in turn.
estacao() {
  ESTACAO="$1"
  local n="$2" i
  # Leaving the sale screen with items cancels the sale: "Sair" is taken at
  # the main window, with the open sale's items recorded.
  local casos=("principal sair" "venda sigterm" "principal sigterm" "venda x" "principal x")
  T="$TMP/estacao$ESTACAO" DADOS="$TMP/estacao$ESTACAO/dados"
  mkdir -p "$T/tmp"
  dados_demo "$PRONTA" "$DADOS" >"$T/prepara.log" 2>&1 || { falha "demo data: $(tail -n 3 "$T/prepara.log")"; return; }
  # Stops with the run's folder, however the run was ended.
  (
    while [[ -d $T ]]; do
      echo "SELECT COUNT(*) FROM ITENS_VENDA;" |
        FIREBIRD_LOCK="$DADOS/firebird-lock" timeout 60 isql-fb -q -user SYSDBA "$DADOS/pdv.fdb" >>"$T/isql.log" 2>&1
      sleep 0.2
    done
  ) &
  local isql=$!
  abre_caixa || fecha_tudo
  for ((i = 0; i < n; i++)); do
    caso ${casos[i % ${#casos[@]}]}
  done
  kill "$isql"
}

# The demo folder made once; each station copies it.
PRONTA="$TMP/demo"
( source "$ROOT_REPO/pdv.sh" && PDV_DBTOOL="$DBTOOL" prepare_data "$PRONTA" ) >"$TMP/demo.log" 2>&1 ||
  { cat "$TMP/demo.log"; exit 1; }
for ini in VidOdo.ini Paf_Ecf.ini derereririv.ini; do rm -f "$PRONTA/$ini"; done

yes >/dev/null &
CARGA+=($!)
yes >/dev/null &
CARGA+=($!)
(while :; do read -r a b c _ </proc/loadavg; echo "$a" >>"$TMP/carga"; sleep 5; done) &
CARGA+=($!)

export QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
touch "$TMP/resultados" "$TMP/problemas"
echo "# station screen way ms status limit(1 cut by the limit, 2 hung)"
ESTACOES_PIDS=()
for ((s = 1; s <= ESTACOES; s++)); do
  estacao "$s" $(((TOTAL + ESTACOES - s) / ESTACOES)) &
  ESTACOES_PIDS+=($!)
  sleep 2
done
wait "${ESTACOES_PIDS[@]}"

echo "--- program: $PDV"
sed 's/^/problem: /' "$TMP/problemas"
sort -n "$TMP/carga" | awk '{ v[NR] = $1 } END { if (NR) printf "load average during the run: %s to %s, median %s\n", v[1], v[NR], v[int((NR + 1) / 2)] }'
# Per way of ending and screen, then all.
resumo() {
  sort -k4,4n | awk -v lim="$LIMITE_MS" -v nome="$1" '{ n++; ms[n] = $4; if ($4 > lim) over++; if ($6 == 1) cut++; if ($6 == 2) hung++; st[$5]++ }
    END {
      if (!n) { printf "%s: no ends\n", nome; exit }
      s = ""
      for (k in st) s = s " " k ":" st[k]
      printf "%s: %d ends, over 5 s %d, cut by the limit %d, hung %d, median %d ms, slowest %d ms, statuses%s\n",
        nome, n, over, cut, hung, ms[int((n + 1) / 2)], ms[n], s
    }'
}
for tela in principal venda; do
  for saida in sair sigterm x; do
    [[ $tela$saida == vendasair ]] && continue
    awk -v t="$tela" -v s="$saida" '$2 == t && $3 == s' "$TMP/resultados" | resumo "$tela, $saida"
  done
done
resumo all <"$TMP/resultados"
feitos=$(wc -l <"$TMP/resultados")
acima=$(awk -v lim="$LIMITE_MS" '$4 > lim || $6 != 0' "$TMP/resultados" | wc -l)
# An end expected with status 0 that gave another is counted too.
errados=$(awk '($3 != "x" && $5 != 0) || ($3 == "x" && $5 != 1)' "$TMP/resultados" | wc -l)
echo "wrong exit status: $errados"
if ((acima == 0 && errados == 0)); then veredito=ok; else veredito="OVER BUDGET"; fi
echo "budget: endings over 5 s: $acima of $feitos (budget 0) $veredito"
((feitos == TOTAL)) || { echo "only $feitos of $TOTAL ends were made" >&2; exit 1; }
[[ $veredito == ok ]] || exit 2

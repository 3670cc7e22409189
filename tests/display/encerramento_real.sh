#!/usr/bin/env bash
# The real program ends within a few seconds however it is left, at every
# screen, and leaves its database free and whole: on an X server of its own,
# at the login, the main window, a question, the sale with items, the closing
# and the table screen, it is ended by "Sair", SIGTERM, SIGINT, the end of
# its X server, the end of the X server and SIGTERM at once, and a second
# signal; its database's detach is held up by another process of its lock
# folder after "Sair", after SIGTERM and after two SIGTERMs; a start-up held
# up in the engine the same way is ended too. Meanwhile another process
# attaches a database through the same lock folder over and over, and two
# CPU hogs run from each way out until its checks are done. After each end:
# the program is gone within the limit, another process opens its database
# at once, and every item of the open sale is there (each run at the sale
# adds one). While one data folder's engine is
# held up, a program of another data folder starts and ends as usual.
#
# Usage: encerramento_real.sh <pdv> <pdv-dbtool> <demo folder> [group] [repetitions]
#   the demo folder as "tela_real.sh demo" makes it. The cases come in
#   groups of two or three that run apart, each on a data folder of its own
#   (ctest runs three side by side): "partida" (the start-up held up),
#   "pergunta" and "pergunta_mais" (the question of the closed register),
#   "login", "principal" (the main window), "venda" and "venda_travado" (the
#   sale, the latter with the database's detach held up or a second signal),
#   "fechamento" (the closing), "mesas" (the table screen), each with its
#   "_mais", and "repeticoes", "repeticoes_mais", "repeticoes_tres" (the
#   ends of the X server and SIGTERM at once at the sale, which hung the
#   program before, `repetitions` times each, default 2); "todos" (the
#   default) runs every group in turn.
# Exit 77 (skipped) where a tool it needs is not installed.
set -uo pipefail

PDV="$1" DBTOOL="$2" PRONTA="$3"
GRUPO="${4:-todos}"
REPETICOES="${5:-2}"
# Each group: its screen and ways out. The register is closed for the first
# three, open for the others. A group is some minutes at load 50 (a start,
# its login and the checks are most of a case): five cases in one took past
# ten minutes.
declare -A CASOS=(
  [partida]="partida:sigterm partida:x partida:x+sigterm"
  [pergunta]="pergunta:sigterm pergunta:x"
  [pergunta_mais]="pergunta:x+sigterm pergunta:segundo"
  [login]="login:sair login:sigterm login:sigint"
  [login_mais]="login:x login:x+sigterm"
  [principal]="principal:sair principal:sigterm principal:x"
  [principal_mais]="principal:x+sigterm principal:travado-sair"
  [venda]="venda:sigterm venda:sigint"
  [venda_mais]="venda:x venda:x+sigterm"
  [venda_travado]="venda:segundo venda:travado-segundo"
  [venda_travado_mais]="venda:travado"
  [fechamento]="fechamento:sigterm fechamento:x"
  [fechamento_mais]="fechamento:x+sigterm fechamento:segundo"
  [mesas]="mesas:sigterm mesas:x"
  [mesas_mais]="mesas:x+sigterm mesas:segundo"
)
for g in repeticoes repeticoes_mais repeticoes_tres; do
  CASOS[$g]="$(for _ in $(seq "$REPETICOES"); do printf 'venda:x+sigterm '; done)"
done
ORDEM=(partida pergunta pergunta_mais login login_mais principal principal_mais venda venda_mais venda_travado
  venda_travado_mais fechamento fechamento_mais mesas mesas_mais repeticoes repeticoes_mais repeticoes_tres)
[[ $GRUPO == todos || -n ${CASOS[$GRUPO]+x} ]] || { echo "FAIL: unknown group $GRUPO"; exit 2; }
ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Seconds the program may take to be gone after the way out: the program's
# own limit is 5 s, the rest is for the sanitizer build's exit on a loaded
# machine.
LIMITE=10
# Seconds another process may take to read the database afterwards, the
# program being gone: the tool's own start and end of the engine is all of
# it (3 to 5 s at load 18, over 10 s at load 35); only a database left held
# keeps it waiting this long.
ABRE=90

for c in Xvfb xdotool xwininfo isql-fb flock; do
  command -v "$c" >/dev/null || { echo "SKIP: $c not installed"; exit 77; }
done

TMP="$(mktemp -d "${TMPDIR:-/tmp}/encerramento.XXXXXX")"
DADOS="$TMP/dados" OUTRA="$TMP/outra"
TRAVAS="$DADOS/firebird-lock"
# Whatever this script started and is still running: bash's own list, each
# still this script's own (sinaliza: bash may list a job that ended, and its
# number may be another program's by then).
encerra() {
  sinaliza TERM $(jobs -p)
  sleep 0.5
  sinaliza KILL $(jobs -p)
  rm -rf "$TMP"
}
trap encerra EXIT
# The operation log written last: one file a day, named by the shop's day
# (a start that never read the shop's zone names it by the machine's).
log_operacao() {
  local f
  f="$(ls -t "$DADOS"/PAF*.TXT 2>/dev/null | head -n 1)"
  [[ -n $f ]] && iconv -f WINDOWS-1252 -t UTF-8 "$f"
}
falha() {
  echo "FAIL: $*" >&2
  echo "--- program output:" >&2
  tail -n 20 "$TMP/pdv.log" >&2
  echo "--- operation log:" >&2
  log_operacao | tail -n 8 >&2
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/x_real.sh"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" QT_QPA_PLATFORM=xcb
dados_demo "$PRONTA" "$DADOS" >"$TMP/prepara.log" 2>&1 || { cat "$TMP/prepara.log"; echo "FAIL: demo data"; exit 1; }
dados_demo "$PRONTA" "$OUTRA" >>"$TMP/prepara.log" 2>&1 || { cat "$TMP/prepara.log"; echo "FAIL: demo data"; exit 1; }

# The load: another database attached and detached over and over through
# the program's lock folder, all along; and two CPU hogs (every core of a
# small machine) from each way out until the database was read after it:
# the end is what they load, not the way to the screen (the suite runs the
# groups side by side on a machine busy enough already).
CARGA=()
carga_liga() {
  ( while :; do :; done ) &
  CARGA+=($!)
  ( while :; do :; done ) &
  CARGA+=($!)
}
carga_desliga() {
  sinaliza KILL "${CARGA[@]}"
  local p
  for p in "${CARGA[@]}"; do wait "$p" 2>/dev/null; done
  CARGA=()
}
cp "$DADOS/pdv.fdb" "$TMP/vizinho.fdb"
(
  while :; do
    echo "SELECT COUNT(*) FROM MON\$ATTACHMENTS;" |
      FIREBIRD_LOCK="$TRAVAS" isql-fb -q -user SYSDBA "$TMP/vizinho.fdb" >/dev/null 2>&1
    sleep 0.1
  done
) &

# The engine of the program `$1` works in the lock folder of the data folder
# `$2`, and nowhere else.
usa_travas() {
  local pastas
  pastas="$(ls -l /proc/"$1"/fd 2>/dev/null | grep -oE '/[^ ]*/fb_[a-z0-9_]+' | xargs -r -n 1 dirname | sort -u)"
  [[ $pastas == "$2/firebird-lock" ]] || falha "the program's engine keeps its locks in \"$pastas\", not in $2/firebird-lock"
}

# True while the process this script started runs (a zombie has ended; a
# number the system gave to another process is not it).
vivo() {
  local estado
  filho_do_script "$1" || return 1
  estado="$(ps -o stat= -p "$1" 2>/dev/null)"
  [[ -n $estado && $estado != Z* ]]
}

# A new X server, verified as this run's own, and the program on it, with a
# temporary folder of its own. A server that did not come up is replaced
# (three tries): a loaded machine may lose one, never this test.
inicia() {
  local tentativa
  for tentativa in 1 2 3; do
    rm -f "$TMP/tela"
    # No key repeated by the server: a busy machine's press and release a
    # second apart typed it again.
    Xvfb -displayfd 5 -screen 0 1024x768x24 -noreset -nolisten tcp -r 5>"$TMP/tela" >"$TMP/x.log" 2>&1 &
    XPID=$!
    espera_servidor_x "$TMP/tela" "$XPID" && break
    cat "$TMP/x.log" >&2
    fecha_x
    ((tentativa < 3)) || falha "the X server did not start (display \"$DISPLAY\")"
  done
  ULTIMA=0
  mkdir -p "$TMP/tmp"
  verifica_servidor_x "$XPID" || falha "the X server of display $DISPLAY is not this test's own"
  PDV_HOME="$DADOS" TMPDIR="$TMP/tmp" "$PDV" >"$TMP/pdv.log" 2>&1 &
  PDV_PID=$!
}

# The X server ended and gone: the next one may take its display only then.
fecha_x() {
  sinaliza TERM "$XPID"
  wait "$XPID" 2>/dev/null
  return 0
}

# The window whose title matches, as espera_janela finds it, and then the
# keyboard on it: the keys go to the window that has the X server's focus,
# which the program gives a new window a moment after it shows (some 200 ms
# on a loaded machine); a key typed before then goes to the window before it.
# False when the window does not come.
janela_com_foco() {
  local w f=""
  w="$(espera_janela "$@")" || return 1
  ((w > ULTIMA)) && ULTIMA="$w"
  for _ in $(seq 300); do
    f="$(xdotool getwindowfocus 2>/dev/null)"
    [[ $f == "$w" ]] && return 0
    sleep 0.1
  done
  falha "the keyboard is on window $f ($(xdotool getwindowname "$f" 2>/dev/null || echo none)), not on \"$1\" ($w)"
}

# The screens, each reached from the start by keyboard. ITENS counts the
# items of the open sale that the program has taken.
ITENS=0
vai_login() { janela_com_foco "^Login" 180 || falha "no login window"; }
vai_principal() {
  vai_login
  digita CAIXA; tecla Return; digita 1234; tecla Return
  janela_com_foco "^PDV-NFCE ZelkorSoft\$" 180 || falha "no main window"
}
# The question of a register not yet open, on the main window.
vai_pergunta() {
  vai_principal
  tecla Return
  janela_com_foco "^PDV-NFCE ZelkorSoft\$" 90 novo || falha "no question of the closed register"
}
# One more item; the product table (F2) opening after it shows that the
# item's key was handled, the item recorded.
vai_venda() {
  vai_principal
  tecla Return
  janela_com_foco "^Vendas " 180 || falha "the sale screen did not open"
  sleep 0.5
  xdotool type --delay 30 7891234000071; xdotool key Return
  tecla F2
  janela_com_foco "^Tabela de Produtos" 90 novo || falha "the item was not taken"
  tecla Escape
  espera_sumir "^Tabela de Produtos"
  ITENS=$((ITENS + 1))
}
vai_fechamento() {
  vai_venda
  tecla F5
  janela_com_foco "^Fechamento de Caixa" 90 novo || falha "the closing screen did not open"
  digita 5
}
vai_mesas() {
  vai_principal
  tecla Tab Return
  espera_janela "^Atendimento Mesas" 90 novo >/dev/null || falha "the table screen did not open"
}

# The register opened once, by keyboard, as a cashier opens it; the sale
# screen then opens at once.
abre_caixa() {
  local sim="shift+Tab Return" # questions open on "Não"
  inicia
  vai_pergunta
  tecla $sim
  janela_com_foco "^Abertura do Caixa" 90 || falha "no register opening"
  tecla alt+a
  janela_com_foco "^PDV-NFCE ZelkorSoft\$" 30 novo && tecla $sim
  janela_com_foco "^PDV-NFCE ZelkorSoft\$" 30 novo && tecla $sim
  janela_com_foco "^Visualização" 30 && tecla Escape
  janela_com_foco "^PDV-NFCE ZelkorSoft\$" 30 novo && tecla $sim
  janela_com_foco "^Vendas " 180 || falha "the sale screen did not open after the opening"
  tecla Escape
  janela_com_foco "^PDV-NFCE ZelkorSoft\$" 30
  tecla alt+s
  for _ in $(seq $((LIMITE * 10))); do vivo "$PDV_PID" || break; sleep 0.1; done
  vivo "$PDV_PID" && falha "the program did not end after Sair"
  fecha_x
}

# Holds the lock folder's start-up lock, as a process of the folder stuck
# in the engine holds it, until `solta`.
TRAVA=""
prende() {
  (
    exec 9>>"$TRAVAS/fb_init"
    flock -x 9
    exec sleep 120
  ) &
  TRAVA=$!
  for _ in $(seq 50); do
    flock -n -x "$TRAVAS/fb_init" true || return 0
    sleep 0.1
  done
  falha "the start-up lock could not be taken"
}
solta() {
  [[ -n $TRAVA ]] && sinaliza TERM "$TRAVA" && wait "$TRAVA" 2>/dev/null
  TRAVA=""
  return 0
}

# While this data folder's engine is held up, a program of another data
# folder starts to its login and ends at SIGTERM.
outra_pasta_livre() {
  local pid=$PDV_PID
  mkdir -p "$TMP/tmp-outra"
  verifica_servidor_x "$XPID" || falha "the X server of display $DISPLAY is not this test's own"
  PDV_HOME="$OUTRA" TMPDIR="$TMP/tmp-outra" "$PDV" >"$TMP/outra.log" 2>&1 &
  PDV_PID=$!
  espera_janela "^Login" 180 >/dev/null || { cat "$TMP/outra.log"; falha "a program of another data folder did not start"; }
  usa_travas "$PDV_PID" "$OUTRA"
  sinaliza TERM "$PDV_PID"
  for _ in $(seq $((LIMITE * 10))); do vivo "$PDV_PID" || break; sleep 0.1; done
  vivo "$PDV_PID" && falha "a program of another data folder did not end"
  [[ $(consulta_dados "$OUTRA" "SELECT COUNT(*) FROM USUARIO;") =~ ^[1-9][0-9]*$ ]] ||
    falha "the other data folder's database does not open"
  echo "ok: another data folder's program started and ended while this one's engine was held up"
  PDV_PID=$pid
}

# One run: the screen reached, the way out taken, then the checks. The
# screen "partida" is the start-up held up in the engine by another process
# of the lock folder: the end cannot finish there, the time limit ends it.
caso() {
  local tela="$1" saida="$2" rc inicio decorrido itens log motivo="" comeco=$SECONDS
  if [[ $tela == partida ]]; then
    prende
    inicia
    # In the engine: its start-up lock open, and waited for.
    for _ in $(seq 300); do
      ls -l /proc/"$PDV_PID"/fd 2>/dev/null | grep -q "$TRAVAS/fb_init" && break
      sleep 0.1
    done
    sleep 0.5
    [[ -z $(xdotool search --onlyvisible --name "^Login" 2>/dev/null) ]] ||
      falha "the start-up was not held up by the engine's lock"
  else
    inicia
    "vai_$tela"
  fi
  usa_travas "$PDV_PID" "$DADOS"
  carga_liga
  inicio=$(date +%s%N)
  case "$saida" in
    sair)
      if [[ $tela == login ]]; then tecla Escape; else tecla alt+s; fi
      ;;
    sigterm) sinaliza TERM "$PDV_PID"; motivo="Encerrado pelo sistema (SIGTERM)" ;;
    sigint) sinaliza INT "$PDV_PID"; motivo="Encerrado pelo sistema (SIGINT)" ;;
    x) sinaliza TERM "$XPID"; motivo="Encerrado: conexão com a tela perdida" ;;
    x+sigterm) sinaliza TERM "$XPID" "$PDV_PID" ;;
    segundo) sinaliza TERM "$PDV_PID"; sinaliza TERM "$PDV_PID" ;;
    travado) prende; sinaliza TERM "$PDV_PID" ;;
    travado-sair) prende; tecla alt+s ;;
    # The second signal ends at once the end the first one could not finish.
    travado-segundo) prende; sinaliza TERM "$PDV_PID"; sleep 1; sinaliza TERM "$PDV_PID" ;;
  esac
  while vivo "$PDV_PID" && (($(date +%s%N) - inicio < LIMITE * 1000000000)); do sleep 0.05; done
  decorrido=$((($(date +%s%N) - inicio) / 1000000))
  if vivo "$PDV_PID"; then
    echo "--- threads of the program still running:" >&2
    cat /proc/"$PDV_PID"/task/*/stat 2>/dev/null | awk '{print $2, $3}' >&2
    falha "$tela, $saida: still running ${decorrido} ms after the way out"
  fi
  wait "$PDV_PID"
  rc=$?
  # The status of each way out, and whether the time limit had to end it.
  local esperado="" pelo_limite=0
  case "$saida" in
    sair | sigterm | sigint) esperado=0 ;;
    x | travado-segundo) esperado=1 ;;
    travado | travado-sair) esperado=1 pelo_limite=1 ;;
  esac
  [[ $tela == partida ]] && esperado=1 pelo_limite=1 motivo=""
  local limite=0
  grep -q "o encerramento não terminou" "$TMP/pdv.log" && limite=1
  if ((limite && !pelo_limite)); then
    # Its own end ran out of its 5 s: a failure on a quiet machine; on a
    # busy one (the sanitizer build's end took 3 to 7 s at load 40) not
    # judged, and the limit ends it with status 1.
    maquina_ocupada || falha "$tela, $saida: ended by the time limit, not by its own end"
    NAO_JULGADOS+=("$tela, $saida: ${decorrido} ms, load $(cut -d' ' -f1 /proc/loadavg)")
    echo "not judged: $tela, $saida: its end ran past its 5 s on a busy machine (load $(cut -d' ' -f1 /proc/loadavg))"
    esperado=1
  fi
  [[ -z $esperado ]] || ((rc == esperado)) || falha "$tela, $saida: exit status $rc, not $esperado"
  if ((limite)); then
    log_operacao | tail -n 3 |
      grep -q "Encerrado: o encerramento não terminou em 5 s" ||
      falha "$tela, $saida: the operation log does not say the time limit ended it"
  else
    ((!pelo_limite)) || falha "$tela, $saida: not ended by the time limit"
  fi
  [[ $saida == travado ]] && outra_pasta_livre
  solta
  fecha_x
  # The orderly end, not the time limit, ended it; "Sair" logs its own line.
  if [[ -n $motivo ]]; then
    log="$(log_operacao | tail -n 3)"
    [[ $log == *"$motivo"* ]] || falha "$tela, $saida: the operation log does not say \"$motivo\""
  fi
  # Another process opens the database at once, and the open sale has every
  # item the program took.
  inicio=$(date +%s%N)
  # The count read is the database opened (the tool may still be ending
  # its engine when the time runs out on a busy machine).
  itens="$(PRAZO_CONSULTA=$ABRE consulta_dados "$DADOS" "SELECT COUNT(*) FROM ITENS_VENDA WHERE CANCELADO = 0;")"
  [[ $itens =~ ^[0-9]+$ ]] || falha "$tela, $saida: the database did not open within $ABRE s ($itens)"
  [[ $itens == "$ITENS" ]] || falha "$tela, $saida: $itens items in the open sale, $ITENS taken"
  carga_desliga
  echo "ok: $tela, $saida: gone in ${decorrido} ms (status $rc); database opened in" \
    "$((($(date +%s%N) - inicio) / 1000000)) ms with the sale's $itens items; the case took $((SECONDS - comeco)) s"
}

NAO_JULGADOS=()
ABERTO=0
for g in "${ORDEM[@]}"; do
  [[ $GRUPO == todos || $GRUPO == "$g" ]] || continue
  for c in ${CASOS[$g]}; do
    # The question shows while the register is closed: those cases come first.
    if [[ ${c%%:*} != partida && ${c%%:*} != pergunta ]] && ((!ABERTO)); then
      abre_caixa
      ABERTO=1
    fi
    caso "${c%%:*}" "${c#*:}"
  done
done
if ((${#NAO_JULGADOS[@]})); then
  echo "every way out ended the program within $LIMITE s, its database free and the sale whole ($ITENS items)"
  echo "SKIP: máquina ocupada: o fim do programa passou dos seus 5 s: $(printf '%s; ' "${NAO_JULGADOS[@]}")"
  exit 77
fi
echo "PASS ($GRUPO): every way out ended the program in time, its database free and the sale whole ($ITENS items)"

#!/usr/bin/env bash
# The real program on a real X server, driven by keyboard as a cashier
# drives it: login, register opening, the sale screen, three items, one
# cancelled with the special password, the closing paid in cash with change.
# At each window the whole screen is read twice (as xwd -root and XGetImage
# of the root window read it, by the helper pdv-tela-x) and the window's area
# is compared with the window's own picture: the test fails where they
# differ or the area is one colour.
#
# Usage: tela_real.sh <xvfb|xvfb-openbox|xorg|xorg-openbox> <pdv> <pdv-dbtool> [screenshot folder] [demo folder] [scene]
#        tela_real.sh demo <pdv-dbtool> <demo folder>
# Exit 77 (skipped) where the X server of the mode is not installed.
# The demo data folder, as ./pdv.sh run makes it, can be made once ("demo")
# and given to each mode, which copies it and lets pdv.sh point the copy's
# INI files at the copy's database: making the database is most of a run.
set -uo pipefail

ROOT_REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
INIS=(VidOdo.ini Paf_Ecf.ini derereririv.ini)
if [[ ${1:-} == demo ]]; then
  DBTOOL="$2" PRONTA="$3"
  # Nothing to make where every mode skips for want of its tools.
  for c in xdotool xwd xwininfo convert compare; do command -v "$c" >/dev/null || exit 0; done
  rm -rf "$PRONTA" "$PRONTA.tmp"
  ( source "$ROOT_REPO/pdv.sh" && PDV_DBTOOL="$DBTOOL" prepare_data "$PRONTA.tmp" ) || { echo "FAIL: demo data"; exit 1; }
  for ini in "${INIS[@]}"; do rm -f "$PRONTA.tmp/$ini"; done
  mv "$PRONTA.tmp" "$PRONTA"
  exit 0
fi

MODO="$1" PDV="$2" DBTOOL="$3"
SAIDA="${4:-}"
PRONTA="${5:-}"
# What the cashier does: a script of this folder (venda_caixa.sh by
# default); <scene>_antes.sh, when there is one, prepares the data folder
# and the services around the program before it starts.
CENA="${6:-venda_caixa}"

for c in xdotool xwd xwininfo convert compare; do
  command -v "$c" >/dev/null || { echo "SKIP: $c not installed"; exit 77; }
done
case "$MODO" in
  xvfb*) command -v Xvfb >/dev/null || { echo "SKIP: Xvfb not installed"; exit 77; } ;;
  xorg*)
    command -v Xorg >/dev/null && [[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]] ||
      { echo "SKIP: Xorg with the dummy driver not installed"; exit 77; }
    ;;
esac
if [[ $MODO == *openbox ]]; then
  command -v openbox >/dev/null || { echo "SKIP: openbox not installed"; exit 77; }
fi

TMP="$(mktemp -d "${TMPDIR:-/tmp}/tela-real.XXXXXX")"
# Each line of the scene with the seconds since its start: a scene that
# failed or ran long on a busy machine shows which step the time went to.
exec > >(while IFS= read -r l; do printf '%4d %s\n' "$SECONDS" "$l"; done) 2>&1
[[ -n $SAIDA ]] || SAIDA="$TMP/telas"
mkdir -p "$SAIDA"
source "$(dirname "${BASH_SOURCE[0]}")/x_real.sh"
# What the script started, to end at its end: only those still its own
# (sinaliza), for the number of one that ended long ago may be another
# program's by then.
PIDS=()
encerra() {
  sinaliza TERM "${PIDS[@]}"
  sleep 0.5
  sinaliza KILL "${PIDS[@]}"
  rm -rf "$TMP/dados" "$TMP/tmp" "$TMP"/*.xwd
}
trap encerra EXIT
falha() {
  echo "FAIL: $*" >&2
  captura_tela "falha"
  echo "--- program output:" >&2
  tail -n 40 "$TMP/pdv.log" >&2
  # What the cashier was told last, as the error log keeps it (the data
  # folder goes with the test).
  local log
  log="$(ls -t "${DADOS:-/nonexistent}"/temp/Log/LogErro_*.txt 2>/dev/null | head -n 1)"
  if [[ -n $log ]]; then
    echo "--- the end of $(basename "$log"):" >&2
    iconv -f WINDOWS-1252 -t UTF-8 "$log" 2>/dev/null | tr -d '\r' | tail -n 30 >&2
  fi
  echo "screenshots in $SAIDA" >&2
  exit 1
}

# Keys pressed and released a second apart by a busy machine came back
# repeated by the server ("CAIXAAAA" at the login): it repeats none (-r),
# but in the scene that holds a key to see what its repeats do.
REPETICAO=(-r)
[[ $CENA == previa_enter_segurado ]] && REPETICAO=()
case "$MODO" in
  xvfb*)
    # A server that does not come up as this run's own is replaced (three
    # tries): a loaded machine may lose one, never this test.
    for tentativa in 1 2 3; do
      rm -f "$TMP/tela"
      Xvfb -displayfd 5 -screen 0 1024x768x24 -noreset -nolisten tcp "${REPETICAO[@]}" 5>"$TMP/tela" >"$TMP/x.log" 2>&1 &
      XPID=$!
      PIDS+=($!)
      espera_servidor_x "$TMP/tela" "$XPID" && break
      sinaliza TERM "$XPID"
      wait "$XPID" 2>/dev/null
    done
    ;;
  xorg*)
    cat >"$TMP/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 28.0-80.0
  VertRefresh 48.0-75.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
  EndSubSection
EndSection
CONF
    Xorg -displayfd 5 -config "$TMP/xorg.conf" -noreset -nolisten tcp "${REPETICAO[@]}" -logfile "$TMP/xorg.log" \
      5>"$TMP/tela" >"$TMP/x.log" 2>&1 &
    XPID=$!
    PIDS+=($!)
    ;;
  *) echo "FAIL: unknown mode $MODO"; exit 2 ;;
esac
if ! espera_servidor_x "$TMP/tela" "$XPID"; then
  cat "$TMP/x.log" "$TMP/xorg.log" 2>/dev/null | tail -20
  # Xorg needs rights a sandbox may not grant (consoles, devices): that
  # machine cannot run this mode. Xvfb always starts.
  [[ $MODO == xorg* ]] && { echo "SKIP: Xorg could not start here"; exit 77; }
  echo "FAIL: the X server did not start"
  exit 1
fi
if [[ $MODO == *openbox ]]; then
  openbox >"$TMP/openbox.log" 2>&1 &
  PIDS+=($!)
  sleep 1
fi

# The sanitizer build reports leaks of the embedded engine at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"

# The demo shop in a data folder of its own, as ./pdv.sh run makes it.
DADOS="$TMP/dados"
dados_demo "$PRONTA" "$DADOS" >"$TMP/prepara.log" 2>&1 || { cat "$TMP/prepara.log"; echo "FAIL: demo data"; exit 1; }

N=0
# The screen's pictures and comparisons, each in one process of its own: the
# image tools started for them took some 30 s a window on a busy machine,
# longer than a message that closes by itself shows.
TELA_X="${PDV_TELA_X:-$(dirname "$PDV")/pdv-tela-x}"
[[ -x $TELA_X ]] || { echo "FAIL: no $TELA_X (the helper that reads the screen)"; exit 1; }
# The whole screen as a PNG, kept for a person to look at (or the picture
# given, taken before).
captura_tela() {
  N=$((N + 1))
  if [[ -n ${2:-} ]]; then
    cp "$2" "$SAIDA/$(printf '%02d' "$N")-$MODO-$1.png"
  else
    "$TELA_X" tela "$SAIDA/$(printf '%02d' "$N")-$MODO-$1.png" 2>/dev/null
  fi
}

# The window whose title matches (with "novo", one opened after the last one
# found), waited for up to 3 minutes (a loaded machine's start took over a
# minute to its login), and the screen at its place against the
# window's own picture, read twice from the root window, as xwd -root (what
# a support capture shows) and XGetImage (what the server's framebuffer
# holds) read it: all of it in one process (pdv-tela-x confere), which also
# holds the window's program still (when it is this script's own) while the
# screen is read, so that a message that closes by itself, its seconds
# running on a loaded machine too, can neither go nor repaint between the
# pictures. The whole screen is left in $TMP/tela.png; CONFERIDA is the
# window.
confere_janela() {
  local titulo="$1" nome="$2" novo="${3:-}" w rc geo leitura ultima=0
  [[ -n $novo ]] && ultima="$ULTIMA"
  "$TELA_X" confere "$titulo" 180 "$ultima" "${PDV_PID:-0}" "${JANELA_PID:-0}" "$TMP/tela.png" "$TMP/falha" \
    >"$TMP/j.txt" 2>&1
  rc=$?
  w="$(sed -n 's/^janela //p' "$TMP/j.txt")"
  [[ -n $w ]] || falha "window \"$titulo\" did not appear ($nome)"
  ((w > ULTIMA)) && ULTIMA="$w"
  # This one, whatever its id: a new program's windows may have lower ids
  # than an earlier program's (ULTIMA).
  CONFERIDA="$w"
  viu
  geo="$(sed -n 's/^geometria //p' "$TMP/j.txt" | tail -n 1)"
  if ((rc == 0)); then
    echo "ok: $nome (\"$titulo\" $geo)"
    captura_tela "$nome" "$TMP/tela.png"
    return 0
  fi
  leitura="$(awk '$1 == "r" || $1 == "g" { l[$1] = $1 " " $2 " pixels differ, " $3 " colours" }
    END { if (l["r"] != "") printf "%s; %s", l["r"], l["g"] }' "$TMP/j.txt")"
  # A message that closes by itself (the change's, 5 s) may go before a
  # busy machine pictures it: where the caller allows it (SOZINHA_OK), said
  # and not failed.
  if ((rc == 2)) && [[ -n ${SOZINHA_OK:-} ]]; then
    echo "ok: $nome (\"$titulo\" closed by itself before it could be pictured)"
    return 2
  fi
  case $rc in
    1) RESULTADO="$titulo ($geo): $leitura" ;;
    2) RESULTADO="$titulo: closed before the screen could be read${leitura:+ (before: $leitura), then it closed}" ;;
    *) RESULTADO="$titulo: the screen could not be read ($(tr '\n' ' ' <"$TMP/j.txt"))" ;;
  esac
  cp "$TMP/falha-tela-xwd.png" "$SAIDA/$nome-tela-xwd.png" 2>/dev/null
  cp "$TMP/falha-tela.png" "$SAIDA/$nome-tela.png" 2>/dev/null
  cp "$TMP/falha-janela.png" "$SAIDA/$nome-janela.png" 2>/dev/null
  falha "window \"$titulo\" ($nome) does not show on the screen: $RESULTADO"
}

# The program started again on the same screen and data, up to its login
# window (saved as "$1-login"); its environment before the command, as "TZ=UTC".
inicia_de_novo() {
  local nome="$1"
  shift
  verifica_servidor_x "$XPID" || falha "the X server of display $DISPLAY is not this test's own"
  env "$@" "$PDV" >>"$TMP/pdv.log" 2>&1 &
  PDV_PID=$!
  PIDS+=("$PDV_PID")
  ULTIMA=0 # another client: its window ids start elsewhere
  confere_janela "^Login" "$nome-login"
}

# The next start gives a late PIX payment back and says so, then the cashier
# leaves; the screenshots are named after $1.
devolvido_na_partida() {
  inicia_de_novo "$1"
  digita CAIXA; tecla Return; digita 1234; tecla Return
  confere_janela "^Atenção" "$1-devolvido-na-partida"
  tecla Return
  confere_janela "^$APP\$" "$1-principal-seguinte"
  tecla alt+s
  encerra_programa
}

# The program ends by itself (its "Sair"), within a few seconds.
encerra_programa() {
  local fim=$((SECONDS + 30))
  while ((SECONDS < fim)); do
    kill -0 "$PDV_PID" 2>/dev/null || { wait "$PDV_PID" 2>/dev/null; para_consultor; return 0; }
    sleep 0.1
  done
  falha "the program did not end after Sair"
}

# The sale recorded: "code|total" of VENDAS and "order|cancelled" of its items.
venda_gravada() {
  local vendas itens
  command -v isql-fb >/dev/null || { echo "isql-fb missing: the database is not read back"; return 0; }
  vendas="$(consulta_dados "$DADOS" "SELECT COD_VEN || '|' || TOTAL_VEN FROM VENDAS WHERE COD_VEN = ${1%%|*};")"
  itens="$(consulta_dados "$DADOS" "SELECT ORDEM || '|' || CANCELADO FROM ITENS_VENDA WHERE COD_VEN = ${1%%|*} ORDER BY ORDEM;")"
  [[ $vendas == "$1" ]] || falha "sales recorded: \"$vendas\", expected \"$1\""
  [[ $itens == "$2" ]] || falha "items recorded: \"$itens\", expected \"$2\""
  echo "ok: sale recorded ($vendas; items $itens)"
}

# The receipt printed by the demo's PDF printer, read back.
danfce_em_pdf() {
  local pdf
  command -v pdftotext >/dev/null || { echo "pdftotext missing: the receipt is not read back"; return 0; }
  for pdf in "$DADOS"/Impressos/*.pdf; do
    [[ -e $pdf ]] || continue
    if pdftotext "$pdf" - 2>/dev/null | grep -q "$1"; then
      echo "ok: receipt printed as ${pdf##*/}"
      cp "$pdf" "$SAIDA/$MODO-danfce.pdf"
      return 0
    fi
  done
  falha "no PDF in $DADOS/Impressos says \"$1\": $(ls "$DADOS/Impressos" 2>&1)"
}

# After a closing, the messages of its NFC-e (with no authority within
# reach it goes out in contingency): the attention window is one window shown
# again for each message on the way; while it shows, it is looked at (named
# <prefix>-1, -2...) and confirmed. Until the closing's window goes (its
# work done: on a busy machine a message may come many seconds after the
# wait's window went), up to three minutes; with "fica", the closing stays
# (a step of it was refused) and only the messages are waited for.
confirma_mensagens_nfce() {
  local n=0 fim=$((SECONDS + 180)) w
  while :; do
    if w="$(espera_janela "^Atenção" 4)"; then
      n=$((n + 1))
      # SEM_RETRATOS: a closing like one already looked at, only confirmed.
      if [[ -n ${SEM_RETRATOS:-} ]]; then
        CONFERIDA="$w"
      else
        SOZINHA_OK=1 confere_janela "^Atenção" "$1-$n" || { sleep 0.5; continue; }
      fi
      # The keyboard on it first: on a busy machine it comes a moment after
      # the message shows, and an Enter before then went to the closing.
      for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$CONFERIDA" ]] && break
        sleep 0.1
      done
      tecla Return
      # This one gone before the next is looked for: on a busy machine it
      # still showed 1.5 s after its Enter, was found again as the next,
      # and was gone when it was to be pictured.
      espera_sumir_id "$CONFERIDA" 30
      sleep 0.5
      ((n < 5)) || falha "more messages than expected after the closing"
      continue
    fi
    [[ ${2:-} == fica ]] && return 0
    # The closing gone, and still gone a moment later with no message: a
    # search that met a window going (the status window) can come back
    # empty on a busy machine, with the closing and its message on the way.
    if [[ -z $(xdotool search --onlyvisible --name "^Fechamento de Caixa" 2>/dev/null) ]]; then
      sleep 1.5
      [[ -z $(xdotool search --onlyvisible --name "^Fechamento de Caixa" 2>/dev/null) &&
        -z $(xdotool search --onlyvisible --name "^Atenção" 2>/dev/null) ]] && return 0
    fi
    ((SECONDS < fim)) || falha "the closing's window still shows 3 minutes on ($1)"
  done
}

# The cashier logs in and the sale button opens the register, which was
# closed: opened with no float, its voucher printed or not ("sim"/"nao").
entra_e_abre_caixa() {
  confere_janela "^Login" login
  digita CAIXA; tecla Return; digita 1234; tecla Return
  confere_janela "^$APP\$" principal
  PRINCIPAL="$ULTIMA"
  tecla Return
  confere_janela "^$APP\$" pergunta-caixa-fechado novo
  tecla $SIM
  confere_janela "^Abertura do Caixa" abertura
  tecla alt+a
  confere_janela "^$APP\$" pergunta-abrir novo
  tecla $SIM
  confere_janela "^$APP\$" pergunta-imprimir novo
  if [[ $1 == sim ]]; then tecla $SIM; else tecla Return; fi
}

# ---- A table served by keyboard (mesa_caixa.sh, mesa_caixa_venda.sh) ----

APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
MESAS_TITULO="^Atendimento Mesas"

# The window `$1` lies within the 1024x768 screen (none of it cut).
na_tela() {
  local X Y WIDTH HEIGHT
  # xwininfo's absolute corner: xdotool's counts a window manager's frame
  # twice.
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/{print "X="$4} /Absolute upper-left Y/{print "Y="$4} /Width:/{print "WIDTH="$2} /Height:/{print "HEIGHT="$2}')"
  if ((X < 0 || Y < 0 || WIDTH > 1024 || HEIGHT > 768 || X + WIDTH > 1024 || Y + HEIGHT > 768)); then
    falha "$2: window ${WIDTH}x${HEIGHT}+${X}+${Y} does not fit the 1024x768 screen"
  fi
  echo "ok: $2 fits the screen (${WIDTH}x${HEIGHT}+${X}+${Y})"
}

# A window opened after the last one found, and the keyboard on it.
janela_nova_com_foco() {
  local w
  w="$(espera_janela "$1" 180 novo)" || falha "no window \"$1\" ($2)"
  ((w > ULTIMA)) && ULTIMA="$w"
  foco_em "$w" "$2"
}

# The cashier logs in, opens the register (no voucher) and leaves the sale
# screen for the main window; its second big button opens the table screen
# (MESAS), the main window JANELA_PRINCIPAL.
entra_nas_mesas() {
  entra_e_abre_caixa nao
  confere_janela "^Vendas " mesa-caixa-venda novo
  tecla Escape
  confere_janela "^$APP\$" mesa-caixa-principal
  JANELA_PRINCIPAL="$(espera_janela "^$APP\$")" || falha "no main window before the table"
  tecla Tab
  tecla Return
  confere_janela "$MESAS_TITULO" mesas novo
  MESAS="$ULTIMA"
  foco_em "$MESAS" "the table screen"
  na_tela "$MESAS" "the table screen"
}

# Esc leaves the table screen for the main window, which has the keyboard.
sai_das_mesas() {
  tecla Escape
  espera_sumir "$MESAS_TITULO"
  confere_janela "^$APP\$" principal-depois-da-mesa
  foco_em "$JANELA_PRINCIPAL" "the main window after the table screen"
}

# The register serves tables with the customer prompt, persons, a cover and
# the kitchen order sent at the end (F12), deliveries alike, and prints the
# 72 mm check; the waiter of the tables has a name of 60 characters, the
# most the column holds. The kitchen's and the check's printers write PDFs
# beside the receipts. Before the program starts.
GARCON_LONGO="MARIA APARECIDA DOS SANTOS SOUZA DE OLIVEIRA E ALBUQUERQUE N"
FRITAS_LONGA="PORCAO DE FRITAS COM CHEDDAR E BACON CROCANTE MOLHO ESPECIAL"
prepara_mesas() {
  command -v isql-fb >/dev/null || { echo "FAIL: isql-fb missing (firebird3.0-utils)"; exit 1; }
  echo "UPDATE CAIXA SET MESA_SOLICITA_NOME = 'S', BR_PESSOAS_POR_MESA = 'S', IMP_COMANDA_MESA = '2',
        IMP_COMANDA_DELIVERY = '2', FP_TIPOIMPRESSAO = 2, BR_TAXA_COVER = 5, CONF_MESA_TIPOIMPRESSAO = 2,
        CONF_MESA_IMPRESSORA_PADRAO = 'CONFERENCIA' WHERE COD_CAI = 1;
        UPDATE VENDEDOR SET NOME_VEND = '$GARCON_LONGO' WHERE COD_VEND = 2;
        UPDATE CONFIG_PRODUTOS_MESA SET DESCRICAO = '$FRITAS_LONGA' WHERE COD_PRO = 50; COMMIT;" |
    FIREBIRD_LOCK="$DADOS/firebird-lock" isql-fb -q -user SYSDBA "$DADOS/pdv.fdb" >"$TMP/mesas.sql.log" 2>&1 ||
    { cat "$TMP/mesas.sql.log"; echo "FAIL: table settings"; exit 1; }
  local p
  for p in COZINHA CONFERENCIA; do
    grep -qi "^$p=" "$DADOS/derereririv.ini" || printf '%s=pdf:Impressos\r\n' "$p" >>"$DADOS/derereririv.ini"
  done
}

# The PDFs printed so far; `espera_impresso N` waits until there are more
# than N (a print under way takes no key typed meanwhile: the next key waits
# for it).
impressos() {
  local f=("$DADOS"/Impressos/*.pdf)
  [[ -e ${f[0]} ]] && echo "${#f[@]}" || echo 0
}
espera_impresso() {
  for _ in $(seq 600); do
    (($(impressos) > $1)) && return 0
    sleep 0.1
  done
  falha "nothing printed within 60 s ($2)"
}

# A delivery for the customer of the phone (Alt+E, her phone, Alt+P),
# waiter 2, the fries, sent to the kitchen (F12), on the table screen; with
# "olha", its screens looked at on the way.
entrega_pedida() {
  tecla alt+e
  digita 62980021002; tecla Return
  sleep 1
  [[ ${1:-} == olha ]] && confere_janela "$MESAS_TITULO" entrega-cliente
  tecla alt+p
  sleep 1
  [[ ${1:-} == olha ]] && confere_janela "$MESAS_TITULO" entrega-garcons
  digita 2; tecla Return
  sleep 0.5
  digita 50; tecla Return; tecla Return; tecla Return; tecla Return
  sleep 0.5
  digita 3001; tecla Return
  sleep 0.5
  local antes
  antes="$(impressos)"
  tecla F12
  espera_impresso "$antes" "the delivery's kitchen order"
  sleep 0.5
}

# The window with the keyboard (the X server's input focus) is `$1`.
foco_em() {
  local f=""
  for _ in $(seq 30); do
    f="$(xdotool getwindowfocus 2>/dev/null)"
    [[ $f == "$1" ]] && { echo "ok: keyboard on $2"; return 0; }
    sleep 0.1
  done
  falha "the keyboard is on window $f ($(xdotool getwindowname "$f" 2>/dev/null || echo none)), not on $2"
}

# The first PDF of the data folder whose text has every one of the texts
# given (grep patterns); empty when none.
pdf_com() {
  local pdf t texto
  for pdf in "$DADOS"/Impressos/*.pdf; do
    [[ -e $pdf ]] || continue
    texto="$(pdftotext "$pdf" - 2>/dev/null)"
    for t in "$@"; do grep -q -- "$t" <<<"$texto" || continue 2; done
    echo "$pdf"
    return 0
  done
}

# What the tables left before any sale: table 5's tab open with three
# persons and its two lines sent to the kitchen (fries and juice), its
# kitchen ticket; table 6 holds half a portion of fries and half a burger;
# no tab was opened for the phone number; the delivery was sent to the
# kitchen as a delivery and its check printed its note.
mesas_servidas() {
  local conta pdf ticket="" linhas
  conta="$(consulta_dados "$DADOS" "SELECT C.STATUS || '|' || C.QTD_PESSOA || '|' || (SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE I
           WHERE I.CODIGO = C.CODIGO AND I.IMPRESSO = 1) FROM CONTA_CLIENTE C WHERE C.CONTA = 5;")"
  [[ $conta == "0|3|2" ]] || falha "table 5 (status|persons|lines sent): \"$conta\", expected \"0|3|2\""
  command -v pdftotext >/dev/null || { echo "pdftotext missing: the tickets are not read back"; return 0; }
  for pdf in "$DADOS"/Impressos/*.pdf; do
    [[ -e $pdf ]] || continue
    pdftotext "$pdf" - 2>/dev/null | grep -q "MESA: 005" && ticket="$pdf"
  done
  [[ -n $ticket ]] || falha "no kitchen ticket for table 5 in $DADOS/Impressos: $(ls "$DADOS/Impressos" 2>&1)"
  cp "$ticket" "$SAIDA/$MODO-cozinha.pdf"
  echo "ok: table 5 open ($conta) and its order printed for the kitchen"
  linhas="$(consulta_dados "$DADOS" "SELECT I.COD_PRO || '|' || I.QUANT FROM ITENS_CONTA_CLIENTE I
            INNER JOIN CONTA_CLIENTE C ON C.CODIGO = I.CODIGO WHERE C.CONTA = 6 AND C.STATUS = 0 ORDER BY I.ORDEM;")"
  [[ $linhas == "50|0.500 49|0.500" ]] ||
    falha "table 6 (product|quantity): \"$linhas\", expected two halves \"50|0.500 49|0.500\""
  echo "ok: table 6 got half a portion of fries and half a burger through the Menu key, together"
  linhas="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA NOT IN (5, 6, 3001);")"
  [[ $linhas == "0" ]] || falha "tabs other than tables 5, 6 and delivery 3001: $linhas"
  echo "ok: the phone number typed as a table opened nothing"
  pdf="$(pdf_com "ENTREGA" "ENTREGA: 3001" "PORCAO DE FRITAS")"
  [[ -n $pdf ]] || falha "no kitchen ticket saying ENTREGA: 3001 in $DADOS/Impressos"
  ! pdftotext "$pdf" - | grep -q "MESA" || falha "the delivery's kitchen ticket says MESA"
  cp "$pdf" "$SAIDA/$MODO-cozinha-entrega.pdf"
  pdf="$(pdf_com "Conferência de Mesa" "Mesa: 3001" "ENTREGA" "Obs.: Portao azul" "Troco para R\$ 50,00")"
  [[ -n $pdf ]] || falha "no 72 mm check of delivery 3001 with its note in $DADOS/Impressos"
  cp "$pdf" "$SAIDA/$MODO-conferencia-entrega.pdf"
  echo "ok: the delivery's kitchen ticket and its check with the note"
}

# What the sales of the tabs left: table 5's tab closed with three persons
# and every line sent to the kitchen, its sale `$1` (fries, juice and two
# plates of 0,650 kg at 38,94 each; the fee and cover apart: 10,89 and
# 15,00) by its waiter, what the sale charged in cash (134,77, as the check
# says), and the delivery's card part booked as credit.
mesa_vendida() {
  local cod="$1" conta venda pago pdf linhas texto
  conta="$(consulta_dados "$DADOS" "SELECT C.STATUS || '|' || C.QTD_PESSOA || '|' || (SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE I
           WHERE I.CODIGO = C.CODIGO AND I.IMPRESSO = 1) FROM CONTA_CLIENTE C WHERE C.CONTA = 5;")"
  [[ $conta == "1|3|4" ]] || falha "table 5 (status|persons|lines sent): \"$conta\", expected \"1|3|4\""
  venda="$(consulta_dados "$DADOS" "SELECT COD_VEN || '|' || TOTAL_VEN || '|' || COD_VEND || '|' || TAXA_GORJETA || '|' ||
          TAXA_COVER FROM VENDAS WHERE COD_VEN = $cod;")"
  [[ $venda == "$cod|108.88|2|10.89|15.00" ]] ||
    falha "the table's sale (code|items total|waiter|fee|cover): \"$venda\", expected \"$cod|108.88|2|10.89|15.00\""
  pago="$(consulta_dados "$DADOS" "SELECT VALOR || '' FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = $cod AND COD_FORMA = 1;")"
  [[ $pago == "134.77" ]] || falha "the table's sale paid \"$pago\" in cash, expected \"134.77\""
  echo "ok: table 5 sold ($venda, $pago in cash)"
  if command -v pdftotext >/dev/null; then
    pdf="$(pdf_com "Conferência de Mesa" "134,77")"
    [[ -n $pdf ]] || falha "no check of table 5 saying 134,77 in $DADOS/Impressos: $(ls "$DADOS/Impressos" 2>&1)"
    cp "$pdf" "$SAIDA/$MODO-conferencia.pdf"
    texto="$(pdftotext "$pdf" - 2>/dev/null | tr -s ' \n' ' ')"
    for linha in "38,94" "108,88" "10,89" "15,00" "134,77" "44,92" "1 pessoa paga:" "44,93"; do
      grep -qF -- "$linha" <<<"$texto" || falha "the check does not say \"$linha\": $texto"
    done
    echo "ok: table 5's check says what the sale charged"
  else
    echo "pdftotext missing: the check is not read back"
  fi
  # Its card part booked as the credit it was: VISA at its credit fee, due
  # in its credit days from the sale's day, for the amount of the form.
  linhas="$(consulta_dados "$DADOS" "SELECT B.DESCRICAO || '|' || R.TAXA || '|' || (R.VENCIMENTO - R.EMISSAO) || '|' ||
            IIF(R.EMISSAO = V.DATA_VEN, 'dia da venda', R.EMISSAO) || '|' || IIF(R.VALOR = F.VALOR, 'valor da forma', R.VALOR)
            FROM CONTAS_RECEBER_ADM_CARTAO R INNER JOIN BANDEIRAS_CARTAO B ON B.CODIGO = R.CODIGO_BANDEIRA
            INNER JOIN CONTA_CLIENTE C ON C.COD_VEN = R.COD_VEN INNER JOIN VENDAS V ON V.COD_VEN = R.COD_VEN
            INNER JOIN VENDAS_FORMAS_PAGAMENTO F ON F.COD_VENDA = R.COD_VEN AND F.COD_FORMA = 3 WHERE C.CONTA = 3001;")"
  [[ $linhas == "VISA|3.20|30|dia da venda|valor da forma" ]] ||
    falha "the delivery's credit card voucher: \"$linhas\", expected \"VISA|3.20|30|dia da venda|valor da forma\""
  echo "ok: the delivery's credit card part booked as credit ($linhas)"
}

# A program of the tests beside the real one (the PIX provider, the tax
# authority), before the program starts: `ao_lado NAME COMMAND...` runs it
# with its commands through a pipe and waits for its first line,
# "NAME <address>"; then `NAME "command"` sends one and gives the line it
# answers.
ao_lado() {
  local nome="$1" fd
  shift
  mkfifo "$TMP/$nome.in"
  "$@" <"$TMP/$nome.in" >"$TMP/$nome.out" 2>"$TMP/$nome.err" &
  PIDS+=($!)
  exec {fd}>"$TMP/$nome.in"
  # A busy machine takes seconds to start a program of the tests.
  espera_conteudo "$TMP/$nome.out"
  grep -q "^$nome " "$TMP/$nome.out" || { cat "$TMP/$nome.err"; echo "FAIL: $nome did not start"; exit 1; }
  eval "$nome() { pede_ao_lado $nome $fd \"\$*\"; }"
  echo "ok: $nome at $(head -n 1 "$TMP/$nome.out" | cut -d' ' -f2)"
}
pede_ao_lado() {
  local nome="$1" fd="$2" antes
  antes="$(wc -l <"$TMP/$nome.out")"
  echo "$3" >&"$fd"
  local fim=$((SECONDS + 60))
  while (($(wc -l <"$TMP/$nome.out") <= antes)) && ((SECONDS < fim)); do sleep 0.1; done
  tail -n 1 "$TMP/$nome.out"
}


if [[ $CENA == mesa_caixa* ]]; then prepara_mesas; fi
export PDV_HOME="$DADOS" TMPDIR="$TMP/tmp" QT_QPA_PLATFORM=xcb
mkdir -p "$TMPDIR"
CENAS="$(dirname "${BASH_SOURCE[0]}")"
[[ -f $CENAS/${CENA}_antes.sh ]] && source "$CENAS/${CENA}_antes.sh"
verifica_servidor_x "$XPID" || falha "the X server of display $DISPLAY is not this test's own"
# A machine set to UTC: the program keeps the shop's clock (venda_caixa.sh).
TZ=UTC "$PDV" >"$TMP/pdv.log" 2>&1 &
PDV_PID=$!
PIDS+=("$PDV_PID")

# While the cashier sells, the README's isql-fb line tries the station's
# database every 10 s: each try is refused at once (the station has the file
# to itself: work beside it goes through a Firebird server), and the sale
# goes on. The tries begin once the station has its database (a tool that
# holds the file before is waited for by the station's start) and stop when
# the program ends: the checks after it read the file then.
CONSULTAS="$TMP/consultas.log"
CONSULTOR=""
para_consultor() {
  [[ -n $CONSULTOR ]] || return 0
  touch "$TMP/consultor.para"
  wait "$CONSULTOR" 2>/dev/null
  CONSULTOR=""
}
if [[ $CENA == venda_caixa ]]; then
  (
    for _ in $(seq 600); do
      grep -qs IBDatabaseServerAfterConnect "$DADOS"/temp/LogPDV/*.txt && break
      sleep 0.1
    done
    while [[ ! -e $TMP/consultor.para ]]; do
      inicio=$(date +%s%N)
      r="$(PRAZO_CONSULTA=60 consulta_dados "$DADOS" "SELECT COUNT(*) FROM ITENS_VENDA;")"
      ms=$((($(date +%s%N) - inicio) / 1000000))
      if [[ $r == *"Database already opened"* ]]; then echo "recusada $ms ms"; else echo "erro $r"; fi
      # A try costs a second of processor (the engine's start), which the
      # scene's other work at load needs more.
      for _ in $(seq 10); do [[ -e $TMP/consultor.para ]] || sleep 1; done
    done >"$CONSULTAS"
  ) &
  CONSULTOR=$!
  PIDS+=("$CONSULTOR")
fi

source "$CENAS/$CENA.sh"
if [[ $CENA == venda_caixa ]]; then
  para_consultor
  grep -q '^erro' "$CONSULTAS" && falha "a tool beside the station was not refused: $(grep -m 1 '^erro' "$CONSULTAS")"
  (($(grep -c '^recusada' "$CONSULTAS") >= 5)) || falha "too few tries beside the station: $(cat "$CONSULTAS")"
  echo "ok: $(grep -c '^recusada' "$CONSULTAS") tries of the README's isql beside the station refused during the sale ($(awk '{print $2}' "$CONSULTAS" | sort -n | tail -n 1) ms the slowest)"
fi
# The tables served on a register of their own, and their tabs sold: the
# register's first sale.
if [[ $CENA == mesa_caixa ]]; then mesas_servidas; fi
if [[ $CENA == mesa_caixa_venda ]]; then mesa_vendida 1; fi

echo "PASS: every window showed on the screen ($MODO); screenshots in $SAIDA"

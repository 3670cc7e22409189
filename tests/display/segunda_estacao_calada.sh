# Started again from the station's session while the station waits for a
# silent authority (sourced by tela_real.sh after
# segunda_estacao_calada_antes.sh). Yes to the question: the station says it
# is closing, waits a little for the send, then ends with status 0 within
# the end's limit, and the new program starts in its place. Then that one,
# busy (stopped) while a third program asks it to close, is left running
# when the third gives up with Esc.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
PRIMEIRO=$PDV_PID

# A window that shows for about two seconds, its program's own time (a busy
# machine's slow pictures must not outlast it): its own picture and the
# screen's read twice, back to back in one process (pdv-tela-x), as often as
# the machine allows while it shows; one set alike passes. Sets
# BREVE_NAO_VISTA when it went before a single set could be taken.
BREVE_NAO_VISTA=""
# "X Y W H" of window `$1` while it is viewable; fails once it is not.
visivel() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2}
    /Height:/{h=$2} /Map State: IsViewable/{v=1} END { if (!v) exit 1; print x, y, w, h }'
}
# Takes up to `$2` sets of pictures of window `$1` while it shows, as fast as
# the machine allows, until one is alike; sets FOTOS to the number taken.
fotografa_janela() {
  local w="$1" max="$2" i rc
  FOTOS=0
  rm -f "$TMP"/breve-*
  for i in $(seq "$max"); do
    "$TELA_X" janela "$w" "$TMP/breve-tela$i.png" "$TMP/breve-falha" >"$TMP/breve-$i.txt" 2>&1
    rc=$?
    ((rc == 2)) && break
    echo "$rc" >"$TMP/breve-$i.rc"
    FOTOS=$i
    ((rc == 0)) && break
    ((i < max)) && sleep 0.2
  done
}
# The sets taken by fotografa_janela: one set alike passes.
compara_fotos() {
  local titulo="$1" nome="$2" n="$3" i geo resultado=""
  for i in $(seq "$n"); do
    geo="$(sed -n 's/^geometria //p' "$TMP/breve-$i.txt")"
    if [[ $(<"$TMP/breve-$i.rc") == 0 ]]; then
      echo "ok: $nome (\"$titulo\" $geo, picture $i of $n)"
      captura_tela "$nome" "$TMP/breve-tela$i.png"
      return 0
    fi
    resultado="$titulo: picture $i of $n ($geo): $(awk '$1 == "r" || $1 == "g" { printf "%s%s %s pixels differ, %s colours", s, $1, $2, $3; s = "; " }' "$TMP/breve-$i.txt")"
  done
  cp "$TMP/breve-falha-tela-xwd.png" "$SAIDA/$nome-tela-xwd.png" 2>/dev/null
  cp "$TMP/breve-falha-janela.png" "$SAIDA/$nome-janela.png" 2>/dev/null
  falha "window \"$titulo\" ($nome) does not show on the screen: $resultado"
}
confere_janela_breve() {
  local titulo="$1" nome="$2" w
  w="$(espera_janela "$titulo" 30)" || falha "window \"$titulo\" did not appear ($nome)"
  fotografa_janela "$w" 20
  if ((FOTOS == 0)); then
    BREVE_NAO_VISTA="\"$titulo\" went before its picture could be taken (load $(cut -d' ' -f1 /proc/loadavg))"
    echo "not judged: $BREVE_NAO_VISTA"
    return 0
  fi
  compara_fotos "$titulo" "$nome" "$FOTOS"
}

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " calada2-venda
tecla F5
confere_janela "^Fechamento de Caixa" calada2-fechamento novo
digita 50; tecla Return
tecla Next
espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the authority is silent"
sleep 1
captura_tela calada2-enviando

# The cashier starts the program again from the same session: the question.
"$PDV" >"$TMP/segundo.log" 2>&1 &
SEGUNDO=$!
PIDS+=("$SEGUNDO")
PDV_PID=$SEGUNDO
export JANELA_PID=$SEGUNDO
espera_janela "^$APP\$" 120 >/dev/null || falha "no question about the running station: $(cat "$TMP/segundo.log")"
confere_janela "^$APP\$" calada2-pergunta
foco_em "$CONFERIDA" "the question about the running station"
xdotool key --delay 80 $SIM
inicio=$(date +%s%N)

# The running station says it is closing and what it still waits for.
JANELA_PID=$PRIMEIRO confere_janela_breve "^Fechando o programa" calada2-fechando
# It ends within its own limits, by its own clock: at most 2 s for the call,
# then at most 5 s for the end, past which it leaves with status 1 and says
# so in its log. Its status and its log are the account of that; the wall
# time seen here, which a busy machine stretches, only bounds a hang.
fim=""
for _ in $(seq 1200); do
  kill -0 "$PRIMEIRO" 2>/dev/null || { fim=$(date +%s%N); break; }
  sleep 0.05
done
[[ -n $fim ]] || falha "the running station did not end within a minute after Yes during the silent send"
wait "$PRIMEIRO"
rc=$?
ms=$(((fim - inicio) / 1000000))
cat "$DADOS"/PAF*.TXT | iconv -f WINDOWS-1252 -t UTF-8 >"$TMP/operacao.log"
grep -q "Encerrado: a operação em andamento não terminou em 2 s" "$TMP/operacao.log" ||
  falha "the operation log does not say how the station ended: $(tail -n 5 "$TMP/operacao.log")"
FIM_NAO_JULGADO=""
if grep -q "Encerrado: o encerramento não terminou em" "$TMP/operacao.log"; then
  # Its end ran out of its 5 s: a failure on a quiet machine; on a busy one
  # (status 1, as the program leaves then) not judged.
  maquina_ocupada || falha "the running station's end overran its own limit: $(tail -n 5 "$TMP/operacao.log")"
  ((rc == 1)) || falha "the running station's end ran out of its limit, yet its status is $rc"
  FIM_NAO_JULGADO="the running station's end after Yes ran past its 5 s ($ms ms seen, load $(cut -d' ' -f1 /proc/loadavg))"
  echo "not judged: $FIM_NAO_JULGADO"
else
  ((rc == 0)) || falha "the running station ended with status $rc"
  echo "ok: Yes during the silent send ended the running station within its limits, status 0 ($ms ms seen, load $(cut -d' ' -f1 /proc/loadavg))"
fi
espera_janela "^Login" 120 >/dev/null || falha "the new station did not start in the old one's place: $(cat "$TMP/segundo.log")"
confere_janela "^Login" calada2-login-no-lugar
echo "ok: the new station started in its place"

# The new station busy (stopped) while a third program asks it to close:
# Esc on the wait takes the request back. The wait lasts seconds by the third
# program's clock, which a busy machine's pictures may outlast: its picture
# is taken, the keyboard found on it and Esc pressed first, the pictures
# compared after; the program's output says whether Esc or its clock ended
# the wait, and only a wait ended by Esc is judged (three tries). Where the
# clock beat the picture twice (load 60), the last try presses Esc first and
# leaves the picture unjudged.
sinaliza STOP "$SEGUNDO"
desistiu="" difere=""
for tentativa in 1 2 3; do
  "$PDV" >"$TMP/terceiro.log" 2>&1 &
  TERCEIRO=$!
  PIDS+=("$TERCEIRO")
  PDV_PID=$TERCEIRO
  JANELA_PID=$TERCEIRO
  espera_janela "^$APP\$" 120 >/dev/null || falha "no question about the busy station: $(cat "$TMP/terceiro.log")"
  confere_janela "^$APP\$" calada2-pergunta-ocupada
  foco_em "$CONFERIDA" "the question about the busy station"
  tecla $SIM
  w="$(espera_janela "^Pasta de dados em uso" 30)" || falha "no wait for the busy station: $(cat "$TMP/terceiro.log")"
  if ((tentativa < 3)) || [[ -n $difere ]]; then
    fotografa_janela "$w" 1
  else
    FOTOS=-1
  fi
  f="$(xdotool getwindowfocus 2>/dev/null)"
  visivel "$w" >/dev/null && xdotool key Escape
  confere_janela "^$APP\$" calada2-desistiu
  foco_em "$CONFERIDA" "the message after giving up"
  tecla Return
  for _ in $(seq 100); do kill -0 "$TERCEIRO" 2>/dev/null || break; sleep 0.1; done
  wait "$TERCEIRO"
  rc=$?
  ((rc == 1)) || falha "the third program ended with status $rc: $(cat "$TMP/terceiro.log")"
  fim_espera="$(grep "^pdv: espera por " "$TMP/terceiro.log" | tail -n 1)"
  [[ -n $fim_espera ]] || falha "the third program does not say how its wait ended: $(cat "$TMP/terceiro.log")"
  if [[ $fim_espera == *"desistiu (Esc)"* ]]; then
    if ((FOTOS < 0)); then
      echo "not judged: the wait's picture (its clock ran out before Esc twice with the picture first; Esc went first on this try)"
    else
      ((FOTOS > 0)) || falha "Esc ended the wait, yet it was not viewable when its picture was taken"
      # Its one picture, taken as a busy machine painted it (the countdown
      # too), may differ from the screen: judged on a later try.
      if [[ $(<"$TMP/breve-1.rc") != 0 ]] && ((tentativa < 3)); then
        echo "not judged, try $tentativa: the wait's one picture differed from the screen (load $(cut -d' ' -f1 /proc/loadavg))"
        difere=1
        continue
      fi
      compara_fotos "Pasta de dados em uso" calada2-espera-ocupada "$FOTOS"
    fi
    [[ $f == "$w" ]] ||
      falha "the keyboard was on window $f ($(xdotool getwindowname "$f" 2>/dev/null || echo none)), not on the wait for the busy station"
    echo "ok: keyboard on the wait for the busy station; $fim_espera"
    desistiu=1
    break
  fi
  echo "not judged, try $tentativa: the wait ended by the program's clock before Esc ($fim_espera, load $(cut -d' ' -f1 /proc/loadavg))"
done
[[ -n $desistiu ]] || falha "the third program's wait ended by its clock before Esc in 3 tries"
sinaliza CONT "$SEGUNDO"
PDV_PID=$SEGUNDO
sleep 3
kill -0 "$SEGUNDO" 2>/dev/null || falha "the busy station closed after the third program gave up"
JANELA_PID=$SEGUNDO
confere_janela "^Login" calada2-login-continua
echo "ok: Esc on the third program's wait left the busy station running"

# The sale of the station that ended is whole: the new station takes up its
# receipt at the start (the authority still silent: in contingency).
foco_em "$CONFERIDA" "the login of the station that went on"
digita CAIXA; tecla Return; digita 1234; tecla Return
# The demo's one company is taken with no choice on the screen; the start's
# checks of the receipt wait for the silent authority first.
espera_janela "^Atenção" 300 >/dev/null || falha "no word on the receipt left waiting"
[[ -z $(xdotool search --onlyvisible --name "^Selecionar Empresa" 2>/dev/null) ]] ||
  falha "the company choice shows under the start's message, with one company to take"
confirma_mensagens_nfce calada2-pendentes
# The station started in the other's place comes up, under a window
# manager, at the screen's whole height, its last lines below the screen:
# a window partly off the screen cannot be read back, so the screen is
# pictured as a whole and the keyboard looked for on the main window.
w="$(espera_janela "^$APP\$" 30)" || falha "no main window after the start's messages"
captura_tela calada2-principal
foco_em "$w" "the main window after the start's messages"
tecla alt+s
encerra_programa
unset JANELA_PID
if command -v isql-fb >/dev/null; then
  venda="$(consulta_dados "$DADOS" "SELECT COD_VEN || '|' || TOTAL_VEN || '|' || NFCE_ETAPA FROM VENDAS;")"
  itens="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = 1;")"
  [[ $venda == "1|24.90|F" && $itens == 1 ]] ||
    falha "the sale after the end during its send: \"$venda\" with $itens items, expected 1|24.90|F with 1"
  echo "ok: the sale whole after the end during its send ($venda, $itens item)"
fi
danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"
# The closing station's window went before a busy machine could picture it:
# all else was judged, that window was not.
if [[ -n $BREVE_NAO_VISTA ]]; then
  echo "SKIP: máquina ocupada: a janela do programa que fechava sumiu antes de ser fotografada: $BREVE_NAO_VISTA${FIM_NAO_JULGADO:+; $FIM_NAO_JULGADO}"
  exit 77
fi
if [[ -n $FIM_NAO_JULGADO ]]; then
  echo "SKIP: máquina ocupada: o fim do programa passou dos seus 5 s: $FIM_NAO_JULGADO"
  exit 77
fi

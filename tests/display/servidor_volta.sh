# The shop's database server stops during a sale and starts again (sourced
# by tela_real.sh, after servidor_volta_antes.sh served the demo's database
# from a server of the scene's own): the closing that met the loss says it
# once and gives way to the wait for the server, on screen with its
# countdown; the server back, the station says so (a code read with that
# message up is said on it, its Enter closing nothing) and the sale is open
# as it was, and closes. The server dies again with a closed sale's messages
# on screen: a code read on each of them (the change included) is said on
# it and closes nothing, the wait follows them, no error message, and a
# code read meanwhile is said; none of these codes is sold. A budget is
# imported as the server dies: the sale holds all of it or nothing of it
# exists. Then the server stops for good: Esc on the wait, the one message
# that the program must be started again, and the program ends the orderly
# way with status 1.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# The run's error log holds, in order, every message said to the cashier
# and every code said on one, as she saw them.
ditas() {
  local f
  f="$(ls -t "$DADOS"/temp/Log/LogErro_*.txt 2>/dev/null | head -n 1)"
  [[ -n $f ]] && iconv -f WINDOWS-1252 -t UTF-8 "$f" | tr -d '\r'
}
quantas_ditas() { ditas | grep -c '^###$'; }
# The last thing said, without its line of date and window.
ultima_dita() {
  ditas | awk '/^###$/ { ultimo = bloco; bloco = ""; next } { bloco = bloco $0 "\n" } END { printf "%s", ultimo }' |
    tail -n +2
}
# A bar code read with a message on screen, as a scanner types it (digits
# and Enter in one burst): said on the message as not recorded, and the
# message stays (nothing else said, the window still up); "$2" names its
# screenshot.
le_na_mensagem() {
  local codigo="$1" antes
  antes="$(quantas_ditas)"
  xdotool type --delay 30 "$codigo"; xdotool key Return
  # By the clock: on a busy machine a round of reading the log took most
  # of a second, and the program's own answer came later than 5 s.
  local fim=$((SECONDS + 30))
  while (($(quantas_ditas) <= antes && SECONDS < fim)); do sleep 0.1; done
  local dito=$(($(quantas_ditas) - antes))
  # The closing's next message up (a busy machine shows them in quick
  # succession) before the code reached one: that message said too, then
  # the code on it.
  if ((dito > 1)) && [[ $(ultima_dita) == "Lido com esta mensagem na tela e não registrado: $codigo."* ]]; then
    local entre
    entre="$(ditas | awk -v n="$antes" '/^###$/ { b++; next } b >= n')"
    [[ $entre != *"rro ao"* ]] || falha "an error said before the code $codigo was read on the message: $entre"
    echo "note: $((dito - 1)) more of the closing's messages shown before the code $codigo reached one"
    antes=$((antes + dito - 1))
  fi
  if ! [[ $(quantas_ditas) == $((antes + 1)) && $(ultima_dita) == "Lido com esta mensagem na tela e não registrado: $codigo."* ]]; then
    # The change's message closes by itself in 5 s: on a busy machine it
    # may go while the code is typed, which then reaches the window under it.
    if [[ -n ${SOZINHA:-} && $(quantas_ditas) == "$antes" && -z $(xdotool search --onlyvisible --name "^Atenção" 2>/dev/null) ]]; then
      return 1
    fi
    falha "the code $codigo read on the message was not said on it: $(ultima_dita)"
  fi
  sleep 1
  confere_janela "^Atenção" "$2"
  (($(quantas_ditas) == antes + 1)) || falha "the Enter of the code $codigo closed the message: $(ultima_dita)"
  echo "ok: the code $codigo read on the message said on it, the message kept"
}

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
digita 2; tecla Return
sleep 1
confere_janela "^Vendas " servidor-venda
VENDAS="$ULTIMA"

# The closing typed; the server dies before PageDown records it.
tecla F5
confere_janela "^Fechamento de Caixa" servidor-fechamento novo
digita 50; tecla Return
mata_servidor
tecla Next
confere_janela "^Atenção" servidor-fechamento-sem-conexao
tecla Return
confere_janela "^Conexão com o banco de dados" servidor-espera novo
ESPERA="$CONFERIDA"
foco_em "$ESPERA" "the wait for the server"
# Keys typed meanwhile (a bar code and its Enter) reach nothing and end nothing.
xdotool type --delay 30 7891234000071; xdotool key Return
sleep 2
confere_janela "^Conexão com o banco de dados" servidor-espera-contando
[[ -z $(xdotool search --onlyvisible --name "^Fechamento de Caixa" 2>/dev/null) ]] ||
  falha "the closing stayed open over the lost connection"
total="$(consulta_servidor "SELECT 1 FROM RDB\$DATABASE;" 2>&1)"
[[ $total != 1 ]] || falha "the server answered while it was down"
echo "ok: the closing gave way to the wait for the server"

inicia_servidor
espera_sumir_id "$ESPERA" 30
confere_janela "^Atenção" servidor-voltou
# A code read with that message up is said on it not recorded; its Enter
# closes nothing, Enter alone does.
le_na_mensagem 7891234000071 servidor-voltou-codigo-lido
tecla Return
confere_janela "^Vendas " servidor-venda-recuperada
foco_em "$VENDAS" "the sale screen after the connection came back"
[[ $(consulta_servidor "SELECT TOTAL_VEN || '|' || (SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = 1) FROM VENDAS WHERE COD_VEN = 1;") == "0.00|2" ]] ||
  falha "the sale is not open with its two items: $(consulta_servidor "SELECT TOTAL_VEN FROM VENDAS WHERE COD_VEN = 1;")"
echo "ok: the sale open as it was, its two items kept"

# It closes as any sale: the NFC-e's messages and the change.
tecla F5
confere_janela "^Fechamento de Caixa" servidor-fechamento-de-novo novo
digita 50; tecla Return
tecla Next
confirma_mensagens_nfce servidor-nfce
confere_janela "^Vendas " servidor-caixa-livre
fechada="$(consulta_servidor "SELECT NFCE_ETAPA || '' FROM VENDAS WHERE COD_VEN = 1 AND TOTAL_VEN > 0;")"
[[ -n $fechada ]] || falha "the sale was not closed after the connection came back"
echo "ok: the sale closed after the connection came back (NFC-e stage $fechada)"

# The server dies once a sale is closed, its messages on screen (the
# NFC-e's, the change). The next customer's first code read on each of them
# (a scanner's burst) is said on it as not recorded and closes nothing: the
# change stays until the cashier's own Enter. No error message comes after
# them, the wait for the server follows; a code read during the wait is
# said there and named again when the server is back, one read on that
# message is said on it, and none of the codes went into a sale.
xdotool type --delay 30 7891234000071; xdotool key Return
sleep 1
tecla F5
confere_janela "^Fechamento de Caixa" servidor-fechado-fechamento novo
digita 100; tecla Return
vistas="$(quantas_ditas)"
desde_o_fechamento="$vistas"
tecla Next
espera_janela "^Atenção" 30 >/dev/null || falha "no message after the second closing"
mata_servidor
n=0 troco=""
while :; do
  # The next message of the closing, or the wait.
  for _ in $(seq 300); do
    [[ -n $(xdotool search --onlyvisible --name "^Conexão com o banco de dados" 2>/dev/null) ]] && break 2
    (($(quantas_ditas) > vistas)) && [[ -n $(xdotool search --onlyvisible --name "^Atenção" 2>/dev/null) ]] && break
    sleep 0.1
  done
  (($(quantas_ditas) > vistas)) || falha "neither a message nor the wait for the server after the closing"
  n=$((n + 1))
  ((n <= 3)) || falha "more messages than the closing's own before the wait for the server"
  texto="$(ultima_dita)"
  [[ $texto != *"rro ao"* ]] || falha "an error said after the server was lost: $texto"
  # The change's own message closes by itself in 5 s; a busy machine may
  # find it gone before the code is read: not judged then.
  if [[ $texto == Troco* && -z $(xdotool search --onlyvisible --name "^Atenção" 2>/dev/null) ]]; then
    echo "not judged: the change's message closed by itself before a code could be read on it (load $(cut -d' ' -f1 /proc/loadavg))"
    vistas="$(quantas_ditas)"
    continue
  fi
  sozinha=""
  [[ $texto == Troco* ]] && sozinha=1
  if ! SOZINHA="$sozinha" le_na_mensagem 7891234000149 "servidor-fechado-mensagem-$n-codigo-lido"; then
    echo "not judged: the change's message closed by itself while a code was read on it (load $(cut -d' ' -f1 /proc/loadavg))"
    vistas="$(quantas_ditas)"
    continue
  fi
  vistas="$(quantas_ditas)"
  tecla Return
done
# Said among the closing's messages, whichever a busy machine's loop saw
# when (one may go by itself and the next show before a code is read).
troco="$(ditas | awk -v n="$desde_o_fechamento" '/^###$/ { b++; next } b >= n' | grep -A1 '^Troco$' | head -n 2)"
[[ -n $troco ]] || falha "the change was not said after the second closing: $(ditas | tail -n 20)"
echo "ok: the change said among the closing's messages ($(tr '\n' ' ' <<<"$troco"))"
confere_janela "^Conexão com o banco de dados" servidor-fechado-espera
ESPERA="$CONFERIDA"
xdotool type --delay 30 7891234000149; xdotool key Return
sleep 1
confere_janela "^Conexão com o banco de dados" servidor-fechado-espera-codigo-lido
inicia_servidor
espera_sumir_id "$ESPERA" 30
confere_janela "^Atenção" servidor-fechado-voltou
[[ $(ultima_dita) == *"Lido sem conexão e não registrado: 7891234000149. Leia-o de novo."* ]] ||
  falha "the message of the connection back does not name the code read during the wait: $(ultima_dita)"
le_na_mensagem 7891234000071 servidor-fechado-voltou-codigo-lido
tecla Return
confere_janela "^Vendas " servidor-fechado-caixa-livre
[[ $(consulta_servidor "SELECT COUNT(*) FROM VENDAS WHERE TOTAL_VEN > 0;") == 2 ]] ||
  falha "the second sale was not kept closed: $(consulta_servidor "SELECT COD_VEN || ':' || TOTAL_VEN FROM VENDAS;")"
vendidos="$(consulta_servidor "SELECT (SELECT COUNT(*) FROM VENDAS) || '|' || (SELECT COUNT(*) FROM ITENS_VENDA) FROM RDB\$DATABASE;")"
[[ $vendidos == "2|3" ]] || falha "a code read on a message or during the wait went into a sale (sales|items: $vendidos)"
echo "ok: the server lost after a closing ended in the wait for it, a code read on each of its $n message(s), none sold"

# A budget brought into the sale while the server dies: Ctrl+O, 1001, Enter,
# and the server killed with it. Whatever step of the import the loss met,
# no error message is said, the wait for the server follows, a code read
# during it is named when the server is back, and then the sale holds the
# whole budget and the budget is taken, or neither exists; that message
# says which. The budget then closes as a sale (imported again when it was
# not), and it is the one sale that carries it.
tecla ctrl+o
confere_janela "^Vendas " servidor-importa-painel
digita 1001
vistas="$(quantas_ditas)"
# The kill sent with the Enter: on this machine it lands before or among the
# import's steps (0.3 s later the import is already written).
xdotool key Return
mata_servidor
if ! espera_janela "^Conexão com o banco de dados" 10 novo >/dev/null; then
  # The import was written before the loss: the next code meets it.
  xdotool type --delay 30 7891234000071; xdotool key Return
fi
confere_janela "^Conexão com o banco de dados" servidor-importa-espera
ESPERA="$CONFERIDA"
xdotool type --delay 30 7891234000149; xdotool key Return
sleep 1
confere_janela "^Conexão com o banco de dados" servidor-importa-espera-codigo-lido
inicia_servidor
espera_sumir_id "$ESPERA" 30
confere_janela "^Atenção" servidor-importa-voltou
volta="$(ultima_dita)"
[[ $volta == *"7891234000149"*"Leia"* ]] || falha "the message of the connection back does not name the code read during the wait: $volta"
ditas | tail -n +"$((vistas + 1))" | grep -q "rro ao" && falha "an error was said during the import: $(ditas | tail -n 20)"
tecla Return
confere_janela "^Vendas " servidor-importa-de-volta
carregam="$(consulta_servidor "SELECT COUNT(*) FROM VENDAS WHERE COD_DAV = 1 AND CANCELADA_VEN = 0;")"
situacao="$(consulta_servidor "SELECT STATUS || '' FROM ORCAMENTO WHERE CODIGO = 1;")"
if [[ $carregam == 0 ]]; then
  [[ $situacao == 2 && $volta == *"O orçamento 1001 não foi importado"* && $volta == *"O caixa está livre"* ]] ||
    falha "no sale carries budget 1001, but it is in status $situacao or the message says otherwise: $volta"
  echo "ok: the import met the loss before its sale was written: nothing of it kept, the budget free again, and said"
  tecla ctrl+o
  digita 1001
  tecla Return
  sleep 1
  confere_janela "^Vendas " servidor-importa-de-novo
else
  itens="$(consulta_servidor "SELECT COUNT(*) FROM ITENS_VENDA I JOIN VENDAS V ON V.COD_VEN = I.COD_VEN WHERE V.COD_DAV = 1 AND V.CANCELADA_VEN = 0;")"
  [[ $carregam == 1 && $itens == 2 && $situacao == 1 && $volta == *"está aberta como estava"* ]] ||
    falha "budget 1001 kept by $carregam sale(s) with $itens item(s), status $situacao: $volta"
  echo "ok: the import's sale was written before the loss: whole, the budget taken, and said"
fi
venda="$(consulta_servidor "SELECT V.COD_VEN || '|' || (SELECT COUNT(*) FROM ITENS_VENDA I WHERE I.COD_VEN = V.COD_VEN) FROM VENDAS V WHERE V.COD_DAV = 1 AND V.CANCELADA_VEN = 0;")"
[[ $venda == *"|2" ]] || falha "budget 1001 is not in one sale with its two items: $venda"
tecla F5
confere_janela "^Fechamento de Caixa" servidor-importa-fechamento novo
digita 100; tecla Return
tecla Next
confirma_mensagens_nfce servidor-importa-nfce
confere_janela "^Vendas " servidor-importa-caixa-livre
fechado="$(consulta_servidor "SELECT O.STATUS || '|' || O.COD_VEN || '|' || V.TOTAL_VEN FROM ORCAMENTO O JOIN VENDAS V ON V.COD_VEN = O.COD_VEN WHERE O.CODIGO = 1;")"
[[ $fechado == "1|${venda%%|*}|"* && $fechado != *"|0.00" ]] || falha "budget 1001 not sold by its sale: $fechado"
echo "ok: budget 1001 sold by sale ${venda%%|*} with its two items, the one sale that carries it ($fechado)"

# The server stops for good: a bar code finds it gone, the wait shows, Esc
# gives up; one message, and the program ends by itself.
mata_servidor
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Conexão com o banco de dados" servidor-espera-sem-volta novo
tecla Escape
confere_janela "^Atenção" servidor-reinicie
tecla Return
for _ in $(seq 100); do kill -0 "$PDV_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PDV_PID" 2>/dev/null && falha "the program did not end after the server did not come back"
wait "$PDV_PID"
rc=$?
((rc == 1)) || falha "the program ended with status $rc, not 1"
f="$(ls -t "$DADOS"/PAF*.TXT 2>/dev/null | head -n 1)"
iconv -f WINDOWS-1252 -t UTF-8 "$f" | tail -n 3 | grep -q "Encerrado: conexão com o banco de dados perdida" ||
  falha "the operation log does not say why the program ended: $(iconv -f WINDOWS-1252 -t UTF-8 "$f" | tail -n 3)"
echo "ok: the server that did not come back ended the program the orderly way (status 1, said in the log)"

# The shop's database server stops during a sale and starts again (sourced
# by tela_real.sh, after servidor_volta_antes.sh served the demo's database
# from a server of the scene's own): the closing that met the loss says it
# once and gives way to the wait for the server, on screen with its
# countdown; the server back, the station says so (a code read with that
# message up is said on it, its Enter closing nothing) and the sale is open
# as it was, and closes. The server dies again with a closed sale's messages
# on screen: the wait follows them at once, no error box, and a code read
# meanwhile is said. Then the server stops for good: Esc on the wait, the
# one message that the program must be started again, and the program ends
# the orderly way with status 1.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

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
VOLTOU="$CONFERIDA"
# A code read with that message up is said on it not recorded; its Enter
# closes nothing, Enter alone does.
xdotool type --delay 30 7891234000071; xdotool key Return
sleep 1
confere_janela "^Atenção" servidor-voltou-codigo-lido
[[ $CONFERIDA == "$VOLTOU" ]] || falha "the code's Enter closed the message of the connection back"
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
# NFC-e's, the change): no error box comes after them, the wait for the
# server follows at once; a bar code read during the wait is said not
# recorded there, and named again when the server is back.
xdotool type --delay 30 7891234000071; xdotool key Return
sleep 1
tecla F5
confere_janela "^Fechamento de Caixa" servidor-fechado-fechamento novo
digita 100; tecla Return
tecla Next
espera_janela "^Atenção" 30 >/dev/null || falha "no message after the second closing"
mata_servidor
n=0
until espera_janela "^Conexão com o banco de dados" 3 >/dev/null; do
  espera_janela "^Atenção" 3 >/dev/null || falha "neither a message nor the wait for the server after the closing"
  n=$((n + 1))
  confere_janela "^Atenção" "servidor-fechado-mensagem-$n"
  tecla Return
  sleep 1
  ((n < 3)) || falha "more messages than the closing's own before the wait for the server"
done
confere_janela "^Conexão com o banco de dados" servidor-fechado-espera
ESPERA="$CONFERIDA"
xdotool type --delay 30 7891234000149; xdotool key Return
sleep 1
confere_janela "^Conexão com o banco de dados" servidor-fechado-espera-codigo-lido
inicia_servidor
espera_sumir_id "$ESPERA" 30
confere_janela "^Atenção" servidor-fechado-voltou
tecla Return
confere_janela "^Vendas " servidor-fechado-caixa-livre
[[ $(consulta_servidor "SELECT COUNT(*) FROM VENDAS WHERE TOTAL_VEN > 0;") == 2 ]] ||
  falha "the second sale was not kept closed: $(consulta_servidor "SELECT COD_VEN || ':' || TOTAL_VEN FROM VENDAS;")"
echo "ok: the server lost after a closing ended in the wait for it, $n message(s) of the closing before it"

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

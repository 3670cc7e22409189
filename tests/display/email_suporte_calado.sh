# The support e-mail of an "Atenção" message while the mail server reads the
# message to its end and never confirms it (sourced by tela_real.sh after
# email_suporte_calado_antes.sh): the status window counts the wait down;
# Esc ends it within seconds and, left alone, it ends at its limit (30 s),
# the connection closed each time and the message saying the e-mail may
# have gone; the register goes on selling.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# Seconds since $1 (date +%s%N).
desde() { echo $((($(date +%s%N) - $1) / 1000000000)); }
# Waits up to $3 s until the mail server's log has $2 lines "$1".
espera_smtp() {
  local fim=$((SECONDS + $3))
  while :; do
    (($(grep -c "^$1\$" "$TMP/smtp.log" 2>/dev/null) >= $2)) && return 0
    ((SECONDS < fim)) || return 1
    sleep 0.1
  done
}
# The E-mail button of the message on screen (where the keyboard is).
envia_ao_suporte() {
  local nome
  nome="$(xdotool getwindowfocus getwindowname 2>/dev/null)"
  [[ $nome =~ ^Atenção ]] || falha "the keys go to \"$nome\", not to the message"
  tecla space
  espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the e-mail is sent"
}

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
# A quantity with no product: a message, and its "E-mail" to support.
digita '2*'; tecla Return
confere_janela "^Atenção" suporte-mensagem novo
tecla Tab

# The server has the whole message and says nothing: Esc.
envia_ao_suporte
espera_smtp lida 1 30 || falha "the mail server never got the message"
sleep 1.5
captura_tela suporte-esperando
inicio=$(date +%s%N)
tecla Escape
espera_janela "^Atenção" 30 novo >/dev/null || falha "no message after Esc"
s=$(desde "$inicio")
confere_janela "^Atenção" suporte-interrompido
((s <= 10)) || falha "Esc ended the e-mail's wait only after $s s"
espera_sumir "^Comunicação com WebService" 5
espera_smtp fechada 1 5 || falha "the connection to the mail server stayed open after Esc"
echo "ok: Esc ended the e-mail's wait ($s s), the connection closed"
tecla Return

# Again, left alone: the wait counts down to its limit and ends there.
confere_janela "^Atenção" suporte-mensagem-de-novo
# The keyboard came back on its OK (an Enter there sends nothing again):
# Tab to the E-mail once more.
tecla Tab
inicio=$(date +%s%N)
envia_ao_suporte
espera_smtp lida 2 30 || falha "the mail server never got the second message"
sleep 10
captura_tela suporte-contagem
espera_janela "^Atenção" 60 novo >/dev/null || falha "the e-mail's wait did not end at its limit"
s=$(desde "$inicio")
confere_janela "^Atenção" suporte-limite
((s >= 28 && s <= 45)) || falha "the e-mail's wait of 30 s ended after $s s"
espera_sumir "^Comunicação com WebService" 5
espera_smtp fechada 2 5 || falha "the connection to the mail server stayed open after the limit"
echo "ok: the e-mail's wait ended at its limit ($s s), the connection closed"
tecla Return

# The register sells on: an item, and the sale closed in cash.
confere_janela "^Atenção" suporte-mensagem-fim
tecla Escape
confere_janela "^Vendas " suporte-vendas
xdotool type --delay 30 7891234000071; xdotool key Return
sleep 1
confere_janela "^Vendas " suporte-item
tecla F5
confere_janela "^Fechamento de Caixa" suporte-fechamento novo
digita 50; tecla Return
tecla Next
# The NFC-e's message (in contingency: the demo's authority is out of
# reach) and the change, each closing by itself.
n=0
while espera_janela "^Atenção" 15 >/dev/null; do
  n=$((n + 1))
  confere_janela "^Atenção" "suporte-venda-mensagem-$n"
  espera_sumir_id "$CONFERIDA" 60
  ((n < 5)) || falha "more messages than expected after the closing"
done
confere_janela "^Vendas " suporte-caixa-livre
tecla Escape
confere_janela "^$APP\$" suporte-principal
tecla alt+s
encerra_programa
venda_gravada "1|24.90" "1|0"

# A PIX provider gone silent, as a cashier meets it (sourced by tela_real.sh
# after pix_calado_antes.sh): the close box of the PIX window while its
# first request (the token) waits, and Esc on the QR code while a poll waits,
# each end the wait within seconds and say what became of the charge; the
# sale is then received in cash, the charge left open settled at the next
# start: paid afterwards, it is given back once.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# Seconds since $1 (date +%s%N).
desde() { echo $((($(date +%s%N) - $1) / 1000000000)); }

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 '2*7891234000071'; xdotool key Return
confere_janela "^Vendas " calado-venda
tecla F5
confere_janela "^Fechamento de Caixa" calado-fechamento novo
digita 0; tecla Down Down Down
tecla ctrl+Return

# The provider holds every request; the PIX window waits for its token.
# Its close box (the window manager's Alt+F4) ends the wait: no charge, no
# code shown, said in words.
psp cala >/dev/null
tecla Next
w="$(espera_janela "^Pix - Recebimento" 30 novo)" || falha "the PIX window did not open"
sleep 2
captura_tela calado-token-esperando
inicio=$(date +%s%N)
xdotool windowactivate "$w" 2>/dev/null
xdotool key alt+F4
# Timed to the window's showing: picturing it takes seconds of its own on a
# busy machine.
espera_janela "^Atenção" 30 >/dev/null || falha "no message after the close box"
s=$(desde "$inicio")
confere_janela "^Atenção" calado-token-interrompido
((s <= 20)) || falha "the close box ended the wait only after $s s"
echo "ok: the close box ended the token's wait ($s s)"
tecla Return
confirma_mensagens_nfce calado-token-depois fica
confere_janela "^Fechamento de Caixa" calado-token-de-volta

# The provider answers again: the charge is made and its code shown. Then
# it goes silent while a poll waits; Esc leaves the screen within seconds,
# saying the charge is being cancelled and will be checked.
psp fala >/dev/null
com_foco() {
  local nome
  for _ in $(seq 20); do
    nome="$(xdotool getwindowfocus getwindowname 2>/dev/null)"
    [[ $nome =~ $1 ]] && return 0
    sleep 0.1
  done
  falha "the keys go to \"$nome\", not to \"$1\""
}
com_foco "^Fechamento de Caixa"
tecla Next
confere_janela "^Pix - Recebimento" calado-qrcode novo
# Silent only once the code is on screen: the window shows before the
# charge is made, and a busy machine may make it seconds later (then held,
# no charge and no code, another story). The first poll follows the code.
consultada=
for _ in $(seq 150); do
  consultada="$(psp consultada)"
  [[ $consultada == consultada* ]] && break
  sleep 0.2
done
[[ $consultada == consultada* ]] || falha "the charge's code was not shown (no poll reached the provider in 30 s)"
psp cala >/dev/null
# A poll (every 5 s) goes out and is held.
sleep 7
captura_tela calado-consulta-presa
inicio=$(date +%s%N)
tecla Escape
espera_janela "^Atenção" 30 >/dev/null || falha "no message after Esc on the QR code"
s=$(desde "$inicio")
confere_janela "^Atenção" calado-cancelando
((s <= 20)) || falha "Esc on the QR code ended the wait only after $s s"
echo "ok: Esc on the QR code ended the wait ($s s)"
tecla Return
confere_janela "^Fechamento de Caixa" calado-de-volta

# In cash, at once: the charge's check waits for the provider within its
# limit, counted down; Esc ends it, and the cashier decides.
com_foco "^Fechamento de Caixa"
tecla Down Down Down; digita 0; tecla Up Up Up
tecla ctrl+Return
confere_janela "^Fechamento de Caixa" calado-em-dinheiro
tecla Next
espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the charge is checked"
sleep 1
captura_tela calado-conferindo
inicio=$(date +%s%N)
tecla Escape
espera_janela "^Pix em aberto" 30 novo >/dev/null || falha "no question after Esc on the charge's check"
s=$(desde "$inicio")
confere_janela "^Pix em aberto" calado-pergunta
((s <= 10)) || falha "Esc on the charge's check ended it only after $s s"
echo "ok: Esc ended the charge's check ($s s)"
tecla $SIM
sleep 3
confirma_mensagens_nfce calado-nfce-mensagem
confere_janela "^Vendas " calado-venda-fechada

# The provider comes back and the customer pays the code after all. The
# cashier leaves the program; the next start gives the payment back, once.
psp fala >/dev/null
psp paga | grep -q '^pago ' || falha "the PIX provider did not pay the charge"
tecla Escape
confere_janela "^$APP\$" calado-principal-de-volta
tecla alt+s
encerra_programa

devolvido_na_partida calado-seguinte
exec 7>&-

# What the database holds: the sale in cash; two charge requests, one made
# (the token's never reached a charge), paid and given back once.
if command -v isql-fb >/dev/null; then
  sql() { consulta_dados "$DADOS" "$1"; }
  formas="$(sql "SELECT COD_VENDA || ':' || COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE VALOR > 0 ORDER BY COD_VENDA, COD_FORMA;")"
  [[ $formas == "1:1=49.80" ]] || falha "payments recorded: \"$formas\""
  pix="$(sql "SELECT COD_VEN || ':' || CONFIRMADO || ENCERRADA || '=' || PIX_VALOR_RECEBIDO FROM PIX ORDER BY ORDEM;")"
  [[ $pix == "1:NS=0.00 1:SN=49.80 1:DN=-49.80" ]] || falha "PIX rows: \"$pix\""
  echo "ok: payments recorded ($formas; PIX $pix)"
fi

# A PIX charge the provider would not remove, as a cashier meets it (sourced
# by tela_real.sh after pix_caixa_antes.sh): the code left payable is paid
# and counted at the closing instead of cash; a code still payable holds the
# next sale until the cashier decides, and its later payment is given back
# at the next start, which says so.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# The window the keyboard types into, after a window of the program closed.
com_foco() {
  local nome
  for _ in $(seq 20); do
    nome="$(xdotool getwindowfocus getwindowname 2>/dev/null)"
    [[ $nome =~ $1 ]] && return 0
    sleep 0.1
  done
  falha "the keys go to \"$nome\", not to \"$1\""
}

entra_e_abre_caixa nao

espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 '2*7891234000071'; xdotool key Return
confere_janela "^Vendas " pix-venda
tecla F5
confere_janela "^Fechamento de Caixa" pix-fechamento novo
digita 0; tecla Down Down Down
tecla ctrl+Return
confere_janela "^Fechamento de Caixa" pix-fechamento-pix

# PageDown: the charge's QR code. The provider will refuse its removal; the
# cashier leaves the screen (Esc) and is told the code can still be paid.
tecla Next
confere_janela "^Pix - Recebimento" pix-qrcode novo
sleep 1
psp recusa-remocao 1 >/dev/null
tecla Escape
confere_janela "^Atenção" pix-remocao-recusada
tecla Return
confere_janela "^Fechamento de Caixa" pix-de-volta

# The customer pays the code; the cashier types the sale in cash. Before
# the cash is taken the charge is queried: the PIX is counted instead.
psp paga | grep -q '^pago ' || falha "the PIX provider did not pay the charge"
# (The closing is back on its first row, and has the keys.)
com_foco "^Fechamento de Caixa"
tecla Down Down Down; digita 0; tecla Up Up Up
tecla ctrl+Return
confere_janela "^Fechamento de Caixa" pix-em-dinheiro
tecla Next
confere_janela "^Atenção" pix-recebido-no-fechamento
tecla Return
confere_janela "^Fechamento de Caixa" pix-contado
tecla Next
sleep 3
confirma_mensagens_nfce pix-nfce-mensagem
confere_janela "^Vendas " pix-venda-fechada

# The next sale: the provider keeps refusing the removal, and nobody pays.
xdotool type --delay 30 '2*7891234000071'; xdotool key Return
confere_janela "^Vendas " pix2-venda
tecla F5
confere_janela "^Fechamento de Caixa" pix2-fechamento novo
digita 0; tecla Down Down Down
tecla ctrl+Return
tecla Next
confere_janela "^Pix - Recebimento" pix2-qrcode novo
sleep 1
psp recusa-remocao 100 >/dev/null
tecla Escape
confere_janela "^Atenção" pix2-remocao-recusada
tecla Return
# In cash: the charge is still payable, and the cashier is asked. "Não"
# (the customer is still paying) keeps the closing; then "Sim".
confere_janela "^Fechamento de Caixa" pix2-de-volta
com_foco "^Fechamento de Caixa"
tecla Down Down Down; digita 0; tecla Up Up Up
tecla ctrl+Return
confere_janela "^Fechamento de Caixa" pix2-em-dinheiro
tecla Next
confere_janela "^Pix em aberto" pix2-pergunta novo
tecla Return
confere_janela "^Fechamento de Caixa" pix2-retida
tecla Next
confere_janela "^Pix em aberto" pix2-pergunta-de-novo novo
tecla $SIM
sleep 3
confirma_mensagens_nfce pix2-nfce-mensagem
confere_janela "^Vendas " pix2-venda-fechada

# The customer pays the code afterwards. The cashier leaves the program.
psp paga | grep -q '^pago ' || falha "the PIX provider did not pay the charge"
tecla Escape
confere_janela "^$APP\$" pix-principal-de-volta
tecla alt+s
encerra_programa

# The next start gives the payment back and says so.
devolvido_na_partida pix-seguinte
exec 7>&-

# What the database holds: the first sale by PIX, the second in cash; the
# first charge paid, the second paid and given back.
if command -v isql-fb >/dev/null; then
  sql() { consulta_dados "$DADOS" "$1"; }
  formas="$(sql "SELECT COD_VENDA || ':' || COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE VALOR > 0 ORDER BY COD_VENDA, COD_FORMA;")"
  [[ $formas == "1:4=49.80 2:1=49.80" ]] || falha "payments recorded: \"$formas\""
  pix="$(sql "SELECT COD_VEN || ':' || CONFIRMADO || ENCERRADA || '=' || PIX_VALOR_RECEBIDO FROM PIX ORDER BY ORDEM;")"
  [[ $pix == "1:NS=0.00 1:SN=49.80 2:NS=0.00 2:SN=49.80 2:DN=-49.80" ]] || falha "PIX rows: \"$pix\""
  echo "ok: payments recorded ($formas; PIX $pix)"
fi

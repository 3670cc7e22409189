# A cashier's first sale of the day, by keyboard (sourced by tela_real.sh,
# which provides tecla, digita, espera_janela and confere_janela).
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# The main window, its first big button focused: Enter opens the sale.
entra_e_abre_caixa sim
confere_janela "^Visualização" previa-abertura
tecla Escape
confere_janela "^$APP\$" pergunta-impressao-feita novo
tecla $SIM

# The sale screen: the first code is typed as soon as it shows.
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " venda-primeiro-item
digita 2; tecla Return
digita 3; tecla Return
sleep 1
confere_janela "^Vendas " venda-tres-itens

# F9: item 2 cancelled with the special password (Enter confirms it).
tecla F9
confere_janela "^Item a Cancelar" cancela-item novo
digita 2; tecla Return
confere_janela "^Senha Especial" senha-especial novo
digita 1234; tecla Return
sleep 1
confere_janela "^Vendas " venda-item-cancelado

# F5, the closing. Alt+D opens the receipt's customer data with its
# countdown. A CPF typed in it holds it open (Esc leaves it); left alone it
# closes by itself, and a CPF typed just after, by a cashier who had not seen
# it go, reaches no field: never the cash amount.
tecla F5
confere_janela "^Fechamento de Caixa" fechamento novo
FECHAMENTO="$ULTIMA"
DADOS_CUPOM="^Informe NOME-CPF no Cupom\$"
tecla alt+d
# The first digit as soon as it shows (its countdown is 5 s, less than a
# loaded machine takes to compare a window), the rest after the picture.
espera_janela "$DADOS_CUPOM" 30 novo >/dev/null || falha "\"Dados do Cliente\" did not open"
digita 1
confere_janela "$DADOS_CUPOM" dados-cliente
digita 23
sleep 7
confere_janela "$DADOS_CUPOM" dados-cliente-digitando
tecla Escape
espera_sumir "$DADOS_CUPOM"
foco_em "$FECHAMENTO" "the closing after Esc on \"Dados do Cliente\""
tecla alt+d
espera_janela "$DADOS_CUPOM" 10 novo >/dev/null || falha "\"Dados do Cliente\" did not open again"
espera_sumir "$DADOS_CUPOM" 15
xdotool type --delay 60 12345678900
sleep 1.5
# The note beside the cash amount says the keys were not used; the closing
# is looked at once it has gone.
captura_tela fechamento-aviso-dos-dados
espera_sumir "^Teclas n.*o usadas\$" 15
confere_janela "^Fechamento de Caixa" fechamento-depois-dos-dados
foco_em "$FECHAMENTO" "the closing after \"Dados do Cliente\" closed by itself"
sleep 1.2
# A cash amount no drawer gives change for is asked about ("Não" is the
# default: back to the amount).
digita 5000; tecla Return
tecla Next
confere_janela "^$APP\$" pergunta-troco-alto novo
tecla Return
confere_janela "^Fechamento de Caixa" fechamento-troco-recusado
# 20,00 in cash: 9,89 still to pay, no change; back in the list (Shift+Tab),
# Ctrl+Enter puts the rest on the debit card: nothing to pay, no change.
digita 20; tecla Return
confere_janela "^Fechamento de Caixa" fechamento-falta-pagar
tecla shift+Tab
tecla Down
tecla ctrl+Return
confere_janela "^Fechamento de Caixa" fechamento-resto-no-debito
# Cash after all: the debit emptied, 50,00 in cash, PageDown.
digita 0; tecla Return
tecla shift+Tab
digita 50; tecla Return
confere_janela "^Fechamento de Caixa" fechamento-dinheiro
tecla Next
# The NFC-e's message (issued in contingency: the demo's authority is out of
# reach), then the change; each closes by itself after a few seconds. The
# change's is looked for at once (a window newer than the first): the few
# seconds it shows are not spent waiting for the first to go.
confere_janela "^Atenção" nfce-mensagem novo
MENSAGEM_NFCE="$CONFERIDA"
confere_janela "^Atenção" troco novo
espera_sumir_id "$MENSAGEM_NFCE" 60
espera_sumir_id "$CONFERIDA" 60
confere_janela "^Vendas " venda-caixa-livre

# Leave as a cashier does; the sale is in the database as typed.
tecla Escape
confere_janela "^$APP\$" principal-de-volta
# The receipt left in contingency (solid blue in the NFC-e list): the row
# the cursor is on stands apart, its dates whole; the status bar names the
# company beside the warning of receipts not authorized.
tecla ctrl+g
sleep 2
captura_tela nfce-lista
tecla Down
sleep 0.5
captura_tela nfce-lista-segunda-linha
tecla Escape
sleep 1
confere_janela "^$APP\$" principal-antes-de-sair
# The tool's tries beside the station end before it leaves: on its way out
# the station lets the file go, and a try then is let in.
para_consultor
tecla alt+s
encerra_programa
venda_gravada "1|29.89" "1|0 2|1 3|0"
pagos="$(consulta_dados "$DADOS" "SELECT COD_FORMA || '=' || VALOR FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 1 ORDER BY COD_FORMA;")"
[[ $pagos == "1=50.00 9=20.11" ]] || falha "the sale's payments: \"$pagos\", expected \"1=50.00 9=20.11\" (cash 50,00, change 20,11)"
echo "ok: the sale paid in cash as typed last ($pagos)"
# The first start of this data folder named its connection log by the
# shop's clock (-03:00), though the machine runs in UTC.
log_conexao="$(ls "$DADOS"/temp/LogPDV/LogErro_*.txt 2>/dev/null | head -n 1)"
[[ -n $log_conexao ]] || falha "no connection log in $DADOS/temp/LogPDV: $(ls -R "$DADOS/temp" 2>&1 | head)"
s="$(basename "$log_conexao" .txt)"; s="${s#LogErro_}"
aberto="$(TZ='<-03>3' date -d "${s:4:4}-${s:2:2}-${s:0:2} ${s:8:2}:${s:10:2}:${s:12:2}" +%s 2>/dev/null || echo 0)"
idade=$(($(date +%s) - aberto))
((idade >= 0 && idade < 1800)) ||
  falha "connection log $log_conexao named $s, not the shop's clock ($(TZ='<-03>3' date '+%d%m%Y%H%M%S'); UTC $(date -u '+%d%m%Y%H%M%S'))"
echo "ok: connection log named by the shop's clock ($s; UTC $(date -u '+%d/%m %H:%M'))"
# Stored in the demo shop's clock (Goiás, -03:00), not the UTC the program
# was started in: three hours apart, whatever the time the scene took after
# the sale on a loaded machine.
gravada="$(consulta_dados "$DADOS" "SELECT DATA_VEN || ' ' || HORA FROM VENDAS WHERE COD_VEN = 1;")"
diferenca=$(($(TZ='<-03>3' date +%s) - $(TZ='<-03>3' date -d "${gravada%.*}" +%s 2>/dev/null || echo 0)))
((diferenca >= 0 && diferenca < 3600)) || falha "sale stored at \"$gravada\", the shop's clock reads $(TZ='<-03>3' date '+%F %T')"
echo "ok: sale stored at the shop's clock ($gravada; UTC $(date -u '+%F %T'))"
danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"

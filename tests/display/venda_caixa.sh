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

# F5, cash with change, PageDown.
tecla F5
confere_janela "^Fechamento de Caixa" fechamento novo
digita 50; tecla Return
confere_janela "^Fechamento de Caixa" fechamento-dinheiro
tecla Next
confere_janela "^Atenção" troco novo
# The change message closes by itself after a few seconds; then the
# NFC-e's messages.
sleep 5
confirma_mensagens_nfce nfce-mensagem
confere_janela "^Vendas " venda-caixa-livre

# Leave as a cashier does; the sale is in the database as typed.
tecla Escape
confere_janela "^$APP\$" principal-de-volta
# More work of the day, where the mode has some, before leaving.
if declare -F antes_de_sair >/dev/null; then antes_de_sair; fi
tecla alt+s
encerra_programa
venda_gravada "1|29.89" "1|0 2|1 3|0"
# Stored in the demo shop's clock (Goiás, -03:00), not the UTC the program
# was started in: three hours apart, whatever the time the table's scene
# took after the sale on a loaded machine.
gravada="$(consulta_dados "$DADOS" "SELECT DATA_VEN || ' ' || HORA FROM VENDAS WHERE COD_VEN = 1;")"
diferenca=$(($(TZ='<-03>3' date +%s) - $(TZ='<-03>3' date -d "${gravada%.*}" +%s 2>/dev/null || echo 0)))
((diferenca >= 0 && diferenca < 3600)) || falha "sale stored at \"$gravada\", the shop's clock reads $(TZ='<-03>3' date '+%F %T')"
echo "ok: sale stored at the shop's clock ($gravada; UTC $(date -u '+%F %T'))"
danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"

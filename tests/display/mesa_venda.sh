# The tabs sold (sourced by mesa_caixa_venda.sh, with table 5 and delivery
# 3001 served as mesa_atendimento.sh serves them): table 5 once more, two
# weighed plates and its check (F5), the tab handed to the sale (F7) and
# paid in cash; the delivery handed to the sale too, paid in part by credit
# card. After every window that closes, the keyboard must be back on the
# window under it; every window fits the 1024x768 screen.

# Table 5 once more: two plates of 0,650 kg of the self-service meal (38,94
# each as the sale charges them), then its check (F5), printed as a PDF.
digita 5; tecla Return
sleep 0.5
digita 52; tecla Return; digita 0,650; tecla Return; tecla Return; tecla Return
sleep 0.5
digita 5; tecla Return
sleep 0.5
digita 52; tecla Return; digita 0,650; tecla Return; tecla Return; tecla Return
sleep 0.5
digita 5; tecla Return
sleep 0.5
confere_janela "$MESAS_TITULO" mesa-pesos-total
tecla F5
sleep 1
foco_em "$MESAS" "the table screen after the check"

# F7: the sale of the tab, the waiter's name beside his code, paid in cash.
tecla F7
confere_janela "^Vendas " mesa-venda novo
na_tela "$ULTIMA" "the sale screen with the long waiter's name"
tecla F5
confere_janela "^Fechamento de Caixa" mesa-fechamento novo
tecla Next
# The receipt shows in the preview (the demo's setting), the waiter named
# under "VENDEDOR"; messages on the way (if any) are looked at and
# confirmed; the sale then closes by itself and the table screen comes
# back, cleared.
confere_janela "^Visualização" mesa-comprovante novo
tecla Escape
espera_sumir "^Visualização"
confirma_mensagens_nfce mesa-mensagem
espera_sumir "^Vendas " 60
confere_janela "$MESAS_TITULO" mesa-de-volta
foco_em "$MESAS" "the table screen after the sale"

# The delivery handed to the sale (F7) and paid in part by credit card:
# 10,00 in cash, the rest on CARTAO CREDITO (Ctrl+Enter on its row, two
# below the cash). The card window opens with its brand look-up, which lists
# only the brands that take credit; left by Esc, the debit-only VISA
# ELECTRON (4) typed is refused, VISA (1, both kinds) is taken as CRÉDITO,
# and "Lançar" (Alt+L) books it: "Finalizar Lançamentos?" is answered Yes.
digita 3001; tecla Return
sleep 0.5
tecla F7
confere_janela "^Vendas " entrega-venda novo
tecla F5
confere_janela "^Fechamento de Caixa" entrega-fechamento novo
digita 10; tecla Return
tecla shift+Tab
tecla Down; tecla Down
tecla ctrl+Return
confere_janela "^Fechamento de Caixa" entrega-resto-no-credito
tecla Next
confere_janela "^Consulta Bandeiras" entrega-bandeiras-de-credito novo
# Without a window manager a window that has not painted yet still reads as
# the screen beneath it: the Esc waits until the look-up has the keyboard
# (a key sent before it showed is no key for it).
foco_em "$CONFERIDA" "the brand look-up"
tecla Escape
espera_sumir "^Consulta Bandeiras"
# The card window, under its look-up, is older than it.
confere_janela "^Cartão" entrega-cartao
CARTAO="$CONFERIDA"
foco_em "$CARTAO" "the card window"
na_tela "$CARTAO" "the card window"
digita 4; tecla Tab
confere_janela "^Atenção" entrega-bandeira-de-debito-recusada
tecla Return
espera_sumir "^Atenção"
foco_em "$CARTAO" "the card window after the debit brand was refused"
tecla BackSpace; digita 1; tecla Tab
confere_janela "^Cartão" entrega-cartao-visa-credito
tecla alt+l
confere_janela "^$APP\$" entrega-finalizar-lancamentos novo
tecla Return
confere_janela "^Visualização" entrega-comprovante novo
tecla Escape
espera_sumir "^Visualização"
confirma_mensagens_nfce entrega-mensagem
espera_sumir "^Vendas " 60
confere_janela "$MESAS_TITULO" entrega-de-volta
foco_em "$MESAS" "the table screen after the delivery's sale"

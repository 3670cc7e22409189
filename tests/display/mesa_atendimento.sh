# A waiter's table, by keyboard, from the main window and back to it
# (sourced by tela_real.sh, which provides tecla, digita, espera_janela,
# confere_janela, foco_em and falha). Table 5: the customer prompt left
# empty, waiter 2, three persons (F9), a portion of fries by its code and a
# juice from the product buttons (F10, arrows), each item sending the
# waiter back to the table number ("Manter Mesa" unticked), the table taken
# up again and its order sent to the kitchen (F12), two weighed plates and
# the check (F5), then the tab handed to the sale (F7) and paid in cash. After every window that closes, the
# keyboard must be back on the window under it.
MESAS_TITULO="^Atendimento Mesas"

# The main window (the only window of its title now), then its second big
# button.
JANELA_PRINCIPAL="$(espera_janela "^$APP\$")" || falha "no main window before the table"
tecla Tab
tecla Return
confere_janela "$MESAS_TITULO" mesas novo
MESAS="$ULTIMA"
foco_em "$MESAS" "the table screen"

digita 5; tecla Return
confere_janela "^Informe Cliente" mesa-cliente novo
tecla Escape
espera_sumir "^Informe Cliente"
foco_em "$MESAS" "the table screen after the customer prompt"
digita 2; tecla Return
sleep 0.5
tecla F9
confere_janela "^Número de Pessoas" mesa-pessoas novo
digita 3; tecla Return
espera_sumir "^Número de Pessoas"
foco_em "$MESAS" "the table screen after the persons"
confere_janela "$MESAS_TITULO" mesa-garcon-pessoas

# Fries by code: product, quantity, note, "Gravar".
digita 50; tecla Return; tecla Return; tecla Return; tecla Return
sleep 0.5
# The same table again; the juice from its button.
digita 5; tecla Return
sleep 0.5
tecla F10; tecla Down
confere_janela "$MESAS_TITULO" mesa-botao-suco
tecla Return
sleep 0.5
digita 5; tecla Return
sleep 0.5
confere_janela "$MESAS_TITULO" mesa-dois-itens
tecla F12
sleep 1
foco_em "$MESAS" "the table screen after the kitchen order"
# The order sent, the screen is back on the number: the table once more,
# two plates of 0,650 kg of the self-service meal (38,94 each as the sale
# charges them), then the check (F5), printed as a PDF.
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
tecla Escape
espera_sumir "$MESAS_TITULO"
confere_janela "^$APP\$" principal-depois-da-mesa
foco_em "$JANELA_PRINCIPAL" "the main window after the table screen"

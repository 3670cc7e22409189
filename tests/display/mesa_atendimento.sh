# A waiter's tables, by keyboard, on the table screen (sourced by
# mesa_caixa.sh once the screen is open; tela_real.sh provides tecla, digita,
# espera_janela, confere_janela, foco_em, na_tela and falha). Table 5: the
# customer prompt left empty, waiter 2 (a name of 60 characters), three
# persons (F9), a portion of fries by its code and a juice from the product
# buttons (F10, arrows), each item sending the waiter back to the table
# number ("Manter Mesa" unticked), the table taken up again and its order
# sent to the kitchen (F12); persons no table holds refused or asked first.
# Table 6: halves of the fries (a caption of 60 characters) and of a burger
# through the product buttons' menu (the Menu key; Esc closes only the
# menu), launched from "Lançar" reached by Tab: the burger's flavours
# cancelled launch neither, Esc asks before it drops them, launched again
# both go. F3 and a phone number typed as the table, refused. A delivery
# (Alt+E, the customer by her phone, Alt+P) with its order sent to the
# kitchen (F12) and its check (F5) with the note typed and its buttons
# walked by Tab. After every window that closes, the keyboard must be back
# on the window under it; every window fits the 1024x768 screen.

digita 5; tecla Return
confere_janela "^Informe Cliente" mesa-cliente novo
tecla Escape
espera_sumir "^Informe Cliente"
foco_em "$MESAS" "the table screen after the customer prompt"
# The waiters' buttons, one of them with the long name.
confere_janela "$MESAS_TITULO" mesa-garcons
na_tela "$MESAS" "the table screen on the waiters' page"
digita 2; tecla Return
sleep 0.5
# Persons no table holds: 999999 refused, 25 asked (the default, No, keeps
# the table as it was).
tecla F9
confere_janela "^Número de Pessoas" mesa-pessoas-demais novo
digita 999999; tecla Return
confere_janela "^Atenção" mesa-pessoas-recusadas
foco_em "$CONFERIDA" "the refused persons' message"
tecla Return
espera_sumir "^Atenção"
tecla F9
confere_janela "^Número de Pessoas" mesa-pessoas-25 novo
digita 25; tecla Return
confere_janela "^Número de Pessoas" mesa-pessoas-pergunta novo
tecla Return
espera_sumir "^Número de Pessoas"
foco_em "$MESAS" "the table screen after the persons refused"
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
na_tela "$MESAS" "the table screen with the long waiter's lines"
ANTES="$(impressos)"
tecla F12
espera_impresso "$ANTES" "table 5's kitchen order"
sleep 0.5
foco_em "$MESAS" "the table screen after the kitchen order"

# Table 6: half a portion of fries from its button's menu.
digita 6; tecla Return
confere_janela "^Informe Cliente" mesa6-cliente novo
tecla Escape
espera_sumir "^Informe Cliente"
foco_em "$MESAS" "the table screen after the customer prompt of table 6"
digita 2; tecla Return
sleep 0.5
# The board's top button (Cola 2L), two below it the fries.
tecla F10; tecla Up; tecla Up; tecla Up; tecla Down; tecla Down
# Esc closes the menu, not the table screen.
tecla Menu
sleep 0.5
captura_tela mesa6-menu
tecla Escape
sleep 0.5
espera_janela "$MESAS_TITULO" 2 >/dev/null || falha "Esc on the product's menu closed the table screen"
foco_em "$MESAS" "the table screen after Esc on the product's menu"
# "Metade" by Enter (the fries' caption, 60 characters, cut on its button
# and on the part's); the burger under it, half as well. Tab goes from the
# board to "Lançar", Enter launches: the burger's flavours cancelled launch
# neither half, which wait in their panel.
tecla Menu; tecla Down; tecla Return
sleep 0.5
confere_janela "$MESAS_TITULO" mesa6-metade
tecla Down; tecla Menu; tecla Down; tecla Return
sleep 0.5
confere_janela "$MESAS_TITULO" mesa6-duas-metades
tecla Tab
tecla Return
confere_janela "^Sabores" mesa6-sabores novo
tecla Escape
espera_sumir "^Sabores"
foco_em "$MESAS" "the table screen after the flavours cancelled"
confere_janela "$MESAS_TITULO" mesa6-metades-esperando
# Esc asks before the halves go; the default, No, keeps them, the keyboard
# on "Lançar". Launched again with the flavour chosen: both halves at once.
tecla Escape
confere_janela "^Atenção" mesa6-descartar-metades novo
foco_em "$CONFERIDA" "the question about the halves"
tecla Return
espera_sumir "^Atenção"
foco_em "$MESAS" "the table screen kept with its halves"
tecla Return
confere_janela "^Sabores" mesa6-sabores-escolhido novo
tecla Return; tecla Return; tecla Return
espera_sumir "^Sabores"
sleep 1
foco_em "$MESAS" "the table screen after the halves"

# Table 6 taken up again, then F3: the number cleared, the board's kinds
# beside it again (Alt+E is "Entrega"); a customer's phone number typed as
# the table is refused and opens nothing.
digita 6; tecla Return
sleep 0.5
confere_janela "$MESAS_TITULO" mesa6-de-novo
tecla F3
sleep 0.5
confere_janela "$MESAS_TITULO" mesa-f3
digita 62980031003; tecla Return
confere_janela "^Atenção" mesa-fone-recusado
foco_em "$CONFERIDA" "the refused phone's message"
tecla Return
espera_sumir "^Atenção"
foco_em "$MESAS" "the table screen after the phone number refused"

# A delivery for the customer of the phone, sent to the kitchen.
entrega_pedida olha
# The check: the note first, typed, a remark added, "Gravar e Sair" by Tab.
digita 3001; tecla Return
sleep 0.5
tecla F5
confere_janela "^Observação da Mesa" entrega-observacao novo
OBSERVACAO="$ULTIMA"
foco_em "$OBSERVACAO" "the delivery's note"
na_tela "$OBSERVACAO" "the delivery's note"
digita "Portao azul"
tecla Tab
confere_janela "^Observação da Mesa" entrega-observacao-troco
tecla Return
for _ in $(seq 11); do tecla Tab; done
confere_janela "^Observação da Mesa" entrega-observacao-gravar
tecla Return
espera_sumir "^Observação da Mesa"
foco_em "$MESAS" "the table screen after the delivery's note"
sleep 1

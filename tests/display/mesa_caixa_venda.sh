# The tabs of a waiter's tables sold on a register of their own (sourced by
# tela_real.sh, which set the register up for tables first): table 5 and
# delivery 3001 are served as mesa_atendimento.sh serves them, by keyboard
# only (that scene looks at those windows), then sold (mesa_venda.sh); then
# Sair. tela_real.sh reads back the sales (mesa_vendida), the register's
# first.
entra_nas_mesas

# Table 5: no customer, waiter 2, three persons, the fries by code and the
# juice from its button, sent to the kitchen (F12).
digita 5; tecla Return
janela_nova_com_foco "^Informe Cliente" "the customer prompt of table 5"
tecla Escape
espera_sumir "^Informe Cliente"
foco_em "$MESAS" "the table screen after the customer prompt"
digita 2; tecla Return
sleep 0.5
tecla F9
janela_nova_com_foco "^Número de Pessoas" "the persons of table 5"
digita 3; tecla Return
espera_sumir "^Número de Pessoas"
foco_em "$MESAS" "the table screen after the persons"
digita 50; tecla Return; tecla Return; tecla Return; tecla Return
sleep 0.5
digita 5; tecla Return
sleep 0.5
tecla F10; tecla Down; tecla Return
sleep 0.5
digita 5; tecla Return
sleep 0.5
ANTES="$(impressos)"
tecla F12
espera_impresso "$ANTES" "table 5's kitchen order"
sleep 0.5
foco_em "$MESAS" "the table screen after the kitchen order"

# Delivery 3001 for the customer of the phone, the fries sent to the kitchen,
# from the screen cleared (F3) as the tables scene begins it.
tecla F3
sleep 0.5
foco_em "$MESAS" "the table screen cleared"
entrega_pedida
foco_em "$MESAS" "the table screen after the delivery's kitchen order"
tecla F3
sleep 0.5

source "$(dirname "${BASH_SOURCE[0]}")/mesa_venda.sh"
sai_das_mesas
tecla alt+s
encerra_programa

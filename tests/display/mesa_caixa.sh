# A waiter's tables on a register of their own (sourced by tela_real.sh,
# which set the register up for tables first): the cashier logs in, opens the
# register and leaves the sale screen for the main window; the tables are
# served from there (mesa_atendimento.sh); then Sair. tela_real.sh reads
# back what the tables left, their sale the register's first.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

entra_e_abre_caixa nao
confere_janela "^Vendas " mesa-caixa-venda novo
tecla Escape
confere_janela "^$APP\$" mesa-caixa-principal
source "$(dirname "${BASH_SOURCE[0]}")/mesa_atendimento.sh"
tecla alt+s
encerra_programa

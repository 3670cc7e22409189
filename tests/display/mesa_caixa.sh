# A waiter's tables on a register of their own (sourced by tela_real.sh,
# which set the register up for tables first): the cashier logs in, opens the
# register and leaves the sale screen for the main window; the tables are
# served from there (mesa_atendimento.sh); then Sair. tela_real.sh reads
# back what the tables left (mesas_servidas).
entra_nas_mesas
source "$(dirname "${BASH_SOURCE[0]}")/mesa_atendimento.sh"
sai_das_mesas
tecla alt+s
encerra_programa

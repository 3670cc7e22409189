# Before the program starts (sourced by tela_real.sh): the authority silent,
# as for nfce_calada.sh.
source "$(dirname "${BASH_SOURCE[0]}")/nfce_calada_antes.sh"

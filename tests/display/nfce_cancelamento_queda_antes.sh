# Before the program starts (sourced by tela_real.sh): the tests' authority
# beside it, as for the cancellation scene.
source "$(dirname "${BASH_SOURCE[0]}")/nfce_cancelamento_antes.sh"

# Before the program starts (sourced by tela_real.sh): the tests' PIX
# provider beside it, as for pix_caixa.sh; the scene silences it (psp cala).
source "$CENAS/pix_caixa_antes.sh"

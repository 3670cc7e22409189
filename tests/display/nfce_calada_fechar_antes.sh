# Before the program starts (sourced by tela_real.sh): the silent authority
# of nfce_calada_antes.sh, with a send time far beyond the scene's wait
# (the close box ends it first).
TEMPO_ENVIO_CALADA=90 TEMPO_ESPERA_CALADA=91
source "$CENAS/nfce_calada_antes.sh"

# Before the program starts (sourced by tela_real.sh): the silent authority
# of nfce_calada_antes.sh, with a send time long enough that the station is
# still waiting for it when the cashier starts the program again.
TEMPO_ENVIO_CALADA=40 TEMPO_ESPERA_CALADA=45
source "$CENAS/nfce_calada_antes.sh"

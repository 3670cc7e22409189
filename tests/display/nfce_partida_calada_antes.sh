# Before the program starts (sourced by tela_real.sh): an authority that
# takes the note over a secure connection and never answers, short send
# times for the closings.
CALADA_TLS=1 TEMPO_ENVIO_CALADA=3 TEMPO_ESPERA_CALADA=4
source "$CENAS/nfce_calada_antes.sh"

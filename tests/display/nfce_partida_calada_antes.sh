# Before the program starts (sourced by tela_real.sh): an authority that
# takes the note over a secure connection and never answers, send times for
# the closings shorter than the station's usual but long enough for the
# secure connection on a busy machine (with less, the note never leaves and
# goes out in contingency under its own number, as it still may at load 55).
CALADA_TLS=1 TEMPO_ENVIO_CALADA=12 TEMPO_ESPERA_CALADA=14
source "$CENAS/nfce_calada_antes.sh"

# Receipts left "sent, no answer yet" by an authority that takes the note
# and never answers (sourced by tela_real.sh after
# nfce_partida_calada_antes.sh): each closing leaves its sale waiting for
# the authority; the next start, with the station's usual send time,
# checks them within one limit, saying in the status window which it checks
# and how long it still waits, and says what it left for the next time.
# Once with one such receipt, once with five.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# The send's and the whole wait's seconds (30 and 35: the station's usual).
tempos() {
  sed -i "s/^NFCeTempoEnvio=[0-9]*/NFCeTempoEnvio=$1/; s/^NFCeTempoEspera=[0-9]*/NFCeTempoEspera=$2/" "$DADOS/VidOdo.ini"
}

vende_sem_resposta() {
  xdotool type --delay 30 7891234000071; xdotool key Return
  confere_janela "^Vendas " "$1-venda"
  tecla F5
  confere_janela "^Fechamento de Caixa" "$1-fechamento" novo
  digita 50; tecla Return
  tecla Next
  espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the authority is silent ($1)"
  espera_sumir "^Comunicação com WebService" 30
  sleep 2
  confirma_mensagens_nfce "$1-mensagem"
  confere_janela "^Vendas " "$1-caixa-livre"
}

# The start with the station's usual times (30 s a send): from the login's
# Enter to the message of what was left, then the main window.
partida_medida() {
  tempos 30 35
  verifica_servidor_x "$XPID" || falha "the X server of display $DISPLAY is not this test's own"
  TZ=UTC "$PDV" >>"$TMP/pdv.log" 2>&1 &
  PDV_PID=$!
  PIDS+=("$PDV_PID")
  ULTIMA=0
  confere_janela "^Login" "$1-login"
  digita CAIXA; tecla Return; digita 1234
  local t0 t1 t2
  t0="$(date +%s%N)"
  xdotool key Return
  espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window at the start ($1)"
  sleep 1.5
  captura_tela "$1-conferindo"
  espera_janela "^Atenção" 60 >/dev/null || falha "no message of what was left ($1)"
  t1="$(date +%s%N)"
  confere_janela "^Atenção" "$1-deixadas"
  tecla Return
  espera_janela "^$APP\$" 30 >/dev/null || falha "no main window ($1)"
  t2="$(date +%s%N)"
  confere_janela "^$APP\$" "$1-principal"
  echo "ok: $1: the message of what was left $(((t1 - t0) / 1000000)) ms after the login, the main window" \
    "$(((t2 - t0) / 1000000)) ms (a key in between)"
  (((t1 - t0) / 1000000 < 20000)) || falha "the start waited $(((t1 - t0) / 1000000)) ms on the authority ($1)"
  tempos 3 4
}

sai_do_programa() {
  tecla Escape
  confere_janela "^$APP\$" "$1-principal"
  tecla alt+s
  encerra_programa
}

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
vende_sem_resposta calada1
sai_do_programa calada1
partida_medida partida1

tecla Return
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open again"
for n in 2 3 4 5; do vende_sem_resposta "calada$n"; done
sai_do_programa calada5
partida_medida partida5
tecla alt+s
encerra_programa

if command -v isql-fb >/dev/null; then
  etapas="$(consulta_dados "$DADOS" "SELECT COD_VEN || NFCE_ETAPA FROM VENDAS ORDER BY COD_VEN;")"
  [[ $etapas == "1E 2E 3E 4E 5E" ]] || falha "the sales' stages: \"$etapas\", expected all five waiting for the authority"
  echo "ok: five sales waiting for the authority, none in contingency ($etapas)"
fi

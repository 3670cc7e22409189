# Notes sent to an authority that takes them and never answers (sourced by
# tela_real.sh after nfce_partida_calada_antes.sh): each closing waits its
# bounded time, then prints the customer's receipt in contingency under the
# next number and says so, the note sent first kept aside (a note that on a
# busy machine never left in the send's time: under its own); the next start,
# with the station's usual send time, asks for those notes within one
# limit, saying in the status window which it checks and how long it still
# waits, and says what it left for the next time. Once with one such sale,
# once with five.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

# The send's and the whole wait's seconds (30 and 35: the station's usual).
tempos() {
  sed -i "s/^NFCeTempoEnvio=[0-9]*/NFCeTempoEnvio=$1/; s/^NFCeTempoEspera=[0-9]*/NFCeTempoEspera=$2/" "$DADOS/VidOdo.ini"
}

# With SEM_RETRATOS, a sale like one already looked at: its windows waited
# for, not pictured (five of them took over 15 minutes at load 60).
vende_sem_resposta() {
  xdotool type --delay 30 7891234000071; xdotool key Return
  if [[ -n ${SEM_RETRATOS:-} ]]; then sleep 1; else confere_janela "^Vendas " "$1-venda"; fi
  tecla F5
  if [[ -n ${SEM_RETRATOS:-} ]]; then
    espera_janela "^Fechamento de Caixa" 180 novo >/dev/null || falha "no closing window ($1)"
  else
    confere_janela "^Fechamento de Caixa" "$1-fechamento" novo
  fi
  digita 50; tecla Return
  tecla Next
  espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the authority is silent ($1)"
  espera_sumir "^Comunicação com WebService" 60
  sleep 2
  confirma_mensagens_nfce "$1-mensagem"
  if [[ -n ${SEM_RETRATOS:-} ]]; then
    espera_janela "^Vendas " 180 >/dev/null || falha "no sale screen after the closing ($1)"
  else
    confere_janela "^Vendas " "$1-caixa-livre"
  fi
}

# The start with the station's usual times (30 s a send): from its status
# window to the message of what was left, then the main window.
partida_medida() {
  tempos 30 35
  inicia_de_novo "$1" TZ=UTC
  digita CAIXA; tecla Return; digita 1234
  local t0 t1 t2
  xdotool key Return
  # The start's own work before the check takes over half a minute on a busy
  # machine: the wait on the authority counts from its status window.
  espera_janela "^Comunicação com WebService" 120 >/dev/null || falha "no status window at the start ($1)"
  t0="$(date +%s%N)"
  sleep 1.5
  captura_tela "$1-conferindo"
  espera_janela "^Atenção" 60 >/dev/null || falha "no message of what was left ($1)"
  t1="$(date +%s%N)"
  confere_janela "^Atenção" "$1-deixadas"
  tecla Return
  espera_janela "^$APP\$" 30 >/dev/null || falha "no main window ($1)"
  t2="$(date +%s%N)"
  confere_janela "^$APP\$" "$1-principal"
  echo "ok: $1: the message of what was left $(((t1 - t0) / 1000000)) ms after the status window showed, the main" \
    "window $(((t2 - t0) / 1000000)) ms (a key in between)"
  (((t1 - t0) / 1000000 < 20000)) || falha "the start waited $(((t1 - t0) / 1000000)) ms on the authority ($1)"
  tempos 12 14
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
vende_sem_resposta calada2
for n in 3 4 5; do SEM_RETRATOS=1 vende_sem_resposta "calada$n"; done
sai_do_programa calada5
partida_medida partida5
tecla alt+s
encerra_programa

danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"
if command -v isql-fb >/dev/null; then
  # Each closing's note either left for the authority (the station's log
  # says it was sent and got no answer): kept aside under its number, the
  # receipt in contingency under the next; or, on a busy machine, it never
  # left within the send's time (the secure connection not made): nothing of
  # it can be at the authority, and the receipt takes the note's own number.
  # Either way the numbers run on from 1, none skipped nor used twice.
  saiu="$(consulta_dados "$DADOS" "SELECT DISTINCT '' || COD_VEN FROM VENDAS_NFCE_LOG WHERE MENSAGEM CONTAINING
    'foi enviada e a SEFAZ' ORDER BY 1;")"
  nao_saiu="$(consulta_dados "$DADOS" "SELECT DISTINCT '' || COD_VEN FROM VENDAS_NFCE_LOG L WHERE MENSAGEM STARTING WITH
    'NFCE Erro no Envio' AND NOT EXISTS (SELECT 1 FROM VENDAS_NFCE_LOG S WHERE S.COD_VEN = L.COD_VEN AND
    S.MENSAGEM CONTAINING 'foi enviada e a SEFAZ') ORDER BY 1;")"
  [[ " $saiu " == *" 1 "* ]] || falha "the first closing's note is not logged as sent and unanswered (sent: \"$saiu\")"
  esperadas=() esperadas_deixadas=() numero=1
  for v in 1 2 3 4 5; do
    if [[ " $saiu " == *" $v "* ]]; then
      esperadas+=("${v}F1-$((numero + 1))") esperadas_deixadas+=("${v}Q$numero")
      numero=$((numero + 2))
    elif [[ " $nao_saiu " == *" $v "* ]]; then
      esperadas+=("${v}F1-$numero")
      numero=$((numero + 1))
    else
      falha "closing $v: its note is logged neither as sent nor as never sent (sent: \"$saiu\", never sent: \"$nao_saiu\")"
    fi
  done
  etapas="$(consulta_dados "$DADOS" "SELECT COD_VEN || NFCE_ETAPA || STATUS_FISCAL || '-' || NFCE_NUM FROM VENDAS ORDER BY COD_VEN;")"
  [[ $etapas == "${esperadas[*]}" ]] ||
    falha "the sales (code, stage, contingencies, number): \"$etapas\", expected \"${esperadas[*]}\" (five in contingency, a new number where the note had left)"
  deixadas="$(consulta_dados "$DADOS" "SELECT COD_VEN || SITUACAO || NFCE_NUM FROM NFCE_SUBSTITUIDAS ORDER BY COD_VEN;")"
  [[ $deixadas == "${esperadas_deixadas[*]}" ]] ||
    falha "the notes sent first: \"$deixadas\", expected \"${esperadas_deixadas[*]}\" waiting for the authority's word"
  proprio=""
  [[ -n $nao_saiu ]] && proprio="; sales $nao_saiu: the note never left in the send's time, the receipt under its number"
  echo "ok: five receipts in contingency ($etapas), the notes sent first still to settle ($deixadas)$proprio"
fi

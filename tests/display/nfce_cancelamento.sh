# An NFC-e authorized and then cancelled from the management screen, by
# keyboard (sourced by tela_real.sh after nfce_cancelamento_antes.sh). The
# first confirmation is registered by the authority and its answer never
# comes: two Enters typed while it waits confirm nothing again, and the
# station's limit ends the wait with a message that stays until the cashier
# closes it. Asked again, the authority answers that the cancellation is
# registered already (573), with an Enter typed during that wait too: the
# query finds it, the sale is cancelled once, and the message stays. One
# request per confirmation in the authority's ledger. The cancellation's
# print opens in its preview, and the cashier presses Enter, three seconds
# later Enter again, then Ctrl+P. One decision prints once: the preview goes
# with the first Enter and one file more is in Impressos/, named and titled
# as the cancellation of an NFC-e it is.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
MOTIVO="Cliente desistiu da compra no caixa"

# The PDFs the demo's PDF printer wrote, one a line.
impressos() { ls "$DADOS/Impressos" 2>/dev/null | grep -c '\.pdf$'; }
# Until the authority holds the cancellation's request.
espera_na_autoridade() {
  for _ in $(seq 300); do [[ "$(sefaz seguradas)" == "seguradas 1" ]] && return 0; sleep 0.1; done
  falha "the cancellation's request did not reach the authority"
}
# A message ("Atenção", one window reused) that is still up two seconds after it showed,
# the keys typed before it delivered by then; MENSAGEM is its window.
mensagem_fica() {
  confere_janela "^Atenção" "$1"
  MENSAGEM="$CONFERIDA"
  sleep 2
  xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$MENSAGEM" || falha "the message ($1) went without the cashier"
  captura_tela "$1-ainda"
}

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " cancelamento-venda
tecla F5
confere_janela "^Fechamento de Caixa" cancelamento-fechamento novo
digita 50; tecla Return
tecla Next
sleep 2
confirma_mensagens_nfce cancelamento-nfce
confere_janela "^Vendas " cancelamento-vendida
[[ "$(sefaz notas)" == "notas 1" ]] || falha "the authority did not authorize the sale's NFC-e: $(cat "$TMP/sefaz.err")"
danfce_em_pdf "PROTOCOLO DE AUTORIZA"
antes="$(impressos)"
echo "ok: the NFC-e authorized, $antes file(s) in Impressos/"

# Ctrl+G, every situation listed (five Shift+Tab from the list back to
# "Todas as Situações", Space), searched again (F5): the receipt is the
# list's first row; F11, the reason, Enter.
tecla Escape
confere_janela "^$APP\$" cancelamento-principal
tecla ctrl+g
sleep 2
confere_janela "^$APP\$" cancelamento-gerenciar
tecla shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
tecla F5
sleep 1
confere_janela "^$APP\$" cancelamento-lista
tecla F11
sleep 1
digita "$MOTIVO"
confere_janela "^$APP\$" cancelamento-motivo
# The authority takes the request, holds it while the cashier types, then
# registers it and never answers.
[[ "$(sefaz calar-evento)" == ok && "$(sefaz segurar-evento)" == ok ]] || falha "the authority took no command"
# A send time of 20 s: the cancellation whose answer never comes ends there.
# With 10 s a busy machine showed the wait's window so late that the Enters
# below came after the message (and closed it, as the cashier's own keys);
# at load 55 the signed request took most of 20 s to reach the authority,
# and a busy machine gets 45 s.
envio=20
maquina_ocupada && envio=45
sed -i "s/^NFCeTempoEnvio=[0-9]*/NFCeTempoEnvio=$envio/; s/^NFCeTempoEspera=[0-9]*/NFCeTempoEspera=$((envio + 1))/" "$DADOS/VidOdo.ini"
tecla Return
# The cashier is asked for the administrator's special password.
confere_janela "^Senha Especial" cancelamento-senha novo
digita 1234; tecla Return
espera_na_autoridade
espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the cancellation waits"
# Two Enters about 1.5 and 1.9 s into the wait.
sleep 1.5; xdotool key Return; sleep 0.4; xdotool key Return
[[ -n $(xdotool search --onlyvisible --name "^Comunicação com WebService" 2>/dev/null) ]] ||
  falha "the wait was over before the two Enters were typed (the machine too busy for its $envio s): nothing tested"
captura_tela cancelamento-espera-perdida
# The station's limit ($envio s) ends the wait: the message stays until the
# cashier closes it, and nothing went out again.
espera_sumir "^Comunicação com WebService" 60
mensagem_fica cancelamento-sem-resposta
[[ "$(sefaz pedidos)" == "pedidos 1" ]] || falha "one confirmation sent $(sefaz pedidos) requests"
echo "ok: two Enters in a wait that ran out: one request, the message up until closed"
# The authority registers it now (its answer lost on the way).
sefaz soltar >/dev/null
for _ in $(seq 100); do [[ "$(sefaz eventos)" == "eventos 1" ]] && break; sleep 0.1; done
[[ "$(sefaz eventos)" == "eventos 1" ]] || falha "the authority did not register the first request"
tecla Return
espera_sumir_id "$MENSAGEM" 10

# Asked again: one Enter typed while the authority holds the request; 573,
# the query finds the cancellation registered. The station's usual send
# time (30 s) now: on a busy machine the hold and the picture take seconds.
sed -i "s/^NFCeTempoEnvio=[0-9]*/NFCeTempoEnvio=30/; s/^NFCeTempoEspera=[0-9]*/NFCeTempoEspera=35/" "$DADOS/VidOdo.ini"
confere_janela "^$APP\$" cancelamento-de-novo
tecla F11
sleep 1
digita "$MOTIVO"
[[ "$(sefaz segurar-evento)" == ok ]] || falha "the authority took no command"
tecla Return
confere_janela "^Senha Especial" cancelamento-senha-2 novo
digita 1234; tecla Return
espera_na_autoridade
sleep 1; xdotool key Return
captura_tela cancelamento-espera-573
sefaz soltar >/dev/null
mensagem_fica cancelamento-feito
[[ "$(sefaz pedidos)" == "pedidos 2" ]] || falha "two confirmations sent $(sefaz pedidos) requests"
[[ "$(sefaz consultas)" == "consultas 1" ]] || falha "the 573 was not settled by one query: $(sefaz consultas)"
echo "ok: an Enter in the wait of a 573: one request, one query, the message up until closed"
tecla Return

# The print's preview: Enter, three seconds, Enter, Ctrl+P.
confere_janela "^Visualização" cancelamento-previa novo
PREVIA="$CONFERIDA"
xdotool key Return
sleep 3
xdotool key Return
sleep 0.5
xdotool key ctrl+p
sleep 3
depois="$(impressos)"
((depois == antes + 1)) ||
  falha "Enter, Enter and Ctrl+P on the preview left $((depois - antes)) file(s) in Impressos/, not 1: $(ls "$DADOS/Impressos")"
echo "ok: Enter, 3 s, Enter, Ctrl+P on the preview: $((depois - antes)) file in Impressos/"
xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$PREVIA" && falha "the preview is still open after it printed"
confere_janela "^$APP\$" cancelamento-depois-da-impressao
[[ "$(sefaz eventos)" == "eventos 1" ]] || falha "the authority registered $(sefaz eventos) cancellations"
tecla Escape
confere_janela "^$APP\$" cancelamento-fim
tecla alt+s
encerra_programa

# What was printed: the cancellation of an NFC-e, by its name and on paper.
pdf="$(ls "$DADOS"/Impressos/*" Cancelamento NFC-e 1.pdf" 2>/dev/null | head -n 1)"
[[ -n $pdf ]] || falha "no file named as the cancellation of NFC-e 1 in Impressos/: $(ls "$DADOS/Impressos")"
cp "$pdf" "$SAIDA/$MODO-cancelamento.pdf"
texto="$(pdftotext "$pdf" - | tr -s ' \n' ' ')"
for t in "CANCELAMENTO DE NFC-e" "Documento auxiliar de evento da NFC-e" "110111 - Cancelamento" "$MOTIVO"; do
  grep -qF -- "$t" <<<"$texto" || falha "the cancellation's print does not say \"$t\": $texto"
done
! grep -q "NF-E" <<<"$texto" || falha "the cancellation's print names an NF-e: $texto"
echo "ok: ${pdf##*/} says CANCELAMENTO DE NFC-e"
cancelada="$(consulta_dados "$DADOS" "SELECT CANCELADA_VEN || '|' || NFCE_PROT_CANCELAMENTO FROM VENDAS WHERE COD_VEN = 1;")"
[[ $cancelada == 1\|* ]] || falha "the sale is not cancelled (cancelled|protocol): \"$cancelada\""
echo "ok: the sale cancelled ($cancelada)"
# Once, from the query: the sale's log says so once.
registrado="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM VENDAS_NFCE_LOG WHERE COD_VEN = 1 AND MENSAGEM STARTING WITH 'Cancelamento j';")"
[[ $registrado == 1 ]] || falha "the sale's log tells $registrado times of a cancellation found registered, not once"
echo "ok: the cancellation found registered by the query written once"

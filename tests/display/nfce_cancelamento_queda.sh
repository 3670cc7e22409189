# An NFC-e authorized, its cancellation asked for at the management screen,
# and the station killed (SIGKILL) while it waits for the answer, the
# authority holding the request (sourced by tela_real.sh after
# nfce_cancelamento_queda_antes.sh). The authority then registers it; the
# station never learnt that. The next start asks for the key: the
# cancellation found registered is written on the sale, the start's message
# says what became of the sale, and then its print opens in its preview
# once. One request and one query in the authority's ledger.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
MOTIVO="Cliente desistiu da compra no caixa"

impressos() { ls "$DADOS/Impressos" 2>/dev/null | grep -c '\.pdf$'; }

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " queda-venda
tecla F5
confere_janela "^Fechamento de Caixa" queda-fechamento novo
digita 50; tecla Return
tecla Next
sleep 2
confirma_mensagens_nfce queda-nfce
confere_janela "^Vendas " queda-vendida
[[ "$(sefaz notas)" == "notas 1" ]] || falha "the authority did not authorize the sale's NFC-e: $(cat "$TMP/sefaz.err")"
antes="$(impressos)"

# Ctrl+G, every situation, F5, F11, the reason, Enter, the special password.
tecla Escape
confere_janela "^$APP\$" queda-principal
tecla ctrl+g
sleep 2
tecla shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
tecla F5
sleep 1
tecla F11
sleep 1
digita "$MOTIVO"
[[ "$(sefaz segurar-evento)" == ok ]] || falha "the authority took no command"
tecla Return
confere_janela "^Senha Especial" queda-senha novo
digita 1234; tecla Return
for _ in $(seq 300); do [[ "$(sefaz seguradas)" == "seguradas 1" ]] && break; sleep 0.1; done
[[ "$(sefaz seguradas)" == "seguradas 1" ]] || falha "the cancellation's request did not reach the authority"
espera_janela "^Comunicação com WebService" 90 >/dev/null || falha "no status window while the cancellation waits"
captura_tela queda-espera
# The station goes, the authority registers what it holds.
sinaliza KILL "$PDV_PID"
wait "$PDV_PID" 2>/dev/null
sefaz soltar >/dev/null
for _ in $(seq 100); do [[ "$(sefaz eventos)" == "eventos 1" ]] && break; sleep 0.1; done
[[ "$(sefaz eventos)" == "eventos 1" ]] || falha "the authority did not register the request"
cancelada="$(consulta_dados "$DADOS" "SELECT '' || COALESCE(CANCELADA_VEN, 0) FROM VENDAS WHERE COD_VEN = 1;")"
[[ $cancelada == 0 ]] || falha "the killed station wrote the cancellation: \"$cancelada\""
echo "ok: the station killed in the wait, the cancellation registered at the authority and not on the sale"

# The next start. Its query has the start's own limit: on a busy machine it
# may get no answer within it, and the start says the cancellation will be
# checked at the next opening; that next start settles it.
consultas=1
inicia_de_novo queda-de-novo
digita CAIXA; tecla Return; digita 1234; tecla Return
# The start asks, then says, and only then prints: its message comes first.
ultimo_aviso() {
  ls -t "$DADOS"/temp/Log/LogErro_*.txt 2>/dev/null | head -n 1 | xargs -r cat | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r'
}
confere_janela "^Atenção" queda-aviso novo
dito="$(ultimo_aviso)"
if [[ $dito == *"conferido na próxima abertura"* ]]; then
  maquina_ocupada || falha "the start's query had no answer on a quiet machine: $(tail -n 5 <<<"$dito")"
  echo "not judged at once: the start's query had no answer within its limit (load $(cut -d' ' -f1 /proc/loadavg)); the next start settles it"
  tecla Return
  confere_janela "^$APP\$" queda-principal-adiada
  tecla alt+s
  encerra_programa
  [[ "$(sefaz pedidos)" == "pedidos 1" ]] || falha "the start sent the cancellation again: $(sefaz pedidos)"
  consultas=$(($(sefaz consultas | tr -dc 0-9) + 1))
  inicia_de_novo queda-de-novo-2
  digita CAIXA; tecla Return; digita 1234; tecla Return
  confere_janela "^Atenção" queda-aviso-2 novo
  dito="$(ultimo_aviso)"
fi
[[ $dito == *"está registrado na SEFAZ"*"impresso depois deste aviso"* ]] ||
  falha "the start's message does not say the cancellation was found registered: $(tail -n 5 <<<"$dito")"
MENSAGEM="$CONFERIDA"
tecla Return
espera_sumir_id "$MENSAGEM" 10
confere_janela "^Visualização" queda-previa novo
xdotool key Return
sleep 2
confere_janela "^$APP\$" queda-principal-seguinte
depois="$(impressos)"
((depois == antes + 1)) || falha "the start left $((depois - antes)) file(s) in Impressos/, not 1: $(ls "$DADOS/Impressos")"
[[ "$(sefaz pedidos)" == "pedidos 1" ]] || falha "the start sent the cancellation again: $(sefaz pedidos)"
[[ "$(sefaz consultas)" == "consultas $consultas" ]] || falha "the start did not settle it with one query: $(sefaz consultas)"
tecla alt+s
encerra_programa
cancelada="$(consulta_dados "$DADOS" "SELECT CANCELADA_VEN || '|' || NFCE_PROT_CANCELAMENTO FROM VENDAS WHERE COD_VEN = 1;")"
[[ $cancelada == 1\|* ]] || falha "the sale is not cancelled after the start (cancelled|protocol): \"$cancelada\""
pdf="$(ls "$DADOS"/Impressos/*" Cancelamento NFC-e 1.pdf" 2>/dev/null | head -n 1)"
[[ -n $pdf ]] || falha "no file named as the cancellation of NFC-e 1 in Impressos/: $(ls "$DADOS/Impressos")"
grep -qF "CANCELAMENTO DE NFC-e" <<<"$(pdftotext "$pdf" - | tr -s ' \n' ' ')" || falha "the print is not the cancellation's"
echo "ok: the next start wrote the cancellation ($cancelada) and printed it once"

# An NFC-e authorized and then cancelled from the management screen, by
# keyboard (sourced by tela_real.sh after nfce_cancelamento_antes.sh): the
# cancellation's print opens in its preview, and the cashier presses Enter,
# three seconds later Enter again, then Ctrl+P. One decision prints once:
# the preview goes with the first Enter and one file more is in Impressos/,
# named and titled as the cancellation of an NFC-e it is.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
MOTIVO="Cliente desistiu da compra no caixa"

# The PDFs the demo's PDF printer wrote, one a line.
impressos() { ls "$DADOS/Impressos" 2>/dev/null | grep -c '\.pdf$'; }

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
tecla Return
# The cashier is asked for the administrator's special password.
confere_janela "^Senha Especial" cancelamento-senha novo
digita 1234; tecla Return
confere_janela "^Atenção" cancelamento-feito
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
[[ "$(sefaz eventos)" == "eventos 1" ]] || falha "the authority did not register the cancellation"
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

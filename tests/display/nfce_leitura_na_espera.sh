# Bar codes scanned while the closing waits for a silent authority (sourced
# by tela_real.sh after nfce_leitura_na_espera_antes.sh), typed as fast as a
# scanner types them: one during the wait, one a tenth of a second after the
# cashier's Esc. The closing goes on; each code is said not recorded on the
# messages that follow (and in the error log), and no sale holds it.
APP="PDV-NFCE ZelkorSoft"
CODIGOS=(7891234000149 7891234000071)

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " leitura-venda
tecla F5
confere_janela "^Fechamento de Caixa" leitura-fechamento novo
digita 50; tecla Return
tecla Next

espera_janela "^Comunicação com WebService" 30 >/dev/null || falha "no status window while the authority is silent"
sleep 1
xdotool type --delay 8 "${CODIGOS[0]}"; xdotool key Return
sleep 0.5
xdotool key Escape
sleep 0.1
xdotool type --delay 8 "${CODIGOS[1]}"; xdotool key Return
# Held by the wait only if the wait was still up: an Esc before the send
# began ends it at once, and a code typed after that reaches the closing
# (not judged here).
if [[ -z $(xdotool search --onlyvisible --name "^Comunicação com WebService" 2>/dev/null) ]]; then
  echo "not judged: ${CODIGOS[1]}: the wait had ended before it was read"
  CODIGOS=("${CODIGOS[0]}")
fi
captura_tela leitura-espera
espera_sumir "^Comunicação com WebService" 30
confirma_mensagens_nfce leitura-mensagem
confere_janela "^Vendas " leitura-caixa-livre

# What the cashier was told, as the error log keeps it.
dito="$(ls -t "$DADOS"/temp/Log/LogErro_*.txt 2>/dev/null | head -n 1 | xargs -r cat | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r')"
for c in "${CODIGOS[@]}"; do
  grep -E "(Lidos? durante a espera|Lidos? com esta mensagem na tela) e não registrad.*$c" <<<"$dito" >/dev/null ||
    falha "the code $c read during the wait was not said: $dito"
done
echo "ok: the codes read during the wait were said not recorded"
tecla Escape
confere_janela "^$APP\$" leitura-principal
tecla alt+s
encerra_programa
# One sale, its one item: the codes sold nothing.
itens="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM ITENS_VENDA;")"
vendas="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM VENDAS;")"
[[ $itens == 1 && $vendas == 1 ]] || falha "sales $vendas, items $itens: a code read during the wait was sold"
echo "ok: one sale, one item"

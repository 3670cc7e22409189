# A closing while the authority takes the connection and never answers
# (sourced by tela_real.sh after nfce_calada_antes.sh): the status window
# says what the closing waits for and counts it down, the screen painted all
# along; once the wait is over the receipt goes out in contingency.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"

entra_e_abre_caixa nao
espera_janela "^Vendas " 60 novo >/dev/null || falha "the sale screen did not open"
xdotool type --delay 30 7891234000071; xdotool key Return
confere_janela "^Vendas " calada-venda
tecla F5
confere_janela "^Fechamento de Caixa" calada-fechamento novo
digita 50; tecla Return
tecla Next

# The wait: two looks at the status window a little over a second apart;
# its countdown moved in between (the window repaints while the call waits).
w="$(espera_janela "^Comunicação com WebService" 30)" || falha "no status window while the authority is silent"
sleep 1
captura_tela calada-contagem-1
cp "$SAIDA/$(printf '%02d' "$N")-$MODO-calada-contagem-1.png" "$TMP/contagem-1.png"
eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/{print "X="$4} /Absolute upper-left Y/{print "Y="$4} /Width:/{print "W="$2} /Height:/{print "H="$2}')"
sleep 1.5
captura_tela calada-contagem-2
cp "$SAIDA/$(printf '%02d' "$N")-$MODO-calada-contagem-2.png" "$TMP/contagem-2.png"
ae="$(compare -metric AE "$TMP/contagem-1.png[${W}x${H}+${X}+${Y}]" "$TMP/contagem-2.png[${W}x${H}+${X}+${Y}]" null: 2>&1)"
ae="${ae%%.*}"; ae="${ae%% *}"
[[ $ae =~ ^[0-9]+$ ]] && ((ae > 0)) || falha "the status window did not change while the authority was silent ($ae)"
echo "ok: the status window counted down ($ae pixels changed)"

# The messages of the closing: the change, then the receipt handed over in
# contingency, in plain words (the transport's text only in the log).
espera_sumir "^Comunicação com WebService" 30
# The receipt's message closes by itself after a few seconds: looked at
# while it shows.
sleep 1
confirma_mensagens_nfce calada-mensagem
confere_janela "^Vendas " calada-caixa-livre
tecla Escape
confere_janela "^$APP\$" calada-principal
tecla alt+s
encerra_programa
danfce_em_pdf "EMITIDA EM CONTINGÊNCIA"

# A sale left with two authorized NFC-e, the cancellation of the first
# refused for good (sourced by tela_real.sh after nfce_recusa_antes.sh):
# the NFC-e management screen (Ctrl+G) says so above its list in plain
# words, in a red frame, and keeps it until the manager acknowledges it (F4
# and the special password); then the notice leaves the screen, and who
# acknowledged it is kept.
APP="PDV-NFCE ZelkorSoft"

# Pixels of the notice's red frame in the last picture taken.
vermelho() {
  convert "$TMP/tela.png" -fuzz 8% -fill black +opaque "#c00000" -fill white -opaque "#c00000" \
    -format "%[fx:int(mean*w*h)]" info:
}

confere_janela "^Login" login
digita CAIXA; tecla Return; digita 1234; tecla Return
confere_janela "^$APP\$" principal
tecla ctrl+g
sleep 2
confere_janela "^$APP\$" recusa-aviso
antes="$(vermelho)"
((antes > 500)) || falha "no red frame of the notice on the management screen ($antes pixels)"
echo "ok: the notice shows ($antes pixels of its frame)"

# Esc on the password window: the notice stays.
tecla F4
confere_janela "^Senha Especial" recusa-senha novo
tecla Escape
espera_sumir "^Senha Especial" 10
confere_janela "^$APP\$" recusa-sem-ciente
(($(vermelho) > 500)) || falha "the notice left without the manager's password"

# The manager's password: the notice leaves.
tecla F4
confere_janela "^Senha Especial" recusa-senha-gerente novo
digita 1234; tecla Return
espera_sumir "^Senha Especial" 10
sleep 1
confere_janela "^$APP\$" recusa-ciente
depois="$(vermelho)"
((depois < 50)) || falha "the notice is still there after the manager's acknowledgement ($depois pixels)"
echo "ok: the notice left after the acknowledgement"

tecla Escape
confere_janela "^$APP\$" recusa-principal
tecla alt+s
encerra_programa
# By the administrator (user 1), who gave the password.
r="$(consulta_dados "$DADOS" "SELECT COUNT(*) FROM NFCE_SUBSTITUIDAS WHERE SITUACAO = 'R' AND CIENTE_USU = 1 AND
  CIENTE_DATA_HORA IS NOT NULL;")"
[[ $r == 1 ]] || falha "the acknowledgement was not recorded: \"$r\""
echo "ok: the acknowledgement recorded, by the administrator"

# One station per data folder, as the shop meets it (sourced by tela_real.sh,
# which started the station): a second program on the folder from another
# session (its own temporary folder) says which program holds it and ends
# with status 1; a start while pdv-dbtool works on the folder's database
# waits for it, saying so on screen, and goes on once it is done; started
# again from the station's session, the program asks whether to close the
# running one, and Yes closes it and starts in its place.
APP="PDV-NFCE ZelkorSoft"
SIM="shift+Tab Return" # questions open on "Não"
PRIMEIRO=$PDV_PID

confere_janela "^Login" segunda-login
digita CAIXA; tecla Return; digita 1234; tecla Return
confere_janela "^$APP\$" segunda-principal

# Another session on the same folder: its message, then status 1.
mkdir -p "$TMP/tmp2"
TMPDIR="$TMP/tmp2" "$PDV" >"$TMP/segundo.log" 2>&1 &
SEGUNDO=$!
PIDS+=("$SEGUNDO")
PDV_PID=$SEGUNDO
# A program's start takes long on a loaded machine.
export JANELA_PID=$SEGUNDO
espera_janela "^$APP\$" 120 >/dev/null || falha "the second program showed nothing"
confere_janela "^$APP\$" segunda-recusada
foco_em "$CONFERIDA" "the second program's message"
tecla Return
for _ in $(seq 100); do kill -0 "$SEGUNDO" 2>/dev/null || break; sleep 0.1; done
wait "$SEGUNDO"
rc=$?
((rc == 1)) || falha "the second program ended with status $rc: $(cat "$TMP/segundo.log")"
grep -q "Aberto por: pdv (processo $PRIMEIRO)" "$TMP/segundo.log" ||
  falha "the second program did not name the station: $(cat "$TMP/segundo.log")"
echo "ok: a second program on the folder was refused, naming pdv (processo $PRIMEIRO)"

# Same session: the question; Yes closes the running station, and this one
# takes the folder and starts.
PDV_PID=$PRIMEIRO
"$PDV" >"$TMP/terceiro.log" 2>&1 &
TERCEIRO=$!
PIDS+=("$TERCEIRO")
PDV_PID=$TERCEIRO
JANELA_PID=$TERCEIRO
espera_janela "^$APP\$" 120 >/dev/null || falha "no question about the running station"
confere_janela "^$APP\$" segunda-pergunta
foco_em "$CONFERIDA" "the question about the running station"
tecla $SIM
for _ in $(seq 150); do kill -0 "$PRIMEIRO" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PRIMEIRO" 2>/dev/null && falha "the running station did not close on Yes"
wait "$PRIMEIRO" 2>/dev/null
espera_janela "^Login" 120 >/dev/null || falha "the new station did not start in the old one's place"
confere_janela "^Login" segunda-login-no-lugar
echo "ok: Yes closed the running station and the new one started in its place"

# pdv-dbtool adding a cashier, waiting for the password: it holds the folder.
tecla Escape
for _ in $(seq 100); do kill -0 "$TERCEIRO" 2>/dev/null || break; sleep 0.1; done
kill -0 "$TERCEIRO" 2>/dev/null && falha "Esc at the login did not end the program"
exec 7> >("$DBTOOL" cashier "$DADOS/pdv.fdb" MARIA >"$TMP/dbtool.log" 2>&1)
for _ in $(seq 300); do grep -qs '^pdv-dbtool ' "$DADOS/pdv.lock" && break; sleep 0.1; done
"$PDV" >"$TMP/quarto.log" 2>&1 &
PDV_PID=$!
PIDS+=("$PDV_PID")
JANELA_PID=$PDV_PID
espera_janela "^Pasta de dados em uso" 120 >/dev/null || falha "no wait for pdv-dbtool: $(cat "$TMP/quarto.log")"
grep -q "aguardando até" "$TMP/quarto.log" || falha "the wait was not said on the terminal: $(cat "$TMP/quarto.log")"
# The station waits 20 s; a busy machine's tool took longer than that to
# add the cashier once it had the password (load 40-60). The station is held
# still while the tool gets the password and ends, and its window is
# compared; woken, it looks at the folder before its clock, finds it free
# and goes on, as it does when the tool ends within its wait.
sinaliza STOP "$PDV_PID"
echo 4321 >&7
exec 7>&-
fim=$((SECONDS + 120))
until flock -n "$DADOS/pdv.lock" true; do
  ((SECONDS < fim)) || falha "pdv-dbtool still holds the folder 120 s after the password: $(cat "$TMP/dbtool.log")"
  sleep 0.2
done
confere_janela "^Pasta de dados em uso" segunda-espera-dbtool
sinaliza CONT "$PDV_PID"
espera_janela "^Login" 120 >/dev/null || falha "no login after pdv-dbtool: $(cat "$TMP/quarto.log")"
confere_janela "^Login" segunda-login-depois-do-dbtool
echo "ok: the start waited for pdv-dbtool, naming it, and went on"
tecla Escape
for _ in $(seq 100); do kill -0 "$PDV_PID" 2>/dev/null || break; sleep 0.1; done
grep -q "incluído como operador" "$TMP/dbtool.log" || falha "pdv-dbtool: $(cat "$TMP/dbtool.log")"
unset JANELA_PID

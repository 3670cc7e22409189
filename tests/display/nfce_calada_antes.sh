# Before the program starts (sourced by tela_real.sh): where the demo's
# authority addresses point, something that takes every connection and never
# answers (as a firewall that swallows them), and a send time of 8 s.
command -v python3 >/dev/null || { echo "SKIP: python3 not installed"; exit 77; }
python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
presas = []
while True:
    presas.append(s.accept()[0])
' >"$TMP/calada.porta" 2>"$TMP/calada.err" &
PIDS+=($!)
for _ in $(seq 100); do [[ -s $TMP/calada.porta ]] && break; sleep 0.1; done
PORTA_CALADA="$(head -n 1 "$TMP/calada.porta")"
[[ $PORTA_CALADA =~ ^[0-9]+$ ]] || { cat "$TMP/calada.err"; echo "FAIL: the silent authority did not start"; exit 1; }
sed -i "s#https://127.0.0.1:9/#https://127.0.0.1:$PORTA_CALADA/#g" "$DADOS/VUZoNFeServicos.ini"
printf '[Servicos]\r\nNFCeTempoEnvio=8\r\nNFCeTempoEspera=9\r\nTesteInternet=http://127.0.0.1:9/\r\n' >>"$DADOS/VidOdo.ini"
echo "ok: silent authority at 127.0.0.1:$PORTA_CALADA"

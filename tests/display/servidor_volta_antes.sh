# Before the program starts (sourced by tela_real.sh): the demo's database
# served by a Firebird server of the scene's own, as the README's server
# section sets a shop up: its own copy of the settings and of the security
# database, a free port on 127.0.0.1, its own lock folder, run as the user
# firebird, so that the scene can stop and start it while the station works
# (the suite's server on 127.0.0.1:3050 is shared and never stopped). The
# station's VidOdo.ini names the database by that server.
MOTOR_FB=""
for p in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
  [[ -e $p/firebird.msg ]] && { MOTOR_FB="$p"; break; }
done
if [[ $(id -u) != 0 ]] || ! id firebird >/dev/null 2>&1 || [[ ! -x /usr/sbin/firebird || -z $MOTOR_FB ]] ||
  [[ ! -r /var/lib/firebird/3.0/system/security3.fdb ]] || ! command -v setpriv >/dev/null ||
  ! command -v isql-fb >/dev/null; then
  echo "SKIP: this machine cannot run a Firebird server: the scene's own needs root, firebird3.0-server, isql-fb and setpriv"
  exit 77
fi
FBDIR="$(mktemp -d /tmp/pdv-servidor-cena.XXXXXX)"
trap 'encerra; rm -rf "$FBDIR"' EXIT
mkdir -p "$FBDIR/raiz/intl" "$FBDIR/travas" "$FBDIR/db"
cp "$MOTOR_FB/firebird.msg" /etc/firebird/3.0/plugins.conf /var/lib/firebird/3.0/system/security3.fdb "$FBDIR/raiz/"
cp -L "$MOTOR_FB"/intl/* "$FBDIR/raiz/intl/"
ln -s "$(readlink -f "$MOTOR_FB/plugins")" "$FBDIR/raiz/plugins"
PORTA_FB="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
{
  cat /etc/firebird/3.0/firebird.conf
  printf '\nRemoteServicePort = %s\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %s/raiz/security3.fdb\n' \
    "$PORTA_FB" "$FBDIR"
} >"$FBDIR/raiz/firebird.conf"
printf 'security.db = %s/raiz/security3.fdb\n{\n\tRemoteAccess = false\n}\n' "$FBDIR" >"$FBDIR/raiz/databases.conf"
mv "$DADOS/pdv.fdb" "$FBDIR/db/pdv.fdb"
chown -R firebird:firebird "$FBDIR"
SENHA_FB="$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/firebird/3.0/SYSDBA.password)"
BANCO_FB="127.0.0.1/$PORTA_FB:$FBDIR/db/pdv.fdb"

escuta_fb() { (exec 3<>"/dev/tcp/127.0.0.1/$PORTA_FB") 2>/dev/null; }
# The server up and answering; its process in FB_PID.
inicia_servidor() {
  FIREBIRD="$FBDIR/raiz" FIREBIRD_LOCK="$FBDIR/travas" FIREBIRD_TMP="$FBDIR/travas" \
    setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird >>"$TMP/servidor-fb.log" 2>&1 &
  FB_PID=$!
  PIDS+=("$FB_PID")
  for _ in $(seq 200); do escuta_fb && return 0; sleep 0.1; done
  falha "the scene's Firebird server did not start: $(cat "$TMP/servidor-fb.log")"
}
# Gone at once, as a crash of the server machine ends it.
mata_servidor() {
  sinaliza KILL "$FB_PID"
  wait "$FB_PID" 2>/dev/null
  for _ in $(seq 100); do escuta_fb || return 0; sleep 0.1; done
  falha "the scene's Firebird server did not stop"
}
# One column of a query on the served database, on one line.
consulta_servidor() {
  echo "$1" | isql-fb -q -user SYSDBA -password "$SENHA_FB" "$BANCO_FB" 2>&1 |
    awk 'NF && $1 !~ /^(=|CONCAT|COUNT|LIST)/' | xargs
}
inicia_servidor

# VidOdo.ini (Windows-1252, CRLF) as the README gives the server lines.
for chave in CaminhoBancoPAF CaminhoBancoServer; do
  sed -i "s|^$chave=.*|$chave=$BANCO_FB\r|" "$DADOS/VidOdo.ini"
done
for chave in SenhaDB SenhaServerDB; do
  sed -i "s|^$chave=.*|$chave=$SENHA_FB\r|" "$DADOS/VidOdo.ini"
done
grep -q "^CaminhoBancoServer=$BANCO_FB" "$DADOS/VidOdo.ini" || falha "VidOdo.ini does not name the server"

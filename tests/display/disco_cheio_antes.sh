# Before the program starts (sourced by tela_real.sh): the data folder on a
# small disk of its own (a tmpfs mounted on it, root only), with 100 MB free,
# under the reserve where the sale screen warns. Unmounted at the end.
# Small disks that a scene killed before its end left mounted: let go.
while read -r _ _ _ _ ponto _; do
  [[ $ponto == */tela-real.*/dados ]] || continue
  dono="$(cat "${ponto%/dados}/disco.pid" 2>/dev/null)"
  [[ -n $dono ]] && kill -0 "$dono" 2>/dev/null && continue
  umount -l "$ponto" 2>/dev/null
done </proc/self/mountinfo
echo $$ >"$TMP/disco.pid"
mkdir -p "$TMP/dados-copia" && cp -a "$DADOS/." "$TMP/dados-copia/" ||
  { echo "FAIL: copy of the data folder"; exit 1; }
mount -t tmpfs -o size=256m tmpfs "$DADOS" 2>"$TMP/mount.log" ||
  { echo "SKIP: sem disco pequeno: o tmpfs não pôde ser montado ($(cat "$TMP/mount.log"))"; exit 77; }
# The program and the servers end first: the disk is let go before the
# folders are removed.
trap 'sinaliza TERM "${PIDS[@]}"; sleep 1; umount "$DADOS" 2>/dev/null || umount -l "$DADOS"; encerra' EXIT
cp -a "$TMP/dados-copia/." "$DADOS/" && rm -rf "$TMP/dados-copia" || { echo "FAIL: data folder on the small disk"; exit 1; }

# Leaves `$1` MB free: the disk's size becomes what is used plus that.
deixa_livres() {
  local usados
  usados="$(df -B1 --output=used "$DADOS" | tail -n 1 | tr -d ' ')"
  mount -o remount,size=$((usados + $1 * 1024 * 1024)) "$DADOS" || falha "the small disk could not be resized"
  echo "ok: $(df -h --output=avail "$DADOS" | tail -n 1 | tr -d ' ') free on the data folder's disk"
}
deixa_livres 100

#!/usr/bin/env bash
# A private CUPS scheduler with one cups-pdf queue, for the tests that print through a real
# queue. Sourced by scripts/test.sh: ks_cups_start starts it and exports CUPS_SERVER,
# KS_CUPS_QUEUE and KS_CUPS_PDF_DIR; ks_cups_stop stops it and removes what it made.
#
# The scheduler has its own configuration, spool and socket in a temporary folder (no port, no
# browsing), so it runs beside a system cupsd as well as on a machine without one or without
# systemd. It runs as root, as cupsd expects; cups-pdf reads the queue's settings from
# /etc/cups/cups-pdf-<queue>.conf, the one file made outside the temporary folder.

ks_cups_dir=""
ks_cups_pid=""
ks_cups_conf=""

ks_cups_start() {
  local cupsd=/usr/sbin/cupsd ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  if [ ! -x "$cupsd" ] || [ ! -x /usr/lib/cups/backend/cups-pdf ] || [ ! -f "$ppd" ]; then
    echo "打印队列：缺少 cupsd 或 cups-pdf（scripts/install-deps.sh 安装 cups printer-driver-cups-pdf）" >&2
    return 1
  fi
  ks_cups_dir="$(mktemp -d /tmp/ks-cups.XXXXXX)"
  chmod 755 "$ks_cups_dir" # the filters run as lp
  local d="$ks_cups_dir" queue
  queue="ks-pdf-${d##*.}"
  mkdir -p "$d/etc/ppd" "$d/spool/tmp" "$d/cache" "$d/state" "$d/log" "$d/pdf"
  cat >"$d/etc/cups-files.conf" <<CONF
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
Printcap $d/printcap
User lp
Group lp
SystemGroup root lpadmin
FileDevice No
CONF
  cat >"$d/etc/cupsd.conf" <<CONF
Listen $d/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
  ks_cups_conf="/etc/cups/cups-pdf-$queue.conf"
  cat >"$ks_cups_conf" <<CONF
Out $d/pdf
Spool $d/cups-pdf-spool
Log $d/log
Label 1
TitlePref 1
UserUMask 0022
CONF

  "$cupsd" -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/cupsd.out" 2>&1 &
  ks_cups_pid=$!
  # Stopped with this shell, however it ends (the process is checked to be this cupsd still).
  (
    while kill -0 "$$" 2>/dev/null; do sleep 2; done
    if tr '\0' ' ' <"/proc/$ks_cups_pid/cmdline" 2>/dev/null | grep -qF "$d/etc/cupsd.conf"; then
      kill "$ks_cups_pid"
    fi
    rm -f "$ks_cups_conf"
  ) >/dev/null 2>&1 &

  export CUPS_SERVER="$d/cups.sock"
  local i
  for i in $(seq 1 100); do
    ks_cups_running && break
    sleep 0.2
  done
  if ! ks_cups_running \
     || ! lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" >>"$d/log/cupsd.out" 2>&1 \
     || ! lpadmin -d "$queue" >>"$d/log/cupsd.out" 2>&1; then
    echo "打印队列：cupsd 没有启动或不接受队列 $queue" >&2
    cat "$d/log/cupsd.out" "$d/log/error_log" >&2 2>/dev/null || true
    ks_cups_stop
    return 1
  fi
  export KS_CUPS_QUEUE="$queue"
  export KS_CUPS_PDF_DIR="$d/pdf"
  echo "打印队列 $queue 已就绪（cupsd $ks_cups_pid，输出 $d/pdf）"
}

ks_cups_running() {
  LC_ALL=C lpstat -r 2>/dev/null | grep -q "scheduler is running"
}

ks_cups_stop() {
  if [ -n "$ks_cups_pid" ]; then
    kill "$ks_cups_pid" 2>/dev/null || true
    wait "$ks_cups_pid" 2>/dev/null || true
    ks_cups_pid=""
  fi
  [ -n "$ks_cups_conf" ] && rm -f "$ks_cups_conf"
  [ -n "$ks_cups_dir" ] && rm -rf "$ks_cups_dir"
  ks_cups_conf=""
  ks_cups_dir=""
  unset CUPS_SERVER KS_CUPS_QUEUE KS_CUPS_PDF_DIR
}

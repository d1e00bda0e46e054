#!/usr/bin/env bash
# The run command's second half (scripts/run.sh builds, then hands over to this script): starts the
# simulated instruments and the suite of an already built tree, ORVIX_BUILD_DIR (build/run by default), and
# stays until the suite has ended. Arguments as scripts/run.sh takes them.
#
# Ending this script ends everything it started: an interrupt (Ctrl+C), SIGTERM or SIGHUP first ends the
# suite, whose main program stops its running views without asking on SIGTERM and keeps its device list,
# and then the simulators and FTP peers, so that no suite is left behind on the data folder for the next
# run to meet.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bdir=${ORVIX_BUILD_DIR:-$top/build/run}
stage=$bdir/stage

simulate=1
if [ "${1:-}" = "--instrument" ]; then
  simulate=0
  shift
fi

set -m # each background job gets a process group of its own
sim_pids=()
start_pid=
stop_simulators() {
  for pid in "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${sim_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
# The suite lives in OrvixStart's process group, which the main program keeps after OrvixStart ended: the
# group is asked to end (SIGTERM) and given at most 60 s, in which the main program stops its views, saves
# its device list and lets its instruments go; a suite still there then is killed.
stop_suite() {
  [ -n "$start_pid" ] || return 0
  kill -TERM -- "-$start_pid" 2>/dev/null || return 0
  for _ in $(seq 600); do
    kill -0 -- "-$start_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "run: the suite did not end within 60 s of SIGTERM; it was killed" >&2
  kill -KILL -- "-$start_pid" 2>/dev/null || true
}
# However this script ends, the suite goes first (it still talks to the simulators as it closes), then the
# simulators; a second Ctrl+C meanwhile does not cut that short.
finish() {
  trap '' INT TERM HUP
  stop_suite
  stop_simulators
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts one simulator and waits (at most 10 s) for its "port <n>" line, so the suite never meets a closed
# port. Everything it prints, also why it could not start (a port in use, say), goes to a file beside the
# data folder.
start_simulator() {
  local log=$1
  shift
  : >"$log"
  "$stage/qwsim" "$@" >"$log" 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 100); do
    grep -q '^port ' "$log" && return 0
    kill -0 "${sim_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "run: the simulator ($*) did not start; see $log:" >&2
  sed 's/^/  /' "$log" >&2
  return 1
}

# The instruments' FTP service, played by the FTP test peer with the instruments' account (Ftp.ini) on an
# unprivileged port, which the suite's Ftp.ini names: start_ftp_peer <log> <address> <served folder>.
ftp_port=2121
start_ftp_peer() {
  local log=$1 address=$2 root=$3
  : >"$log"
  /usr/bin/python3 "$top/comm/ftp/tests/instrument_ftpd.py" --root "$root" --user vexu --password vexu \
    --address "$address" --port "$ftp_port" >"$log" 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 100); do
    grep -q '^PORT ' "$log" && return 0
    kill -0 "${sim_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "run: the FTP peer on $address:$ftp_port did not start; see $log:" >&2
  sed 's/^/  /' "$log" >&2
  return 1
}

if [ "$simulate" = 1 ]; then
  data=$bdir/simulated
  mkdir -p "$data/app_data"
  # The configuration the program ships (plug-in trees, App.ini); a font size chosen earlier is kept.
  cp -rn "$stage/Config" "$data/"
  # The simulated instruments' FTP service listens on an unprivileged port (a list from an earlier run
  # still names 21).
  sed -i "s/^Port=.*/Port=$ftp_port/" "$data/Config/Ftp.ini"
  # The LAN search aimed at the simulated instruments: loopback has no broadcast, so the probes go to
  # their addresses, from a loopback address of the suite's own. A search set up by an earlier run, before
  # the QW750 was simulated, gets its address too.
  if ! grep -q '^\[LanSearch\]' "$data/Config/App.ini" 2>/dev/null; then
    printf '\n[LanSearch]\nProbeTarget=127.0.0.2,127.0.0.3,127.0.0.4\nLocalAddresses=127.0.0.1\n' >>"$data/Config/App.ini"
  elif ! grep -q '^ProbeTarget=.*127\.0\.0\.4' "$data/Config/App.ini"; then
    sed -i -e 's/^\(ProbeTarget=.*[^[:space:]]\)[[:space:]]*$/\1,127.0.0.4/' -e 's/^ProbeTarget=[[:space:]]*$/ProbeTarget=127.0.0.4/' \
      "$data/Config/App.ini"
  fi
  devices=$data/app_data/qw_devs.xml
  if [ ! -f "$devices" ]; then
    cat >"$devices" <<'EOF'
<?xml version="1.0" encoding="utf-8" ?>
<devices>
    <dev type="QW760" name="QW-IP:127.0.0.2" id="Name1" senvenChannel="0" comtype="0" ETHERNET_IP="127.0.0.2" ETHERNET_PORT="9988" GPIB_BoardIndex="0" GPIB_PrimaryAddr="0" GPIB_SecondAddr="0" GPIB_TimeOut="0" GPIB_Eot="0" GPIB_Eos="0" RS232_comNum="0" RS232_baudRate="0" RS232_byteSize="0" RS232_parity="0" RS232_stopBits="0" RS232_ctrl="0" USB_claimInterfaceNum="0" USB_vendorID="0" USB_productID="0" />
    <dev type="QW46" name="QW46-IP:127.0.0.3" id="Name2" senvenChannel="0" comtype="0" ETHERNET_IP="127.0.0.3" ETHERNET_PORT="5025" GPIB_BoardIndex="0" GPIB_PrimaryAddr="0" GPIB_SecondAddr="0" GPIB_TimeOut="0" GPIB_Eot="0" GPIB_Eos="0" RS232_comNum="0" RS232_baudRate="0" RS232_byteSize="0" RS232_parity="0" RS232_stopBits="0" RS232_ctrl="0" USB_claimInterfaceNum="0" USB_vendorID="0" USB_productID="0" />
</devices>
EOF
  fi
  # The QW750 and the MXR900, also in a list an earlier run made: each entry goes in before the list's end,
  # under an id the list does not use yet.
  add_device() {
    local type=$1 name=$2 address=$3 port=$4
    grep -q "ETHERNET_IP=\"${address//./\\.}\"" "$devices" && return 0
    local id=3
    while grep -q "id=\"Name$id\"" "$devices"; do id=$((id + 1)); done
    local entry='    <dev type="'$type'" name="'$name'" id="Name'$id'" senvenChannel="0" comtype="0" ETHERNET_IP="'$address'" ETHERNET_PORT="'$port'" GPIB_BoardIndex="0" GPIB_PrimaryAddr="0" GPIB_SecondAddr="0" GPIB_TimeOut="0" GPIB_Eot="0" GPIB_Eos="0" RS232_comNum="0" RS232_baudRate="0" RS232_byteSize="0" RS232_parity="0" RS232_stopBits="0" RS232_ctrl="0" USB_claimInterfaceNum="0" USB_vendorID="0" USB_productID="0" />'
    if grep -q '</devices>' "$devices"; then
      awk -v line="$entry" '/<\/devices>/ && !done { print line; done = 1 } { print }' "$devices" >"$devices.new"
    else
      { cat "$devices"; printf '%s\n</devices>\n' "$entry"; } >"$devices.new"
    fi
    mv "$devices.new" "$devices"
  }
  add_device QW750 QW750-IP:127.0.0.4 127.0.0.4 9988
  add_device MXR900 MXR900-IP:127.0.0.5 127.0.0.5 9988
  # The recorder's storage: one recording, written once.
  storage=$data/mxr900-storage
  if [ ! -f "$storage/recording-1/MXR900.mxs" ]; then
    mkdir -p "$storage"
    "$stage/qwsim" --model MXR900 --write-history "$storage/recording-1" --seconds 20 >/dev/null
  fi
  echo "run: simulated QW760 on 127.0.0.2:9988, QW46 on 127.0.0.3:5025, QW750 on 127.0.0.4:9988 and MXR900 on 127.0.0.5:9988 (QW750 and MXR900 FTP on :$ftp_port); data in $data"
  start_simulator "$data/qwsim-analyser.log" --address 127.0.0.2 --port 9988 --discovery-port 4567 --wander 1
  start_simulator "$data/qwsim-powermeter.log" --model QW46 --address 127.0.0.3 --port 5025 --discovery-port 2100
  # The QW750 stores the runs its terminal storage makes into a folder of its own, served over FTP.
  mkdir -p "$data/qw750-storage"
  start_simulator "$data/qwsim-qw750.log" --model QW750 --address 127.0.0.4 --port 9988 --discovery-port 4567 \
    --store-dir "$data/qw750-storage"
  start_simulator "$data/qwsim-mxr900.log" --model MXR900 --address 127.0.0.5 --port 9988
  start_ftp_peer "$data/ftp-mxr900.log" 127.0.0.5 "$storage"
  start_ftp_peer "$data/ftp-qw750.log" 127.0.0.4 "$data/qw750-storage"
  export ORVIX_DATA_DIR=$data
fi

# OrvixStart ends as soon as the main program is up; the main program stays in its process group, which
# lives until the suite is closed.
"$stage/OrvixStart" &
start_pid=$!
# From here on the script's own commands stay in its process group, so that an interrupt from the terminal
# reaches this script (and its traps) rather than only the sleep it waits in.
set +m
wait "$start_pid" || true
while kill -0 -- "-$start_pid" 2>/dev/null; do
  sleep 1
done

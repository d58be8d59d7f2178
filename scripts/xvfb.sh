# A virtual X server for the run and test scripts.
# Source it, then: kestrova_start_xvfb  (sets DISPLAY and KESTROVA_XVFB_PID)
#                  kestrova_stop_xvfb

kestrova_start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # -displayfd lets the server pick a free display and tell its number once
  # it is ready for clients.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  KESTROVA_XVFB_PID=$!
  local display=""
  read -r -t 20 display <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "Xvfb did not start" >&2
    kestrova_stop_xvfb
    return 1
  fi
  export DISPLAY=":$display"
}

kestrova_stop_xvfb() {
  if [ -n "${KESTROVA_XVFB_PID:-}" ]; then
    kill "$KESTROVA_XVFB_PID" 2>/dev/null || true
    wait "$KESTROVA_XVFB_PID" 2>/dev/null || true
    KESTROVA_XVFB_PID=""
  fi
}

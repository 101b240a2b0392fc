# A private X display (Xvfb) with a window manager (openbox), as a user's
# desktop shows the program's windows. Sourced by the screenshot tests' runner
# and by the benches:
#   start_desktop NAME WORK [DISPLAY_NUMBER]
# NAME begins its messages; WORK is a folder for the logs, and openbox's home
# (so a user's own settings do not count). Without a number Xvfb picks a free
# one itself. Exports DISPLAY and sets xvfb_pid and wm_pid, which the caller
# ends; returns 1, having said why, when either does not start.

start_desktop_once() {
  local name=$1 work=$2 number=${3:-}
  if [ -n "$number" ]; then
    Xvfb ":$number" -screen 0 1280x900x24 -nolisten tcp 2>"$work/xvfb.log" &
    xvfb_pid=$!
    echo "$number" >"$work/display"
  else
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 600); do
      [ -s "$work/display" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
      echo "$name: Xvfb did not start" >&2
      cat "$work/xvfb.log" >&2
      return 1
    fi
  fi
  export DISPLAY=":$(head -n1 "$work/display")"

  # The number is known before the server takes clients: on a loaded machine
  # its start takes seconds more, and a client that connects meanwhile is
  # refused.
  local up=""
  for _ in $(seq 600); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if xprop -root >/dev/null 2>&1; then up=1; break; fi
    sleep 0.1
  done
  # Two servers started at once may both be given one number: the one that
  # loses ends, and the clients above reached the other.
  kill -0 "$xvfb_pid" 2>/dev/null || up=""
  if [ -z "$up" ]; then
    echo "$name: Xvfb on $DISPLAY takes no clients" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi

  # openbox is started again when it ends before it manages the screen.
  up=""
  for _ in 1 2 3; do
    HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 1200); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then up=1; break; fi
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$up" ] && return 0
    kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    echo "$name: openbox did not start on $DISPLAY:" >&2
    cat "$work/openbox.log" >&2
  done
  cat "$work/xvfb.log" >&2
  return 1
}

# Starts the desktop; a server that did not come up is started afresh (on a
# number of its own choosing), up to three times.
start_desktop() {
  local name=$1 work=$2 number=${3:-} try
  for try in 1 2 3; do
    start_desktop_once "$name" "$work" "$number" && return 0
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    wm_pid="" xvfb_pid=""
    rm -f "$work/display"
    [ -n "$number" ] && return 1   # a number asked for: no other to try
    echo "$name: starting the display again (try $((try + 1)))" >&2
  done
  return 1
}

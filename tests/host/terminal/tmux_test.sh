#!/bin/sh
# Plays memorial on the terminal display inside a detached tmux session and
# reads the pane: the picture appears in half blocks on the alternate
# screen and follows a resize; a key, Ctrl-C, SIGTERM or SIGHUP ends the
# run; afterwards the normal screen is back, holding the final text, and the
# terminal has its line mode and echo.
#
# usage: terminal_tmux_test.sh MEMORIAL
set -u
memorial=$1
command -v tmux >/dev/null 2>&1 || { echo "SKIP: no tmux"; exit 77; }

# A server of its own for each case (a killed server lingers a moment),
# its socket in a folder of this test's.
sockets=$(mktemp -d)
cases=0
socket="$sockets/0"
tmux_() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$sockets"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  tmux_ capture-pane -p -t test 2>/dev/null | grep -v '^ *$' | cut -c1-120 | head -40
  exit 1
}

pane() { tmux_ capture-pane -p -S - -t test; }  # with what scrolled away
screen() { tmux_ capture-pane -p -t test; }
alternate() { tmux_ display-message -p -t test '#{alternate_on}'; }

# Waits up to $2 tenths of a second for condition $1 (a shell command).
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -ge "$2" ] && return 1
    sleep 0.1
  done
}

# The picture laid out for a 100x30 pane starts two columns from the left
# (it is 96 wide), the one for 330x110 five: the ground on the last row
# begins at the new border.
laid_out_for_100x30() {
  [ "$(screen | sed -n 30p | sed 's/[^ ].*//' | wc -c)" -le 5 ]
}

# run_case NAME KEY STATUS [COLUMNS ROWS [RESIZE]]: starts memorial, waits
# for its alternate screen, sends KEY (SIGxxx: sends that signal), and
# expects exit status STATUS.
# RESIZE: the terminal shrinks to 100x30 first and the picture follows.
run_case() {
  name=$1 key=$2 status=$3 columns=${4:-330} rows=${5:-110} resize=${6:-}
  tmux_ kill-server 2>/dev/null
  cases=$((cases + 1))
  socket="$sockets/$cases"
  tmux_ new-session -d -s test -x "$columns" -y "$rows" \
    "$memorial --display=terminal --seed=1; echo \"status=\$?\"; stty -a; sleep 600" ||
    fail "$name: tmux did not start"
  wait_for '[ "$(alternate)" = 1 ]' 100 || fail "$name: no alternate screen"
  # Graphics: upper or lower half blocks on the alternate screen.
  wait_for 'pane | grep -q "[▀▄]"' 100 || fail "$name: no half blocks in the picture"
  if [ -n "$resize" ]; then
    tmux_ resize-window -t test -x 100 -y 30
    wait_for laid_out_for_100x30 20 || fail "$name: the picture did not follow the resize"
  fi
  case $key in
    SIG*) kill "-${key#SIG}" "$(pgrep -P "$(tmux_ display-message -p -t test '#{pane_pid}')")" ;;
    *) tmux_ send-keys -t test "$key" ;;
  esac
  wait_for 'pane | grep -q "^status="' 600 || fail "$name: the run did not end"
  [ "$(alternate)" = 0 ] || fail "$name: still on the alternate screen"
  pane | grep -q "^status=$status\$" || fail "$name: exit status other than $status"
  settings=$(pane | sed -n '/^status=/,$p')
  echo "$settings" | grep -Eq '(^| )icanon( |$)' || fail "$name: line mode not restored"
  echo "$settings" | grep -Eq '(^| )echo( |$)' || fail "$name: echo not restored"
  echo "ok: $name"
}

# A key during the first drips: the parade, then the early-exit line on the
# normal screen.
run_case "key" x 0
pane | grep -q "^You didn't let the loader finish!" || fail "key: no early-exit line on the screen"

# Ctrl-C mid-scene, after a resize, ends the run at once with status 130,
# nothing printed.
run_case "resize, ctrl-c" C-c 130 330 110 resize
pane | grep -q "You didn't let the loader finish!" && fail "resize, ctrl-c: the run went on to its end"

# SIGTERM and SIGHUP end the run the same way.
run_case "sigterm" SIGTERM 143
run_case "sighup" SIGHUP 129

# A small terminal: the picture is scaled down, and the run ends cleanly.
run_case "small terminal" x 0 40 12
exit 0

#!/bin/sh
# Plays memorial on the terminal display inside a detached tmux session and
# reads the pane: the picture appears in half blocks on the alternate
# screen, 4:3 in shape, and follows a resize; a key, Ctrl-C, SIGTERM, SIGHUP
# or the time-out ends the run (Ctrl-C stops a shell loop too); afterwards
# the normal screen is back, holding the final text or the time-out's line,
# and the terminal has its line mode and echo. Colours are 24-bit where
# COLORTERM says so, else the 256 of the palette. A terminal too small for
# the text page says so. Ctrl-Z in a shell with job control suspends the
# run, giving the terminal back, and fg takes it up again. The seek keys
# tell the time reached on the last row, the speed keys the speed, and a
# pause that it is; none of them reaches the program. A seek keeps the
# run's keys after its instant, until a key typed replaces them. A
# terminal that grew during the picture keeps none of it on the shell's
# screen.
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

new_server() {
  tmux_ kill-server 2>/dev/null
  cases=$((cases + 1))
  socket="$sockets/$cases"
}

fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  tmux_ capture-pane -p -t test 2>/dev/null | grep -v '^ *$' | cut -c1-120 | head -40
  exit 1
}

pane() { tmux_ capture-pane -p -S - -t test; }  # with what scrolled away
screen() { tmux_ capture-pane -p -t test; }
alternate() { tmux_ display-message -p -t test '#{alternate_on}'; }
# The program in the pane's foreground: the shell again once a run has
# stopped or ended. A run leaves the alternate screen a moment before it
# gives the terminal's line mode back; what is typed in that moment is
# read without it, and its Enter ends no line.
foreground() { tmux_ display-message -p -t test '#{pane_current_command}'; }

# Waits up to $2 tenths of a second for condition $1 (a shell command).
wait_for() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -ge "$2" ] && return 1
    sleep 0.1
  done
}

# Columns before the first thing drawn on line $1 of the pane.
indent() { screen | sed -n "$1p" | sed 's/[^ ].*//' | tr -d '\n' | wc -c; }
# Columns from the first to the last thing drawn on line $1.
drawn() { screen | sed -n "$1p" | sed 's/^ *//; s/ *$//' | tr -d '\n' | wc -m; }

# The picture laid out for a 100x30 pane is 80 columns wide from column 10
# (4:3 over 30 rows of square half-block pixels): the ground on its last
# row begins at that border.
laid_out_for_100x30() { [ "$(indent 30)" -eq 10 ]; }

# run_case NAME KEY STATUS [COLUMNS ROWS [RESIZE [OPTIONS]]]: starts memorial
# (with OPTIONS), waits for its alternate screen, sends KEY (SIGxxx: sends
# that signal; "none": nothing), and expects exit status STATUS.
# RESIZE: the terminal shrinks to 100x30 first and the picture follows.
# The shell around it traps Ctrl-C, so that it outlives a run that Ctrl-C
# ended (a shell that does not stops, as it should).
run_case() {
  name=$1 key=$2 status=$3 columns=${4:-330} rows=${5:-110} resize=${6:-} options=${7:-}
  new_server
  tmux_ new-session -d -s test -x "$columns" -y "$rows" \
    "trap : INT; $memorial --display=terminal --seed=1 $options; echo \"status=\$?\"; stty -a; sleep 600" ||
    fail "$name: tmux did not start"
  wait_for '[ "$(alternate)" = 1 ]' 100 || fail "$name: no alternate screen"
  # Graphics: upper or lower half blocks on the alternate screen.
  wait_for 'pane | grep -q "[▀▄]"' 100 || fail "$name: no half blocks in the picture"
  if [ -n "$resize" ]; then
    tmux_ resize-window -t test -x 100 -y 30
    wait_for laid_out_for_100x30 20 || fail "$name: the picture did not follow the resize"
  fi
  case $key in
    none) ;;
    SIG*) kill "-${key#SIG}" "$(pgrep -P "$(tmux_ display-message -p -t test '#{pane_pid}')")" ;;
    *) tmux_ send-keys -t test "$key" ;;
  esac
  wait_for 'pane | grep -q "^status="' 600 || fail "$name: the run did not end"
  [ "$(alternate)" = 0 ] || fail "$name: still on the alternate screen"
  [ "$(tmux_ display-message -p -t test '#{wrap_flag}')" = 1 ] || fail "$name: line wrapping left off"
  [ "$(tmux_ display-message -p -t test '#{cursor_flag}')" = 1 ] || fail "$name: the cursor left hidden"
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

# Ctrl-C in a shell loop stops the loop: the run dies of the signal, as
# the shell sees, and the second run never starts.
new_server
tmux_ new-session -d -s test -x 200 -y 60 "sh -i" || fail "loop: tmux did not start"
tmux_ send-keys -t test \
  "for i in 1 2; do $memorial --display=terminal --seed=1; echo run=\$i; done; echo loop=\$?" Enter
wait_for '[ "$(alternate)" = 1 ] && pane | grep -q "[▀▄]"' 100 || fail "loop: no picture"
tmux_ send-keys -t test C-c
wait_for '[ "$(alternate)" = 0 ]' 50 || fail "loop: still on the alternate screen"
sleep 1
[ "$(alternate)" = 0 ] || fail "loop: the second run started"
pane | grep -Eq "^(run|loop)=" && fail "loop: the shell went on after Ctrl-C"
echo "ok: ctrl-c stops a shell loop"

# SIGTERM and SIGHUP end the run the same way.
run_case "sigterm" SIGTERM 143
run_case "sighup" SIGHUP 129

# A small terminal: the picture is scaled down, and the run ends cleanly.
run_case "small terminal" x 0 40 12

# A terminal that grew during the picture: once the run has ended, nothing
# of the picture stays on the shell's screen, only the time-out's line.
new_server
tmux_ new-session -d -s test -x 60 -y 20 \
  "$memorial --display=terminal --seed=1 --timeout=3; echo status=\$?; sleep 600" ||
  fail "grown: tmux did not start"
wait_for 'screen | grep -q "[▀▄]"' 100 || fail "grown: no picture"
tmux_ resize-window -t test -x 200 -y 60
wait_for 'pane | grep -q "^status=124"' 100 || fail "grown: the run did not end"
pieces=$(pane | grep -o "[▀▄]" | wc -l)
[ "$pieces" -eq 0 ] || fail "grown: $pieces half blocks of the picture stay on the shell's screen"
echo "ok: a terminal that grew keeps nothing of the picture"

# A terminal smaller than the text page says so on its last row, until a
# resize makes the page fit; then the page's last line shows.
new_server
tmux_ new-session -d -s test -x 70 -y 20 \
  "$memorial /? --display=terminal --seed=1; echo status=\$?; sleep 600" ||
  fail "too small: tmux did not start"
wait_for 'screen | sed -n 20p | grep -q "^this page needs a terminal of 80x25; this one is 70x20 *$"' 100 ||
  fail "too small: no word of the size needed on the last row"
tmux_ resize-window -t test -x 100 -y 30
wait_for 'screen | grep -q "i have more to say. Hit a key.$"' 50 ||
  fail "too small: the page did not follow the resize"
screen | grep -q "this page needs" && fail "too small: the word stayed after the resize"
tmux_ send-keys -t test x
wait_for 'pane | grep -q "^status=0"' 100 || fail "too small: the run did not end"
echo "ok: a terminal too small for the text page"

# A large one: 100 rows of the picture (from row 6) are 267 columns wide,
# from column 31; the ground fills the last of them. The time-out's line
# then ends up on the normal screen.
new_server
tmux_ new-session -d -s test -x 330 -y 110 \
  "$memorial --display=terminal --seed=1 --timeout=4; echo status=\$?; sleep 600" ||
  fail "4:3: tmux did not start"
wait_for '[ "$(drawn 105)" -eq 267 ] && [ "$(indent 105)" -eq 31 ]' 100 ||
  fail "4:3: not 267 columns from column 31 (line 105: $(drawn 105) from $(indent 105))"
wait_for 'pane | grep -q "^status=124"' 100 || fail "time-out: the run did not end"
[ "$(alternate)" = 0 ] || fail "time-out: still on the alternate screen"
pane | grep -q "^stopped after 4 s of emulated time" || fail "time-out: no line on the screen"
echo "ok: 4:3 picture, time-out line"

# Colours: 24-bit where COLORTERM says so, else a 256-colour palette code.
for colours in truecolor 256; do
  new_server
  tmux_ new-session -d -s test -x 120 -y 40 \
    "COLORTERM=$colours $memorial --display=terminal --seed=1 --timeout=60; sleep 600" ||
    fail "colours: tmux did not start"
  wait_for 'pane | grep -q "[▀▄]"' 100 || fail "colours $colours: no picture"
  sgr=$(tmux_ capture-pane -e -p -t test | grep -o '\[[34]8;[25];' | sort -u | tr -d '\n')
  case $colours in
    truecolor) expected='[38;2;' ;;
    *) expected='[38;5;' ;;
  esac
  echo "$sgr" | grep -qF "$expected" || fail "colours $colours: no $expected in the pane ($sgr)"
  echo "ok: colours $colours"
done

# Ctrl-Z in a shell with job control: the run stops with the terminal given
# back; fg takes it up again, redrawn; Ctrl-C then ends it.
new_server
tmux_ new-session -d -s test -x 200 -y 60 "sh -i" || fail "ctrl-z: tmux did not start"
tmux_ send-keys -t test "$memorial --display=terminal --seed=1" Enter
wait_for '[ "$(alternate)" = 1 ] && pane | grep -q "[▀▄]"' 100 || fail "ctrl-z: no picture"
tmux_ send-keys -t test C-z
wait_for '[ "$(alternate)" = 0 ]' 50 || fail "ctrl-z: still on the alternate screen"
wait_for '[ "$(foreground)" != memorial ]' 50 || fail "ctrl-z: the run did not stop"
tmux_ send-keys -t test "stty -a" Enter
wait_for 'pane | grep -Eq "(^| )icanon( |$)"' 50 || fail "ctrl-z: line mode not given back"
tmux_ send-keys -t test "clear; fg" Enter
wait_for '[ "$(alternate)" = 1 ] && screen | grep -q "[▀▄]"' 100 || fail "fg: the picture is not back"
tmux_ send-keys -t test C-c
wait_for '[ "$(alternate)" = 0 ] && [ "$(foreground)" != memorial ]' 100 ||
  fail "ctrl-z: Ctrl-C after fg did not end the run"
tmux_ send-keys -t test "echo status=\$?" Enter
wait_for 'pane | grep -q "^status=130"' 50 || fail "ctrl-z: the run after fg did not end by Ctrl-C"
echo "ok: ctrl-z and fg"

# The seek keys: the last row tells the time reached, for a while; then the
# picture takes the row back.
last_row() { screen | sed -n 40p; }
new_server
tmux_ new-session -d -s test -x 120 -y 40 \
  "trap : INT; $memorial --display=terminal --seed=1 --timeout=60; echo status=\$?; sleep 600" ||
  fail "seek: tmux did not start"
wait_for '[ "$(alternate)" = 1 ] && screen | grep -q "[▀▄]"' 100 || fail "seek: no picture"
tmux_ send-keys -t test C-Right
wait_for 'last_row | grep -Eq "^ at [0-9]+\.[0-9] s "' 20 || fail "seek: the last row tells no time"
wait_for '! last_row | grep -q " s "' 50 || fail "seek: the time stays on the last row"
tmux_ send-keys -t test C-Home
wait_for 'last_row | grep -q "^ at 0\.0 s "' 20 || fail "seek: Ctrl+Home did not go to the start"
tmux_ send-keys -t test C-c
wait_for 'pane | grep -q "^status=130"' 100 || fail "seek: Ctrl-C did not end the run"
echo "ok: seek keys"

# The machine's other keys, as tmux sends them (and Pause as terminals that
# report every key send it): each says what it did on the last row, and
# none reaches the program. A key that did would end the first drips: the
# parade and the early-exit line come well before the 8 s time-out, at any
# of these speeds. A pause holds the machine (the run ends 3 s of the
# wall clock later than it would) until a key, which is swallowed too.
while IFS='|' read -r name keys note; do
  new_server
  started=$(date +%s%N)
  tmux_ new-session -d -s test -x 120 -y 40 \
    "$memorial --display=terminal --seed=1 --timeout=8; echo status=\$?; sleep 600" ||
    fail "$name: tmux did not start"
  wait_for '[ "$(alternate)" = 1 ] && screen | grep -q "[▀▄]"' 100 || fail "$name: no picture"
  # shellcheck disable=SC2086 # the keys are words of send-keys
  tmux_ send-keys -t test $keys
  wait_for 'last_row | grep -q "^ $note "' 20 || fail "$name: the last row does not say \"$note\""
  case $name in
    pause*)
      sleep 3
      last_row | grep -q "^ $note " || fail "$name: the pause ended by itself"
      tmux_ send-keys -t test x
      ;;
  esac
  wait_for 'pane | grep -q "^status="' 150 || fail "$name: the run did not end"
  pane | grep -q "^status=124$" || fail "$name: the key reached the program (status other than 124)"
  pane | grep -q "You didn't let the loader finish!" && fail "$name: the key reached the program"
  elapsed=$((($(date +%s%N) - started) / 1000000))
  case $name in
    pause*) [ "$elapsed" -ge 10500 ] || fail "$name: the machine did not stand (ended after $elapsed ms)" ;;
  esac
  echo "ok: $name"
done <<KEYS
Ctrl+F11 slower|C-F11|50% speed
Ctrl+F12 faster|C-F12|200% speed
Ctrl+F12 twice|C-F12 C-F12|400% speed
pause by Ctrl+S|C-s|paused: a key goes on
pause reported as a key|-H 1b 5b 35 37 33 36 32 75|paused: a key goes on
KEYS

# Seeking rewinds the run. The key that ends the scene, scripted, replayed
# from an address or typed, comes again at its instant after a seek back
# before it: the program ends by itself with status 0 (without the key the
# run would rain until its time-out), and where the key is scripted with
# the same end as a straight headless run. A key typed after a seek back
# replaces the scripted one: the last row says that a new run goes on,
# and the run ends by that key, earlier.
work=$(mktemp -d)
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$sockets" "$work"' EXIT
version=$("$memorial" --version | cut -d' ' -f2)
(cd "$work" && "$memorial" --display=none --console=screen --seed=1 --keys=7 --timeout=30 \
  --snapshot-dir=straight >/dev/null) || fail "rewind: the straight run failed"
while IFS='|' read -r name options typed seek; do
  new_server
  rm -rf "$work/snaps"
  tmux_ new-session -d -s test -x 120 -y 40 -c "$work" \
    "$memorial --display=terminal --timeout=30 --snapshot-dir=snaps $options; echo status=\$?; sleep 600" ||
    fail "$name: tmux did not start"
  wait_for '[ "$(alternate)" = 1 ] && screen | grep -q "[▀▄]"' 100 || fail "$name: no picture"
  sleep 2
  [ "$typed" = before ] && { tmux_ send-keys -t test x; sleep 0.5; }
  tmux_ send-keys -t test "$seek"
  wait_for 'last_row | grep -Eq "^ at [0-9]+\.[0-9] s "' 20 || fail "$name: the last row tells no seek"
  if [ "$typed" = after ]; then
    tmux_ send-keys -t test x
    wait_for 'last_row | grep -Eq "^ a new run from [0-9]+\.[0-9] s "' 20 ||
      fail "$name: the last row does not tell the new run"
  fi
  wait_for 'pane | grep -q "^status="' 300 || fail "$name: the run did not end"
  pane | grep -q "^status=0$" || fail "$name: the key did not come again (status other than 0)"
  case $name in
    scripted* | replayed*)
      cmp -s "$work/snaps/exit.state" "$work/straight/exit.state" ||
        fail "$name: the run's end differs from the straight run's"
      ;;
    *after*)
      cmp -s "$work/snaps/exit.state" "$work/straight/exit.state" &&
        fail "$name: the run ended as the scripted key would have it"
      ;;
  esac
  echo "ok: $name"
done <<REWIND
scripted key, Ctrl+Home before it|--seed=1 --keys=7||C-Home
replayed key, Ctrl+Home before it|'--replay=?program=memorial&seed=1&speed=100&keys=7&version=$version'||C-Home
typed key, Ctrl+Left before it|--seed=1|before|C-Left
a key typed after Ctrl+Home|--seed=1 --keys=7|after|C-Home
REWIND
exit 0

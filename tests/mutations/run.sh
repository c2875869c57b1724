#!/usr/bin/env bash
# The mutation test of the suite, run by hand (it takes long; ./check never
# runs it): each fault of faults.txt in turn is put into its file in this
# tree, build/check is rebuilt, and ctest runs the tests the fault names
# (stopping at the first failure); a fault they miss gets the whole suite,
# the web page's test included. The file is put back after each fault, and
# on an interrupt or a failure of this script. Prints, per fault, by which
# test it was caught, or that it survived, and the total.
#
# usage: tests/mutations/run.sh [--build=DIR] [--check] [NAME...]
#   NAME      only the faults so named (shell patterns: 'clock-*')
#   --check   only see that every fault's text is found, once: no build
#   --build   the sanitizer tree to build and test (default build/check,
#             configured as ./check does)
# Logs: DIR/mutations/NAME.log. Exit status 0 when every fault applied was
# caught, 1 when one survived, 2 on a bad table or usage.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
table=$here/faults.txt
build=$root/build/check
check_only=false
patterns=()
for arg in "$@"; do
  case $arg in
    --build=?*) build=$(realpath -m "${arg#--build=}") ;;
    --check) check_only=true ;;
    -*) sed -n '2,/^$/s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
    *) patterns+=("$arg") ;;
  esac
done

fault() { python3 "$here/fault.py" "$@"; }
names=$(fault list "$table" "${patterns[@]}") || exit 2
[ -n "$names" ] || { echo "run.sh: no fault named ${patterns[*]}" >&2; exit 2; }

scratch=$(mktemp -d)
applied=  # the file now holding a fault, kept whole in $scratch/original
child=    # the build or ctest under way, in a process group of its own
restore() {
  if [ -n "$applied" ]; then
    cat "$scratch/original" >"$root/$applied" # a new time: the build sees it changed back
    applied=
  fi
}
finish() {
  if [ -n "$child" ]; then
    kill -TERM -- "-$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  restore
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# step COMMAND...: runs it in a process group of its own (without the lock,
# which a process it leaves behind would hold) and waits, so that
# a signal to this script is taken at once and ends the whole group.
step() {
  setsid "$@" 8>&- &
  child=$!
  wait "$child"
  local status=$?
  child=
  return $status
}

# apply NAME: puts the fault in; false, with why it cannot in $why (stale:
# its text is not found; ambiguous: found more than once). Not in a
# subshell: $applied must reach restore.
apply() {
  local file
  file=$(fault show "$table" "$1" file)
  cp "$root/$file" "$scratch/original" || { why="cannot read $file"; return 1; }
  applied=$file
  fault apply "$table" "$1" "$root"
  case $? in
    0) return 0 ;;
    3) why=stale ;;
    4) why=ambiguous ;;
    *) why="cannot apply" ;;
  esac
  applied=
  return 1
}

if $check_only; then
  bad=0
  for name in $names; do
    if apply "$name"; then restore; else echo "$name: $why"; bad=$((bad + 1)); fi
  done
  echo "$(echo "$names" | wc -w) faults, $bad not applied"
  [ $bad -eq 0 ]
  exit
fi

mkdir -p "$build/mutations"
exec 8>"$build/mutations/.lock"
flock -n 8 || { echo "run.sh: another run uses $build" >&2; exit 2; }
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOADERS_SANITIZE=ON \
    >"$build/mutations/configure.log" 2>&1 || { echo "run.sh: cannot configure $build" >&2; exit 2; }
fi
ninja -C "$build" >"$build/mutations/build.log" 2>&1 ||
  { echo "run.sh: the tree does not build without faults (see $build/mutations/build.log)" >&2; exit 2; }

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
jobs=$(nproc)

# failed LOG: the first test that failed in the ctest output LOG.
failed() {
  sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]\{1,\} - \(.*\) (\(.*\))$/\1 (\2)/p' "$1" |
    sed 's/  # GetParam() = .* (/ (/' | head -n 1
}

# caught NAME TESTS LOG: runs ctest on TESTS ('' for all) until a failure;
# the test that failed, if one did, in $by.
caught() {
  local select=()
  [ -n "$2" ] && select=(-R "$2")
  step ctest --test-dir "$build" "${select[@]}" --stop-on-failure --output-on-failure \
    -j "$jobs" </dev/null >>"$3" 2>&1
  by=$(failed "$3")
}

total=0
caught_count=0
survivors=()
unbuilt=()
for name in $names; do
  log=$build/mutations/$name.log
  : >"$log"
  if ! apply "$name"; then
    echo "$name: $why (not counted)"
    continue
  fi
  if ! step ninja -C "$build" >>"$log" 2>&1; then
    echo "$name: does not build (not counted; see $log)"
    unbuilt+=("$name")
    restore
    continue
  fi
  try=$(fault show "$table" "$name" try)
  by=
  [ -n "$try" ] && caught "$name" "$try" "$log"
  stage=first
  if [ -z "$by" ]; then
    stage=suite
    echo "== the whole suite" >>"$log"
    caught "$name" "" "$log"
  fi
  restore
  # A page that does not build is a fault of the table, not a catch.
  if grep -q "the build failed; the whole log is" "$log"; then
    echo "$name: does not build for the page (not counted; see $log)"
    unbuilt+=("$name")
    continue
  fi
  total=$((total + 1))
  if [ -n "$by" ]; then
    caught_count=$((caught_count + 1))
    echo "$name: caught by $by ($stage)"
  else
    survivors+=("$name")
    echo "$name: SURVIVED ($(fault show "$table" "$name" what))"
  fi
done
ninja -C "$build" >>"$build/mutations/build.log" 2>&1

echo
if [ $total -gt 0 ]; then
  echo "caught $caught_count of $total faults ($((100 * caught_count / total))%)"
fi
[ ${#survivors[@]} -eq 0 ] || echo "survived: ${survivors[*]}"
[ ${#unbuilt[@]} -eq 0 ] || echo "do not build (mend the table): ${unbuilt[*]}"
[ ${#survivors[@]} -eq 0 ]

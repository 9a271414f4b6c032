#!/usr/bin/env bash
# Signals and standard output: a run killed at any moment leaves the old dir
# file or the new one, never an empty or partial one, also while it makes a
# missing dir file; SIGTERM, SIGINT and SIGHUP leave no temporary file; a
# failed write of standard output is reported with status 1.
set -u
: "${DIRMAINT:?}" "${FIXTURES:?}"
export LC_ALL=C
unset DIRMAINT_NO_INDENT
work=$(mktemp -d /tmp/dirmaint-signals.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
cd "$work" || exit 1
failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }
shopt -s nullglob
# temps FOLDER: the temporary files of the tool in FOLDER.
temps() { local t=("$1"/.dirmaint-*); echo "${t[*]}"; }
cp "$FIXTURES/dirmaint/foo.info" .
# Signals the caller's shell may have left ignored (a script's background
# jobs ignore SIGINT) get back their default action, so that the tool sees
# them as a user would send them.
defaults=--default-signal=TERM,INT,HUP

# kill_runs COUNT SIGNALS ALLOW-TEMP SETUP: starts COUNT runs of
# "dirmaint foo.info k/dir", each after SETUP has prepared k/, and sends the
# next of SIGNALS after a random delay within the time of a whole run. After
# each, k/dir must be absent or the complete result ("want"), or the old
# file ("old") when there was one. Prints how many ended with each.
kill_runs() {
  local count=$1 signals=($2) allow_temp=$3 setup=$4 i t0 t1 span target pid
  local -A seen=()
  # A child shell hit before it has become the tool must find no EXIT trap
  # to run (it would remove the folder, and the shell complains).
  trap - EXIT
  # A whole run, timed, gives the span of the delays.
  rm -rf k && mkdir k && $setup
  t0=${EPOCHREALTIME/./}
  env $defaults "$DIRMAINT" foo.info k/dir
  t1=${EPOCHREALTIME/./}
  span=$((t1 - t0 + 1))
  cp k/dir want
  for ((i = 0; i < count; i++)); do
    rm -f k/dir k/.dirmaint-*
    $setup
    env $defaults "$DIRMAINT" foo.info k/dir 2>/dev/null &
    pid=$!
    target=$((${EPOCHREALTIME/./} + (RANDOM * 32768 + RANDOM) % (span * 3 / 2)))
    while ((${EPOCHREALTIME/./} < target)); do :; done
    kill -"${signals[i % ${#signals[@]}]}" $pid 2>/dev/null
    # The shell's notice of a job killed by a signal is no failure.
    { wait $pid; } 2>/dev/null
    if [ ! -e k/dir ]; then
      seen[absent]=$((${seen[absent]:-0} + 1))
    elif cmp -s k/dir want; then
      seen[new]=$((${seen[new]:-0} + 1))
    elif [ -e old ] && cmp -s k/dir old; then
      seen[old]=$((${seen[old]:-0} + 1))
    else
      fail "${signals[*]} run $i: damaged dir file ($(wc -c <k/dir) bytes)"
      trap cleanup EXIT
      return
    fi
    local left=(k/.dirmaint-*)
    if [ "$allow_temp" = no ] && [ ${#left[@]} != 0 ]; then
      fail "${signals[*]} run $i: temporary file left"
      trap cleanup EXIT
      return
    fi
  done
  trap cleanup EXIT
  echo "${signals[*]}: $(declare -p seen)"
  pass
}

# 1. kill -9 while a missing dir file is being made: 250 runs. A killed run
# may leave its temporary file, but never an empty or partial dir file.
no_dir() { :; }
rm -f old
kill_runs 250 "KILL" yes no_dir

# 2. SIGTERM, SIGINT, SIGHUP at random moments: no temporary file ever, on
# a new dir file and on an existing one.
kill_runs 90 "TERM INT HUP" no no_dir
cp "$FIXTURES/dirmaint/dir" old
old_dir() { cp old k/dir; }
kill_runs 90 "TERM INT HUP" no old_dir

# 3. The same signals while the compressor is known to run: the temporary
# file exists then, and is gone once the tool has ended by the signal.
mkdir -p bin s
mkfifo release
cat >bin/gzip <<'EOF'
#!/bin/sh
[ "$1" = -cd ] && exec /bin/gzip -cd
: >"$STARTED"
read -r _ <"$RELEASE"
exec /bin/gzip -c
EOF
chmod +x bin/gzip
gzip -c "$FIXTURES/dirmaint/dir" >s/orig.gz
export STARTED=$work/started RELEASE=$work/release
# started_run ENV-OPTION: starts the run, waits until the compressor runs.
started_run() {
  rm -f started
  cp s/orig.gz s/dir.gz
  PATH="$work/bin:$PATH" env "$1" "$DIRMAINT" foo.info s/dir.gz 2>err &
  pid=$!
  for ((k = 0; k < 3000; k++)); do
    [ -e started ] && break
    sleep 0.01
  done
  [ -e started ] || { fail "compressor never started"; return 1; }
  [ -n "$(temps s)" ] || { fail "no temporary file while the compressor runs"; return 1; }
}
for sig in TERM INT HUP; do
  started_run $defaults || break
  kill -$sig $pid
  { wait $pid; } 2>/dev/null; st=$?
  echo >release
  [ "$st" = $((128 + $(kill -l $sig))) ] && pass || fail "SIG$sig: status $st"
  [ -z "$(temps s)" ] && pass || fail "SIG$sig: temporary file left"
  cmp -s s/dir.gz s/orig.gz && pass || fail "SIG$sig: dir file changed"
done
# A signal the caller ignores stays ignored: the run goes on to its end.
started_run --ignore-signal=HUP && {
  kill -HUP $pid
  echo >release
  wait $pid; st=$?
  [ "$st" = 0 ] && pass || { fail "ignored SIGHUP: status $st"; cat err; }
  gzip -dc s/dir.gz | grep -q '^\* Foo: (foo)' && pass || fail "ignored SIGHUP: not updated"
}

# 4. Standard output that cannot be written: status 1 and a message; the
# dir file, once replaced, stays replaced.
cp "$FIXTURES/dirmaint/dir" o
if [ -w /dev/full ]; then
  for args in --version --help "--test foo.info o"; do
    # shellcheck disable=SC2086
    "$DIRMAINT" $args >/dev/full 2>err; st=$?
    [ "$st" = 1 ] && grep -qx 'dirmaint: write error on standard output: No space left on device' err &&
      pass || { fail "$args >/dev/full: status $st"; cat err; }
  done
fi
# A pipe whose reader is gone: opened for reading and writing, then the
# reading side closed, so the tool finds no reader whatever the timing.
mkfifo pipe
exec 4<>pipe 3>pipe 4<&-
"$DIRMAINT" --debug foo.info o >&3 2>err; st=$?
[ "$st" = 1 ] && grep -qx 'dirmaint: write error on standard output: Broken pipe' err &&
  pass || { fail "closed pipe: status $st"; cat err; }
grep -q '^\* Foo: (foo)' o && pass || fail "closed pipe: dir file not updated"
"$DIRMAINT" --help >&3 2>err; st=$?
[ "$st" = 1 ] && pass || fail "--help into a closed pipe: status $st"
exec 3>&-

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]

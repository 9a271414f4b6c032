#!/usr/bin/env bash
# Runs on one dir file at the same time wait for each other: none of them
# loses the entries of another, whether the dir file exists or is made by
# one of them, and a run that cannot get the lock in time fails and leaves
# the dir file as it was.
set -u
: "${DIRMAINT:?}" "${FIXTURES:?}"
export LC_ALL=C
unset DIRMAINT_NO_INDENT
work=$(mktemp -d /tmp/dirmaint-lock.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }

n=20
for i in $(seq -w 1 $n); do
  printf 'INFO-DIR-SECTION Concurrent\nSTART-INFO-DIR-ENTRY\n* C%s: (c%s).  Document %s.\nEND-INFO-DIR-ENTRY\n' \
    "$i" "$i" "$i" >c$i.info
done

# together LABEL ARGS...: starts the n runs "dirmaint ARGS... cNN.info d/dir"
# at one moment (they all wait on one gate) and checks that each ended with
# status 0 and left no temporary file.
together() {
  local label=$1 pids=() i st bad=0
  shift
  rm -f gate && mkfifo gate
  # The parent holds the gate open, so a run opens it at once whenever it
  # gets there, and blocks reading until the parent lets all of them go.
  exec 3<>gate
  for i in $(seq -w 1 $n); do
    (exec 3>&-; read -r _ <gate; exec "$DIRMAINT" "$@" c$i.info d/dir 2>"err$i") &
    pids+=($!)
  done
  printf 'go\n%.0s' $(seq $n) >&3
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}"; st=$?
    [ "$st" = 0 ] || { bad=1; echo "run $i: status $st"; cat "err$(printf %02d $((i + 1)))"; }
  done
  exec 3>&-
  [ "$bad" = 0 ] && pass || fail "$label: a run failed"
  if ls -A d | grep -q '^\.dirmaint-'; then fail "$label: temporary file left"; else pass; fi
}
entries() { grep -c '^\* C[0-9][0-9]: ' d/dir; }

# An existing dir file: every entry arrives, and deleting them all at once
# gives back the file as it was.
mkdir d && cp "$FIXTURES/dirmaint/dir" d/dir
together "add"
[ "$(entries)" = $n ] && pass || fail "add: $(entries) of $n entries in the dir file"
together "delete" --delete
cmp -s d/dir "$FIXTURES/dirmaint/dir" && pass || fail "delete: not the old dir file"

# A missing dir file: one run makes it, the others add to it.
rm -rf d && mkdir d
together "create"
[ "$(entries)" = $n ] && pass || fail "create: $(entries) of $n entries in the dir file"
[ "$(grep -c '^Concurrent$' d/dir)" = 1 ] && pass || fail "create: section made twice"

# The lock held elsewhere: the run gives up after the wait, status 1, the
# dir file untouched.
cp d/dir orig
flock d "$DIRMAINT" "$FIXTURES/dirmaint/foo.info" d/dir 2>err; st=$?
[ "$st" = 1 ] && pass || fail "held lock: status $st"
grep -q '^dirmaint: d/dir: another run is updating this dir file; gave up after 10 seconds$' err &&
  pass || { fail "held lock: message"; cat err; }
cmp -s d/dir orig && pass || fail "held lock: dir file changed"
# Test mode writes nothing and does not wait.
flock d "$DIRMAINT" --test "$FIXTURES/dirmaint/foo.info" d/dir >/dev/null 2>err; st=$?
[ "$st" = 0 ] && pass || { fail "test mode under a held lock: status $st"; cat err; }

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]

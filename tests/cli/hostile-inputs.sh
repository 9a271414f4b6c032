#!/usr/bin/env bash
# Both programs on hostile inputs: broken, truncated and corrupt documents,
# huge lines and floods, NUL bytes and invalid multibyte text, dir files
# without Top node or menu.  Every run must end by itself within the time
# limit with status 0 or 1, never by a signal or with a sanitizer report; a
# failure says why on standard error; and a dir file that dirmaint refuses to
# change stays byte for byte what it was.
set -u
: "${NODEVIEW:?}" "${DIRMAINT:?}" "${FIXTURES:?}"
unset INFOPATH DIRMAINT_NO_INDENT
limit=${HOSTILE_TIME_LIMIT:-20}
work=$(mktemp -d /tmp/hostile.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME=$work TERM=dumb
h=$FIXTURES/hostile
failures=0 runs=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run LABEL COMMAND...: runs one command with the time limit and checks how it
# ended.  Leaves its status in $st and its standard error in err.
run() {
  local label=$1
  shift
  runs=$((runs + 1))
  timeout -k 5 "$limit" "$@" >out 2>err </dev/null
  st=$?
  if [ "$st" = 124 ] || [ "$st" = 137 ]; then
    fail "$label: did not end within ${limit}s"
  elif [ "$st" != 0 ] && [ "$st" != 1 ]; then
    fail "$label: status $st"
    head -c 2000 err
  elif grep -aqE 'Sanitizer|runtime error:|^SUMMARY:' err; then
    fail "$label: sanitizer report"
    head -c 4000 err
  elif [ "$st" = 1 ] && ! grep -aqE '^(info|nodeview|dirmaint): .+' err; then
    fail "$label: status 1 without a message"
    head -c 2000 err
  fi
}

# nodeview_all FILE [quick]: the whole-manual dump, node lookups and --where
# (quick: one lookup, for the large files).
nodeview_all() {
  local f=$1 b names=(Top Two Nope '*' '(doc)Top' "($f)Two" '') locales=(C C.UTF-8)
  b=$(basename "$f")
  if [ "${2:-}" = quick ]; then
    names=(Two)
    locales=(C.UTF-8)
  fi
  for loc in "${locales[@]}"; do
    LC_ALL=$loc run "$b subnodes $loc" "$NODEVIEW" -f "$f" --subnodes -o -
  done
  for n in "${names[@]}"; do
    LC_ALL=C run "$b -n '$n'" "$NODEVIEW" -f "$f" -n "$n" -o -
  done
  LC_ALL=C run "$b -n Top --where" "$NODEVIEW" -f "$f" -n Top --where
}

# dirmaint_info FILE: the document added to and deleted from a good dir file.
dirmaint_info() {
  local f=$1 b
  b=$(basename "$f")
  for mode in add delete; do
    cp "$FIXTURES/dirmaint/dir" dir && cp dir dir.orig
    if [ $mode = add ]; then
      LC_ALL=C run "$b dirmaint add" "$DIRMAINT" "$f" dir
    else
      LC_ALL=C run "$b dirmaint --delete" "$DIRMAINT" --delete "$f" dir
    fi
    if [ "$st" = 1 ] && ! cmp -s dir dir.orig; then fail "$b dirmaint $mode: dir changed on refusal"; fi
  done
}

# dirmaint_dir FILE: a good document added to and deleted from a hostile dir
# file; the reader shows the dir file as its dir node.
dirmaint_dir() {
  local f=$1 b
  b=$(basename "$f")
  for args in "$FIXTURES/dirmaint/foo.info" "--delete $FIXTURES/dirmaint/foo.info" \
    "--delete cc" "--remove-exactly cc"; do
    cp "$f" dir && cp dir dir.orig
    # shellcheck disable=SC2086
    LC_ALL=C run "$b dirmaint $args" "$DIRMAINT" $args dir
    if [ "$st" = 1 ] && ! cmp -s dir dir.orig; then fail "$b dirmaint $args: dir changed on refusal"; fi
  done
  rm -rf d && mkdir d && cp "$f" d/dir
  LC_ALL=C run "$b as dir node" "$NODEVIEW" -d d -o -
  LC_ALL=C run "$b as dir node, -n Top" "$NODEVIEW" -d d -f dir -n Top -o -
}

mkdir gen
g=$work/gen
doc() {
  printf '\037\nFile: doc,  Node: Top,  Next: Two,  Up: (dir)\n\n* Menu:\n\n* Two::   The second.\n'
  printf '\037\nFile: doc,  Node: Two,  Prev: Top,  Up: Top\n\nSecond.\n'
}

# Compressed documents cut short and with damaged bytes in the middle.
{
  doc
  seq 1 20000
} >"$g/plain.info"
for p in gzip xz bzip2; do
  case $p in gzip) s=gz ;; xz) s=xz ;; bzip2) s=bz2 ;; esac
  $p -c <"$g/plain.info" >"$g/whole.$s"
  size=$(wc -c <"$g/whole.$s")
  head -c $((size / 2)) "$g/whole.$s" >"$g/truncated.info.$s"
  cp "$g/whole.$s" "$g/corrupt.info.$s"
  printf '\377\000\377\000\377\000\377\000' |
    dd of="$g/corrupt.info.$s" bs=1 seek=$((size / 2)) conv=notrunc status=none
  head -c 5 "$g/whole.$s" >"$g/header-only.info.$s"
done
# Random bytes behind a gzip suffix.
cp "$h/random.bin" "$g/random.info.gz"

# A node separator flood, and a flood of nodes that all have the same name.
python3 - "$g" <<'EOF'
import sys
g = sys.argv[1]
open(g + "/sep-flood.info", "wb").write(b"\x1f\n" * 500000)
open(g + "/sep-ff-flood.info", "wb").write(b"\x0c\x1f\x0c\n" * 300000)
open(g + "/same-name.info", "wb").write(b"\x1f\nFile: doc,  Node: Top\n\n* Menu:\n\n* Top::\n" * 100000)
# One line of 10 MB, alone and as the body of a node.
line = b"x" * (10 * 1024 * 1024)
open(g + "/line-10mb.info", "wb").write(line)
open(g + "/node-line-10mb.info", "wb").write(b"\x1f\nFile: doc,  Node: Top\n\n" + line + b"\n")
# A menu item of 100,000 bytes: label, target, and a label that never ends.
item = b"a" * 100000
open(g + "/menu-item-100k.info", "wb").write(
    b"\x1f\nFile: doc,  Node: Top,  Next: " + item + b"\n\n* Menu:\n\n* " + item + b"::\n* L: " + item +
    b".\n* " + item + b"\n*Note " + item + b"\n")
# A dir entry of 100,000 bytes, and a dir file with one.
open(g + "/entry-100k.info", "wb").write(
    b"INFO-DIR-SECTION " + item + b"\nSTART-INFO-DIR-ENTRY\n* " + item + b": (big).  " + item +
    b"\nEND-INFO-DIR-ENTRY\n")
open(g + "/dir-100k", "wb").write(
    b"\x1f\nFile: dir,\tNode: Top\n\n* Menu:\n\n" + item + b"\n* " + item + b": (cc).  x\n")
# A chain of 50,000 nodes, each with a menu naming the next: the dump walks it deep.
with open(g + "/deep-chain.info", "w") as f:
    for i in range(50000):
        name = "Top" if i == 0 else "N%d" % i
        f.write("\x1f\nFile: doc,  Node: %s\n\n* Menu:\n\n* N%d::\n" % (name, i + 1))
# A tag table of 200,000 entries past the end of the file.
with open(g + "/big-table-past-end.info", "w") as f:
    f.write("\x1f\nFile: doc,  Node: Top\n\nText.\n\x1f\nTag Table:\n")
    for i in range(200000):
        f.write("Node: N%d\x7f%d\n" % (i, 10**12 + i))
    f.write("\x1f\nEnd Tag Table\n")
# A menu without an end: 200,000 items on one node.
with open(g + "/wide-menu.info", "w") as f:
    f.write("\x1f\nFile: doc,  Node: Top\n\n* Menu:\n\n")
    for i in range(200000):
        f.write("* Item %d: Nope%d.\n" % (i, i))
EOF

for f in "$h"/*.info "$h"/random.bin "$g"/truncated.info.* "$g"/corrupt.info.* \
  "$g"/header-only.info.* "$g"/random.info.gz; do
  nodeview_all "$f"
done
for f in "$g"/plain.info "$g"/sep-flood.info "$g"/sep-ff-flood.info "$g"/same-name.info \
  "$g"/line-10mb.info "$g"/node-line-10mb.info "$g"/menu-item-100k.info "$g"/entry-100k.info \
  "$g"/deep-chain.info "$g"/big-table-past-end.info "$g"/wide-menu.info; do
  nodeview_all "$f" quick
done
for f in "$h"/*.info "$h"/random.bin "$g"/entry-100k.info "$g"/menu-item-100k.info \
  "$g"/truncated.info.gz "$g"/corrupt.info.gz "$g"/random.info.gz; do
  dirmaint_info "$f"
done
for f in "$h"/dir-* "$h"/random.bin "$h"/nul-only.info "$g"/dir-100k "$g"/line-10mb.info \
  "$g"/sep-flood.info; do
  dirmaint_dir "$f"
done
# Compressed dir files cut short or damaged: refused, the file left alone.
for s in gz xz bz2; do
  for kind in truncated corrupt header-only; do
    cp "$g/$kind.info.$s" "dir.$s" && cp "dir.$s" dir.orig
    LC_ALL=C run "$kind dir.$s" "$DIRMAINT" "$FIXTURES/dirmaint/foo.info" "dir.$s"
    [ "$st" = 1 ] || fail "$kind dir.$s: status $st, expected a refusal"
    cmp -s "dir.$s" dir.orig || fail "$kind dir.$s: dir changed"
    rm -f "dir.$s"
  done
done

# What the dumps of looping and deep menus hold: every node once.
LC_ALL=C run "menu-loop subnodes" "$NODEVIEW" -f "$h/menu-loop.info" --subnodes -o -
for n in Top A B; do
  [ "$(grep -c "^File: doc,  Node: $n," out)" = 1 ] || fail "menu-loop: node $n not written once"
done
LC_ALL=C run "deep-chain subnodes" "$NODEVIEW" -f "$g/deep-chain.info" --subnodes -o -
[ "$(grep -c '^File: doc,  Node: ' out)" = 50000 ] || fail "deep-chain: not every node written"
LC_ALL=C run "same-name subnodes" "$NODEVIEW" -f "$g/same-name.info" --subnodes -o -
[ "$(grep -c '^File: doc,  Node: ' out)" = 1 ] || fail "same-name: Top not written once"

echo "$runs runs, $failures failures"
[ "$failures" = 0 ]

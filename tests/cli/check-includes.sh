#!/usr/bin/env bash
# scripts/check-includes passes on the repository and, on small planted trees,
# names exactly the include lines that break the layering: a command file
# taking another command file's header, the session core or a lower layer
# including a higher one, dirmaint using more than lib.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
check=$top/scripts/check-includes
work=$(mktemp -d /tmp/check-includes.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0 passes=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }

if out=$("$check" 2>&1); then pass; else fail "the repository: $out"; fi

# Each case: the file, the header it includes, and whether that is allowed.
cases=(
  "info/commands/menus.cc info/commands/menus.h ok"
  "info/commands/menus.cc info/session/node-select.h ok"
  "info/commands/menus.cc lib/mbslen.h ok"
  "info/commands/menus.h info/document/info-utils.h ok"
  "info/session/session.cc info/screen/window.h ok"
  "info/screen/window.cc info/document/nodes.h ok"
  "dirmaint/dirfile.cc lib/xalloc.h ok"
  "info/commands/menus.cc info/commands/nav.h bad"
  "info/commands/menus.h info/commands/scroll.h bad"
  "info/session/info.cc info/commands/dump.h bad"
  "info/screen/window.cc info/session/history.h bad"
  "info/document/nodes.cc info/screen/window.h bad"
  "lib/xalloc.h info/document/nodes.h bad"
  "dirmaint/dirfile.cc info/document/dir.h bad"
  "info/session/info.cc tests/unit/session/echo_test_support.h bad"
)
n=0
for c in "${cases[@]}"; do
  read -r file header verdict <<<"$c"
  n=$((n + 1))
  tree=$work/$n
  mkdir -p "$tree/$(dirname "$file")"
  printf '// planted\n#include <string>\n\n#include "%s"\n' "$header" >"$tree/$file"
  out=$("$check" "$tree" 2>&1)
  st=$?
  if [ "$verdict" = ok ]; then
    if [ $st = 0 ] && [ -z "$out" ]; then pass; else fail "$file -> $header: refused: $out"; fi
  else
    want="$file:4: "
    if [ $st = 1 ] && [ "$(wc -l <<<"$out")" = 1 ] && [[ $out == "$want"* ]] &&
      [[ $out == *"#include \"$header\"" ]]; then
      pass
    else
      fail "$file -> $header: status $st, output: $out"
    fi
  fi
done

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]

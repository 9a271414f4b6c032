#!/usr/bin/env bash
# Failures while reading or writing never damage the dir file: after each of
# them the dir file is byte for byte what it was, no temporary file is left
# beside it, and the run ends with status 1 and a message naming the file.
set -u
: "${DIRMAINT:?}" "${FIXTURES:?}"
export LC_ALL=C
unset DIRMAINT_NO_INDENT
work=$(mktemp -d /tmp/dirmaint-faults.XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
# Runs that must not be root (permission checks) use an ordinary user.
chmod 755 "$work"
cd "$work" || exit 1
failures=0 passes=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }

# expect NAME STATUS MESSAGE-REGEX: checks the last run (status in $st, its
# standard error in err) and that only the files of before.list remain.
expect() {
  local name=$1 want=$2 pattern=$3
  [ "$st" = "$want" ] || { fail "$name: status $st, expected $want"; cat err; return; }
  grep -Eq -- "$pattern" err || { fail "$name: message"; cat err; return; }
  pass
}
# same NAME FILE COPY: FILE is byte-identical to COPY.
same() { if cmp -s "$2" "$3"; then pass; else fail "$1: $2 changed"; fi; }
# clean NAME DIR: no temporary file left in DIR.
clean() {
  if ls -A "$2" | grep -q '^\.dirmaint-'; then fail "$1: temporary file left"; else pass; fi
}

as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}

# A dir file of about 16 KB (or more, with a count of random bytes) whose
# text does not compress well.
make_big_dir() {
  cp "$FIXTURES/dirmaint/dir" "$1"
  printf '\nNoise\n' >>"$1"
  head -c "${2:-12000}" /dev/urandom | od -An -tx1 | tr -d ' \n' | fold -w 60 |
    sed 's/^/* N&: (n).  x/' >>"$1"
}

cp "$FIXTURES/dirmaint/foo.info" .
# A copy the ordinary user can run wherever the build tree lies.
cp "$DIRMAINT" ./dirmaint-bin && chmod 755 ./dirmaint-bin

# 1. The file size limit makes the write fail (EFBIG): plain and gzip.
mkdir big && make_big_dir big/dir && cp big/dir big/orig
(ulimit -f 8; exec "$DIRMAINT" foo.info big/dir) 2>err; st=$?
expect "ulimit plain" 1 '^big/dir: File too large$'
same "ulimit plain" big/dir big/orig
clean "ulimit plain" big
gzip -c big/orig >big/dir.gz && rm big/dir && cp big/dir.gz big/orig.gz
(ulimit -f 8; exec "$DIRMAINT" foo.info big/dir) 2>err; st=$?
expect "ulimit gzip" 1 '^dirmaint: big/dir.gz: gzip (was killed by signal|exited with status)'
same "ulimit gzip" big/dir.gz big/orig.gz
clean "ulimit gzip" big

# 2. A compressor that fails while writing.
mkdir -p bin fake
cat >bin/gzip <<'EOS'
#!/bin/sh
# Decompresses as usual, but fails to compress.
[ "$1" = -cd ] && exec /bin/gzip -cd
cat >/dev/null
exit 1
EOS
chmod +x bin/gzip
gzip -c "$FIXTURES/dirmaint/dir" >fake/dir.gz && cp fake/dir.gz fake/orig.gz
PATH="$work/bin:$PATH" "$DIRMAINT" foo.info fake/dir.gz 2>err; st=$?
expect "compressor exits 1" 1 '^dirmaint: fake/dir.gz: gzip exited with status 1$'
same "compressor exits 1" fake/dir.gz fake/orig.gz
clean "compressor exits 1" fake

# 3. No decompressor to be found: nothing is read, nothing written.
PATH=/nonexistent "$DIRMAINT" foo.info fake/dir.gz 2>err; st=$?
expect "no decompressor" 1 '^dirmaint: No such file or directory for gzip -cd < fake/dir.gz$'
same "no decompressor" fake/dir.gz fake/orig.gz

# 4. Truncated compressed dir files and Info files.
for z in gzip:gz xz:xz bzip2:bz2; do
  prog=${z%%:*} suffix=${z#*:}
  rm -rf t && mkdir t
  make_big_dir t/whole && $prog -c t/whole >t/full.$suffix
  size=$(wc -c <t/full.$suffix)
  head -c $((size / 2)) t/full.$suffix >t/dir.$suffix && cp t/dir.$suffix t/orig
  "$DIRMAINT" foo.info t/dir.$suffix 2>err; st=$?
  expect "truncated $prog dir" 1 "^dirmaint: t/dir.$suffix: $prog -cd exited with status [1-9]"
  same "truncated $prog dir" t/dir.$suffix t/orig
  clean "truncated $prog dir" t
  cp "$FIXTURES/dirmaint/dir" t/dir && cp t/dir t/orig
  $prog -c foo.info >t/full.info.$suffix
  size=$(wc -c <t/full.info.$suffix)
  head -c $((size - 12)) t/full.info.$suffix >t/cut.info.$suffix
  "$DIRMAINT" t/cut.info.$suffix t/dir 2>err; st=$?
  expect "truncated $prog info" 1 "^dirmaint: t/cut.info.$suffix: $prog -cd exited with status [1-9]"
  same "truncated $prog info" t/dir t/orig
done

# 4b. Gzip dir files of several members, or with zeros after the data (which
# the decompressor takes), are read as their text.
mkdir -p members && make_big_dir members/plain 80000
cp members/plain members/want && "$DIRMAINT" foo.info members/want
for build in 'head -c 5000 members/plain | gzip -c; tail -c +5001 members/plain | gzip -c' \
  'gzip -c </dev/null; gzip -c members/plain; gzip -c </dev/null' \
  'gzip -c members/plain; head -c 512 /dev/zero'; do
  sh -c "$build" >members/dir.gz
  "$DIRMAINT" foo.info members/dir.gz 2>err; st=$?
  if [ "$st" = 0 ] && [ ! -s err ] && gzip -dc members/dir.gz | cmp -s - members/want; then pass; else
    fail "read as its text: $build: status $st"; cat err
  fi
  clean "read as its text: $build" members
done

# 5. Read errors: a folder as dir file, an empty file, an unreadable file.
mkdir isdir
"$DIRMAINT" foo.info isdir 2>err; st=$?
expect "dir is a folder" 1 '^dirmaint: Is a directory for isdir$'
printf 'short\n' >short && cp short short.orig
"$DIRMAINT" foo.info short 2>err; st=$?
expect "short dir" 1 '^dirmaint: short: empty file$'
same "short dir" short short.orig

# 6. Permissions (as an ordinary user): a read-only dir file, a folder
# where no temporary file can be made, an unreadable dir file.
mkdir perm && cp "$FIXTURES/dirmaint/dir" perm/dir && cp perm/dir perm/orig
chmod 755 perm && chmod 444 perm/dir && chmod 644 foo.info
chown 65534 perm 2>/dev/null
as_user ./dirmaint-bin foo.info perm/dir 2>err; st=$?
expect "read-only dir" 1 '^perm/dir: Permission denied$'
same "read-only dir" perm/dir perm/orig
chown 65534 perm/dir 2>/dev/null
chmod 644 perm/dir && chmod 555 perm
as_user ./dirmaint-bin foo.info perm/dir 2>err; st=$?
expect "unwritable folder" 1 '^perm/dir: Permission denied$'
same "unwritable folder" perm/dir perm/orig
clean "unwritable folder" perm
chmod 755 perm && chmod 200 perm/dir
as_user ./dirmaint-bin foo.info perm/dir 2>err; st=$?
expect "unreadable dir" 1 '^dirmaint: Permission denied for perm/dir$'
chmod 644 perm/dir
same "unreadable dir" perm/dir perm/orig
# A folder that does not exist: the dir can neither be read nor made.
"$DIRMAINT" foo.info nofolder/dir 2>err; st=$?
expect "no folder" 1 '^dirmaint: nofolder/dir: could not read \(No such file or directory\) and could not create \(No such file or directory\)$'

# 7. What a successful run keeps: permission bits, a symbolic link (the
# target is replaced), and nothing of standard output in the dir file even
# when the tool starts with standard output closed.
mkdir keep && cp "$FIXTURES/dirmaint/dir" keep/real && chmod 640 keep/real
ln -s real keep/dir
"$DIRMAINT" foo.info keep/dir 2>err; st=$?
[ "$st" = 0 ] && [ ! -s err ] && pass || { fail "symlink: status $st"; cat err; }
[ -L keep/dir ] && pass || fail "symlink: link replaced by a file"
grep -q '^\* Foo: (foo)' keep/real && pass || fail "symlink: target not updated"
[ "$(stat -c %a keep/real)" = 640 ] && pass || fail "mode: $(stat -c %a keep/real)"
clean "symlink" keep
cp "$FIXTURES/dirmaint/dir" keep/plain
"$DIRMAINT" --debug foo.info keep/plain >&- 2>err; st=$?
grep -q debug keep/plain && fail "closed stdout: debug text in the dir file" || pass
grep -q '^\* Foo: (foo)' keep/plain && pass || fail "closed stdout: not updated"

# 8. Memory exhaustion ends the run with the tool's own message (skipped
# where the address-space limit keeps the program from starting at all).
cp "$FIXTURES/dirmaint/dir" mem && cp mem mem.orig
if (ulimit -v 400000; exec "$DIRMAINT" --version) >/dev/null 2>&1; then
  (ulimit -v 400000; exec "$DIRMAINT" --align=2000000000 foo.info mem) 2>err; st=$?
  expect "memory" 1 '^dirmaint: memory exhausted$'
  same "memory" mem mem.orig
fi

# 9. A compressor that exits 0 but does not write the text it was given:
# the new file is read back before the rename, so the dir file stays.
# One that does not read its input may be gone before the text is written:
# the write then fails, which is as good.
readback='dirmaint: fake/dir.gz: gzip -cd does not give back the text written'
for fake in 'cat >/dev/null; exit 0' 'exit 0' 'echo other | /bin/gzip -c' \
  'cat >/dev/null; echo other | /bin/gzip -c'; do
  case $fake in
  cat*) want="^$readback\$" ;;
  *) want="^($readback|fake/dir.gz: Broken pipe)\$" ;;
  esac
  cat >bin/gzip <<EOS
#!/bin/sh
[ "\$1" = -cd ] && exec /bin/gzip -cd
$fake
EOS
  gzip -c "$FIXTURES/dirmaint/dir" >fake/dir.gz && cp fake/dir.gz fake/orig.gz
  PATH="$work/bin:$PATH" "$DIRMAINT" foo.info fake/dir.gz 2>err; st=$?
  expect "lying compressor: $fake" 1 "$want"
  same "lying compressor: $fake" fake/dir.gz fake/orig.gz
  clean "lying compressor: $fake" fake
done

# 9b. The same with dir texts larger than a pipe holds, where the check
# starts while the compressor still works: each compressor that does not
# write the whole text is refused, one that writes it as several gzip
# members is not. Each row: the compressor's body, %, the expected end.
mkdir -p lie
make_big_dir lie/small 2000 && make_big_dir lie/large 80000
for size in small large; do
  while IFS='%' read -r body want; do
    cat >bin/gzip <<EOS
#!/bin/sh
[ "\$1" = -cd ] && exec /bin/gzip -cd
t=\$(mktemp "$work/lie/part.XXXXXX")
$body
rm -f "\$t"
EOS
    /bin/gzip -c lie/$size >lie/dir.gz && cp lie/dir.gz lie/orig.gz
    PATH="$work/bin:$PATH" "$DIRMAINT" foo.info lie/dir.gz 2>err; st=$?
    case $want in
    refused)
      expect "$size: $body" 1 '^dirmaint: lie/dir.gz: gzip -cd does not give back the text written$'
      same "$size: $body" lie/dir.gz lie/orig.gz ;;
    accepted)
      [ "$st" = 0 ] && [ ! -s err ] && pass || { fail "$size: $body: status $st"; cat err; }
      cp lie/$size lie/want && "$DIRMAINT" foo.info lie/want
      /bin/gzip -dc lie/dir.gz | cmp -s - lie/want && pass || fail "$size: $body: text" ;;
    *)
      expect "$size: $body" 1 "$want"
      same "$size: $body" lie/dir.gz lie/orig.gz ;;
    esac
    clean "$size: $body" lie
  done <<'ROWS'
cat >/dev/null%refused
cat >/dev/null; echo other | /bin/gzip -c%refused
/bin/gzip -c >"$t"; head -c -4 "$t"%refused
/bin/gzip -c >"$t"; head -c 40 "$t"%refused
/bin/gzip -c; echo junk%refused
cat >"$t"; head -c 3000 "$t" | /bin/gzip -c%refused
/bin/gzip -c; /bin/gzip -c </dev/null%accepted
cat >"$t"; head -c 3000 "$t" | /bin/gzip -c; tail -c +3001 "$t" | /bin/gzip -c%accepted
cat >/dev/null; exit 3%^dirmaint: lie/dir.gz: gzip exited with status 3$
/bin/gzip -c; kill -9 $$%^dirmaint: lie/dir.gz: gzip was killed by signal 9$
ROWS
done
# A decompressor that fails on what the compressor wrote is a failure too,
# also where it starts while the compressor works (a large text).
cat >bin/gzip <<'EOS'
#!/bin/sh
if [ "$1" = -cd ]; then [ -e "$BROKEN" ] && exit 2; exec /bin/gzip -cd; fi
touch "$BROKEN"
exec /bin/gzip -c
EOS
# read_back_fails NAME FOLDER SOURCE: FOLDER/dir.gz made from SOURCE stays.
read_back_fails() {
  /bin/gzip -c "$3" >"$2/dir.gz" && cp "$2/dir.gz" "$2/orig.gz"
  rm -f broken
  BROKEN=$work/broken PATH="$work/bin:$PATH" "$DIRMAINT" foo.info "$2/dir.gz" 2>err; st=$?
  expect "$1" 1 "^dirmaint: $2/dir.gz: gzip -cd does not give back the text written\$"
  same "$1" "$2/dir.gz" "$2/orig.gz"
  clean "$1" "$2"
}
read_back_fails "read back fails" fake "$FIXTURES/dirmaint/dir"
read_back_fails "large: read back fails" lie lie/large

# 10. A run that fails, or has nothing to write, makes no dir file.
mkdir nodir
"$DIRMAINT" /nonexistent.info nodir/dir 2>err; st=$?
expect "no info file" 1 '^dirmaint: No such file or directory for /nonexistent.info$'
"$DIRMAINT" "$FIXTURES/dirmaint/unclosed.info" nodir/dir 2>err; st=$?
expect "unclosed block" 1 'START-INFO-DIR-ENTRY without matching END-INFO-DIR-ENTRY'
"$DIRMAINT" "$FIXTURES/dirmaint/noentry.info" nodir/dir 2>err; st=$?
expect "no entries" 0 "no info dir entry in"
[ -z "$(ls -A nodir)" ] && pass || fail "a failed run left: $(ls -A nodir)"
# A run that writes makes the dir file from the template.
"$DIRMAINT" foo.info nodir/dir 2>err; st=$?
[ "$st" = 0 ] && grep -q '^\* Foo: (foo)' nodir/dir && pass || fail "new dir: status $st"
clean "new dir" nodir

# 11. A dir file with CR LF line ends: after adding and deleting it is the
# LF result with CR LF line ends (one section of each name, the blank lines
# between the sections kept).
mkdir crlf
cp "$FIXTURES/dirmaint/dir" crlf/lf
sed 's/$/\r/' crlf/lf >crlf/crlf
crlf_step() {
  "$DIRMAINT" "$@" crlf/lf 2>/dev/null
  "$DIRMAINT" "$@" crlf/crlf 2>err; st=$?
  sed 's/$/\r/' crlf/lf >crlf/want
  if [ "$st" = 0 ] && cmp -s crlf/want crlf/crlf; then pass; else
    fail "CR LF dir after $*"; diff <(od -c crlf/want) <(od -c crlf/crlf) | head -20
  fi
}
crlf_step foo.info
[ "$(grep -c $'^Text tools\r\\?$' crlf/crlf)" = 1 ] && pass || fail "CR LF: Text tools twice"
crlf_step "$FIXTURES/dirmaint/games.info"
crlf_step --delete foo.info
crlf_step --remove-exactly tar
crlf_step --delete "$FIXTURES/dirmaint/games.info"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]

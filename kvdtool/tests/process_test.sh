#!/bin/sh
# Runs the real kvdtool binary: exit statuses, standard output and a single error line.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'MIME-Version: 1.0\r\n\r\n<html>hello</html>\r\n' > "$dir/a.mht"
printf 'pw\n' > "$dir/pw"
"$tool" pack "$dir/a.mht" "$dir/a.kvd" --password-file "$dir/pw" || fail "pack"
"$tool" verify "$dir/a.kvd" > /dev/null || fail "verify"
"$tool" unpack "$dir/a.kvd" - --password-file - < "$dir/pw" | cmp -s - "$dir/a.mht" || fail "unpack to stdout"
"$tool" --help | grep -q "Exit status" || fail "help"

printf 'garbage that is longer than a trailer' > "$dir/bad.kvd"
"$tool" verify "$dir/bad.kvd" > /dev/null 2> "$dir/err"; status=$?
[ "$status" -eq 1 ] || fail "damaged document gave status $status"
# setsid: no controlling terminal, so nobody can be asked for the password
setsid -w "$tool" unpack "$dir/a.kvd" "$dir/out.mht" < /dev/null 2> "$dir/err"; status=$?
[ "$status" -eq 3 ] || fail "missing password gave status $status"
[ "$(wc -l < "$dir/err")" -eq 1 ] || fail "error is not one line"
[ ! -e "$dir/out.mht" ] || fail "partial output left behind"
"$tool" frobnicate 2> /dev/null; status=$?
[ "$status" -eq 2 ] || fail "unknown command gave status $status"
echo "kvdtool process test passed"

#!/usr/bin/env bash
# Prints how long KvdMaker takes against a bare LibreOffice conversion of the same file, and how
# long the packer's own work (compress, scramble, seal) takes, for a one-page Word document and
# for a larger one with pictures. Usage: packer/bench/measure.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(realpath "${1:?usage: measure.sh BUILD_DIR [RUNS]}")
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
maker="$build/packer/KvdMaker"
tool="$build/kvdtool/kvdtool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KVD_KEYPAD=3C96
export XDG_CACHE_HOME="$work/cache"  # KvdMaker keeps its LibreOffice profile template there

# A larger document: ten pages of Chinese text and six 500x500 pictures that do not compress.
python3 - "$work/large.fodt" <<'PY'
import base64, os, struct, sys, zlib
def png(w, h):
    raw = b''.join(b'\0' + os.urandom(w * 3) for _ in range(h))
    chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 1)) + chunk(b'IEND', b''))
body = []
for i in range(6):
    body += ['<text:p>第%d节：季度经营情况说明。%s</text:p>' % (i, '销售额与成本均按月统计。' * 40)] * 6
    body.append('<text:p><draw:frame text:anchor-type="as-char" svg:width="8cm" svg:height="8cm">'
                '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
                '</text:p>' % base64.b64encode(png(500, 500)).decode())
open(sys.argv[1], 'w').write('''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>%s</office:text></office:body></office:document>''' % '\n'.join(body))
PY
profile="file://$work/profile"
soffice -env:UserInstallation="$profile" --headless --convert-to doc --outdir "$work" \
  "$here/../tests/fixtures/report.fodt" "$work/large.fodt" >/dev/null 2>&1
printf 'demo\n' > "$work/password"
printf '机密\n' > "$work/watermark"

now() { date +%s.%N; }
# The median of the runs of a command, in seconds.
median() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start; start=$(now)
    "$@" >/dev/null 2>&1
    times+=("$(echo "$(now) - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

for name in report large; do
  doc="$work/$name.doc"
  mkdir -p "$work/bare"
  bare=$(median soffice -env:UserInstallation="$profile" --headless --convert-to \
    'html:HTML (StarWriter)' --outdir "$work/bare" "$doc")
  whole=$(median "$maker" --batch "$doc" "$work/$name.kvd" --password-file "$work/password" \
    --watermark-file "$work/watermark")
  "$tool" unpack "$work/$name.kvd" "$work/$name.mht" --password-file "$work/password"
  own=$(median "$tool" pack "$work/$name.mht" "$work/again.kvd" --kind word \
    --password-file "$work/password" --watermark-file "$work/watermark")
  printf '%s.doc: %s bytes, web archive %s bytes\n' "$name" "$(stat -c %s "$doc")" \
    "$(stat -c %s "$work/$name.mht")"
  printf '  bare soffice --convert-to html: %6.2f s\n' "$bare"
  printf '  KvdMaker --batch, whole run:    %6.2f s  (%.2f x the bare conversion)\n' "$whole" \
    "$(echo "$whole / $bare" | bc -l)"
  printf '  compress, scramble, seal:       %6.3f s  (%.1f %% of the bare conversion)\n' "$own" \
    "$(echo "100 * $own / $bare" | bc -l)"
done

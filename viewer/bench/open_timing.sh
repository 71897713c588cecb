#!/usr/bin/env bash
# Times KvdViewer on a document of about 20 MB: the viewer's own work (seal, unscramble, expand,
# write the private archive) and the time from start to the displayed page. Prints both and the
# share of the viewer's work. Not a test: figures vary with the machine.
#
# Usage: viewer/bench/open_timing.sh [BUILD_DIR] [RUNS]   (default build/default, 3 runs)
set -euo pipefail

build=$(realpath "${1:-build/default}")
runs=${2:-3}
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A web archive of one page with pictures of noise (BMP, so that the browser decodes them without
# any library of ours); noise keeps the compressed document about as large as the archive.
python3 - "$work/big.mht" <<'PY'
import base64, os, sys
width, height, pictures = 1600, 900, 3
row = (width * 3 + 3) & ~3
def bmp():
    header = b"BM" + (54 + row * height).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24)
    return header + info + os.urandom(row * height)
b = "----=_NextPart_bench"
page = "<html><head><title>Benchmark</title></head><body><h1>基准测试</h1>"
page += "".join(f'<p><img src="cid:p{i}"></p>' for i in range(pictures)) + "</body></html>"
out = [f'MIME-Version: 1.0\r\nContent-Type: multipart/related; type="text/html"; boundary="{b}"\r\n\r\n',
       f"--{b}\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n"
       f"Content-Location: http://kvd.invalid/page.htm\r\n\r\n"]
out.append(base64.encodebytes(page.encode()).decode().replace("\n", "\r\n"))
for i in range(pictures):
    out.append(f"--{b}\r\nContent-Type: image/bmp\r\nContent-Transfer-Encoding: base64\r\n"
               f"Content-ID: <p{i}>\r\n\r\n")
    out.append(base64.encodebytes(bmp()).decode().replace("\n", "\r\n"))
out.append(f"--{b}--\r\n")
open(sys.argv[1], "w", newline="").write("".join(out))
PY
"$build/kvdtool/kvdtool" pack "$work/big.mht" "$work/big.kvd" --kind word >/dev/null
echo "document: $(stat -c %s "$work/big.kvd") bytes, web archive: $(stat -c %s "$work/big.mht") bytes"

mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" QTWEBENGINE_DISABLE_SANDBOX=1
for ((run = 1; run <= runs; run++)); do
  "$build/viewer/KvdViewer" --timing /o "$work/big.kvd" 2>"$work/err" &
  viewer=$!
  for ((wait = 0; wait < 1200; wait++)); do
    grep -q "page displayed" "$work/err" && break
    sleep 0.1
  done
  kill -TERM "$viewer"
  wait "$viewer" || true
  own=$(sed -n 's/.*open flow.*: \([0-9]*\) ms/\1/p' "$work/err")
  total=$(sed -n 's/.*page displayed.*: \([0-9]*\) ms/\1/p' "$work/err")
  if [[ -z "$own" || -z "$total" ]]; then
    echo "run $run: no page within 120 s" >&2
    cat "$work/err" >&2
    exit 1
  fi
  echo "run $run: viewer's own work ${own} ms, start to displayed page ${total} ms," \
    "share $((100 * own / total)) %"
done

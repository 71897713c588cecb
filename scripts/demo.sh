#!/usr/bin/env bash
# The main job: sets up the machine, builds, packs a sample Word document (made from the project's
# own fixture) with a password and a watermark into a KVD secure document, and opens it in the
# viewer. Without a display the viewer runs on a virtual one and a screenshot is saved.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default

build=$PWD/build/default
out=$PWD/build/demo
rm -rf "$out"
mkdir -p "$out"
if ((EUID == 0)); then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

echo "== making the sample Word document"
soffice -env:UserInstallation="file://$out/lo-profile" --headless --convert-to doc \
  --outdir "$out" packer/tests/fixtures/report.fodt > /dev/null
rm -rf "$out/lo-profile"
printf 'demo\n' > "$out/password"
printf '机密文件\n仅供内部阅读\n' > "$out/watermark.txt"

echo "== packing it with KvdMaker"
"$build/packer/KvdMaker" --batch "$out/report.doc" "$out/report.kvd" \
  --password-file "$out/password" --watermark-file "$out/watermark.txt" \
  --watermark-password-file "$out/password"
"$build/kvdtool/kvdtool" info "$out/report.kvd"
echo "watermark: $("$build/kvdtool/kvdtool" watermark "$out/report.kvd" \
  --watermark-password-file "$out/password" | tr '\n' '/')"

echo "== opening it in KvdViewer"
viewer=("$build/viewer/KvdViewer" --password-file "$out/password" /o "$out/report.kvd")
if [[ -n "${DISPLAY:-}" ]]; then
  exec "${viewer[@]}"
fi

# No display: show it on a virtual one, wait for the page, take a picture, close the viewer.
export DEMO_SCREENSHOT=$out/viewer.png DEMO_GRAB=$build/tools/kvd_grabscreen
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$@" --timing 2> "$DEMO_SCREENSHOT.log" &
  pid=$!
  for ((i = 0; i < 600; i++)); do
    grep -q "page displayed" "$DEMO_SCREENSHOT.log" && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  sleep 1
  "$DEMO_GRAB" "$DEMO_SCREENSHOT"
  kill -TERM "$pid" 2> /dev/null
  wait "$pid" || true
  grep -q "page displayed" "$DEMO_SCREENSHOT.log"
' demo "${viewer[@]}"
echo "the viewer showed the document; screenshot: $DEMO_SCREENSHOT"

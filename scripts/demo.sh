#!/usr/bin/env bash
# The main job: sets up the machine, builds, packs a sample web archive into a KVD secure document
# with a password and a watermark, and checks it by reading it back.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default
tool=build/default/kvdtool/kvdtool
out=build/demo
mkdir -p "$out"

cat > "$out/sample.mht" <<'MHT'
MIME-Version: 1.0
Content-Type: multipart/related; boundary="----=_sample"

------=_sample
Content-Type: text/html; charset="utf-8"
Content-Location: http://sample.invalid/index.html

<html><head><title>KVD 示例文档</title></head><body><h1>安全文档示例</h1><p>这是一份示例文档。</p></body></html>
------=_sample--
MHT
sed -i 's/$/\r/' "$out/sample.mht"
printf 'demo\n' > "$out/password"
printf '示例水印\n仅供阅读\n' > "$out/watermark.txt"

"$tool" pack "$out/sample.mht" "$out/sample.kvd" --password-file "$out/password" \
  --watermark-file "$out/watermark.txt" --watermark-password-file "$out/password"
"$tool" info "$out/sample.kvd"
"$tool" unpack "$out/sample.kvd" "$out/unpacked.mht" --password-file "$out/password"
cmp "$out/sample.mht" "$out/unpacked.mht"
echo "watermark:"
"$tool" watermark "$out/sample.kvd" --watermark-password-file "$out/password"
echo
echo "packed and read back: $out/sample.kvd"

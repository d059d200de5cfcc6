#!/usr/bin/env bash
# Regenerates the pictures and sounds held inside the programs (core/resources) and the
# sounds of the run folder (assets/wav). Needs ImageMagick and python3; the results are
# committed, so a build never runs this.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
res=$here/core/resources

convert -size 77x77 xc:none -fill '#d93025' -draw 'circle 38,38 38,3' \
  -stroke white -strokewidth 8 -draw 'line 24,24 52,52' -draw 'line 52,24 24,52' \
  -define png:exclude-chunks=date,time "$res/icons/error.png"
convert -size 77x77 xc:none -fill '#1a73e8' -draw 'circle 38,38 38,3' \
  -fill white -draw 'circle 38,21 38,16' -draw 'roundrectangle 33,30 43,60 3,3' \
  -define png:exclude-chunks=date,time "$res/icons/information.png"

python3 - "$res/wav/alert.wav" "$here/assets/wav/提示.wav" <<'PY'
import math, struct, sys

def wav(path, frames, tones, rate=44100, channels=2):
    data = bytearray()
    for i in range(frames):
        t = i / rate
        v = 0.0
        for start, freq in tones:
            if t >= start:
                dt = t - start
                v += math.sin(2 * math.pi * freq * dt) * math.exp(-4.0 * dt)
        s = int(max(-1.0, min(1.0, v * 0.35)) * 32767)
        data += struct.pack('<h', s) * channels
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16)
    header += b'data' + struct.pack('<I', len(data))
    open(path, 'wb').write(header + bytes(data))

# The alert: two falling tones, 60060 frames = 240,284 bytes with its header.
wav(sys.argv[1], 60060, [(0.0, 880.0), (0.18, 660.0)])
# The login sound: a short rising chime.
wav(sys.argv[2], 22050, [(0.0, 523.25), (0.12, 783.99)])
PY

# The prize draw and the staff calls (run folder, mono, short).
python3 - "$here/assets/wav" <<'PY'
import math, struct, sys

def wav(path, frames, tones, rate=22050):
    data = bytearray()
    for i in range(frames):
        t = i / rate
        v = sum(math.sin(2 * math.pi * f * (t - s)) * math.exp(-3.0 * (t - s)) for s, f in tones if t >= s)
        data += struct.pack('<h', int(max(-1.0, min(1.0, v * 0.3)) * 32767))
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE'
    header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 1, rate, rate * 2, 2, 16)
    header += b'data' + struct.pack('<I', len(data))
    open(path, 'wb').write(header + bytes(data))

out = sys.argv[1]
# A ticking run of tones while the wheel turns, a fanfare when it stops.
wav(out + '/抽奖中.wav', 44100, [(k * 0.125, 440.0 + 40 * (k % 4)) for k in range(16)])
wav(out + '/中奖.wav', 33075, [(0.0, 523.25), (0.15, 659.25), (0.3, 783.99), (0.45, 1046.5)])
# Staff calls: a two-tone bell each, told apart by pitch.
wav(out + '/呼叫保洁.WAV', 16538, [(0.0, 587.33), (0.25, 440.0)])
wav(out + '/呼叫服务员.WAV', 16538, [(0.0, 659.25), (0.25, 523.25)])
wav(out + '/呼叫主管.WAV', 16538, [(0.0, 783.99), (0.25, 587.33)])
PY

# Run-folder pictures: window skins (gradients), the login logo and the account picture.
skin=$here/assets/skin
mkdir -p "$skin/change_skin" "$skin/logo_skin" "$skin/xingbie_skin"
n=1
for pair in '#fdf6ec-#f3d9b1' '#eef5fb-#bcd7ee' '#f1f8ee-#c5e3b8' '#f8eef4-#e6bfd6'; do
  convert -size 800x600 "gradient:${pair%-*}-${pair#*-}" -depth 8 -define png:exclude-chunks=date,time \
    "$skin/change_skin/$n.png"
  n=$((n + 1))
done
convert -size 420x150 'gradient:#c0392b-#e67e22' -fill white -font WenQuanYi-Micro-Hei \
  -pointsize 40 -gravity center -annotate +0-12 '自助餐收银系统' \
  -pointsize 16 -annotate +0+34 '前台 · 会员 · 商品 · 账单' \
  -depth 8 -define png:exclude-chunks=date,time "$skin/logo_skin/bj6.png"
convert -size 32x32 xc:none -fill '#5f6368' -draw 'circle 16,11 16,4' \
  -draw 'ellipse 16,30 12,10 180,360' -define png:exclude-chunks=date,time "$skin/xingbie_skin/dl.png"

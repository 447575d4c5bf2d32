#!/usr/bin/env bash
# Bytes against quality: how many bytes each encoder needs for an SSIM on luma of 0.95 and of 0.98, on
# the photographs python3-skimage ships (astronaut, coffee, chelsea, motorcycle, retina) and on pictures
# made here (a plasma, a smooth gradient, a noisy texture, a screenshot with text, a scanned page).
# Each picture is encoded at qualities 5 to 100; SSIM (Gaussian window, sigma 1.5) and PSNR on luma
# (the JFIF Y of the decoded file against that of the source) are measured at each, and the bytes
# and PSNR at the two SSIM levels are interpolated between the qualities around them (bytes on a
# log scale). The encoders: cjpeg -optimize (the reference; with -baseline, which keeps the tables of
# qualities under 25 to 8 bits as quorvanel-convert does), quorvanel-convert with the standard tables,
# with --optimize and with --smallest. Then the time of each at quality 75 on every picture (best of 5),
# and the mean and worst bytes of --smallest against cjpeg -optimize.
#
# Run from anywhere: bash bench/rate-distortion.sh. QUORVANEL_CONVERT=PROGRAM measures another build of
# the converter (the release build is made otherwise). PICTURES="astronaut gradient" measures only those.
# Needs python3 with numpy, Pillow and skimage (Debian: python3-numpy python3-pil python3-skimage).
set -euo pipefail
cd "$(dirname "$0")/.."

python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import numpy, PIL, skimage' 2>/dev/null; then
    python="$candidate"
    break
  fi
done
if [ -z "$python" ]; then
  echo "rate-distortion.sh needs python3 with numpy, Pillow and skimage: apt-get install python3-numpy python3-pil python3-skimage" >&2
  exit 1
fi

ours="${QUORVANEL_CONVERT:-}"
if [ -z "$ours" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target quorvanel-convert -j "$(nproc)" >/dev/null
  ours="$PWD/build/cli/quorvanel-convert"
fi
work="${WORK:-build/bench/rate-distortion}"
mkdir -p "$work"

exec "$python" - "$ours" "$work" "${PICTURES:-}" <<'PYTHON'
import math
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from skimage import data
from skimage.metrics import structural_similarity

ours, work, only = sys.argv[1], sys.argv[2], sys.argv[3].split()
QUALITIES = list(range(5, 100, 5)) + [97, 98, 99, 100]
LEVELS = [0.95, 0.98]


def photos():
    yield "astronaut", data.astronaut()
    yield "coffee", data.coffee()
    yield "chelsea", data.chelsea()
    yield "motorcycle", data.stereo_motorcycle()[0]
    yield "retina", data.retina()


def made():
    rng = np.random.default_rng(32)
    h, w = 480, 640
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    plasma = np.stack([128 + 60 * np.sin(x / 23 + c) + 60 * np.sin(y / 37 - c) * np.cos((x + y) / 51)
                       for c in (0.0, 2.1, 4.2)], axis=2)
    yield "plasma", plasma
    gradient = np.stack([255 * x / w, 255 * y / h, 255 * (1 - x / w) * (y / h) + 40], axis=2)
    yield "gradient", gradient
    texture = 128 + 40 * rng.standard_normal((h, w, 3))
    texture += 30 * np.sin(x / 9)[..., None]
    yield "noise", texture
    screen = Image.new("RGB", (w, h), (246, 246, 246))
    draw = ImageDraw.Draw(screen)
    font = ImageFont.load_default()
    draw.rectangle([0, 0, w, 28], fill=(40, 90, 170))
    draw.text((8, 8), "quorvanel-convert - Rate and distortion", fill=(255, 255, 255), font=font)
    for line in range(40):
        colour = [(20, 20, 20), (180, 30, 30), (20, 120, 40)][line % 3]
        draw.text((12, 36 + 11 * line), f"{line:3d}  for (int k = 1; k < 64; ++k) cost[k] = rate + lambda * error;",
                  fill=colour, font=font)
    draw.rectangle([440, 60, 620, 200], outline=(0, 0, 200), width=2)
    yield "screenshot", np.asarray(screen)
    page = 235 + 8 * rng.standard_normal((h, w))
    page = np.stack([page, page - 4, page - 12], axis=2)
    ink = np.asarray(Image.fromarray(np.asarray(screen)[..., 0]).convert("L"), dtype=np.float64)
    page = np.where(ink[..., None] < 128, 60 + 10 * rng.standard_normal((h, w, 1)), page)
    yield "scan", page


def luma(rgb):
    rgb = rgb.astype(np.float64)
    return 0.299 * rgb[..., 0] + 0.587 * rgb[..., 1] + 0.114 * rgb[..., 2]


ENCODERS = [
    ("cjpeg -optimize", lambda src, q, dst: ["cjpeg", "-baseline", "-optimize", "-quality", str(q), "-outfile", dst, src]),
    ("standard tables", lambda src, q, dst: [ours, "-q", str(q), "-o", dst, src]),
    ("--optimize", lambda src, q, dst: [ours, "-q", str(q), "--optimize", "-o", dst, src]),
    ("--smallest", lambda src, q, dst: [ours, "-q", str(q), "--smallest", "-o", dst, src]),
]


def measure(name, rgb):
    source = os.path.join(work, name + ".bmp")
    Image.fromarray(rgb).save(source)
    reference = luma(rgb)
    curves = {}
    for label, command in ENCODERS:
        points = []
        for q in QUALITIES:
            out = os.path.join(work, f"{name}-{q}.jpg")
            subprocess.run(command(source, q, out), check=True)
            size = os.path.getsize(out)
            decoded = luma(np.asarray(Image.open(out).convert("RGB")))
            ssim = structural_similarity(reference, decoded, data_range=255, gaussian_weights=True, sigma=1.5,
                                         use_sample_covariance=False)
            mse = np.mean((reference - decoded) ** 2)
            psnr = 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)
            points.append((q, size, ssim, psnr))
        curves[label] = points
    times = {}
    for label, command in ENCODERS:
        out = os.path.join(work, f"{name}-time.jpg")
        best = math.inf
        for _ in range(5):
            start = time.perf_counter()
            subprocess.run(command(source, 75, out), check=True)
            best = min(best, time.perf_counter() - start)
        times[label] = best
    return curves, times


def at_level(points, level):
    """Bytes (log-interpolated) and PSNR where SSIM first reaches `level`, going up in quality."""
    for (q0, b0, s0, p0), (q1, b1, s1, p1) in zip(points, points[1:]):
        if s0 < level <= s1:
            t = (level - s0) / (s1 - s0)
            return math.exp(math.log(b0) + t * (math.log(b1) - math.log(b0))), p0 + t * (p1 - p0)
    if points and points[0][2] >= level:
        return float(points[0][1]), points[0][3]
    return None


pictures = [(n, np.clip(np.rint(p), 0, 255).astype(np.uint8)) for n, p in list(photos()) + list(made())]
if only:
    pictures = [(n, p) for n, p in pictures if n in only]

print(f"quorvanel-convert: {ours}; cjpeg: {subprocess.run(['cjpeg', '-version'], capture_output=True, text=True).stderr.strip()}")
print(f"qualities {QUALITIES[0]}..{QUALITIES[-1]}; SSIM and PSNR on luma; bytes at equal SSIM, interpolated\n")
savings = {level: [] for level in LEVELS}
time_ratios = []
header = "picture      size        " + "  ".join(
    f"SSIM {level}: {'cjpeg -opt':>10} {'standard':>9} {'--optimize':>10} {'--smallest':>10} {'saving':>7} {'PSNR cj/sm':>11}"
    for level in LEVELS)
print(header)
rows_of_times = []
for name, rgb in pictures:
    curves, times = measure(name, rgb)
    cells = []
    for level in LEVELS:
        found = {label: at_level(curves[label], level) for label, _ in ENCODERS}
        reference, smallest = found["cjpeg -optimize"], found["--smallest"]
        saving = ""
        if reference and smallest:
            saving_value = 100 * (1 - smallest[0] / reference[0])
            savings[level].append(saving_value)
            saving = f"{saving_value:6.1f}%"
        psnr = f"{reference[1]:5.2f}/{smallest[1]:5.2f}" if reference and smallest else "n/a"

        def bytes_of(label):
            return f"{found[label][0]:.0f}" if found[label] else "n/a"

        cells.append(f"{'':10} {bytes_of('cjpeg -optimize'):>10} {bytes_of('standard tables'):>9} "
                     f"{bytes_of('--optimize'):>10} {bytes_of('--smallest'):>10} {saving:>7} {psnr:>11}")
    print(f"{name:12} {rgb.shape[1]:4d}x{rgb.shape[0]:<4d}  " + "  ".join(cells))
    ratio = times["--smallest"] / times["cjpeg -optimize"]
    time_ratios.append(ratio)
    rows_of_times.append(f"{name:12} " + " ".join(f"{times[label] * 1000:9.1f}" for label, _ in ENCODERS) +
                         f"   {ratio:5.2f}")
    sys.stdout.flush()

print()
for level in LEVELS:
    values = savings[level]
    if values:
        print(f"SSIM {level}: --smallest against cjpeg -optimize: mean {sum(values) / len(values):.1f}% fewer bytes, "
              f"worst {min(values):.1f}%, best {max(values):.1f}% ({len(values)} pictures)")
print("\ntime at quality 75, ms (best of 5): " + " ".join(f"{label:>9}" for label, _ in ENCODERS) +
      "   --smallest / cjpeg -optimize")
for row in rows_of_times:
    print(row)
print(f"mean time ratio {sum(time_ratios) / len(time_ratios):.2f}, worst {max(time_ratios):.2f}")
PYTHON

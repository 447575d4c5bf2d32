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
# TABLE=sampling measures the chroma's sampling instead: quorvanel-convert (tables made for the picture, its
# default) with --sample=2x2, 1x1 and auto (SAMPLINGS="2x2 auto" measures only those), on the same
# pictures and on three more made for colour detail (line art, saturated edges, red text on blue). Its quality is colour-aware, since SSIM on luma alone
# cannot see what sampling the chroma at half resolution loses: SSIM on Y, Cb and Cr (each at full
# resolution, JFIF's conversion of the decoded RGB against the source's) weighted 6:1:1, as codec
# comparisons commonly weight them; PSNR beside it weighted the same way. The bytes at 0.95 and 0.98 of
# it, and auto's against the better of 2x2 and 1x1 for each picture and against each on average.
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

exec "$python" - "$ours" "$work" "${PICTURES:-}" "${TABLE:-encoders}" <<'PYTHON'
import math
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from skimage import data
from skimage.metrics import structural_similarity

ours, work, only, table = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4]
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
    ("standard tables", lambda src, q, dst: [ours, "-q", str(q), "--standard-tables", "-o", dst, src]),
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


def made_for_colour():
    h, w = 480, 640
    art = Image.new("RGB", (w, h), (255, 255, 255))
    draw = ImageDraw.Draw(art)
    colours = [(220, 20, 60), (0, 90, 200), (0, 150, 70), (240, 160, 0), (130, 0, 160)]
    for k in range(24):
        draw.line([(10 + 26 * k, 20), (630 - 26 * k, 460)], fill=colours[k % 5], width=1 + k % 2)
    for k in range(10):
        draw.ellipse([320 - 22 * k, 240 - 16 * k, 320 + 22 * k, 240 + 16 * k], outline=colours[(k + 2) % 5], width=1)
    yield "line-art", np.asarray(art)
    edges = np.zeros((h, w, 3))
    saturated = np.array([(255, 0, 0), (0, 0, 255), (0, 200, 0), (255, 0, 255), (255, 255, 0), (0, 255, 255)])
    y, x = np.mgrid[0:h, 0:w]
    cell = (x // (3 + (y // 80) * 2) + y // 5) % len(saturated)
    edges[:] = saturated[cell]
    yield "edges", edges
    banner = Image.new("RGB", (w, h), (20, 40, 200))
    draw = ImageDraw.Draw(banner)
    font = ImageFont.load_default()
    for line in range(40):
        draw.text((10, 6 + 12 * line), "Sale: every colour at full resolution, 4:4:4 against 4:2:0 " * 2,
                  fill=(230, 20, 20), font=font)
    yield "red-on-blue", np.asarray(banner)


def ycbcr(rgb):
    r, g, b = (rgb[..., k].astype(np.float64) for k in range(3))
    return [0.299 * r + 0.587 * g + 0.114 * b, 128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
            128 + 0.5 * r - 0.418688 * g - 0.081312 * b]


WEIGHTS = [6 / 8, 1 / 8, 1 / 8]
SAMPLINGS = ["2x2", "1x1", "auto"]


def colour_quality(reference, decoded):
    """SSIM and PSNR on Y, Cb and Cr, weighted 6:1:1."""
    ssim = psnr = 0.0
    for weight, a, b in zip(WEIGHTS, reference, ycbcr(decoded)):
        ssim += weight * structural_similarity(a, b, data_range=255, gaussian_weights=True, sigma=1.5,
                                               use_sample_covariance=False)
        mse = np.mean((a - b) ** 2)
        psnr += weight * (99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse))
    return ssim, psnr


def sampling_table(pictures):
    samplings = [s for s in SAMPLINGS if s in os.environ.get("SAMPLINGS", " ".join(SAMPLINGS)).split()]
    print(f"quorvanel-convert: {ours}; tables made for the picture; qualities {QUALITIES[0]}..{QUALITIES[-1]}")
    print("quality: SSIM on Y, Cb, Cr weighted 6:1:1 (PSNR beside it, weighted the same); bytes at equal "
          "quality, interpolated\n")
    print("picture      " + "  ".join(f"SSIM {level}: " + " ".join(f"{s:>7}" for s in samplings) +
                                      f" {'auto/best':>9} {'PSNR 2x2/1x1/auto':>18}" for level in LEVELS))
    against = {level: {s: [] for s in samplings} for level in LEVELS}
    against_best = {level: [] for level in LEVELS}
    unreached = {level: {"2x2": 0, "1x1": 0} for level in LEVELS}  # pictures auto reaches and it does not
    for name, rgb in pictures:
        source = os.path.join(work, name.replace(" ", "-") + ".bmp")
        Image.fromarray(rgb).save(source)
        reference = ycbcr(rgb)
        curves = {}
        for sampling in samplings:
            points = []
            for q in QUALITIES:
                out = os.path.join(work, f"{name.replace(' ', '-')}-{q}.jpg")
                subprocess.run([ours, "-q", str(q), f"--sample={sampling}", "-o", out, source], check=True)
                points.append((q, os.path.getsize(out), *colour_quality(reference, np.asarray(Image.open(out).convert("RGB")))))
            curves[sampling] = points
        cells = []
        for level in LEVELS:
            found = {s: at_level(curves[s], level) for s in samplings}
            sizes = " ".join(f"{found[s][0]:7.0f}" if found[s] else f"{'n/a':>7}" for s in samplings)
            ratio = ""
            fixed = [found[s][0] for s in ("2x2", "1x1") if s in found and found[s]]
            if "auto" in found and fixed:
                # A sampling that never reaches the level costs more than any that does: auto's missing
                # it where a fixed one reaches it counts as a failure, shown as n/a.
                if not found["auto"]:
                    ratio = "n/a"
                    against_best[level].append(math.inf)
                else:
                    against_best[level].append(found["auto"][0] / min(fixed))
                    ratio = f"{100 * (found['auto'][0] / min(fixed) - 1):+8.1f}%"
                    for s in (s for s in ("2x2", "1x1") if s in found):  # SAMPLINGS may leave one out
                        if found[s]:
                            against[level][s].append(found["auto"][0] / found[s][0])
                        else:
                            unreached[level][s] += 1
            psnr = "/".join(f"{found[s][1]:.1f}" if found[s] else "n/a" for s in samplings)
            cells.append(f"{'':10} {sizes} {ratio:>9} {psnr:>18}")
        print(f"{name:12} " + "  ".join(cells))
        sys.stdout.flush()
    print()
    for level in LEVELS:
        if against_best[level]:
            mean = {s: 100 * (1 - sum(v) / len(v)) for s, v in against[level].items() if s != "auto" and v}
            print(f"SSIM {level}: auto against the better of 2x2 and 1x1: worst {100 * (max(against_best[level]) - 1):+.1f}%,"
                  f" mean {100 * (sum(against_best[level]) / len(against_best[level]) - 1):+.1f}%; fewer bytes than "
                  + ", ".join(f"{s} by {v:.1f}% on average" for s, v in mean.items())
                  + f" (each where both reach it; {len(against_best[level])} pictures where a fixed one does); "
                  + ", ".join(f"{s} never reaches it on {n} that auto reaches" for s, n in unreached[level].items()))


if table == "sampling":
    colour = [(n, np.clip(np.rint(p), 0, 255).astype(np.uint8)) for n, p in made_for_colour()]
    sampling_table([(n, p) for n, p in pictures + colour if not only or n in only])
    sys.exit(0)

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

"""Opens the built sprite sheets with an independent decoder (Pillow) and checks them against the
colours and sample points that the generator says it painted.

usage: decode.py GENERATOR BUILD_DIR
"""
import subprocess
import sys

from PIL import Image


def expected(generator, variant):
    args = [generator, "--samples"] + ([variant] if variant else [])
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    colours, points = {}, []
    for line in out.splitlines():
        f = line.split()
        if f[0] == "colour":
            colours[int(f[1])] = tuple(int(v) for v in f[2:5])
        else:
            points.append(tuple(int(v) for v in f))
    return colours, points


def check(path, colours, points):
    faults = []
    with Image.open(path) as im:
        if im.format != "BMP" or im.mode != "P" or im.size != (768, 576):
            return [f"{path}: {im.format} {im.mode} {im.size}, wanted a 768 x 576 paletted BMP"]
        decoder, _, offset, args = im.tile[0]
        if decoder != "raw" or offset != 118 or args[0] != "P;4":
            faults.append(f"{path}: pixels as {decoder} {args} at {offset}, wanted 4-bit raw at 118")
        palette = im.getpalette()
        if len(palette) != 48:
            faults.append(f"{path}: {len(palette) // 3} colours, wanted 16")
        for i, rgb in colours.items():
            if tuple(palette[3 * i:3 * i + 3]) != rgb:
                faults.append(f"{path}: colour {i} is {palette[3 * i:3 * i + 3]}, wanted {rgb}")
        for x, y, v in points:
            got = im.getpixel((x, y))
            if got != v:
                faults.append(f"{path}: pixel ({x}, {y}) is {got}, wanted {v}")
    return faults


def main():
    generator, build = sys.argv[1], sys.argv[2]
    faults = []
    for name, variant in (("quorvane.bmp", ""), ("quorvane-classic.bmp", "classic")):
        colours, points = expected(generator, variant)
        if len(colours) != 16 or len(points) < 1000:
            faults.append(f"{variant or 'default'}: the generator gave {len(colours)} colours, {len(points)} points")
        faults += check(f"{build}/{name}", colours, points)
    for f in faults[:20]:
        print(f)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Writes the photo fuzzer's seed corpus: a few tiny JPEGs of the kinds a host may send.

    /usr/bin/python3 fuzz/make_corpus.py    (needs Debian's python3-pil)
"""
import pathlib

from PIL import Image

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "photo"


def gradient(mode, size):
    img = Image.new("RGB", size)
    img.putdata([(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256) for y in range(size[1]) for x in range(size[0])])
    return img.convert(mode)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    seeds = {
        "baseline_rgb.jpg": (gradient("RGB", (8, 8)), dict(quality=75)),
        "progressive_rgb.jpg": (gradient("RGB", (16, 12)), dict(quality=60, progressive=True)),
        "gray.jpg": (gradient("L", (8, 8)), dict(quality=75)),
        "cmyk.jpg": (gradient("CMYK", (8, 8)), dict(quality=75)),
    }
    for name, (img, options) in seeds.items():
        img.save(OUT / name, "JPEG", optimize=False, **options)
    total = sum(p.stat().st_size for p in OUT.iterdir())
    print(f"{len(seeds)} seeds, {total} bytes in {OUT}")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draw the browser game's app icons (the manifest's, at each size and purpose) into a folder.

    web_icons.py --out DIR

Writes icon-192.png, icon-512.png and icon-maskable-512.png.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gen import app_icon  # noqa: E402

ICONS = (("icon-192.png", 192, "any"), ("icon-512.png", 512, "any"), ("icon-maskable-512.png", 512, "maskable"))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    ap.add_argument("--out", required=True, help="the folder that receives the icons")
    a = ap.parse_args(argv)
    os.makedirs(a.out, exist_ok=True)
    for name, size, purpose in ICONS:
        path = os.path.join(a.out, name)
        app_icon.render(size, purpose).save(path + ".tmp", format="PNG", optimize=True)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())

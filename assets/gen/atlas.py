"""Sprite atlases: shelf packing and the frame list the engine reads.

Frames are never rotated; every frame keeps `padding` pixels clear on all
sides so linear filtering never bleeds a neighbour into it.
"""

import plistlib

from PIL import Image

MAX_SIDE = 2048


class AtlasError(Exception):
    pass


def _shelf(sizes, width, pad):
    """Place (name, w, h) boxes on shelves no wider than width; return positions and height."""
    x, y, shelf_h = pad, pad, 0
    placed = {}
    for name, w, h in sizes:
        if w + 2 * pad > width:
            return None, None
        if x + w + pad > width:
            x, y = pad, y + shelf_h + pad
            shelf_h = 0
        placed[name] = (x, y)
        x += w + pad
        shelf_h = max(shelf_h, h)
    return placed, y + shelf_h + pad


def pack(sizes, pad=2):
    """sizes: {name: (w, h)} in pixels. Returns ({name: (x, y)}, (W, H)).

    Tallest first, then by name, so the layout depends only on the frames.
    The narrowest power-of-two width whose shelves stay no taller than it wins.
    """
    order = sorted(((n, w, h) for n, (w, h) in sizes.items()), key=lambda t: (-t[2], -t[1], t[0]))
    width = 64
    while width <= MAX_SIDE:
        placed, height = _shelf(order, width, pad)
        if placed is not None and height <= width:
            return placed, (width, height)
        width *= 2
    placed, height = _shelf(order, MAX_SIDE, pad)
    if placed is None or height > MAX_SIDE:
        raise AtlasError("frames do not fit in a %d px square texture" % MAX_SIDE)
    return placed, (MAX_SIDE, height)


def build(images, texture_name, pad=2):
    """images: {frame name: RGBA image}. Returns (texture image, plist bytes)."""
    placed, (W, H) = pack({n: im.size for n, im in images.items()}, pad)
    tex = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    frames = {}
    for name in sorted(images):
        im = images[name]
        x, y = placed[name]
        tex.paste(im, (x, y))
        w, h = im.size
        frames[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h),
            "offset": "{0,0}",
            "rotated": False,
            "sourceColorRect": "{{0,0},{%d,%d}}" % (w, h),
            "sourceSize": "{%d,%d}" % (w, h),
        }
    doc = {
        "frames": frames,
        "metadata": {"format": 2, "textureFileName": texture_name, "size": "{%d,%d}" % (W, H)},
    }
    return tex, plistlib.dumps(doc, fmt=plistlib.FMT_XML, sort_keys=True)

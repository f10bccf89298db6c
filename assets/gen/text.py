"""Text measured in design points and drawn at the set's pixel size."""

import functools

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
FONTS = {
    "regular": FONT_DIR + "DejaVuSans.ttf",
    "bold": FONT_DIR + "DejaVuSans-Bold.ttf",
    "condensed": FONT_DIR + "DejaVuSansCondensed-Bold.ttf",
}

# Widths are taken at this size and scaled linearly, so that every set lays a
# text out identically and only the glyph rendering depends on the pixel size.
_REF = 200


@functools.lru_cache(maxsize=256)
def load_font(name, px):
    return ImageFont.truetype(FONTS[name], max(1, int(round(px))))


def width(s, name, size):
    return load_font(name, _REF).getlength(s) * size / _REF


def fit(s, name, size, max_w):
    """The largest size not above `size` at which s fits into max_w points."""
    w = width(s, name, size)
    return size if w <= max_w else size * max_w / w


def wrap(s, name, size, max_w):
    lines = []
    for para in s.split("\n"):
        words = para.split(" ")
        cur = ""
        for wd in words:
            trial = wd if not cur else cur + " " + wd
            if width(trial, name, size) <= max_w or not cur:
                cur = trial
            else:
                lines.append(cur)
                cur = wd
        lines.append(cur)
    return lines


def _colour(c):
    return tuple(c) if len(c) == 4 else (c[0], c[1], c[2], 255)


def _layer(size, m, colour):
    lay = Image.new("RGBA", size, _colour(colour))
    lay.putalpha(ImageChops.multiply(lay.getchannel("A"), m))
    return lay


def draw(img, x, y, s, size_px, scale, font="bold", fill=(255, 255, 255), anchor="mm",
         stroke=None, shadow=None, glow=None, tracking=0.0):
    """Draw s onto img at pixel position (x, y).

    stroke: (width_pt, colour); shadow: (dx_pt, dy_pt, colour); glow: (radius_pt, colour).
    """
    f = load_font(font, size_px)
    sw = int(round(stroke[0] * scale)) if stroke else 0
    if stroke and sw == 0 and stroke[0] > 0:
        sw = 1
    fill_m = Image.new("L", img.size, 0)
    ImageDraw.Draw(fill_m).text((x, y), s, font=f, fill=255, anchor=anchor)
    out = img
    if glow:
        gm = Image.new("L", img.size, 0)
        ImageDraw.Draw(gm).text((x, y), s, font=f, fill=255, anchor=anchor,
                                stroke_width=max(1, sw), stroke_fill=255)
        gm = gm.filter(ImageFilter.GaussianBlur(max(0.8, glow[0] * scale)))
        out = Image.alpha_composite(out, _layer(img.size, gm, glow[1]))
    if shadow:
        sm = Image.new("L", img.size, 0)
        dx, dy = shadow[0] * scale, shadow[1] * scale
        ImageDraw.Draw(sm).text((x + dx, y + dy), s, font=f, fill=255, anchor=anchor,
                                stroke_width=sw, stroke_fill=255)
        out = Image.alpha_composite(out, _layer(img.size, sm, shadow[2]))
    if stroke:
        st = Image.new("L", img.size, 0)
        ImageDraw.Draw(st).text((x, y), s, font=f, fill=255, anchor=anchor,
                                stroke_width=sw, stroke_fill=255)
        out = Image.alpha_composite(out, _layer(img.size, st, stroke[1]))
    return Image.alpha_composite(out, _layer(img.size, fill_m, fill))


"""The installed web app's icon: four of the board's tiles on the loader's night plum."""

from . import motifs, tiles
from . import palette as pal
from .canvas import Canvas, Paint, rect, rrect

# The loader's background (apps/web/style.css), so the icon, the launch screen and the page agree.
LOADER = (18, 10, 24)
SIZE_PT = 100.0
# A maskable icon may be cut to a circle of 40 % of its side around the centre: its tiles stay inside.
CONTENT = {"any": 1.0, "maskable": 0.78}


def paint(c, purpose):
    w = SIZE_PT
    backdrop = rect(0, 0, w, w) if purpose == "maskable" else rrect(2, 2, w - 2, w - 2, 20)
    c.fill(backdrop, Paint.radial([(0, pal.NIGHT_MID), (0.75, pal.NIGHT_TOP), (1, LOADER)], (w / 2, w * 0.42), w * 0.75))
    f = CONTENT[purpose]
    s, gap = 30.0 * f, 3.0 * f
    x0 = (w - 2 * s - gap) / 2
    c.glow(rrect(x0, x0, w - x0, w - x0, 8 * f), pal.alpha(pal.MARIGOLD, 150), 7 * f)
    for i, colour in enumerate(("red", "purple", "grey", "brown")):
        c.push(x0 + (i % 2) * (s + gap), x0 + (i // 2) * (s + gap))
        tiles.plain(c, colour, s)
        c.pop()
    motifs.twinkle(c, w - x0 - 2 * f, x0 + 2 * f, 7 * f, pal.GOLD_LIGHT)


def render(size_px, purpose):
    """The icon as a PIL image of size_px square; purpose is "any" or "maskable"."""
    c = Canvas(SIZE_PT, SIZE_PT, (size_px, size_px), size_px / SIZE_PT)
    paint(c, purpose)
    return c.render()

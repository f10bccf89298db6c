"""The browser page's icon: a red lamp tile on the night sky, in a rounded square."""

import io

from . import palette as pal
from . import tiles
from .canvas import Canvas, Paint, rrect

SIZE_PX = 48
NAME = "favicon.png"


def draw(size_px=SIZE_PX):
    pts = tiles.CELL + 9.0
    c = Canvas(pts, pts, (size_px, size_px), size_px / pts)
    c.fill(rrect(0, 0, pts, pts, 12), Paint.linear([(0, pal.NIGHT_TOP), (1, pal.NIGHT_LOW)]))
    c.push(4.5, 4.5)
    tiles.plain(c, "red")
    c.pop()
    return c.render()


def png_bytes(size_px=SIZE_PX):
    buf = io.BytesIO()
    draw(size_px).save(buf, format="PNG", optimize=True)
    return buf.getvalue()

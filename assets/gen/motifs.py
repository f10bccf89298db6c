"""Pieces of the festival-night scenery shared by many pictures."""

import math
import random
import zlib

from . import palette as pal
from .canvas import Paint, arc_points, ellipse, poly, rect, rrect, star


def rng(*key):
    """A random stream fixed by a name, the same in every set."""
    return random.Random(zlib.crc32("/".join(str(k) for k in key).encode()))


def sky(c, w, h, seed, horizon=0.78, stars=140, glow=True, frame=None):
    """Night gradient from indigo to a warm plum horizon, with stars and soft haze.

    frame is (top, height) of the design window inside a taller picture: the gradient spans it
    and holds its end colours beyond, and the stars keep their density over the whole sky."""
    top, fh = frame if frame else (0.0, h)
    c.fill(rect(0, 0, w, h), Paint.linear([(0.0, pal.NIGHT_TOP), (0.45, pal.NIGHT_MID),
                                             (horizon, pal.NIGHT_LOW), (1.0, pal.HORIZON)], (0, top), (0, top + fh)))
    r = rng("sky", seed)
    if glow:
        for _ in range(3):
            x, y = r.uniform(0, w), top + r.uniform(fh * 0.1, fh * 0.6)
            c.fill(ellipse(x, y, r.uniform(90, 160)),
                   Paint.radial([(0, pal.alpha(pal.ROSE, 40)), (1, pal.alpha(pal.ROSE, 0))]))
    sky_bottom = top + fh * horizon
    for i in range(int(round(stars * sky_bottom / (fh * horizon)))):
        x, y = r.uniform(0, w), r.uniform(0, sky_bottom)
        s = r.choice((0.6, 0.8, 0.8, 1.0, 1.3))
        a = r.randint(110, 230)
        c.fill(ellipse(x, y, s), pal.alpha(pal.CREAM, a))
        if i % 17 == 0:
            twinkle(c, x, y, 4 + s * 2, pal.GOLD_LIGHT, 0.8)


def twinkle(c, x, y, r, colour=pal.GOLD_LIGHT, opacity=1.0, glow=True):
    """A four-pointed sparkle."""
    if glow:
        c.fill(ellipse(x, y, r * 0.9), Paint.radial([(0, pal.alpha(colour, 150 * opacity)),
                                                     (1, pal.alpha(colour, 0))]))
    c.fill(star(x, y, r, r * 0.22, 4, -90), pal.alpha(colour, 255 * opacity))
    c.fill(star(x, y, r * 0.5, r * 0.12, 4, -45), pal.alpha(pal.CREAM, 220 * opacity))


def lantern(c, x, y, size, colour=pal.ORANGE, string_to=None):
    """A hanging paper lantern centred at (x, y), `size` points tall."""
    if string_to is not None:
        c.line([(x, string_to), (x, y - size * 0.5)], pal.alpha(pal.GOLD_DEEP, 200), max(0.6, size * 0.03))
    w = size * 0.72
    c.fill(ellipse(x, y, w * 1.3, size * 0.9), Paint.radial([(0, pal.alpha(colour, 90)), (1, pal.alpha(colour, 0))]))
    body = ellipse(x, y, w / 2, size * 0.42)
    c.fill(body, Paint.radial([(0, pal.shade(colour, 1.55)), (0.6, colour), (1, pal.shade(colour, 0.6))],
                              (x - w * 0.1, y - size * 0.1), size * 0.5))
    for k in (-0.5, 0, 0.5):
        c.stroke(ellipse(x + k * w * 0.5, y, w * 0.5 * (1 - abs(k)) + 0.3, size * 0.42),
                 pal.alpha(pal.shade(colour, 0.55), 150), max(0.5, size * 0.025))
    cap = size * 0.09
    c.fill(rrect(x - w * 0.28, y - size * 0.5, x + w * 0.28, y - size * 0.5 + cap, cap * 0.3), pal.GOLD_DEEP)
    c.fill(rrect(x - w * 0.28, y + size * 0.5 - cap, x + w * 0.28, y + size * 0.5, cap * 0.3), pal.GOLD_DEEP)
    c.line([(x, y + size * 0.5), (x, y + size * 0.72)], pal.GOLD, max(0.6, size * 0.05))


def diya(c, x, y, size, flame=True):
    """A clay lamp seen from the side, centred at (x, y); `size` is its width."""
    s = size
    bowl = poly(arc_points(x, y - s * 0.05, s * 0.5, 0, 180, 32))
    c.fill(bowl, Paint.linear([(0, (226, 120, 48)), (1, (120, 44, 18))]))
    c.fill(ellipse(x, y - s * 0.05, s * 0.5, s * 0.1), (250, 170, 80))
    c.fill(ellipse(x, y - s * 0.05, s * 0.4, s * 0.06), (150, 60, 24))
    c.fill(poly([(x + s * 0.38, y - s * 0.1), (x + s * 0.62, y - s * 0.2), (x + s * 0.45, y + s * 0.02)]), (226, 120, 48))
    if flame:
        fx, fy = x + s * 0.5, y - s * 0.24
        c.fill(ellipse(fx, fy - s * 0.1, s * 0.42), Paint.radial([(0, pal.alpha(pal.SAFFRON, 170)),
                                                                  (1, pal.alpha(pal.ORANGE, 0))]))
        flame_shape(c, fx, fy, s * 0.34)


def flame_shape(c, x, base_y, h):
    """A teardrop flame standing on (x, base_y), h points tall."""
    r = h * 0.3
    cy = base_y - r
    pts = arc_points(x, cy, r, -15, 195, 24) + [(x - r * 0.45, cy - h * 0.35), (x, base_y - h),
                                                 (x + r * 0.45, cy - h * 0.35)]
    c.fill(poly(pts), Paint.linear([(0, pal.GOLD_LIGHT), (0.55, pal.SAFFRON), (1, pal.ORANGE)]))
    c.fill(ellipse(x, cy, r * 0.4, r * 0.6), pal.alpha(pal.CREAM, 230))


def garland(c, x0, x1, y, sag, seed, bead=5.0):
    """A string of marigold flowers hanging between two points."""
    n = max(4, int((x1 - x0) / (bead * 1.7)))
    r = rng("garland", seed)
    for i in range(n + 1):
        t = i / n
        x = x0 + (x1 - x0) * t
        yy = y + sag * 4 * t * (1 - t)
        col = pal.MARIGOLD if i % 3 else pal.ORANGE
        if i % 5 == 0:
            col = pal.GOLD
        b = bead * r.uniform(0.85, 1.1)
        c.fill(ellipse(x, yy, b), Paint.radial([(0, pal.shade(col, 1.4)), (1, pal.shade(col, 0.75))]))
        c.fill(ellipse(x, yy, b * 0.35), pal.shade(col, 0.6))


def skyline(c, w, base_y, h, seed, windows=True, bottom=None):
    """Rooftops, domes and towers against the glow, with lit windows.

    The roofs stand up to h over base_y; the walls reach down to bottom (base_y by default),
    so a taller picture shows more of the same city."""
    r = rng("skyline", seed)
    lit = rng("skyline windows", seed)
    bottom = base_y if bottom is None else bottom
    x = -10.0
    while x < w + 10:
        bw = r.uniform(34, 70)
        bh = r.uniform(h * 0.35, h * 0.8)
        kind = r.choice(("flat", "dome", "dome", "tower", "flat"))
        top = base_y - bh
        c.fill(rect(x, top, x + bw, bottom + 2), pal.SILHOUETTE)
        if kind == "dome":
            c.fill(ellipse(x + bw / 2, top, bw * 0.38, bw * 0.32), pal.SILHOUETTE)
            c.fill(poly([(x + bw / 2 - 1.5, top - bw * 0.3), (x + bw / 2, top - bw * 0.5),
                         (x + bw / 2 + 1.5, top - bw * 0.3)]), pal.SILHOUETTE)
        elif kind == "tower":
            c.fill(rect(x + bw * 0.3, top - bh * 0.35, x + bw * 0.7, top), pal.SILHOUETTE)
            c.fill(poly([(x + bw * 0.26, top - bh * 0.35), (x + bw / 2, top - bh * 0.5),
                         (x + bw * 0.74, top - bh * 0.35)]), pal.SILHOUETTE)
        if windows:
            for wy in range(int(top + 8), int(bottom - 6), 12):
                for wx in range(int(x + 6), int(x + bw - 6), 11):
                    if lit.random() < 0.35:
                        c.fill(rrect(wx, wy, wx + 4, wy + 6, 1), pal.alpha(pal.SAFFRON, lit.randint(150, 240)))
        # String lights along the roof line.
        for lx in range(int(x + 3), int(x + bw - 2), 7):
            c.fill(ellipse(lx, top + 3, 1.1), pal.alpha(pal.GOLD_LIGHT, 220))
        x += bw + r.uniform(-6, 4)


def ledge(c, w, y, bottom, seed):
    """The parapet the lamps stand on, from y down to bottom: a dark wall with a lamplit edge
    and rows of arched niches, so that a tall window shows a wall rather than an empty band."""
    c.fill(rect(-2, y, w + 2, bottom + 2), Paint.linear([(0, (30, 12, 44)), (1, (12, 4, 22))], (0, y), (0, y + 140)))
    c.fill(rect(-2, y, w + 2, y + 3), pal.alpha(pal.GOLD_DEEP, 150))
    c.fill(rect(-2, y + 3, w + 2, y + 10), Paint.linear([(0, pal.alpha(pal.SAFFRON, 60)), (1, pal.alpha(pal.SAFFRON, 0))]))
    r = rng("ledge", seed)
    row = 0
    ny = y + 22
    while ny < bottom:
        shift = 20 if row % 2 else 0
        for nx in range(int(-20 + shift), int(w + 40), 40):
            niche = poly(arc_points(nx, ny + 8, 9, 180, 360, 12) + [(nx + 9, ny + 30), (nx - 9, ny + 30)])
            c.fill(niche, (36, 14, 52))
            if r.random() < 0.25:
                # A lamp left in the niche.
                c.fill(ellipse(nx, ny + 20, 7), Paint.radial([(0, pal.alpha(pal.SAFFRON, 120)), (1, pal.alpha(pal.SAFFRON, 0))]))
                c.fill(ellipse(nx, ny + 21, 1.6, 2.4), pal.alpha(pal.GOLD_LIGHT, 220))
        ny += 46
        row += 1


def burst(c, x, y, r, colour, rays=16, opacity=1.0, seed=0):
    """A distant firework: rays of dots from a centre."""
    rr = rng("burst", seed, x, y)
    c.fill(ellipse(x, y, r * 0.7), Paint.radial([(0, pal.alpha(colour, 70 * opacity)), (1, pal.alpha(colour, 0))]))
    for i in range(rays):
        a = 2 * math.pi * i / rays + rr.uniform(-0.05, 0.05)
        for k in range(1, 5):
            d = r * k / 4.0
            c.fill(ellipse(x + math.cos(a) * d, y + math.sin(a) * d, 0.6 + k * 0.35),
                   pal.alpha(colour if k > 1 else pal.CREAM, 255 * opacity * (1.15 - k * 0.2)))


def panel(c, x0, y0, x1, y1, radius=18, title_band=None):
    """A plum panel with a double gold rim; title_band draws a ribbon across the top that tall."""
    c.glow(rrect(x0 + 4, y0 + 6, x1 - 4, y1 + 2, radius), (0, 0, 0, 200), 6)
    c.fill(rrect(x0, y0, x1, y1, radius), Paint.linear([(0, pal.PANEL_TOP), (1, pal.PANEL_BOTTOM)]))
    c.stroke(rrect(x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, radius - 1), pal.GOLD, 3.0)
    c.stroke(rrect(x0 + 7, y0 + 7, x1 - 7, y1 - 7, max(2, radius - 6)), pal.alpha(pal.GOLD, 120), 1.2)
    for (cx, cy) in ((x0 + 7, y0 + 7), (x1 - 7, y0 + 7), (x0 + 7, y1 - 7), (x1 - 7, y1 - 7)):
        c.fill(star(cx, cy, 5, 1.6, 4, -90), pal.GOLD_LIGHT)
    if title_band:
        band = rrect(x0 + 18, y0 - 2, x1 - 18, y0 + title_band, title_band * 0.35)
        c.fill(band, Paint.linear([(0, pal.shade(pal.MARIGOLD, 1.2)), (1, pal.GOLD_DEEP)]),
               outline=pal.shade(pal.GOLD_DEEP, 0.6), outline_w=1.5)


def inset(c, x0, y0, x1, y1, r=10):
    """A recessed plate inside a panel."""
    c.fill(rrect(x0, y0, x1, y1, r), pal.PANEL_INSET)
    c.stroke(rrect(x0, y0, x1, y1, r), pal.alpha(pal.GOLD, 90), 1.0)


def ribbon(c, x0, y0, x1, y1, colour):
    """A banner ribbon with folded ends."""
    h = y1 - y0
    tail = h * 0.55
    dark = pal.shade(colour, 0.55)
    for side in (-1, 1):
        xe = x0 if side < 0 else x1
        xi = xe + side * -tail * 0.2
        pts = [(xi, y0 + h * 0.25), (xe + side * tail, y0 + h * 0.25), (xe + side * tail * 0.6, y0 + h * 0.75),
               (xe + side * tail, y1 + h * 0.25), (xi, y1 + h * 0.25)]
        c.fill(poly(pts), dark)
    c.fill(rect(x0, y0, x1, y1), Paint.linear([(0, pal.shade(colour, 1.3)), (1, pal.shade(colour, 0.8))]))
    c.stroke(rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3), pal.alpha(pal.GOLD_LIGHT, 170), 1.2)


def star_row(c, cx, cy, n, r, gap, colour=pal.GOLD):
    x = cx - (n - 1) * gap / 2
    for i in range(n):
        c.glow(star(x + i * gap, cy, r, r * 0.45), pal.alpha(colour, 160), r * 0.35)
        c.fill(star(x + i * gap, cy, r, r * 0.45), Paint.linear([(0, pal.GOLD_LIGHT), (1, pal.GOLD_DEEP)]),
               outline=pal.shade(pal.GOLD_DEEP, 0.6), outline_w=1.2)


def title(c, x, y, s, size, fill=pal.GOLD, stroke=pal.PLUM_TEXT, glow=pal.ORANGE, font="bold"):
    c.text(x, y, s, size, font=font, fill=fill, stroke=(size * 0.09, stroke),
           shadow=(0, size * 0.07, (0, 0, 0, 150)), glow=(size * 0.2, pal.alpha(glow, 170)))

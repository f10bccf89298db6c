"""Board tiles and power tiles, drawn in a 55-point cell.

Every board colour has its own shape as well (red circle lamp, grey diamond,
brown sweet box, purple star) so the board reads without colour vision.
Power tiles sit on a dark gold-rimmed badge that no plain tile has.
"""

import math

from . import motifs
from . import palette as pal
from .canvas import Paint, arc_points, ellipse, poly, rect, rrect, star, star_points

CELL = 55.0


def _drop_shadow(c, shape):
    c.glow(shape, (0, 0, 0, 150), 1.6, opacity=0.9)


def shape_of(colour):
    return {"red": "circle", "grey": "diamond", "brown": "square", "purple": "star", "violet": "star"}[colour]


def plain(c, colour, s=CELL):
    """A board tile of `colour`, s points across, drawn at the current origin."""
    base, light, dark = pal.TILE[colour]
    m = s / CELL
    c.push(0, 0, m)
    kind = shape_of(colour)
    if kind == "circle":
        _circle_lamp(c, base, light, dark)
    elif kind == "diamond":
        _diamond(c, base, light, dark)
    elif kind == "square":
        _sweet_box(c, base, light, dark)
    else:
        _star_tile(c, base, light, dark)
    c.pop()


def _circle_lamp(c, base, light, dark):
    body = ellipse(27.5, 28.5, 24.5)
    _drop_shadow(c, ellipse(27.5, 30, 24))
    c.fill(body, Paint.radial([(0, light), (0.55, base), (1, dark)], (21, 20), 30), outline=pal.shade(dark, 0.7),
           outline_w=1.6)
    c.stroke(ellipse(27.5, 28.5, 18.5), pal.alpha(pal.GOLD, 200), 1.6)
    # A small lamp flame at the heart of the disc.
    c.fill(ellipse(27.5, 30, 9), Paint.radial([(0, pal.alpha(pal.GOLD_LIGHT, 200)), (1, pal.alpha(pal.GOLD, 0))]))
    motifs.flame_shape(c, 27.5, 37, 16)
    c.fill(ellipse(20, 17, 8, 4.5), (255, 255, 255, 90))


def _diamond(c, base, light, dark):
    cx, cy, r = 27.5, 28, 25.5
    top, right, bottom, left = (cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)
    _drop_shadow(c, poly([(cx, cy - r + 2), (cx + r, cy + 2), (cx, cy + r + 2), (cx - r, cy + 2)]))
    centre = (cx, cy)
    c.fill(poly([top, right, centre]), pal.shade(base, 1.2))
    c.fill(poly([right, bottom, centre]), pal.shade(base, 0.8))
    c.fill(poly([bottom, left, centre]), pal.shade(base, 0.65))
    c.fill(poly([left, top, centre]), light)
    ir = r * 0.5
    c.fill(poly([(cx, cy - ir), (cx + ir, cy), (cx, cy + ir), (cx - ir, cy)]),
           Paint.linear([(0, pal.shade(light, 1.1)), (1, base)]))
    c.stroke(poly([(cx, cy - ir), (cx + ir, cy), (cx, cy + ir), (cx - ir, cy)]), pal.alpha(light, 200), 1.0)
    c.stroke(poly([top, right, bottom, left]), pal.shade(dark, 0.8), 1.6)
    motifs.twinkle(c, cx - 7, cy - 9, 5, (255, 255, 255), 0.9, glow=False)


def _sweet_box(c, base, light, dark):
    _drop_shadow(c, rrect(5, 7, 50, 52, 7))
    box = rrect(4.5, 5, 50.5, 50, 7)
    c.fill(box, Paint.linear([(0, light), (0.45, base), (1, dark)]), outline=pal.shade(dark, 0.7), outline_w=1.6)
    # Lid line and a gold ribbon tied round the box.
    c.fill(rect(6, 16, 49, 18), pal.alpha(pal.shade(dark, 0.8), 150))
    c.fill(rect(24.5, 5.8, 30.5, 49.2), Paint.linear([(0, pal.GOLD_LIGHT), (1, pal.GOLD_DEEP)]))
    c.fill(rect(5.3, 25, 49.7, 31), Paint.linear([(0, pal.GOLD_LIGHT), (1, pal.GOLD_DEEP)]))
    for side in (-1, 1):
        c.fill(ellipse(27.5 + side * 6, 25.5, 6, 3.8), pal.GOLD, outline=pal.GOLD_DEEP, outline_w=1.0)
    c.fill(ellipse(27.5, 27.5, 3.4), pal.GOLD_DEEP)
    c.fill(rrect(9, 8, 22, 13, 2.5), (255, 255, 255, 80))


def _star_tile(c, base, light, dark):
    pts = star_points(27.5, 29.5, 27, 12.5, 5)
    _drop_shadow(c, poly([(x, y + 1.5) for x, y in pts]))
    c.fill(poly(pts), Paint.radial([(0, light), (0.5, base), (1, dark)], (24, 22), 30), outline=pal.shade(dark, 0.7),
           outline_w=1.6)
    c.fill(star(27.5, 29.5, 13, 6, 5), pal.alpha(light, 170))
    # Lotus petals at the heart: the festival flower on the purple star.
    for a in (-90, -30, -150):
        x = 27.5 + math.cos(math.radians(a)) * 3
        y = 30 + math.sin(math.radians(a)) * 3
        c.fill(ellipse(x, y, 2.6, 2.6), pal.alpha(pal.CREAM, 200))
    c.fill(ellipse(27.5, 31, 2.2), pal.GOLD)


# --- power tiles -------------------------------------------------------------
def badge(c, colour=(40, 18, 80)):
    """The dark, gold-rimmed plate every power tile stands on."""
    _drop_shadow(c, rrect(3, 5, 52, 53, 11))
    c.fill(rrect(2.5, 2.5, 52.5, 52.5, 11), Paint.radial([(0, pal.shade(colour, 1.35)), (1, pal.shade(colour, 0.6))],
                                                         (27.5, 22), 34))
    c.stroke(rrect(3.5, 3.5, 51.5, 51.5, 10), pal.GOLD, 2.4)
    c.stroke(rrect(7, 7, 48, 48, 7), pal.alpha(pal.GOLD_LIGHT, 90), 0.8)


def rocket(c):
    """Lane clearer: a festival rocket with arrows along its row and column."""
    badge(c, (18, 70, 92))
    gold = pal.alpha(pal.GOLD_LIGHT, 200)
    for a in (0, 90, 180, 270):
        rad = math.radians(a)
        ex, ey = 27.5 + math.cos(rad) * 21, 27.5 + math.sin(rad) * 21
        c.line([(27.5 + math.cos(rad) * 11, 27.5 + math.sin(rad) * 11), (ex, ey)], gold, 2.0)
        px, py = -math.sin(rad), math.cos(rad)
        c.fill(poly([(ex + math.cos(rad) * 3, ey + math.sin(rad) * 3), (ex - math.cos(rad) * 3 + px * 3.5,
                      ey - math.sin(rad) * 3 + py * 3.5), (ex - math.cos(rad) * 3 - px * 3.5,
                                                             ey - math.sin(rad) * 3 - py * 3.5)]), pal.GOLD_LIGHT)
    # Exhaust flame, fins, body and nose cone.
    c.fill(poly([(24.5, 37), (27.5, 47), (30.5, 37)]), pal.ORANGE)
    c.fill(poly([(26, 37), (27.5, 43), (29, 37)]), pal.GOLD_LIGHT)
    c.fill(poly([(22, 36), (24.5, 29), (24.5, 37)]), (200, 30, 50))
    c.fill(poly([(33, 36), (30.5, 29), (30.5, 37)]), (200, 30, 50))
    c.fill(rrect(24, 17, 31, 38, 2.5), Paint.linear([(0, (255, 250, 240)), (1, (210, 200, 214))],
                                                    (24, 0), (31, 0)))
    c.fill(rect(24, 27, 31, 30), (220, 40, 56))
    c.fill(poly([(24, 18), (27.5, 9), (31, 18)]), (230, 44, 60))
    c.fill(ellipse(27.5, 22.5, 1.8), (60, 140, 200))


def clock_cracker(c):
    """Shared by the bomber and the timer tile: a round cracker with a clock face and a lit fuse."""
    badge(c, (96, 26, 40))
    c.fill(ellipse(27.5, 30, 18), Paint.radial([(0, (255, 120, 80)), (0.6, (214, 40, 36)), (1, (110, 12, 22))],
                                               (22, 24), 22), outline=(90, 10, 20), outline_w=1.2)
    c.fill(ellipse(27.5, 30, 12.5), Paint.linear([(0, pal.CREAM), (1, (240, 214, 170))]), outline=pal.GOLD_DEEP,
           outline_w=1.4)
    for k in range(12):
        a = math.radians(k * 30)
        r0 = 9.5 if k % 3 else 8.2
        c.line([(27.5 + math.cos(a) * r0, 30 + math.sin(a) * r0), (27.5 + math.cos(a) * 11, 30 + math.sin(a) * 11)],
               pal.PLUM_TEXT, 0.9 if k % 3 else 1.4)
    c.line([(27.5, 30), (27.5, 22.5)], pal.PLUM_TEXT, 1.6)
    c.line([(27.5, 30), (33, 32.5)], pal.PLUM_TEXT, 1.6)
    c.fill(ellipse(27.5, 30, 1.6), (214, 40, 36))
    # Fuse from the top right, with its spark.
    c.line(arc_points(44, 16, 9, 160, 250, 10), (120, 80, 40), 2.0)
    c.fill(rrect(36.5, 12.5, 42, 16, 1), pal.GOLD_DEEP)
    motifs.twinkle(c, 44.5, 7.5, 6, pal.GOLD_LIGHT, 1.0)


def splash(c, colour):
    """Splash tile: a burst of paint in the colour it paints the board."""
    base, light, dark = pal.TILE[colour]
    badge(c)
    r = motifs.rng("splash", colour)
    pts = []
    n = 14
    for i in range(2 * n):
        a = 2 * math.pi * i / (2 * n)
        rad = (19 if i % 2 == 0 else 12) + r.uniform(-2.2, 2.2)
        pts.append((27.5 + math.cos(a) * rad, 28 + math.sin(a) * rad))
    c.fill(poly(pts), Paint.radial([(0, light), (0.55, base), (1, dark)], (24, 23), 22))
    for i in range(6):
        a = r.uniform(0, 2 * math.pi)
        d = r.uniform(19, 22)
        c.fill(ellipse(27.5 + math.cos(a) * d, 28 + math.sin(a) * d, r.uniform(1.4, 2.4)), base)
    c.fill(ellipse(23, 23, 4.5, 3), (255, 255, 255, 110))


def star_power(c):
    """Star tile: a golden star whose rays run along the two diagonals it clears."""
    badge(c, (30, 22, 96))
    for a in (45, 135, 225, 315):
        rad = math.radians(a)
        c.line([(27.5, 27.5), (27.5 + math.cos(rad) * 24, 27.5 + math.sin(rad) * 24)], pal.alpha(pal.GOLD_LIGHT, 220), 2.6)
    c.glow(star(27.5, 27.5, 18, 7, 8, -90), pal.alpha(pal.GOLD, 200), 3)
    c.fill(star(27.5, 27.5, 18, 7.5, 8, -90), Paint.radial([(0, pal.CREAM), (0.5, pal.GOLD), (1, pal.GOLD_DEEP)]))
    c.fill(star(27.5, 27.5, 10, 4.5, 4, -45), pal.CREAM)


def remover(c, colour):
    """Colour remover: the shape of the colour it clears, crossed out."""
    badge(c)
    c.push(10.5, 10.5, 34 / CELL)
    plain(c, colour)
    c.pop()
    for (a, b) in (((14, 14), (41, 41)), ((41, 14), (14, 41))):
        c.line([a, b], pal.PLUM_TEXT, 7.0)
        c.line([a, b], (255, 255, 255), 4.0)


def super_ring(c, w, h):
    """A glowing gold ring that sits round a 55-point tile."""
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2
    c.fill(ellipse(cx, cy, r), Paint.radial([(0, (0, 0, 0, 0)), (0.7, pal.alpha(pal.GOLD, 0)),
                                             (0.8, pal.alpha(pal.GOLD, 150)), (0.87, pal.GOLD_LIGHT),
                                             (0.93, pal.alpha(pal.GOLD, 170)), (1, pal.alpha(pal.ORANGE, 0))]))
    # The middle stays clear so the tile under the ring shows through.
    for a in (45, 135, 225, 315):
        rad = math.radians(a)
        motifs.twinkle(c, cx + math.cos(rad) * (r - 6), cy + math.sin(rad) * (r - 6), 6, pal.GOLD_LIGHT)


def halo(c, w, h, colour=pal.GOLD):
    c.fill(ellipse(w / 2, h / 2, w / 2), Paint.radial([(0, pal.alpha(pal.CREAM, 235)), (0.3, pal.alpha(colour, 200)),
                                                       (0.7, pal.alpha(pal.ORANGE, 80)), (1, pal.alpha(pal.ORANGE, 0))]))


def particle(c, w, h, form):
    """Particle textures: white-ish so the emitter's colours tint them."""
    cx, cy = w / 2, h / 2
    if form == "dot":
        c.fill(ellipse(cx, cy, w / 2), Paint.radial([(0, (255, 255, 255, 255)), (0.35, (255, 255, 255, 200)),
                                                     (1, (255, 255, 255, 0))]))
    elif form == "star":
        c.fill(ellipse(cx, cy, w / 2), Paint.radial([(0, (255, 255, 255, 160)), (1, (255, 255, 255, 0))]))
        c.fill(star(cx, cy, w / 2, w * 0.08, 4), (255, 255, 255, 255))
    elif form == "petal":
        c.fill(poly(arc_points(cx, cy + h * 0.12, w * 0.3, 0, 180, 16) + [(cx, cy - h * 0.45)]),
               Paint.linear([(0, (255, 255, 255, 255)), (1, (255, 230, 240, 230))]))
    elif form == "glow":
        c.fill(ellipse(cx, cy, w / 2), Paint.radial([(0, (255, 255, 255, 255)), (0.2, (255, 250, 220, 220)),
                                                     (0.6, (255, 220, 140, 90)), (1, (255, 200, 100, 0))]))
    else:
        raise ValueError("unknown particle form %r" % form)

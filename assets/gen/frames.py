"""Painters for atlas frames: animation steps, the back button and credit strips.

Animation painters get the frame's 1-based `index` and the run's `count`.
"""

import math

from . import motifs, pictures
from . import palette as pal
from . import text as textmod
from .canvas import Paint, ellipse, star

EMBER = (255, 120, 40)


def _phase(p):
    return (p["index"] - 1) / float(max(1, p["count"] - 1)), (p["index"] - 1) / float(p["count"])


def sparkle_ring(c, w, h, p):
    """Twinkles chasing round the tile's edge; the middle stays clear so the tile shows."""
    _, loop = _phase(p)
    n = p.get("points", 8)
    warm = p.get("tone") == "ember"
    col = EMBER if warm else pal.GOLD_LIGHT
    r = min(w, h) / 2 - 5
    for k in range(n):
        a = 2 * math.pi * k / n - math.pi / 2
        b = 0.5 + 0.5 * math.cos(2 * math.pi * (loop * 2 - k / float(n) * 2))
        size = 2.5 + 4.5 * b
        motifs.twinkle(c, w / 2 + math.cos(a) * r, h / 2 + math.sin(a) * r, size,
                       col if k % 2 else pal.CREAM, 0.35 + 0.65 * b)
    if warm:
        # Sparks spitting from the fuse tip at the tile's top right.
        rr = motifs.rng("fuse", p["index"])
        fx, fy = w * 0.81, h * 0.14
        for _ in range(7):
            a = rr.uniform(0, 2 * math.pi)
            d = rr.uniform(2, 8)
            c.line([(fx, fy), (fx + math.cos(a) * d, fy + math.sin(a) * d)], pal.alpha(pal.GOLD_LIGHT, 230), 0.9)
        c.fill(ellipse(fx, fy, 2.2 + (p["index"] % 3)), pal.alpha(pal.CREAM, 240))


def bomb_blast(c, w, h, p):
    t, _ = _phase(p)
    cx, cy = w / 2, h / 2
    s = min(w, h) / 90.0
    if t > 0.45:
        u = (t - 0.45) / 0.55
        rr = motifs.rng("smoke")
        for _ in range(7):
            a = rr.uniform(0, 2 * math.pi)
            d = (14 + 20 * u) * s
            c.fill(ellipse(cx + math.cos(a) * d, cy + math.sin(a) * d, (9 + 8 * u) * s),
                   (70, 50, 90, int(150 * (1 - u))))
    core = (8 + 30 * t ** 0.6) * s
    fade = max(0.0, 1 - t ** 1.4)
    c.fill(ellipse(cx, cy, core * 1.25), Paint.radial([(0, pal.alpha(pal.CREAM, 255 * fade)),
                                                       (0.35, pal.alpha(pal.GOLD_LIGHT, 240 * fade)),
                                                       (0.7, pal.alpha(pal.ORANGE, 200 * fade)),
                                                       (1, pal.alpha((200, 30, 40), 0))]))
    ring = (10 + 32 * t) * s
    if t < 0.9:
        c.stroke(ellipse(cx, cy, ring), pal.alpha(pal.GOLD_LIGHT, 230 * (1 - t)), max(0.6, 3.5 * (1 - t)) * s)
    rr = motifs.rng("blast")
    for k in range(16):
        a = 2 * math.pi * k / 16 + rr.uniform(-0.15, 0.15)
        d0 = (6 + 34 * t) * s * rr.uniform(0.8, 1.1)
        ln = (3 + 9 * (1 - t)) * s
        c.line([(cx + math.cos(a) * d0, cy + math.sin(a) * d0), (cx + math.cos(a) * (d0 + ln), cy + math.sin(a) * (d0 + ln))],
               pal.alpha(pal.GOLD_LIGHT if k % 2 else pal.ORANGE, 255 * fade), 1.8 * s)


def star_burst(c, w, h, p):
    t, _ = _phase(p)
    cx, cy = w / 2, h / 2
    s = min(w, h) / 70.0
    grow = math.sin(min(1.0, t * 1.5) * math.pi / 2)
    fade = 1.0 if t < 0.55 else max(0.0, 1 - (t - 0.55) / 0.45)
    ro = (8 + 22 * grow) * s
    c.fill(ellipse(cx, cy, ro * 1.1), Paint.radial([(0, pal.alpha(pal.GOLD_LIGHT, 200 * fade)),
                                                    (1, pal.alpha(pal.ORANGE, 0))]))
    c.fill(star(cx, cy, ro, ro * 0.36, 8, -90 + 70 * t), pal.alpha(pal.GOLD, 255 * fade))
    c.fill(star(cx, cy, ro * 0.6, ro * 0.2, 4, -45 + 70 * t), pal.alpha(pal.CREAM, 255 * fade))
    for k in range(8):
        a = 2 * math.pi * k / 8 + math.pi / 8
        d = (10 + 22 * t) * s
        motifs.twinkle(c, cx + math.cos(a) * d, cy + math.sin(a) * d, (2 + 3 * (1 - t)) * s, pal.GOLD_LIGHT, fade)


def spinner(c, w, h, p):
    """A spinning festival wheel; each frame turns it by 360 / count degrees."""
    _, loop = _phase(p)
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 8
    n = 12
    head = loop * 2 * math.pi
    for k in range(n):
        a = head - 2 * math.pi * k / n
        fade = 1 - k / float(n)
        col = pal.GOLD_LIGHT if k == 0 else (pal.MARIGOLD if k < 4 else pal.ORANGE)
        c.fill(ellipse(cx + math.cos(a) * r, cy + math.sin(a) * r, 2.2 + 3.6 * fade), pal.alpha(col, 60 + 195 * fade))
    motifs.twinkle(c, cx + math.cos(head) * r, cy + math.sin(head) * r, 8)
    c.fill(ellipse(cx, cy, r * 0.38), Paint.radial([(0, pal.GOLD_LIGHT), (1, pal.GOLD_DEEP)]),
           outline=pal.PLUM_TEXT, outline_w=1.4)
    c.fill(star(cx, cy, r * 0.3, r * 0.12, 6, math.degrees(head)), pal.PLUM_TEXT)


def credit_strip(c, w, h, p):
    """A credit line: a heading over a name, on no background (the roll shows the sky)."""
    room = w - 24
    if p.get("heading"):
        c.text(w / 2, h * 0.3, p["heading"], textmod.fit(p["heading"], "bold", min(24, h * 0.32), room), fill=pal.GOLD,
               stroke=(1.4, pal.PLUM_TEXT), shadow=(0, 1.5, (0, 0, 0, 170)))
        c.text(w / 2, h * 0.72, p["line"], textmod.fit(p["line"], "regular", min(19, h * 0.26), room), font="regular",
               fill=pal.CREAM, shadow=(0, 1.2, (0, 0, 0, 170)))
    else:
        c.text(w / 2, h / 2, p["line"], textmod.fit(p["line"], "bold", min(34, h * 0.42), room - 50),
               fill=pal.GOLD_LIGHT, stroke=(2.2, pal.PLUM_TEXT), glow=(5, pal.alpha(pal.ORANGE, 180)))
        for dx in (-0.45, 0.45):
            motifs.twinkle(c, w / 2 + dx * w, h / 2, 10)


def credit_logo(c, w, h, p):
    c.push((w - 260) / 2, 4, 1.0)
    pictures.logo(c, 260, 120, {})
    c.pop()
    c.text(w / 2, h - 14, p.get("line", ""), 14, font="regular", fill=pal.CREAM)


PAINTERS = {
    "sparkle_ring": sparkle_ring,
    "bomb_blast": bomb_blast,
    "star_burst": star_burst,
    "spinner": spinner,
    "credit_strip": credit_strip,
    "credit_logo": credit_logo,
}

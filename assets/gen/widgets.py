"""Buttons and the small icons they carry."""

import math

from . import palette as pal
from . import text as textmod
from .canvas import Paint, arc_points, ellipse, poly, rrect, star


def icon(c, name, x, y, s, col):
    """Draw icon `name` centred on (x, y), about s points across."""
    h = s / 2.0
    w = max(1.0, s * 0.13)
    if name in ("play", "resume"):
        c.fill(poly([(x - h * 0.6, y - h * 0.8), (x + h * 0.85, y), (x - h * 0.6, y + h * 0.8)]), col)
    elif name == "help":
        c.stroke(ellipse(x, y, h * 0.95), col, w)
        c.text(x, y + s * 0.03, "?", s * 0.75, font="bold", fill=col)
    elif name in ("sound_on", "sound_off"):
        bx = x - h * 0.35
        c.fill(poly([(bx - h * 0.55, y - h * 0.3), (bx - h * 0.15, y - h * 0.3), (bx + h * 0.35, y - h * 0.75),
                     (bx + h * 0.35, y + h * 0.75), (bx - h * 0.15, y + h * 0.3), (bx - h * 0.55, y + h * 0.3)]), col)
        if name == "sound_on":
            for k in (0.55, 0.95):
                c.line(arc_points(bx + h * 0.35, y, h * k, -45, 45, 16), col, w)
        else:
            ox = x + h * 0.55
            c.line([(ox - h * 0.32, y - h * 0.32), (ox + h * 0.32, y + h * 0.32)], col, w * 1.1)
            c.line([(ox - h * 0.32, y + h * 0.32), (ox + h * 0.32, y - h * 0.32)], col, w * 1.1)
    elif name == "menu":
        c.fill(poly([(x - h * 0.9, y - h * 0.05), (x, y - h * 0.85), (x + h * 0.9, y - h * 0.05)]), col)
        c.fill(rrect(x - h * 0.62, y - h * 0.1, x + h * 0.62, y + h * 0.8, h * 0.08), col)
    elif name == "retry":
        c.line(arc_points(x, y, h * 0.7, -60, 230, 28), col, w * 1.1)
        a = math.radians(-60)
        ex, ey = x + h * 0.7 * math.cos(a), y + h * 0.7 * math.sin(a)
        c.fill(poly([(ex + h * 0.35, ey + h * 0.05), (ex - h * 0.25, ey - h * 0.35), (ex - h * 0.12, ey + h * 0.38)]), col)
    elif name == "share":
        pts = [(x + h * 0.55, y - h * 0.6), (x - h * 0.55, y), (x + h * 0.55, y + h * 0.6)]
        c.line([pts[0], pts[1], pts[2]], col, w * 0.9)
        for px, py in pts:
            c.fill(ellipse(px, py, h * 0.3), col)
    elif name == "yes":
        c.line([(x - h * 0.7, y), (x - h * 0.15, y + h * 0.55), (x + h * 0.75, y - h * 0.6)], col, w * 1.4)
    elif name == "no":
        c.line([(x - h * 0.6, y - h * 0.6), (x + h * 0.6, y + h * 0.6)], col, w * 1.4)
        c.line([(x - h * 0.6, y + h * 0.6), (x + h * 0.6, y - h * 0.6)], col, w * 1.4)
    elif name == "rate":
        c.fill(star(x, y + h * 0.05, h, h * 0.45), col)
    elif name == "later":
        c.stroke(ellipse(x, y, h * 0.85), col, w)
        c.line([(x, y), (x, y - h * 0.55)], col, w)
        c.line([(x, y), (x + h * 0.4, y + h * 0.15)], col, w)
    elif name in ("back", "left"):
        c.fill(poly([(x - h * 0.8, y), (x + h * 0.1, y - h * 0.75), (x + h * 0.1, y - h * 0.3),
                     (x + h * 0.8, y - h * 0.3), (x + h * 0.8, y + h * 0.3), (x + h * 0.1, y + h * 0.3),
                     (x + h * 0.1, y + h * 0.75)]), col)
    elif name == "chevron_left":
        c.line([(x + h * 0.35, y - h * 0.8), (x - h * 0.45, y), (x + h * 0.35, y + h * 0.8)], col, w * 1.6)
    elif name == "chevron_right":
        c.line([(x - h * 0.35, y - h * 0.8), (x + h * 0.45, y), (x - h * 0.35, y + h * 0.8)], col, w * 1.6)
    elif name == "pause":
        c.fill(rrect(x - h * 0.62, y - h * 0.75, x - h * 0.18, y + h * 0.75, h * 0.1), col)
        c.fill(rrect(x + h * 0.18, y - h * 0.75, x + h * 0.62, y + h * 0.75, h * 0.1), col)
    elif name in ("login", "invite"):
        px = x - (h * 0.25 if name == "invite" else 0)
        c.fill(ellipse(px, y - h * 0.4, h * 0.36), col)
        c.fill(poly(arc_points(px, y + h * 0.75, h * 0.68, 180, 360, 20)), col)
        if name == "invite":
            c.line([(x + h * 0.7, y - h * 0.35), (x + h * 0.7, y + h * 0.25)], col, w)
            c.line([(x + h * 0.4, y - h * 0.05), (x + h * 1.0, y - h * 0.05)], col, w)
    else:
        raise ValueError("unknown icon %r" % name)


# Between a button's icon and its label, at least this many points or a third of the icon.
ICON_GAP = 8.0


def _face(w, h, pressed):
    """A button's corner radius, lip and face box (x0, y0, x1, y1)."""
    r = min(h * 0.45, 22)
    lip = min(5.0, h * 0.08)
    dy = lip * 0.7 if pressed else 0.0
    return r, lip, (2, 2 + dy, w - 2, h - 1 - lip + dy)


def icon_label_layout(w, h, label, pressed=False, text_size=None):
    """Where a button with an icon and a label puts them: icon centre x, icon size, label
    centre x, label size and the line both sit on."""
    r, lip, (fx0, fy0, fx1, fy1) = _face(w, h, pressed)
    face_h = fy1 - fy0
    isz = face_h * 0.5
    ix = fx0 + r * 0.55 + isz * 0.5 + 4
    left = ix + isz * 0.5 + max(ICON_GAP, isz / 3)
    avail = fx1 - left - r * 0.4
    size = textmod.fit(label, "bold", text_size or face_h * 0.46, avail)
    return ix, isz, left + avail / 2, size, (fy0 + fy1) / 2


def button(c, w, h, label=None, style="gold", pressed=False, icon_name=None, text_size=None):
    """A pill button filling the whole picture; the pressed state sinks and darkens."""
    top, bottom, rim, ink = pal.BUTTON[style]
    r, lip, _ = _face(w, h, pressed)
    dy = lip * 0.7 if pressed else 0.0
    if pressed:
        top, bottom = pal.shade(top, 0.72), pal.shade(bottom, 0.7)
        ink = pal.shade(ink, 0.8) if style == "gold" else pal.shade(ink, 0.85)
    # Base lip gives the raised look; it stays where it is when the face sinks onto it.
    c.fill(rrect(2, 2 + lip, w - 2, h - 1, r), pal.shade(bottom, 0.45))
    face = rrect(2, 2 + dy, w - 2, h - 1 - lip + dy, r)
    c.fill(face, Paint.linear([(0, top), (1, bottom)]), outline=rim, outline_w=2.2)
    fx0, fy0, fx1, fy1 = 2, 2 + dy, w - 2, h - 1 - lip + dy
    if pressed:
        # Inner shadow along the top edge reads as pushed in.
        c.fill(rrect(fx0 + 2, fy0 + 2, fx1 - 2, fy0 + (fy1 - fy0) * 0.35, r * 0.8), (0, 0, 0, 60))
    else:
        c.fill(rrect(fx0 + 6, fy0 + 3, fx1 - 6, fy0 + (fy1 - fy0) * 0.45, r * 0.7),
               Paint.linear([(0, (255, 255, 255, 110)), (1, (255, 255, 255, 0))]))
    cy = (fy0 + fy1) / 2
    face_h = fy1 - fy0
    size = text_size or face_h * 0.46
    if icon_name and label:
        ix, isz, tx, size, _ = icon_label_layout(w, h, label, pressed, text_size)
        icon(c, icon_name, ix, cy, isz, ink)
        c.text(tx, cy + 0.5, label, size, fill=ink, shadow=(0, 1.2, pal.alpha(pal.shade(bottom, 0.4), 160)))
    elif label:
        # Text may run a little into the rounded ends; narrow buttons need the room.
        size = textmod.fit(label, "bold", size, w - 1.1 * r - 10)
        c.text(w / 2, cy + 0.5, label, size, fill=ink, shadow=(0, 1.2, pal.alpha(pal.shade(bottom, 0.4), 160)))
    elif icon_name:
        icon(c, icon_name, w / 2, cy, face_h * 0.55, ink)


def round_button(c, d, icon_name, style="gold", pressed=False):
    """A circular button of diameter d (the picture is d × d)."""
    top, bottom, rim, ink = pal.BUTTON[style]
    if pressed:
        top, bottom, ink = pal.shade(top, 0.72), pal.shade(bottom, 0.7), pal.shade(ink, 0.8)
    lip = d * 0.06
    dy = lip * 0.7 if pressed else 0
    rr = d / 2 - 2
    c.fill(ellipse(d / 2, d / 2 + lip * 0.5, rr, rr - lip * 0.5), pal.shade(bottom, 0.45))
    c.fill(ellipse(d / 2, d / 2 - lip * 0.5 + dy, rr, rr - lip * 0.5), Paint.linear([(0, top), (1, bottom)]),
           outline=rim, outline_w=2.2)
    if not pressed:
        c.fill(ellipse(d / 2, d * 0.33, rr * 0.62, rr * 0.32), Paint.linear([(0, (255, 255, 255, 120)),
                                                                           (1, (255, 255, 255, 0))]))
    else:
        c.fill(ellipse(d / 2, d * 0.36 + dy, rr * 0.8, rr * 0.4), (0, 0, 0, 50))
    icon(c, icon_name, d / 2, d / 2 - lip * 0.5 + dy, d * 0.42, ink)


def tab_button(c, w, h, icon_name, pressed=False):
    """A tall half-pill arrow tab for paging, rounded on the side facing the page's centre."""
    top, bottom, rim, ink = pal.BUTTON["gold"]
    if pressed:
        top, bottom = pal.shade(top, 0.72), pal.shade(bottom, 0.7)
    c.glow(rrect(4, 6, w - 4, h - 4, w * 0.4), (0, 0, 0, 160), 3)
    c.fill(rrect(3, 3, w - 3, h - 3, w * 0.42), Paint.linear([(0, top), (1, bottom)]), outline=rim, outline_w=2.2)
    c.fill(rrect(8, 6, w - 8, h * 0.4, w * 0.3), Paint.linear([(0, (255, 255, 255, 100)), (1, (255, 255, 255, 0))]))
    icon(c, icon_name, w / 2, h / 2, min(w, h) * 0.55, ink)

"""Pictures that carry words: panels, tip cards and help pages, with small diagrams."""

import math

from . import motifs, tiles, widgets
from . import palette as pal
from . import text as textmod
from .canvas import Paint, ellipse, poly, rrect, star

TILE_LETTERS = {"R": "red", "G": "grey", "B": "brown", "P": "purple"}


def fit_size(s, size, max_w, font="bold"):
    return textmod.fit(s, font, size, max_w)


# --- panels ---------------------------------------------------------------------
def panel(c, w, h, p):
    variant = p["variant"]
    band = 46 if p.get("title") else None
    # `top` lifts the panel's edge, and its title band with it, to cover what lies behind.
    top = p.get("top", 14 if band else 4)
    motifs.panel(c, 4, top, w - 4, h - 4, radius=22, title_band=band)
    if band:
        c.text(w / 2, top + band / 2 - 2, p["title"], fit_size(p["title"], 26, w - 80), fill=pal.PLUM_TEXT,
               shadow=(0, 1.2, pal.alpha(pal.GOLD_LIGHT, 200)))
    if variant == "result":
        _result_body(c, w, h, p)
    elif variant == "quit":
        _quit_body(c, w, h, p)
    elif variant == "rate":
        _rate_body(c, w, h, p)
    elif variant != "plain":
        raise ValueError("unknown panel variant %r" % variant)


def _result_body(c, w, h, p):
    """Captions sit just above the lines where the game prints the two numbers."""
    for caption, y_from_bottom, icon in ((p["score_caption"], p["score_y"], "rate"),
                                         (p["best_caption"], p["best_y"], "crown")):
        y = h - y_from_bottom
        motifs.inset(c, w / 2 - 120, y - 17, w / 2 + 120, y + 17, 14)
        c.text(w / 2, y - 34, caption, 21, fill=pal.GOLD, stroke=(1.5, pal.PLUM_TEXT), shadow=(0, 1.5, (0, 0, 0, 160)))
        if icon == "crown":
            _crown(c, w / 2 - 100, y, 12)
        else:
            c.fill(star(w / 2 - 100, y, 11, 4.8), pal.GOLD)
        c.fill(star(w / 2 + 100, y, 8, 3.4, 4), pal.alpha(pal.GOLD_LIGHT, 220))


def _crown(c, x, y, s):
    c.fill(poly([(x - s, y + s * 0.6), (x - s, y - s * 0.4), (x - s * 0.5, y + s * 0.05), (x, y - s * 0.7),
                 (x + s * 0.5, y + s * 0.05), (x + s, y - s * 0.4), (x + s, y + s * 0.6)]), pal.GOLD)


def _quit_body(c, w, h, p):
    motifs.diya(c, w / 2 - 6, 46, 34)
    c.paragraph(40, 64, w - 80, p["text"], 24, font="bold", align="center", fill=pal.CREAM,
                shadow=(0, 1.5, (0, 0, 0, 170)))


def _rate_body(c, w, h, p):
    c.text(w / 2, 62, p["headline"], fit_size(p["headline"], 28, w - 60), fill=pal.GOLD, stroke=(1.6, pal.PLUM_TEXT),
           shadow=(0, 2, (0, 0, 0, 160)))
    motifs.star_row(c, w / 2, 122, 5, 19, 48)
    c.paragraph(40, 156, w - 80, p["text"], 24, font="bold", align="center", fill=pal.CREAM,
                shadow=(0, 1.2, (0, 0, 0, 160)))
    if p.get("note"):
        c.paragraph(40, 196, w - 80, p["note"], 16, align="center", fill=pal.alpha(pal.CREAM, 220))


# --- mini boards and diagrams -------------------------------------------------------
def mini_tile(c, name, x, y, s):
    c.push(x - s / 2, y - s / 2, s / tiles.CELL)
    if name in TILE_LETTERS:
        tiles.plain(c, TILE_LETTERS[name])
    elif name == "super":
        tiles.plain(c, "red")
        c.push(-7.5, -7.5, 1.0)
        tiles.super_ring(c, 70, 70)
        c.pop()
    elif name == "rocket":
        tiles.rocket(c)
    elif name == "clock":
        tiles.clock_cracker(c)
    elif name == "bomber":
        tiles.clock_cracker(c)
        for a in range(0, 360, 60):
            r = math.radians(a + 15)
            motifs.twinkle(c, 27.5 + math.cos(r) * 24, 27.5 + math.sin(r) * 24, 6, pal.SAFFRON)
    elif name == "timer":
        c.fill(ellipse(27.5, 27.5, 36), Paint.radial([(0, pal.alpha(pal.GOLD_LIGHT, 200)), (1, pal.alpha(pal.GOLD, 0))]))
        tiles.clock_cracker(c)
    c.pop()


def board_diagram(c, x, y, rows, s, path=(), bands=(), finger=True):
    """Draw a small board; rows are strings of tile letters, top row first; path is (col, row) cells."""
    n_rows, n_cols = len(rows), max(len(r) for r in rows)
    c.fill(rrect(x - 6, y - 6, x + n_cols * s + 6, y + n_rows * s + 6, 10), (16, 6, 34, 230),
           outline=pal.alpha(pal.GOLD, 160), outline_w=1.4)
    for kind, idx in bands:
        if kind == "row":
            c.fill(rrect(x - 2, y + idx * s, x + n_cols * s + 2, y + (idx + 1) * s, 6), pal.alpha(pal.GOLD, 70))
        elif kind == "col":
            c.fill(rrect(x + idx * s, y - 2, x + (idx + 1) * s, y + n_rows * s + 2, 6), pal.alpha(pal.GOLD, 70))
        elif kind == "block":
            cx, cy = idx
            c.fill(rrect(x + (cx - 1) * s, y + (cy - 1) * s, x + (cx + 2) * s, y + (cy + 2) * s, 8),
                   pal.alpha(pal.ORANGE, 90))
    centre = lambda col, row: (x + col * s + s / 2, y + row * s + s / 2)  # noqa: E731
    for r, line in enumerate(rows):
        for col, ch in enumerate(line):
            if ch == ".":
                continue
            name = {"S": "super", "K": "rocket", "C": "bomber", "T": "timer"}.get(ch, ch)
            shrink = 0.62 if (col, r) in path else 0.94
            if (col, r) in path:
                cx, cy = centre(col, r)
                c.fill(ellipse(cx, cy, s * 0.55), Paint.radial([(0, pal.alpha(pal.GOLD_LIGHT, 230)),
                                                                (1, pal.alpha(pal.ORANGE, 0))]))
            mini_tile(c, name, *centre(col, r), s * shrink)
    if len(path) > 1:
        pts = [centre(*cell) for cell in path]
        c.line(pts, pal.alpha(pal.PLUM_TEXT, 230), s * 0.16)
        c.line(pts, pal.GOLD_LIGHT, s * 0.08)
        for i, (px, py) in enumerate(pts):
            c.fill(ellipse(px + s * 0.3, py - s * 0.3, s * 0.17), pal.MARIGOLD, outline=pal.PLUM_TEXT, outline_w=1)
            c.text(px + s * 0.3, py - s * 0.3, str(i + 1), s * 0.2, fill=pal.PLUM_TEXT)
        if finger:
            fx, fy = pts[-1]
            _finger(c, fx + s * 0.15, fy + s * 0.25, s * 0.5)


def _finger(c, x, y, s):
    c.stroke(ellipse(x - s * 0.2, y - s * 0.3, s * 0.35), pal.alpha(pal.CREAM, 200), s * 0.08)
    c.fill(rrect(x - s * 0.32, y - s * 0.35, x - s * 0.08, y + s * 0.5, s * 0.12), pal.CREAM,
           outline=pal.PLUM_TEXT, outline_w=1)
    c.fill(rrect(x - s * 0.36, y + s * 0.1, x + s * 0.4, y + s * 0.95, s * 0.25), pal.CREAM,
           outline=pal.PLUM_TEXT, outline_w=1)


def arrow(c, x0, y, x1, colour=pal.GOLD):
    c.line([(x0, y), (x1 - 6, y)], colour, 4)
    c.fill(poly([(x1, y), (x1 - 10, y - 8), (x1 - 10, y + 8)]), colour)


def streak(c, x, y, n, s, lit):
    for i in range(n):
        cx = x + i * s * 1.3
        on = i < lit
        c.fill(ellipse(cx, y, s / 2), Paint.radial([(0, pal.GOLD_LIGHT), (1, pal.GOLD_DEEP)]) if on else (40, 18, 70),
               outline=pal.GOLD if on else pal.alpha(pal.GOLD, 120), outline_w=1.5)
        if on:
            widgets.icon(c, "yes", cx, y, s * 0.6, pal.PLUM_TEXT)


def art(c, kind, x, y, w, h):
    """An illustration fitted into the box (x, y, w, h)."""
    cx, cy = x + w / 2, y + h / 2
    if kind == "chain":
        s = min(w / 5.4, h / 3.3)
        board_diagram(c, cx - 2.5 * s, cy - 1.5 * s, ["RGBRP", "GPGBG", "RBRGR"], s, path=[(0, 0), (0, 2), (2, 2), (4, 2)])
    elif kind == "clear":
        s = min(h * 0.55, w / 7)
        for i in range(3):
            mini_tile(c, "P", cx - 2.15 * s + i * s, cy, s * 0.9)
        arrow(c, cx + 0.45 * s, cy, cx + 1.25 * s)
        for a in range(0, 360, 45):
            r = math.radians(a)
            motifs.twinkle(c, cx + 2.0 * s + math.cos(r) * s * 0.62, cy + math.sin(r) * s * 0.62, s * 0.16)
        c.text(cx + 2.0 * s, cy, "+180", s * 0.4, fill=pal.GOLD, stroke=(1.5, pal.PLUM_TEXT))
    elif kind == "super":
        s = min(h * 0.5, w / 8.5)
        for i in range(5):
            mini_tile(c, "R", cx - 3.7 * s + i * s * 0.92, cy, s * 0.85)
        arrow(c, cx + 0.9 * s, cy, cx + 2.0 * s)
        mini_tile(c, "super", cx + 2.9 * s, cy, s)
    elif kind == "bomber":
        s = min(h * 0.5, w / 8)
        mini_tile(c, "super", cx - 3.1 * s, cy, s * 0.9)
        c.text(cx - 2.15 * s, cy, "+", s * 0.6, fill=pal.GOLD)
        mini_tile(c, "super", cx - 1.2 * s, cy, s * 0.9)
        arrow(c, cx - 0.4 * s, cy, cx + 0.8 * s)
        mini_tile(c, "bomber", cx + 1.9 * s, cy, s * 1.1)
    elif kind == "lane":
        s = min(w / 7.4, h / 3.3)
        board_diagram(c, cx - 3.5 * s, cy - 1.5 * s, ["GRBPG", "BPKRB", "RGBGP"], s, bands=[("row", 1), ("col", 2)])
    elif kind == "blast":
        s = min(w / 5.4, h / 3.3)
        board_diagram(c, cx - 2.5 * s, cy - 1.5 * s, ["GRBPG", "BPCRB", "RGBGP"], s, bands=[("block", (2, 1))])
    elif kind == "timer":
        s = min(h * 0.8, w / 3)
        mini_tile(c, "timer", cx - 0.6 * s, cy, s)
        c.text(cx + 0.55 * s, cy, "+7 s", s * 0.42, fill=pal.GOLD_LIGHT, stroke=(2, pal.PLUM_TEXT),
               glow=(3, pal.alpha(pal.ORANGE, 200)))
    elif kind == "insane":
        bw = min(w * 0.9, h * 5.6)
        insane_badge(c, cx - bw / 2, cy - bw / 5.6 / 2, cx + bw / 2, cy + bw / 5.6 / 2, bright=True)
    elif kind == "streak":
        s = min(h * 0.8, w / 7)
        streak(c, cx - 2.6 * s, cy, 5, s, 5)
    else:
        raise ValueError("unknown illustration %r" % kind)


# The insane-bonus badge blinks 5.5 times a second. It stays dim, within a tenth of the maximum
# relative luminance of the night sky behind it, so its blinking is no flash, and small.
BADGE_FILL = (24, 6, 40, 210)
BADGE_RIM = (120, 30, 120)
BADGE_INK = (150, 28, 150)


def insane_badge(c, x0, y0, x1, y1, bright=False):
    """The badge in the box (x0, y0, x1, y1); `bright` for the help pictures that explain it."""
    h = y1 - y0
    ink = (236, 110, 220) if bright else BADGE_INK
    c.fill(rrect(x0, y0, x1, y1, h / 2), BADGE_FILL, outline=BADGE_RIM, outline_w=max(1.0, h * 0.05))
    label = "INSANE BONUS \u00d72"
    c.text((x0 + x1) / 2, (y0 + y1) / 2 + h * 0.02, label, fit_size(label, h * 0.56, (x1 - x0) - h * 0.9), fill=ink)


def insane_banner(c, w, h, p):
    """The picture the game centres on the window: clear but for the badge at params' `badge`,
    which lands above the clock bar between the score and the pause button."""
    insane_badge(c, *p["badge"])


# --- tip cards and help pages -------------------------------------------------------
def tip(c, w, h, p):
    motifs.panel(c, 4, 16, w - 4, h - 4, radius=22, title_band=44)
    motifs.diya(c, 62, 36, 26)
    label = "TIP %d OF %d" % (p["number"], p["of"])
    c.text(w / 2, 36, label, 22, fill=pal.PLUM_TEXT, shadow=(0, 1.2, pal.alpha(pal.GOLD_LIGHT, 200)))
    c.text(w / 2, 86, p["title"], fit_size(p["title"], 26, w - 60), fill=pal.GOLD, stroke=(1.6, pal.PLUM_TEXT),
           shadow=(0, 2, (0, 0, 0, 160)))
    art(c, p["art"], 30, 106, w - 60, 90)
    c.paragraph(34, 208, w - 68, p["text"], 17.5, align="center", fill=pal.CREAM, shadow=(0, 1.2, (0, 0, 0, 170)),
                leading=1.28)


def help_page(c, w, h, p):
    """A help page; the band from y 500 down stays clear for the MENU button the game lays over it."""
    motifs.panel(c, 4, 18, w - 4, h - 4, radius=26, title_band=52)
    c.text(w / 2, 44, p["title"], fit_size(p["title"], 28, w - 120), fill=pal.PLUM_TEXT,
           shadow=(0, 1.2, pal.alpha(pal.GOLD_LIGHT, 200)))
    c.text(w - 52, 44, "%d/%d" % (p["page"], p["of"]), 18, fill=pal.PLUM_TEXT)
    y = 88
    left, right = 44, w - 44
    for block in p["blocks"]:
        kind = block["type"]
        if kind == "art":
            art(c, block["art"], left, y, right - left, block["h"])
            y += block["h"] + 10
        elif kind == "text":
            y = c.paragraph(left, y, right - left, block["text"], block.get("size", 17), align=block.get("align", "left"),
                            fill=pal.CREAM, shadow=(0, 1.2, (0, 0, 0, 170)), leading=1.3) + 8
        elif kind == "item":
            # An icon tile at the left, a heading and a line or two beside it.
            ih = block.get("h", 84)
            motifs.inset(c, left - 8, y, right + 8, y + ih - 6, 12)
            mini_tile(c, block["tile"], left + 30, y + (ih - 6) / 2, 46)
            c.text(left + 66, y + 18, block["heading"], 18, anchor="lm", fill=pal.GOLD, stroke=(1.2, pal.PLUM_TEXT))
            c.paragraph(left + 66, y + 30, right - left - 70, block["text"], 14.5, fill=pal.CREAM, leading=1.25)
            y += ih
        elif kind == "heading":
            c.text(w / 2, y + 14, block["text"], fit_size(block["text"], 22, right - left), fill=pal.GOLD,
                   stroke=(1.4, pal.PLUM_TEXT), shadow=(0, 1.5, (0, 0, 0, 160)))
            y += 34
        else:
            raise ValueError("unknown help block %r" % kind)
    # Lamps along the foot of the page, under the MENU button's band.
    for i in range(5):
        motifs.diya(c, w / 2 + (i - 2) * 70, h - 38, 28)
    if y > p.get("content_bottom", 500):
        raise ValueError("help page %d runs into the button band (ends at %.0f)" % (p["page"], y))

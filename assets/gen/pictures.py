"""Painters for the stand-alone pictures, by the manifest's `kind`.

Each painter takes (canvas, width, height, params) in design points and draws
the whole picture. Screen positions the game uses (lattice, HUD, button rows)
arrive through params, in picture coordinates with the origin at the top left.
"""

from . import cards, motifs, tiles, widgets
from . import palette as pal
from .canvas import Paint, ellipse, rrect, star


def _frame_top(h, p, design_h=800):
    """Top of the design window (params' "frame", 800 points by default) inside a taller
    picture centred on the window; positions in params are in that window."""
    return (h - p.get("frame", design_h)) / 2.0


def menu_bg(c, w, h, p):
    top = _frame_top(h, p)
    fh = p.get("frame", 800)
    motifs.sky(c, w, h, "menu", frame=(top, fh))
    motifs.burst(c, 90, top + 90, 42, pal.ROSE, seed=1)
    motifs.burst(c, 400, top + 60, 34, pal.GOLD, seed=2)
    motifs.burst(c, 380, top + 300, 24, pal.SAFFRON, opacity=0.6, seed=3)
    motifs.garland(c, -10, w + 10, top - 6, 46, "menu")
    for x, y, s, col in ((46, 92, 46, pal.ORANGE), (434, 104, 50, pal.ROSE), (110, 56, 30, pal.MARIGOLD),
                         (370, 48, 28, pal.MARIGOLD)):
        motifs.lantern(c, x, top + y, s, col, string_to=0)
    _game_title(c, w / 2, top + 176, 1.0, p.get("tagline", True))
    # Soft light behind the button column (buttons centred at y 438, 528, 618 of the frame).
    c.fill(ellipse(w / 2, top + 530, 190, 150), Paint.radial([(0, pal.alpha(pal.ROSE, 60)), (1, pal.alpha(pal.ROSE, 0))]))
    motifs.skyline(c, w, top + fh + 2, 120, "menu", bottom=h)
    motifs.ledge(c, w, top + fh - 7, h, "menu")
    for x in range(30, int(w), 70):
        motifs.diya(c, x, top + fh - 18, 26)


def _game_title(c, x, y, k, tagline=True):
    c.fill(ellipse(x, y, 200 * k, 95 * k), Paint.radial([(0, pal.alpha(pal.ORANGE, 90)), (1, pal.alpha(pal.ORANGE, 0))]))
    motifs.title(c, x, y - 34 * k, "DRUMMEL", 58 * k)
    motifs.title(c, x, y + 30 * k, "FOSS", 66 * k, fill=pal.SAFFRON)
    if tagline:
        c.text(x, y + 82 * k, "chain the festival lights", 17 * k, font="regular", fill=pal.CREAM,
               shadow=(0, 1, (0, 0, 0, 160)))
    for dx, dy, r in ((-170, -50, 9), (165, -58, 11), (-150, 40, 7), (160, 30, 8)):
        motifs.twinkle(c, x + dx * k, y + dy * k, r * k)


def splash(c, w, h, p):
    top = _frame_top(h, p)
    fh = p.get("frame", 800)
    motifs.sky(c, w, h, "splash", stars=180, frame=(top, fh))
    for i, (x, y, r, col) in enumerate(((100, 150, 70, pal.ROSE), (380, 120, 60, pal.GOLD), (250, 60, 40, pal.SAFFRON),
                                        (70, 420, 40, pal.GOLD), (420, 400, 50, pal.ROSE))):
        motifs.burst(c, x, top + y, r, col, rays=20, seed=i)
    for x, y, s, col in ((52, 226, 54, pal.ORANGE), (428, 216, 56, pal.ROSE), (140, 170, 36, pal.MARIGOLD),
                         (340, 160, 40, pal.MARIGOLD)):
        motifs.lantern(c, x, top + y, s, col, string_to=0)
    motifs.garland(c, -10, w + 10, top - 4, 60, "splash")
    _game_title(c, w / 2, top + 360, 1.2)
    # A row of the four board tiles under the title.
    for i, col in enumerate(("red", "grey", "brown", "purple")):
        c.push(240 - 2 * 64 + i * 64 + 4, top + 500, 1.0)
        tiles.plain(c, col)
        c.pop()
    motifs.skyline(c, w, top + fh + 2, 150, "splash", bottom=h)
    motifs.ledge(c, w, top + fh - 14, h, "splash")
    for x in range(40, int(w), 80):
        motifs.diya(c, x, top + fh - 30, 32)


def board_bg(c, w, h, p):
    top = _frame_top(h, p, h)
    fh = p.get("frame", h)
    lx, ly = p["lattice"]
    cols, rows, cell = p["cols"], p["rows"], p["cell"]
    motifs.sky(c, w, h, "board", stars=120, frame=(top, fh))
    motifs.burst(c, 400, top + 150, 36, pal.GOLD, opacity=0.7, seed=4)
    motifs.burst(c, 70, top + 160, 28, pal.ROSE, opacity=0.6, seed=5)
    motifs.garland(c, -10, w + 10, top - 6, 30, "board")
    for x, y, s, col in ((232, 120, 34, pal.ORANGE), (300, 96, 26, pal.MARIGOLD), (190, 100, 24, pal.ROSE)):
        motifs.lantern(c, x, top + y + p.get("lantern_dy", 0), s, col, string_to=0)
    motifs.skyline(c, w, top + fh + 2, 110, "board", windows=True, bottom=h)
    if h > fh:
        motifs.ledge(c, w, top + fh - 26, h, "board")
    # The board frame round the lattice, with a cell pattern exactly under the tiles.
    x0, y0 = lx, top + ly
    x1, y1 = x0 + cols * cell, y0 + rows * cell
    rim = p["rim"]
    c.glow(rrect(x0 - rim, y0 - rim, x1 + rim, y1 + rim, 18), (0, 0, 0, 220), 8)
    c.fill(rrect(x0 - rim, y0 - rim, x1 + rim, y1 + rim, 18), Paint.linear([(0, pal.shade(pal.GOLD_DEEP, 0.9)),
                                                                            (1, pal.shade(pal.GOLD_DEEP, 0.55))]))
    c.stroke(rrect(x0 - rim + 1, y0 - rim + 1, x1 + rim - 1, y1 + rim - 1, 17), pal.GOLD_LIGHT, 1.6)
    c.fill(rrect(x0 - 5, y0 - 5, x1 + 5, y1 + 5, 12), (16, 6, 34, 245))
    for r in range(rows):
        for col in range(cols):
            shade = (60, 30, 96, 230) if (r + col) % 2 == 0 else (44, 20, 76, 230)
            cx0, cy0 = x0 + col * cell, y0 + r * cell
            c.fill(rrect(cx0 + 1.5, cy0 + 1.5, cx0 + cell - 1.5, cy0 + cell - 1.5, 8), shade)
    c.stroke(rrect(x0 - 5, y0 - 5, x1 + 5, y1 + 5, 12), pal.alpha(pal.GOLD, 140), 1.0)
    for (cx, cy) in ((x0 - rim, y0 - rim), (x1 + rim, y0 - rim), (x0 - rim, y1 + rim), (x1 + rim, y1 + rim)):
        motifs.twinkle(c, cx, cy, 9)
    for x in range(30, int(w), 84):
        motifs.diya(c, x + 12, top + fh - 40, 24)


def score_plate(c, w, h, p):
    """The box behind the score label; the game puts it where the label goes."""
    c.fill(rrect(1, 1, w - 1, h - 1, h * 0.42), (20, 8, 40, 170))
    c.stroke(rrect(1, 1, w - 1, h - 1, h * 0.42), pal.alpha(pal.GOLD, 170), 1.6)
    motifs.twinkle(c, 11, 7, 6)


def plain_screen(c, w, h, p):
    """Sky backdrop for the settings, credits and leaderboard pages, with a title."""
    top = _frame_top(h, p, h)
    fh = p.get("frame", h)
    motifs.sky(c, w, h, p["title"], frame=(top, fh))
    motifs.garland(c, -10, w + 10, top - 6, 34, p["title"])
    motifs.lantern(c, 52, top + 108, 40, pal.ORANGE, string_to=0)
    motifs.lantern(c, 428, top + 100, 44, pal.ROSE, string_to=0)
    motifs.skyline(c, w, top + fh + 2, 90, p["title"], bottom=h)
    ty = top + p["title_y"]
    motifs.title(c, w / 2, ty, p["title"], 40)
    if "panel" in p:
        x0, y0, x1, y1 = p["panel"]
        c.fill(rrect(x0, top + y0, x1, top + y1, 18), (18, 6, 38, 170))
        c.stroke(rrect(x0, top + y0, x1, top + y1, 18), pal.alpha(pal.GOLD, 150), 1.6)
    for cap in p.get("captions", []):
        widgets.icon(c, cap["icon"], 92, top + cap["y"], 26, pal.GOLD)
        c.text(114, top + cap["y"], cap["text"], 24, fill=pal.CREAM, anchor="lm", shadow=(0, 1.5, (0, 0, 0, 170)))


def dimmer(c, w, h, p):
    c.fill_all((0, 0, 0, p.get("alpha", 150)))


def solid(c, w, h, p):
    c.fill_all(tuple(p["rgba"]))


def clear(c, w, h, p):
    pass


def logo(c, w, h, p):
    """The studio logo: a crow-black medallion with a lantern, and the name."""
    cx, cy = 56, h / 2
    c.glow(ellipse(cx, cy, 44), pal.alpha(pal.ORANGE, 180), 6)
    c.fill(ellipse(cx, cy, 44), Paint.radial([(0, (70, 30, 110)), (1, (20, 8, 40))]), outline=pal.GOLD, outline_w=3)
    motifs.lantern(c, cx, cy + 4, 46, pal.MARIGOLD)
    c.fill(star(cx + 24, cy - 24, 7, 2.2, 4), pal.GOLD_LIGHT)
    c.text(112, h / 2 - 14, "CORVASHEL", cards.fit_size("CORVASHEL", 30, w - 116), anchor="lm", fill=pal.GOLD, stroke=(2, pal.PLUM_TEXT),
           shadow=(0, 2, (0, 0, 0, 150)))
    c.text(114, h / 2 + 22, "G A M E S", 20, anchor="lm", font="regular", fill=pal.CREAM,
           shadow=(0, 1.5, (0, 0, 0, 150)))


def button(c, w, h, p):
    widgets.button(c, w, h, p.get("label"), p.get("style", "gold"), p.get("pressed", False), p.get("icon"))


def round_button(c, w, h, p):
    widgets.round_button(c, w, p["icon"], p.get("style", "gold"), p.get("pressed", False))


def tab_button(c, w, h, p):
    widgets.tab_button(c, w, h, p["icon"], p.get("pressed", False))


def tile(c, w, h, p):
    tiles.plain(c, p["colour"])


def power_tile(c, w, h, p):
    form = p["form"]
    if form == "rocket":
        tiles.rocket(c)
    elif form == "clock":
        tiles.clock_cracker(c)
    elif form == "splash":
        tiles.splash(c, p["colour"])
    elif form == "star":
        tiles.star_power(c)
    elif form == "remover":
        tiles.remover(c, p["colour"])
    else:
        raise ValueError("unknown power tile form %r" % form)


def super_ring(c, w, h, p):
    tiles.super_ring(c, w, h)


def halo(c, w, h, p):
    tiles.halo(c, w, h)


def particle(c, w, h, p):
    tiles.particle(c, w, h, p["form"])


def timer_track(c, w, h, p):
    """The clock's rim. The game draws it over the bar, so its inside stays almost clear."""
    c.fill(rrect(0.5, 0.5, w - 0.5, h - 0.5, h / 2), (14, 4, 30, 70), outline=pal.GOLD, outline_w=1.6)
    c.fill(rrect(3, 3, w - 3, h * 0.45, h / 3), (255, 255, 255, 22))


def timer_bar(c, w, h, p):
    """The clock's fill; drawn inset by the track's rim so both share their lower-left corner."""
    m = p.get("inset", 3)
    c.fill(rrect(m, m, w - m, h - m, (h - 2 * m) / 2),
           Paint.linear([(0, pal.GOLD_LIGHT), (0.5, pal.MARIGOLD), (1, pal.ORANGE)]))
    c.fill(rrect(m + 3, m + 1.2, w - m - 3, m + (h - 2 * m) * 0.4, (h - 2 * m) / 4), (255, 255, 255, 110))
    for x in range(int(m + 14), int(w - m), 28):
        c.fill(ellipse(x, h / 2, 1.3), pal.alpha(pal.CREAM, 200))


def cue(c, w, h, p):
    """READY / GO! / TIME'S UP! cue: big outlined letters on a sparkling ribbon."""
    col = tuple(p.get("colour", pal.MARIGOLD))
    c.fill(ellipse(w / 2, h / 2, w / 2, h / 2), Paint.radial([(0, pal.alpha(col, 120)), (1, pal.alpha(col, 0))]))
    motifs.ribbon(c, 30, h * 0.3, w - 30, h * 0.72, pal.shade(col, 0.7))
    size = cards.fit_size(p["label"], 64, w - 70)
    c.text(w / 2, h / 2 - 2, p["label"], size, fill=pal.CREAM, stroke=(4, pal.PLUM_TEXT),
           shadow=(0, 3, (0, 0, 0, 160)), glow=(6, pal.alpha(col, 220)))
    for dx, dy, r in ((-0.42, -0.3, 10), (0.44, -0.28, 12), (0.38, 0.36, 8), (-0.4, 0.34, 7)):
        motifs.twinkle(c, w / 2 + dx * w, h / 2 + dy * h, r)


def track(c, w, h, p):
    c.fill(rrect(0.5, 0.5, w - 0.5, h - 0.5, h / 2), (14, 4, 30, 235), outline=pal.GOLD, outline_w=1.5)
    c.fill(rrect(4, h / 2 - 2, w - 4, h / 2 + 2, 2), Paint.linear([(0, pal.MARIGOLD), (1, pal.ROSE)], (4, 0), (w - 4, 0)))


def knob(c, w, h, p):
    pressed = p.get("pressed", False)
    r = w / 2 - 2
    if pressed:
        c.fill(ellipse(w / 2, h / 2, w / 2), Paint.radial([(0, pal.alpha(pal.GOLD, 200)), (1, pal.alpha(pal.GOLD, 0))]))
        r = w / 2 - 6
    c.glow(ellipse(w / 2, h / 2 + 2, r), (0, 0, 0, 150), 2)
    top, bottom = (pal.GOLD_LIGHT, pal.GOLD_DEEP) if not pressed else (pal.shade(pal.GOLD_LIGHT, 0.85), pal.GOLD_DEEP)
    c.fill(ellipse(w / 2, h / 2, r), Paint.linear([(0, top), (1, bottom)]), outline=pal.PLUM_TEXT, outline_w=2)
    c.fill(star(w / 2, h / 2, r * 0.55, r * 0.22, 5), pal.PLUM_TEXT if pressed else pal.shade(pal.GOLD_DEEP, 0.7))


def stripe(c, w, h, p):
    """A leaderboard row: a translucent band with a medallion for the rank at x 60."""
    c.fill(rrect(6, 4, w - 6, h - 4, 14), Paint.linear([(0, (90, 36, 120, 210)), (1, (50, 16, 80, 210))]))
    c.stroke(rrect(6, 4, w - 6, h - 4, 14), pal.alpha(pal.GOLD, 170), 1.4)
    c.fill(ellipse(60, h / 2, 22), Paint.radial([(0, pal.GOLD_DEEP), (1, pal.shade(pal.GOLD_DEEP, 0.55))]),
           outline=pal.GOLD_LIGHT, outline_w=1.6)
    c.stroke(rrect(82, 10, 128, h - 10, 6), pal.alpha(pal.GOLD, 120), 1.0)


def panel(c, w, h, p):
    cards.panel(c, w, h, p)


PAINTERS = {
    "menu_bg": menu_bg,
    "splash": splash,
    "board_bg": board_bg,
    "score_plate": score_plate,
    "screen_bg": plain_screen,
    "dimmer": dimmer,
    "solid": solid,
    "clear": clear,
    "logo": logo,
    "button": button,
    "round_button": round_button,
    "tab_button": tab_button,
    "tile": tile,
    "power_tile": power_tile,
    "super_ring": super_ring,
    "halo": halo,
    "particle": particle,
    "timer_track": timer_track,
    "timer_bar": timer_bar,
    "cue": cue,
    "insane_banner": cards.insane_banner,
    "track": track,
    "knob": knob,
    "stripe": stripe,
    "panel": panel,
    "tip": cards.tip,
    "help_page": cards.help_page,
}

# Kinds that are flat fills gain nothing from supersampling.
FLAT = {"dimmer", "solid", "clear"}

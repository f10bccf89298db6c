"""The festival-night colours every picture draws from."""

NIGHT_TOP = (14, 8, 40)
NIGHT_MID = (36, 16, 74)
NIGHT_LOW = (74, 24, 92)
HORIZON = (150, 54, 92)
SILHOUETTE = (20, 8, 34)

GOLD = (255, 204, 82)
GOLD_LIGHT = (255, 236, 160)
GOLD_DEEP = (206, 132, 22)
MARIGOLD = (255, 160, 30)
ORANGE = (255, 110, 36)
SAFFRON = (255, 182, 72)
CREAM = (255, 246, 222)
ROSE = (236, 72, 120)

PLUM_TEXT = (62, 16, 58)
PANEL_TOP = (62, 24, 96, 244)
PANEL_BOTTOM = (34, 12, 64, 244)
PANEL_INSET = (22, 8, 44, 200)

# Board colours with their light and dark shades: (base, light, dark).
TILE = {
    "red": ((228, 50, 46), (255, 138, 110), (128, 14, 26)),
    "grey": ((170, 180, 200), (244, 247, 252), (82, 90, 114)),
    "brown": ((170, 100, 44), (232, 170, 104), (86, 46, 16)),
    "purple": ((150, 72, 224), (214, 162, 255), (70, 22, 132)),
    "violet": ((112, 84, 236), (178, 168, 255), (44, 28, 140)),
}

# Button fills: (top, bottom, rim, text colour).
BUTTON = {
    "gold": ((255, 214, 96), (242, 132, 22), (120, 52, 8), PLUM_TEXT),
    "plum": ((150, 58, 170), (86, 22, 112), (255, 204, 82), CREAM),
    "rose": ((255, 110, 130), (196, 30, 84), (255, 214, 120), CREAM),
    "teal": ((70, 196, 188), (20, 110, 122), (255, 214, 120), CREAM),
}


def shade(c, f):
    """Scale a colour toward black (f < 1) or white (f > 1), keeping alpha."""
    rgb = c[:3]
    if f <= 1:
        out = tuple(int(v * f) for v in rgb)
    else:
        out = tuple(int(v + (255 - v) * (f - 1)) for v in rgb)
    return out + tuple(c[3:])


def alpha(c, a):
    return (c[0], c[1], c[2], int(a))

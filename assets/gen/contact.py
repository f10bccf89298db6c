"""A contact sheet of the 800x480 set: the main screens laid out as the game places them.

Positions use the game's own rules on a 480 x 800 window, origin at the lower
left, so the sheet doubles as a check that pictures and layout agree.
"""

import os
import plistlib
import random
import re

from PIL import Image, ImageDraw, ImageFont

from . import text as textmod

SET = "and800x480"
W, H = 480, 800
SCALE = 0.75
GAP = 16
CAPTION = 30


class Screen:
    def __init__(self, root):
        self.root = root
        self.img = Image.new("RGBA", (W, H), (0, 0, 0, 255))
        self._atlas = {}

    def pic(self, name):
        return Image.open(os.path.join(self.root, name)).convert("RGBA")

    def frame(self, name):
        for plist in ("Effects1.plist", "Effects2.plist", "Loading.plist"):
            if plist not in self._atlas:
                with open(os.path.join(self.root, plist), "rb") as fh:
                    doc = plistlib.load(fh)
                self._atlas[plist] = (doc, self.pic(doc["metadata"]["textureFileName"]))
            doc, tex = self._atlas[plist]
            if name in doc["frames"]:
                x, y, w, h = map(int, re.findall(r"-?\d+", doc["frames"][name]["frame"]))
                return tex.crop((x, y, x + w, y + h))
        raise KeyError(name)

    def put(self, im, x, y, anchor=(0.5, 0.5), scale=1.0, opacity=1.0, into=None):
        """Place im with its anchor at (x, y), y measured up from the bottom of `into` (the window)."""
        if isinstance(im, str):
            im = self.pic(im)
        if scale != 1.0:
            im = im.resize((max(1, round(im.width * scale)), max(1, round(im.height * scale))), Image.LANCZOS)
        if opacity < 1.0:
            im = im.copy()
            im.putalpha(im.getchannel("A").point(lambda v: int(v * opacity)))
        target = into if into is not None else self.img
        left = int(round(x - anchor[0] * im.width))
        top = int(round(target.height - y - (1 - anchor[1]) * im.height))
        layer = Image.new("RGBA", target.size, (0, 0, 0, 0))
        layer.paste(im, (left, top))
        out = Image.alpha_composite(target, layer)
        if into is None:
            self.img = out
        return out

    def label(self, s, font_file, size, colour, x, y, into=None):
        target = into if into is not None else self.img
        m = Image.new("L", target.size, 0)
        ImageDraw.Draw(m).text((x, target.height - y), s, font=_font(os.path.join(self.root, font_file), size),
                               fill=255, anchor="mm")
        lay = Image.new("RGBA", target.size, colour + (255,))
        lay.putalpha(m)
        out = Image.alpha_composite(target, lay)
        if into is None:
            self.img = out
        return out


def _font(path, size):
    return ImageFont.truetype(path, size)


def _menu(s):
    s.put("Menu_bg.png", W / 2, H / 2)
    for name, y in (("Menu_btn_P_1.png", 362), ("Menu_btn_I_1.png", 272), ("Menu_btn_SOn_1.png", 182)):
        s.put(name, 240, y)


def _board(s, chain=True):
    s.put("ingame_BG.png", W / 2, H / 2)
    rng = random.Random(7)
    names = ["ingame_tile_1.png", "ingame_tile_2.png", "ingame_tile_3.png", "ingame_tile_5.png"]
    chain_cells = {(1, 2), (1, 5), (4, 5)} if chain else set()
    special = {(3, 1): "rocket", (5, 6): "bomber", (0, 7): "timer", (6, 3): "super"}
    for c in range(7):
        for r in range(8):
            x, y = 77 + 55 * c, 145 + 55 * r
            kind = special.get((c, r))
            if (c, r) in chain_cells:
                s.put("ingame_PU_glow.png", x, y)
                s.put("ingame_tile_1.png", x, y, scale=0.6)
            elif kind == "rocket":
                s.put("ingame_PU_rocket.png", x, y)
                s.put(s.frame("greenBSpar03.png"), x, y)
            elif kind == "bomber":
                s.put("ingame_PU_time.png", x, y)
                s.put(s.frame("greenBombSpar02.png"), x, y)
            elif kind == "timer":
                s.put("ingame_PU_glow.png", x, y, opacity=0.6)
                s.put("ingame_PU_time.png", x, y)
            elif kind == "super":
                s.put("ingame_tile_3.png", x, y)
                s.put("ingame_tile_super.png", x, y)
            else:
                s.put(rng.choice(names), x, y)
    # The rim goes over the bar, as on the board.
    bar = s.pic("ingame_timer.png")
    s.put(bar.crop((0, 0, int(bar.width * 0.7), bar.height)), 32, 590, anchor=(0, 0))
    s.put("ingame_timer_bg.png", 32, 590, anchor=(0, 0))
    s.label("12340", "arial.ttf", 24, (255, 168, 0), W / 4 - 4, H - 46)
    s.put("ingame_btn_pause_1.png", 433, H - 46)


def _dim(s):
    s.put("alpha.png", W / 2, H / 2)


def _tip(s):
    _board(s, chain=False)
    _dim(s)
    s.put("tips_4.png", W / 2, H / 2)


def _pause(s):
    _board(s)
    _dim(s)
    panel = s.pic("paused_bg.png")
    for k, name in enumerate(("paused_btn_SOn_1.png", "paused_btn_M_1.png", "paused_btn_rst_1.png", "paused_btn_rs_2.png")):
        b = s.pic(name)
        panel = s.put(b, panel.width / 2, 45 + k * (b.height + 6), into=panel)
    s.put(panel, W / 2, H / 2)


def _result(s):
    s.put("Menu_bg.png", W / 2, H / 2)
    panel = s.pic("gameO_bg.png")
    P = panel.width
    bw = s.pic("gameO_btn_P_1.png").width
    for name, x in (("gameO_btn_P_1.png", P - bw + 10), ("gameO_btn_menu_1.png", P / 2), ("gameO_btn_fb_1.png", bw - 10)):
        panel = s.put(name, x, 70, into=panel)
    panel = s.label("12340", "tahomabd.ttf", 19, (255, 168, 0), P / 2, 274.92, into=panel)
    panel = s.label("25880", "tahomabd.ttf", 19, (255, 168, 0), P / 2, 184.92, into=panel)
    s.put(panel, W / 2, H / 2 - 40)


def _exit(s):
    _menu(s)
    _dim(s)
    panel = s.pic("PU_bg.png")
    n = s.pic("PU_btnN.png")
    panel = s.put(n, panel.width / 2 - n.width / 2 - 20, 60, into=panel)
    panel = s.put("PU_btnY.png", panel.width / 2 + n.width / 2 + 20, 60, into=panel)
    s.put(panel, W / 2, H / 2)


def _rate(s):
    _menu(s)
    s.put(Image.new("RGBA", (W, H), (0, 0, 0, 150)), W / 2, H / 2)
    win = s.pic("PU_4.png")
    b1, b2 = s.pic("PU_4_btn_1.png"), s.pic("PU_4_btn_2a.png")
    row_w = b1.width + 20 + b2.width
    cx, cy = win.width / 2, b1.height / 2 + 16
    win = s.put(b1, cx - row_w / 2 + b1.width / 2, cy, into=win)
    win = s.put(b2, cx + row_w / 2 - b2.width / 2, cy, into=win)
    s.put(win, W / 2, H / 2)


def _help(s):
    _menu(s)
    _dim(s)
    s.put("instruction_1.png", W / 2, H / 2)
    right = s.pic("instruction_btn_right.png")
    s.put(right, W - right.width / 2, H / 2)
    s.put("instruction_btn_menu.png", W / 2, H / 2 - 208)


SCREENS = [("Main menu", _menu), ("Board in play", _board), ("Tip before a round", _tip), ("Pause overlay", _pause),
           ("Round result", _result), ("Exit confirmation", _exit), ("Rating prompt", _rate), ("Help page 1", _help)]


def compose(manifest, set_dir, out_file, columns=4):
    tiles = []
    for title, fn in SCREENS:
        s = Screen(set_dir)
        fn(s)
        tiles.append((title, s.img.resize((int(W * SCALE), int(H * SCALE)), Image.LANCZOS)))
    tw, th = int(W * SCALE), int(H * SCALE)
    rows = (len(tiles) + columns - 1) // columns
    sheet = Image.new("RGBA", (GAP + columns * (tw + GAP), GAP + rows * (th + CAPTION + GAP)), (24, 14, 36, 255))
    d = ImageDraw.Draw(sheet)
    font = textmod.load_font("bold", 17)
    for i, (title, im) in enumerate(tiles):
        x = GAP + (i % columns) * (tw + GAP)
        y = GAP + (i // columns) * (th + CAPTION + GAP)
        sheet.paste(im, (x, y + CAPTION))
        d.text((x + 2, y + CAPTION / 2), title, font=font, fill=(255, 214, 120), anchor="lm")
    os.makedirs(os.path.dirname(os.path.abspath(out_file)), exist_ok=True)
    sheet.convert("RGB").save(out_file, format="PNG", optimize=True)

#!/usr/bin/python3
"""Checks the generated art sets against the manifest and the game's layout rules.

    DF_ASSETS=build/assets /usr/bin/python3 assets/test_manifest.py

The set checks need the generated sets under $DF_ASSETS; the layout and
manifest checks need only the manifest.
"""

import base64
import gzip
import io
import json
import os
import plistlib
import re
import sys
import tempfile
import unittest

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from gen import audio, build, widgets  # noqa: E402
from gen import text as textmod  # noqa: E402
from gen.canvas import Canvas  # noqa: E402
from gen.manifest import ArtSet, ManifestError, load  # noqa: E402

MANIFEST = os.path.join(HERE, "manifest.json")
SETS_ROOT = os.environ.get("DF_ASSETS", os.path.join(HERE, "..", "build", "assets"))
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def animation_frames(prefix, count):
    """Frame names as the frame animation layer formats them: two digits up to 9, then plain."""
    return [("%s0%d.png" if i <= 9 else "%s%d.png") % (prefix, i) for i in range(1, count + 1)]


POWER_FRAMES = ["POWERUPS/%s.png" % n for n in ("r16", "b16", "y16", "p16", "laneclearx", "r_x", "b_x", "y_x", "p_x")]

# Every atlas frame the game looks up by name.
GAME_FRAMES = (
    POWER_FRAMES
    + animation_frames("greenBSpar", 6) + animation_frames("greenBombSpar", 6)
    + animation_frames("greenBombBlast", 11) + animation_frames("Effect/effect0100", 12)
    + animation_frames("Loading_00", 18)
    + ["back_btn.png", "back_ro.png"]
    + [("credits/credits_0%d.png" if i <= 9 else "credits/credits_%d.png") % i for i in range(1, 18)]
)

PARTICLE_KEYS = (
    "maxParticles duration emitterType particleLifespan particleLifespanVariance angle angleVariance speed "
    "speedVariance gravityx gravityy radialAcceleration radialAccelVariance tangentialAcceleration "
    "tangentialAccelVariance sourcePositionVariancex sourcePositionVariancey startParticleSize "
    "startParticleSizeVariance finishParticleSize finishParticleSizeVariance rotationStart rotationStartVariance "
    "rotationEnd rotationEndVariance startColorRed startColorGreen startColorBlue startColorAlpha "
    "startColorVarianceRed startColorVarianceGreen startColorVarianceBlue startColorVarianceAlpha finishColorRed "
    "finishColorGreen finishColorBlue finishColorAlpha finishColorVarianceRed finishColorVarianceGreen "
    "finishColorVarianceBlue finishColorVarianceAlpha maxRadius maxRadiusVariance minRadius rotatePerSecond "
    "rotatePerSecondVariance blendFuncSource blendFuncDestination").split()
GAME_PARTICLES = ["Green_blast.plist", "Red_blast.plist", "Blue_blast.plist", "White_blast.plist",
                  "lotus_blast.plist", "Fireworks_impact.plist", "timerTile.plist"]


def manifest():
    return load(MANIFEST, set(build.PAINTERS), set(audio.SOUNDS))


def rect_of(s):
    x, y, w, h = map(int, re.findall(r"-?\d+", s))
    return x, y, w, h


def is_mp3(head):
    if head[:3] == b"ID3":
        return True
    # Frame sync (11 bits set) and layer bits 01 (Layer III).
    return len(head) >= 2 and head[0] == 0xFF and (head[1] & 0xE0) == 0xE0 and (head[1] >> 1) & 0x3 == 1


class GeneratedSets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.m = manifest()
        if not os.path.isfile(os.path.join(SETS_ROOT, ".stamp")):
            msg = "no generated sets under %s (build the df_assets target)" % SETS_ROOT
            # Named explicitly (as ctest does), missing sets are a failure, not a skip.
            if "DF_ASSETS" in os.environ:
                raise AssertionError(msg)
            raise unittest.SkipTest(msg)

    def each_set(self):
        for s in self.m.sets:
            yield s, os.path.join(SETS_ROOT, s.dir)

    def check_png(self, path, want_size):
        with open(path, "rb") as fh:
            data = fh.read()
        self.assertEqual(data[:8], PNG_MAGIC, path)
        im = Image.open(io.BytesIO(data))
        im.load()
        self.assertEqual(im.mode, "RGBA", path)
        self.assertEqual(im.size, want_size, path)
        return im

    def test_every_picture_decodes_at_its_pixel_size(self):
        for s, root in self.each_set():
            for p in self.m.pictures:
                with self.subTest(set=s.dir, picture=p["name"]):
                    self.check_png(os.path.join(root, p["name"]), s.size(p["size"]))

    def test_atlases_hold_their_frames_inside_the_texture_without_overlap(self):
        for s, root in self.each_set():
            for a in self.m.atlases:
                with self.subTest(set=s.dir, atlas=a["plist"]):
                    with open(os.path.join(root, a["plist"]), "rb") as fh:
                        doc = plistlib.load(fh)
                    meta = doc["metadata"]
                    self.assertEqual(meta["format"], 2)
                    self.assertEqual(meta["textureFileName"], a["texture"])
                    W, H = map(int, re.findall(r"\d+", meta["size"]))
                    self.assertLessEqual(max(W, H), 2048)
                    self.check_png(os.path.join(root, a["texture"]), (W, H))
                    self.assertEqual(set(doc["frames"]), {f["name"] for f in a["frames"]})
                    pad = a.get("padding", 2)
                    rects = []
                    for f in a["frames"]:
                        fr = doc["frames"][f["name"]]
                        x, y, w, h = rect_of(fr["frame"])
                        self.assertEqual((w, h), s.size(f["size"]), f["name"])
                        self.assertFalse(fr["rotated"], f["name"])
                        self.assertEqual(fr["offset"], "{0,0}")
                        self.assertEqual(fr["sourceSize"], "{%d,%d}" % (w, h))
                        self.assertTrue(x >= 0 and y >= 0 and x + w <= W and y + h <= H, f["name"])
                        rects.append((f["name"], x, y, w, h))
                    for i, (n1, x1, y1, w1, h1) in enumerate(rects):
                        for n2, x2, y2, w2, h2 in rects[i + 1:]:
                            apart = (x1 + w1 + pad <= x2 or x2 + w2 + pad <= x1 or
                                     y1 + h1 + pad <= y2 or y2 + h2 + pad <= y1)
                            self.assertTrue(apart, "%s and %s closer than %d px" % (n1, n2, pad))

    def test_every_frame_the_game_looks_up_is_in_an_atlas(self):
        for s, root in self.each_set():
            names = set()
            for a in self.m.atlases:
                with open(os.path.join(root, a["plist"]), "rb") as fh:
                    names |= set(plistlib.load(fh)["frames"])
            missing = [n for n in GAME_FRAMES if n not in names]
            self.assertEqual(missing, [], s.dir)

    def test_particle_descriptions_parse_and_find_their_texture(self):
        embedded = 0
        for s, root in self.each_set():
            for name in GAME_PARTICLES:
                with self.subTest(set=s.dir, particle=name):
                    with open(os.path.join(root, name), "rb") as fh:
                        doc = plistlib.load(fh)
                    for k in PARTICLE_KEYS:
                        self.assertIn(k, doc)
                        self.assertIsInstance(doc[k], (int, float), k)
                        self.assertNotIsInstance(doc[k], bool, k)
                    self.assertIn(doc["emitterType"], (0, 1))
                    self.assertGreater(doc["maxParticles"], 0)
                    if "textureImageData" in doc:
                        embedded += 1
                        png = gzip.decompress(base64.b64decode(doc["textureImageData"]))
                        Image.open(io.BytesIO(png)).load()
                    else:
                        Image.open(os.path.join(root, doc["textureFileName"])).load()
        self.assertGreater(embedded, 0, "no particle description carries an embedded texture")

    def test_sounds_are_mp3(self):
        for s, root in self.each_set():
            for snd in self.m.sounds:
                with self.subTest(set=s.dir, sound=snd["name"]):
                    path = os.path.join(root, snd["name"])
                    self.assertGreater(os.path.getsize(path), 0)
                    with open(path, "rb") as fh:
                        self.assertTrue(is_mp3(fh.read(4)), path)

    def test_sounds_tell_the_decoder_their_delay_and_padding(self):
        # The Info (or Xing) tag of lame's first frame, with the LAME header that carries the
        # encoder delay and padding; without it the menu music's loop has a gap.
        for s, root in self.each_set():
            for snd in self.m.sounds:
                with self.subTest(set=s.dir, sound=snd["name"]):
                    with open(os.path.join(root, snd["name"]), "rb") as fh:
                        head = fh.read(400)
                    tag = max(head.find(b"Info"), head.find(b"Xing"))
                    self.assertGreaterEqual(tag, 0)
                    self.assertGreater(head.find(b"LAME", tag), tag)

    def test_fonts_are_the_dejavu_faces(self):
        for s, root in self.each_set():
            for f in self.m.fonts:
                with self.subTest(set=s.dir, font=f["name"]):
                    with open(os.path.join(root, f["name"]), "rb") as a, open(f["source"], "rb") as b:
                        data = a.read()
                        self.assertEqual(data, b.read())
                    self.assertEqual(data[:4], b"\x00\x01\x00\x00")


class Layout(unittest.TestCase):
    """The game places pictures by their real sizes; these rules keep the screens whole."""

    @classmethod
    def setUpClass(cls):
        cls.m = manifest()
        cls.size = {p["name"]: tuple(p["size"]) for p in cls.m.pictures}
        cls.size.update({f["name"]: tuple(f["size"]) for a in cls.m.atlases for f in a["frames"]})

    def test_board_and_power_tiles_fill_a_55_point_cell(self):
        cells = ["ingame_tile_1.png", "ingame_tile_2.png", "ingame_tile_3.png", "ingame_tile_5.png",
                 "ingame_PU_rocket.png", "ingame_PU_time.png", "character_blank.png"] + POWER_FRAMES
        for n in cells:
            self.assertEqual(self.size[n], (55, 55), n)
        self.assertNotIn("ingame_tile_4.png", self.size)

    def test_rating_window_covers_the_exit_buttons(self):
        # Both centred on the screen: the exit panel with its buttons at y 60, x = P/2 -/+ (N/2 + 20).
        for win_h in (720, 740, 768, 800, 854):
            cx, cy = 240.0, win_h / 2.0
            pw, ph = self.size["PU_bg.png"]
            nw, nh = self.size["PU_btnN.png"]
            yw, yh = self.size["PU_btnY.png"]
            left, bottom = cx - pw / 2, cy - ph / 2
            buttons = [(left + pw / 2 - nw / 2 - 20, bottom + 60, nw, nh), (left + pw / 2 + nw / 2 + 20, bottom + 60, yw, yh)]
            rw, rh = self.size["PU_4.png"]
            for bx, by, bw, bh in buttons:
                with self.subTest(window_height=win_h, button=(bx, by)):
                    self.assertTrue(cx - rw / 2 <= bx - bw / 2 and bx + bw / 2 <= cx + rw / 2)
                    self.assertTrue(cy - rh / 2 <= by - bh / 2 and by + bh / 2 <= cy + rh / 2)

    def test_rating_buttons_sit_inside_their_window(self):
        rw, rh = self.size["PU_4.png"]
        b1w, b1h = self.size["PU_4_btn_1.png"]
        b2w, b2h = self.size["PU_4_btn_2.png"]
        row = b1w + 20 + b2w
        self.assertLessEqual(row, rw)
        self.assertLessEqual(b1h / 2 + 16 + max(b1h, b2h) / 2, rh)

    def test_result_buttons_stay_apart_inside_the_panel(self):
        P, ph = self.size["gameO_bg.png"]
        bw, bh = self.size["gameO_btn_P_1.png"]
        centres = [bw - 10, P / 2, P - bw + 10]  # Share, Menu, Retry
        for a, b in zip(centres, centres[1:]):
            self.assertLessEqual(a + bw / 2, b - bw / 2, "result buttons overlap")
        self.assertGreaterEqual(centres[0] - bw / 2, 0)
        self.assertLessEqual(centres[-1] + bw / 2, P)
        self.assertLessEqual(P, 480)
        # The two numbers are printed at 274.92 and 184.92; both must clear the buttons' row at y 70.
        self.assertGreater(184.92 - 12, 70 + bh / 2)
        self.assertLess(274.92 + 12, ph)

    def test_pause_column_fits_its_panel(self):
        pw, ph = self.size["paused_bg.png"]
        names = ["paused_btn_SOn_1.png", "paused_btn_M_1.png", "paused_btn_rst_1.png", "paused_btn_rs_1.png"]
        H = self.size[names[0]][1]
        for n in names + ["paused_btn_SOff_1.png"]:
            self.assertEqual(self.size[n][1], H, n)
            self.assertLessEqual(self.size[n][0], pw, n)
        self.assertLess(45 + 3 * (H + 6) + H / 2, ph)

    def test_menu_buttons_do_not_touch(self):
        ys = [362, 272, 182]
        for n in ("Menu_btn_P_1.png", "Menu_btn_I_1.png", "Menu_btn_SOn_1.png", "Menu_btn_SOff_1.png"):
            w, h = self.size[n]
            self.assertLessEqual(w, 480, n)
            self.assertLess(h, min(a - b for a, b in zip(ys, ys[1:])), n)

    def test_help_pages_are_numbered_in_the_order_the_game_shows_them(self):
        # The help layer shows instruction_1, then instruction_3, then instruction_2.
        shown = ["instruction_1.png", "instruction_3.png", "instruction_2.png"]
        by_name = {p["name"]: p for p in self.m.pictures}
        for n, name in enumerate(shown, 1):
            params = by_name[name]["params"]
            self.assertEqual((params["page"], params["of"]), (n, len(shown)), name)

    def test_button_labels_keep_clear_of_their_icons(self):
        buttons = [p for p in self.m.pictures if p["kind"] == "button" and p.get("params", {}).get("icon")
                   and p["params"].get("label")]
        self.assertGreater(len(buttons), 10)
        for p in buttons:
            w, h = p["size"]
            label, pressed = p["params"]["label"], p["params"].get("pressed", False)
            with self.subTest(button=p["name"]):
                ix, isz, tx, size, cy = widgets.icon_label_layout(w, h, label, pressed)
                # The icon alone, drawn at 4 pixels a point, measured where its ink ends.
                c = Canvas(w, h, (w * 4, h * 4), 4)
                widgets.icon(c, p["params"]["icon"], ix, cy, isz, (0, 0, 0, 255))
                icon_right = c.render().getbbox()[2] / 4.0
                label_left = tx - textmod.width(label, "bold", size) / 2
                self.assertGreaterEqual(label_left - icon_right, 6, "%.1f points apart" % (label_left - icon_right))

    def test_the_result_panel_hides_the_menu_pictures_tagline(self):
        # Both centred on the window, the panel 40 points lower; compared at one point a pixel.
        s = self.m.set_named("and800x480")
        by_name = {p["name"]: p for p in self.m.pictures}
        for bg_name in ("Menu_bg.png", "Menu_bg_hd.png"):
            with self.subTest(background=bg_name):
                entry = by_name[bg_name]
                plain = dict(entry, params=dict(entry.get("params", {}), tagline=False))
                bg, untitled = build.render(entry, s), build.render(plain, s)
                panel = build.render(by_name["gameO_bg.png"], s)
                left = (bg.width - panel.width) // 2
                top = (bg.height - panel.height) // 2 + 40
                diff = ImageChops.difference(bg.convert("RGB"), untitled.convert("RGB")).convert("L")
                tagline = [(x, y) for y in range(diff.height) for x in range(diff.width) if diff.getpixel((x, y)) > 24]
                self.assertGreater(len(tagline), 100)
                shown = [(x, y) for x, y in tagline
                         if not (0 <= x - left < panel.width and 0 <= y - top < panel.height)
                         or panel.getpixel((x - left, y - top))[3] < 250]
                self.assertEqual(shown, [], "%d pixels of the tagline show" % len(shown))

    def test_pressed_pictures_match_their_normal_size(self):
        pairs = [(n, n[:-6] + "_2.png") for n in self.size if n.endswith("_1.png") and n[:-6] + "_2.png" in self.size]
        pairs += [("PU_4_btn_1.png", "PU_4_btn_1a.png"), ("PU_4_btn_2.png", "PU_4_btn_2a.png"),
                  ("back_btn.png", "back_ro.png"), ("leaderboard_sign.png", "leaderboard_sign_ro.png"),
                  ("leaderboard_challenge.png", "leaderboard_challenge_ro.png")]
        self.assertGreater(len(pairs), 15)
        for a, b in pairs:
            self.assertEqual(self.size[a], self.size[b], (a, b))


class ManifestRules(unittest.TestCase):
    def test_points_round_half_up_to_pixels(self):
        cases = [((320, 480), 55, 37), ((320, 480), 4, 3), ((480, 480), 55, 55), ((800, 480), 55, 92),
                 ((1080, 480), 90, 203), ((1080, 480), 854, 1922), ((1080, 480), 22, 50), ((320, 480), 1, 1)]
        for scale, pts, want in cases:
            with self.subTest(scale=scale, points=pts):
                self.assertEqual(ArtSet("x", *scale).px(pts), want)

    def bad(self, mutate, message):
        with open(MANIFEST, encoding="utf-8") as fh:
            data = json.load(fh)
        mutate(data)
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as fh:
            json.dump(data, fh)
        try:
            with self.assertRaises(ManifestError) as cm:
                load(fh.name, set(build.PAINTERS), set(audio.SOUNDS))
            self.assertIn(message, str(cm.exception))
        finally:
            os.unlink(fh.name)

    def test_faults_are_named(self):
        cases = [
            ("duplicate", lambda d: d["pictures"].append(dict(d["pictures"][0])), "already used"),
            ("kind", lambda d: d["pictures"][0].update(kind="sculpture"), "unknown kind 'sculpture'"),
            ("size", lambda d: d["pictures"][0].update(size=[55, 0]), "'size' must be"),
            ("texture", lambda d: d["particles"][0].update(texture="nowhere.png"), "texture 'nowhere.png'"),
            ("emitter", lambda d: d["particles"][0]["emitter"].update(speed="fast"), "emitter value 'speed'"),
            ("sound", lambda d: d["sounds"][0].update(name="beep.wav"), "must be Sounds/"),
            ("section", lambda d: d.pop("sounds"), "missing or malformed 'sounds'"),
            ("scale", lambda d: d["sets"][0].update(scale=[0, 480]), "'scale' must be"),
        ]
        for label, mutate, message in cases:
            with self.subTest(label):
                self.bad(mutate, message)

    def test_unreadable_manifest_is_reported(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as fh:
            fh.write('{"sets": [')
        try:
            with self.assertRaises(ManifestError) as cm:
                load(fh.name, set(build.PAINTERS), set(audio.SOUNDS))
            self.assertIn("not valid JSON", str(cm.exception))
        finally:
            os.unlink(fh.name)
        with self.assertRaises(ManifestError):
            load(fh.name + ".missing", set(build.PAINTERS), set(audio.SOUNDS))

    def test_drawing_is_repeatable(self):
        m = manifest()
        s = m.set_named("and480x320")
        entry = m.pictures_by_name["ingame_BG_1232x800.png"]
        self.assertEqual(build.png_bytes(build.render(entry, s)), build.png_bytes(build.render(entry, s)))
        snd = [e for e in m.sounds if e["kind"] == "cracker"][0]
        self.assertEqual(audio.render(snd), audio.render(snd))


if __name__ == "__main__":
    unittest.main(verbosity=1)

#!/usr/bin/env python3
"""Records which files of an art set the game first opens in each stretch of play, for the
page to fetch them in that order: file_groups.json beside this script.

    file_groups.py --recorder build/apps/df_file_opens [--check]

The recorder (the headless player writing down each file the game opens, as it opens it)
walks the game on every frame of FRAMES: the boot to the menu, the help pages and the exit
confirmation, then a round with the pause overlay, to the result screen. A file belongs to
the first stretch that opens it on any frame:

  boot   opened before the menu shows (the first frame's pictures go apart, in "first")
  menu   opened on the menu and the overlays it opens
  round  opened from Play while the round's tip shows
  play   opened from the tip's end to the result screen
  extra  opened only by the screens no screen of the game opens (settings, credits, leaderboard)

Sounds are recorded too, but pack_assets.py gives them a group of their own (they may come
after the menu), and what no walk opens (power tiles, later tips) to "play". --check
compares a new recording with the file and fails on a difference.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "file_groups.json")
# The seven frames the layouts were drawn for, and today's large phone.
FRAMES = ("320x480", "480x800", "480x854", "720x1280", "800x1232", "1080x1920", "1170x2532")
PHASES = ("boot", "menu", "round", "play", "extra")
SETS = ("and480x320", "and800x480", "and1280x800", "and1920x1080")


class Player:
    def __init__(self, recorder, frame, opens):
        self.opens = opens
        self.p = subprocess.Popen(
            [recorder, "--opens", opens, "--headless", "--frame", frame, "--clock", "1700000000"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        # How many files were opened when each stretch ended.
        self.ends = []

    def end_stretch(self):
        """Every line before this one has run once the player answers: what it opened is written."""
        self.answer("dump", "dump")
        with open(self.opens) as fh:
            self.ends.append(len(fh.read().splitlines()))

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def answer(self, line, event):
        self.send(line)
        for out in self.p.stdout:
            if '"event":"%s"' % event in out:
                return json.loads(out)
        raise RuntimeError("the player ended before answering " + line)

    def find(self, image):
        def walk(n):
            if n.get("type") == "MenuItem" and n.get("image") == image and n.get("visible"):
                return n
            for c in n.get("children", []):
                f = walk(c)
                if f:
                    return f
            return None

        item = walk(self.answer("tree", "tree")["root"])
        if not item:
            raise RuntimeError("no button " + image)
        x0, y0, x1, y1 = item["world"]
        return "%g %g" % ((x0 + x1) / 2, (y0 + y1) / 2)

    def close(self):
        self.p.stdin.close()
        self.p.wait()


def walk(recorder, frame):
    """The names each stretch first opened on this frame, relative to the art set."""
    with tempfile.TemporaryDirectory() as tmp:
        opens = os.path.join(tmp, "opens")
        p = Player(recorder, frame, opens)
        # The menu comes at 7 s: the boot ends just before.
        for line in ("host getVersion 1", "host isInternetReachable 1", "start", "advance 6.95"):
            p.send(line)
        p.end_stretch()
        p.send("advance 0.15")
        p.send("tap " + p.find("Menu_btn_I_1.png"))
        p.send("advance 1")
        p.send("tap " + p.find("instruction_btn_right.png"))
        for line in ("advance 1", "back", "advance 1", "back", "advance 1"):
            p.send(line)
        p.send("tap " + p.find("PU_btnN.png"))
        p.send("advance 1")
        p.end_stretch()
        p.send("tap " + p.find("Menu_btn_P_1.png"))
        # The tip shows for the round's first 3 s.
        p.send("advance 2.9")
        p.end_stretch()
        p.send("advance 3.1")
        p.send("tap " + p.find("ingame_btn_pause_1.png"))
        p.send("advance 1")
        p.send("tap " + p.find("paused_btn_rs_1.png"))
        p.send("advance 80")
        p.end_stretch()
        for screen in ("SettingLayer", "AboutLayer", "FacebookLeaderboard"):
            p.send("open " + screen)
            p.send("advance 2")
        p.end_stretch()
        p.close()
        with open(opens) as fh:
            paths = fh.read().splitlines()
    seen = {}
    phase = 0
    for i, path in enumerate(paths):
        while phase < len(p.ends) and i >= p.ends[phase]:
            phase += 1
        if phase >= len(PHASES):
            break
        for s in SETS:
            mark = "/" + s + "/"
            if mark in path:
                seen.setdefault(path.split(mark, 1)[1], phase)
    return seen


def record(recorder):
    first = {}
    for frame in FRAMES:
        for name, phase in walk(recorder, frame).items():
            first[name] = min(phase, first.get(name, phase))
    return {ph: sorted(n for n, p in first.items() if p == i) for i, ph in enumerate(PHASES)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--recorder", required=True, help="the native df_file_opens")
    ap.add_argument("--check", action="store_true", help="fail when the recording differs from the file")
    a = ap.parse_args()
    groups = record(a.recorder)
    text = json.dumps(groups, indent=1) + "\n"
    if a.check:
        with open(OUT) as fh:
            if fh.read() != text:
                print("file_groups.json is out of date: the game now opens other files first; run\n"
                      "  apps/web/file_groups.py --recorder %s" % a.recorder, file=sys.stderr)
                return 1
        print("file_groups.json matches the game")
        return 0
    with open(OUT, "w") as fh:
        fh.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

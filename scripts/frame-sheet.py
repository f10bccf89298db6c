#!/usr/bin/python3
"""Screenshots of the menu, a round in play and the result screen on every frame of
docs/frames.txt, and one contact sheet of them all.

    scripts/frame-sheet.py [PLAYER] [--out docs/contact-sheet-frames.png] [--keep DIR]

PLAYER is the drummelfoss binary (default build/apps/drummelfoss/drummelfoss). The desktop
player draws offscreen (SDL_VIDEODRIVER=offscreen); the headless player first finds where the
menu's Play button is on each frame, since the menu keeps its place on its background."""
import argparse
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# Game seconds of the three pictures: the menu, the round 8 s after Play, the result screen.
MENU_AT, PLAY_AT, BOARD_AT, RESULT_AT = 7.5, 7.5, 15.9, 86.0
THUMB_H = 240
THUMB_W = THUMB_H * 3 // 4


def frames():
    with open(os.path.join(ROOT, "docs", "frames.txt")) as fh:
        for line in fh:
            if line.strip() and not line.startswith("#"):
                size, _, note = line.strip().partition(" ")
                yield size, note.strip()


def find(node, image):
    if node.get("image") == image:
        return node
    for child in node.get("children", []):
        hit = find(child, image)
        if hit:
            return hit
    return None


def play_button(player, frame):
    out = subprocess.run([player, "--headless", "--frame", frame], input=b"start\nadvance %g\ntree\n" % MENU_AT,
                         capture_output=True, check=True).stdout
    tree = [json.loads(line) for line in out.splitlines() if b'"event":"tree"' in line][-1]
    x0, y0, x1, y1 = find(tree["root"], "Menu_btn_P_1.png")["world"]
    return (x0 + x1) / 2, (y0 + y1) / 2


def shoot(player, frame, tmp):
    x, y = play_button(player, frame)
    script = os.path.join(tmp, frame + ".script")
    with open(script, "w") as fh:
        fh.write("start\nadvance %g\ntap %g %g\n" % (PLAY_AT, x, y))
    shots = [os.path.join(tmp, "%s-%s.png" % (frame, what)) for what in ("menu", "board", "result")]
    cmd = [player, "--frame", frame, "--data", os.path.join(tmp, frame + "-data"), "--script", script]
    for path, at in zip(shots, (MENU_AT, BOARD_AT, RESULT_AT)):
        cmd += ["--screenshot", path, "--at", "%g" % at]
    subprocess.run(cmd, env=dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy"),
                   capture_output=True, check=True)
    return shots


def sheet(rows, out):
    font = ImageFont.truetype(FONT, 15)
    small = ImageFont.truetype(FONT, 11)
    cells = []
    for (frame, note), shots in rows:
        pics = [Image.open(p).convert("RGB") for p in shots]
        # Each in a box THUMB_H high and 3:4 wide, so that a landscape frame keeps the columns.
        k = min(THUMB_H / pics[0].height, THUMB_W / pics[0].width)
        pics = [p.resize((max(1, round(p.width * k)), max(1, round(p.height * k))), Image.LANCZOS) for p in pics]
        cell = Image.new("RGB", (3 * THUMB_W + 8, THUMB_H + 40), (24, 24, 28))
        for i, p in enumerate(pics):
            cell.paste(p, (i * (THUMB_W + 4) + (THUMB_W - p.width) // 2, 40))
        d = ImageDraw.Draw(cell)
        d.text((2, 2), frame, font=font, fill=(255, 255, 255))
        d.text((2, 21), note, font=small, fill=(190, 190, 200))
        cells.append(cell)
    columns = 5
    col_w = max(c.width for c in cells) + 16
    row_h = THUMB_H + 40 + 16
    rows_n = (len(cells) + columns - 1) // columns
    page = Image.new("RGB", (columns * col_w + 16, rows_n * row_h + 16), (12, 12, 14))
    for i, c in enumerate(cells):
        page.paste(c, (16 + (i % columns) * col_w, 16 + (i // columns) * row_h))
    page.save(out, optimize=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("player", nargs="?", default=os.path.join(ROOT, "build", "apps", "drummelfoss", "drummelfoss"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "contact-sheet-frames.png"))
    ap.add_argument("--keep", help="a folder that keeps the screenshots")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        where = a.keep or tmp
        os.makedirs(where, exist_ok=True)
        rows = []
        for frame, note in frames():
            rows.append(((frame, note), shoot(a.player, frame, where)))
            print("%s: menu, board, result" % frame, flush=True)
        sheet(rows, a.out)
    print("wrote", a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

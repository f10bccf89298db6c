#!/usr/bin/env python3
"""Packs each art set into groups the page fetches in the order the game first needs them,
and writes files.json, the one list of every file the page fetches.

    pack_assets.py --assets DIR --out SITE --cache DIR [--groups file_groups.json] [--program NAME.wasm]

Groups, in fetch order (file_groups.json records which files the game opens when):
  first   what the first frame draws: the boot's background and the logo
  boot    the rest of what the boot opens (the splash, the effect atlases)
  menu    the menu and the overlays it opens (help, the exit confirmation)
  round   what a round shows first: its board's background and its tip
  play    the rest of a round (tiles, cues, effects, the pause overlay, the result screen) and
          every file no walk opened (power tiles, later tips); a round's tip stays up until
          it is in
  sounds  the sounds and music, which may come after the menu
  extra   what only the screens no screen opens show (settings, credits, leaderboard, and
          the credits' effect sheet, which the boot registers without asking for it), and in
          a set no frame draws it from, a picture of one frame alone: brought only on demand
  fonts   the whole fonts, as "full/<name>", brought only on demand: the game's own names
          carry a Latin-1 subset of their glyphs (all the game's own texts need), and a text
          outside it (a friend's name) asks for the whole font and takes it once it is in

A pack (SITE/assets/<set>/<group>.pack) is the bytes "DFPACK1\\n", the index's length as a
32-bit little-endian number, the index (UTF-8 JSON, a list of {"path", "size"} in the set,
'/'-separated), then the files' bytes in the index's order. A file whose bytes equal an
earlier file's of the set is shipped once: its entry is {"path", "same"}, naming the first.
A picture ships as lossless WebP under its own .png name where that is smaller, with exactly
the PNG's pixels (web_pictures.py; --cache keeps the encodings from one build to the next).

files.json:
  {"program": {"wasm": NAME, "bytes": N},
   "sets": {SET: {"bytes": N, "groups": [{"name", "pack", "bytes", "files": [path...],
                                          "onDemand": true (only where it is)}]}}}
Every "pack" and "wasm" is a path relative to SITE; a step that renames files (to names with
their content's hash) rewrites them here and the page follows.
"""
import argparse
import hashlib
import io
import json
import logging
import os
import struct
import sys

from web_pictures import Pictures

MAGIC = b"DFPACK1\n"
SETS = ("and480x320", "and800x480", "and1280x800", "and1920x1080")
GROUPS = ("first", "boot", "menu", "round", "play", "sounds", "extra", "fonts")
# Brought only when the game looks for one of their files.
ON_DEMAND = ("extra", "fonts")
# The glyphs every font keeps in its first copy: printable ASCII and Latin-1.
SUBSET = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
WHOLE_FONTS = "full/"
# The pictures the first frame draws (the boot's background, either height, and the logo).
FIRST = ("Menu_bg.png", "Menu_bg_hd.png", "logo.png")
# Sprite sheets the boot loads for later screens: the engine loads a sheet whose files are late
# once they are in, so they travel with the screens that show their frames.
SHEETS_FOR_LATER = {"Effects1.png": "play", "Effects1.plist": "play",  # the board's effects
                    "Effects2.png": "extra", "Effects2.plist": "extra"}  # only the credits'
# Pictures only one frame draws, and the set that frame takes: in every other set no frame
# draws them, so they come only if asked for.
ONE_FRAME_ONLY = {"ingame_BG_1232x800.png": "and1280x800"}  # the 800x1232 frame's board
HERE = os.path.dirname(os.path.abspath(__file__))


def files_of(root):
    out = []
    for d, dirs, names in os.walk(root):
        dirs.sort()
        for n in sorted(names):
            if n.startswith("."):
                continue
            out.append(os.path.relpath(os.path.join(d, n), root).replace(os.sep, "/"))
    return out


def group_of(path, recorded, art_set):
    if ONE_FRAME_ONLY.get(path, art_set) != art_set:
        return "extra"
    if path in FIRST:
        return "first"
    if path.startswith("Sounds/"):
        return "sounds"
    return SHEETS_FOR_LATER.get(path) or recorded.get(path, "play")


def font_subset(data):
    """The font with only SUBSET's glyphs, hinting and metrics kept; the same bytes every build."""
    from fontTools import subset
    from fontTools.ttLib import TTFont

    logging.getLogger("fontTools").setLevel(logging.ERROR)
    opts = subset.Options()
    opts.recalc_timestamp = False
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    font = TTFont(io.BytesIO(data), recalcTimestamp=False)
    s = subset.Subsetter(opts)
    s.populate(unicodes=SUBSET)
    s.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def read(root, path):
    with open(os.path.join(root, path), "rb") as f:
        return f.read()


def contents(root, path, pictures):
    """What the page ships under path: the file, a font's subset, for "full/<font>" the whole
    font, a picture as the smaller of its PNG and its lossless WebP."""
    if path.startswith(WHOLE_FONTS):
        return read(root, path[len(WHOLE_FONTS):])
    data = read(root, path)
    if path.endswith(".ttf") and "/" not in path:
        return font_subset(data)
    return pictures.shipped(data) if path.endswith(".png") else data


def write_pack(out_path, entries):
    head = json.dumps([e for e, _ in entries], ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(MAGIC)
        f.write(struct.pack("<I", len(head)))
        f.write(head)
        for _, data in entries:
            f.write(data)
    os.replace(tmp, out_path)
    return os.path.getsize(out_path)


def pack_set(root, out_dir, site, recorded, pictures):
    by_group = {g: [] for g in GROUPS}
    for p in files_of(root):
        by_group[group_of(p, recorded, os.path.basename(root))].append(p)
        if p.endswith(".ttf") and "/" not in p:
            by_group["fonts"].append(WHOLE_FONTS + p)
    os.makedirs(out_dir, exist_ok=True)
    first_of = {}  # content digest -> the path that carries it
    groups = []
    for g in GROUPS:
        entries = []
        for p in by_group[g]:
            data = contents(root, p, pictures)
            digest = hashlib.sha256(data).digest()
            if digest in first_of:
                entries.append(({"path": p, "same": first_of[digest]}, b""))
                continue
            first_of[digest] = p
            entries.append(({"path": p, "size": len(data)}, data))
        if not entries:
            continue
        pack = os.path.join(out_dir, g + ".pack")
        group = {"name": g, "pack": os.path.relpath(pack, site).replace(os.sep, "/"),
                 "bytes": write_pack(pack, entries), "files": by_group[g]}
        if g in ON_DEMAND:
            group["onDemand"] = True
        groups.append(group)
    return {"bytes": sum(g["bytes"] for g in groups), "groups": groups}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True, help="the folder holding the four art sets")
    ap.add_argument("--out", required=True, help="the site folder; packs go to its assets/<set>/")
    ap.add_argument("--groups", default=os.path.join(HERE, "file_groups.json"), help="the recorded file groups")
    ap.add_argument("--program", default="drummelfoss.wasm", help="the program's wasm, in the site folder")
    ap.add_argument("--cache", required=True, help="a folder that keeps the pictures' encodings between builds")
    a = ap.parse_args()
    with open(a.groups) as f:
        recorded = {p: g for g, names in json.load(f).items() for p in names}
    unknown = sorted(set(recorded.values()) - set(GROUPS))
    if unknown:
        print("pack_assets: unknown groups in %s: %s" % (a.groups, ", ".join(unknown)), file=sys.stderr)
        return 1
    for s in SETS:
        if not os.path.isdir(os.path.join(a.assets, s)):
            print(f"pack_assets: no art set {os.path.join(a.assets, s)}", file=sys.stderr)
            return 1
    pictures = Pictures(a.cache)
    try:
        # Every set's pictures at once, for the encoder to keep every core busy.
        pictures.prepare({f"{s}/{p}": read(os.path.join(a.assets, s), p) for s in SETS
                          for p in files_of(os.path.join(a.assets, s)) if p.endswith(".png")})
    except RuntimeError as e:
        print(f"pack_assets: {e}", file=sys.stderr)
        return 1
    sets = {s: pack_set(os.path.join(a.assets, s), os.path.join(a.out, "assets", s), a.out, recorded, pictures)
            for s in SETS}
    wasm = os.path.join(a.out, a.program)
    listing = {"program": {"wasm": a.program, "bytes": os.path.getsize(wasm) if os.path.exists(wasm) else 0},
               "sets": sets}
    tmp = os.path.join(a.out, "files.json.tmp")
    with open(tmp, "w") as f:
        json.dump(listing, f, indent=1, ensure_ascii=False)
        f.write("\n")
    os.replace(tmp, os.path.join(a.out, "files.json"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

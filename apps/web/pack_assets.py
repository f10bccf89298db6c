#!/usr/bin/env python3
"""Packs each art set into one file the page fetches whole: <set>.pack in the output folder.

A pack is the bytes "DFPACK1\\n", the length of the index as a 32-bit little-endian number,
the index (UTF-8 JSON: a list of {"path", "size"}, paths relative to the set, '/'-separated),
then every file's bytes in the index's order. sets.json lists each pack's size and files.
"""
import argparse
import json
import os
import struct
import sys

MAGIC = b"DFPACK1\n"
SETS = ("and480x320", "and800x480", "and1280x800", "and1920x1080")


def files_of(root):
    out = []
    for d, dirs, names in os.walk(root):
        dirs.sort()
        for n in sorted(names):
            if n.startswith("."):
                continue
            full = os.path.join(d, n)
            out.append(os.path.relpath(full, root).replace(os.sep, "/"))
    return out


def pack(root, out_path):
    paths = files_of(root)
    index = []
    blobs = []
    for p in paths:
        with open(os.path.join(root, p), "rb") as f:
            data = f.read()
        index.append({"path": p, "size": len(data)})
        blobs.append(data)
    head = json.dumps(index, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(MAGIC)
        f.write(struct.pack("<I", len(head)))
        f.write(head)
        for b in blobs:
            f.write(b)
    os.replace(tmp, out_path)
    return {"bytes": os.path.getsize(out_path), "files": len(paths)}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True, help="the folder holding the four art sets")
    ap.add_argument("--out", required=True, help="where the packs go")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    summary = {}
    for s in SETS:
        root = os.path.join(a.assets, s)
        if not os.path.isdir(root):
            print(f"pack_assets: no art set {root}", file=sys.stderr)
            return 1
        summary[s] = pack(root, os.path.join(a.out, s + ".pack"))
    with open(os.path.join(a.out, "sets.json"), "w") as f:
        json.dump(summary, f, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Where a process's peak memory goes: the desktop player's runs against the bare window's.

The runs: the game as played (the boot, a tap on Play at 9 s, the round and the result
screen, every frame drawn and presented in real time, sound through SDL's dummy driver; the
tap and the quit at 95 s come from bench/libdf_play_shim.so) beside the bare window
presenting a frame-sized picture for a second; and the run through docs/screenshots.script
beside the bare window writing its frame as a PNG. Each runs twice: under heaptrack
(Debian's package), for the heap at its highest, grouped by what each block is for from its
allocation's call stack; and on its own, its mappings read every 20 ms, for the resident
set at its highest: the code and data of the libraries, the heap (with what the allocator
keeps free) and the threads' stacks.

Usage: memory_breakdown.py [--frame WxH] [--build DIR] [--player FILE] [--assets DIR]
                           [--heaptrack FILE]
Prints Markdown. SDL_VIDEODRIVER is set to offscreen."""
import argparse
import collections
import os
import subprocess
import sys
import tempfile
import time

# A block belongs to the group of the frame nearest its allocation that names one: the copy
# a texture upload makes is a pixel copy, the driver's storage under that upload is the
# texture's. Blocks with none of these frames but a driver's library below are the driver's.
GROUPS = [
    ("audio (decoded effects)", ["Mix_", "MixerAudio::", "SDL_LoadWAV"]),
    ("fonts and labels", ["font::", "FT_", "Label::"]),
    ("frame target and screenshot", ["Gles2Renderer::ensureTarget", "Gles2Renderer::readPixels", "encodePng"]),
    ("decoding: the files' bytes", ["readWholeFile", "readFileStart"]),
    ("decoding: the decoders and their pixels", ["decodePng", "decodeJpeg", "decodeImage"]),
    ("pixel copies (padded, premultiplied, single-colour)", ["paddedPicture", "uniformPicture",
                                                             "TextureCache::upload(", "copyKeepingRoom"]),
    ("pixels kept beside their textures", ["TextureCache::make(", "TextureCache::addImageData",
                                           "TextureCache::standaloneFor", "TextureCache::updateImageData"]),
    ("textures: the driver's storage", ["Gles2Renderer::uploadTexture", "Gles2Renderer::allocateTexture",
                                        "Gles2Renderer::uploadTextureRegion", "StorageWorker::run"]),
    ("the driver: draw commands not yet drawn", ["Gles2Renderer::render(", "Gles2Renderer::present("]),
    ("the driver: contexts, shaders, draws", ["GlWindow::", "buildQuadProgram", "Gles2Renderer::"]),
]
DRIVER = ("the driver: contexts, shaders, draws", ["swrast_dri", "libgallium", "libEGL", "libGLES", "libLLVM"])
OTHER = "engine, game and libraries"


def group_of(stack):
    for frame in reversed(stack.split(";")):
        for name, keys in GROUPS:
            if any(k in frame for k in keys):
                return name
    return DRIVER[0] if any(k in stack for k in DRIVER[1]) else OTHER


def heap_peak(cmd, heaptrack, env):
    """Bytes live at the heap's highest, by group."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "run")
        run = subprocess.run([heaptrack, "-o", out] + cmd, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        if run.returncode != 0:
            raise SystemExit(f"{' '.join(cmd)}: exit {run.returncode} under heaptrack")
        data = next(os.path.join(tmp, f) for f in os.listdir(tmp) if f.startswith("run"))
        stacks = os.path.join(tmp, "peak.stacks")
        subprocess.run([heaptrack + "_print", "-f", data, "--print-peaks", "0", "--print-allocators", "0",
                        "--print-temporary", "0", "--flamegraph-cost-type", "peak", "-F", stacks],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        groups = collections.Counter()
        with open(stacks, errors="replace") as f:
            for line in f:
                stack, _, n = line.rstrip().rpartition(" ")
                if n.isdigit():
                    groups[group_of(stack)] += int(n)
        return groups


def mappings(pid):
    """Resident KiB by kind: libraries (file-backed), heap (anonymous), stacks."""
    kinds = collections.Counter()
    kind = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                parts = line.split()
                if "-" in parts[0] and not parts[0].endswith(":"):
                    name = parts[5] if len(parts) > 5 else ""
                    kind = "files" if name.startswith("/") else "stacks" if name.startswith("[stack") else "heap"
                elif parts[0] == "Rss:":
                    kinds[kind] += int(parts[1])
    except (OSError, IndexError):
        pass
    return kinds


def resident_peak(cmd, env):
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best = collections.Counter()
    while True:
        pid, _, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = 0  # reaped here, for the kernel's own peak
            return best, usage.ru_maxrss
        m = mappings(proc.pid)
        if sum(m.values()) > sum(best.values()):
            best = m
        time.sleep(0.02)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--frame", default="1080x1920")
    p.add_argument("--build", default=os.path.join(root, "build"))
    p.add_argument("--player", default="", help="another build of the desktop player (one from before a change)")
    p.add_argument("--assets", default="")
    p.add_argument("--heaptrack", default="heaptrack")
    a = p.parse_args()
    width, height = (int(n) for n in a.frame.lower().split("x"))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    assets = a.assets or os.path.join(a.build, "assets")
    player = a.player or os.path.join(a.build, "apps/drummelfoss/drummelfoss")
    bare = os.path.join(a.build, "bench/df_bare_window")
    # Play is at (240, 362) in design points; the window's pixels have their origin at the top.
    scale = width / 480
    played_env = dict(env, SDL_AUDIODRIVER="dummy", LD_PRELOAD=os.path.join(a.build, "bench/libdf_play_shim.so"),
                      DF_PLAY=f"9:{round(240 * scale)},{round(height - 362 * scale)} 95:quit")
    with tempfile.TemporaryDirectory() as tmp:
        def data():
            return tempfile.mkdtemp(dir=tmp)

        runs = [
            ("the game as played", lambda: [player, "--frame", a.frame, "--assets", assets, "--data", data()],
             played_env),
            ("bare window, presenting", lambda: [bare, a.frame, "-", "1"], env),
            ("docs/screenshots.script", lambda: [player, "--frame", a.frame, "--assets", assets, "--data", data(),
                                                 "--script", os.path.join(root, "docs/screenshots.script"),
                                                 "--screenshot", os.path.join(tmp, "game.png"), "--at", "86"], env),
            ("bare window, its PNG", lambda: [bare, a.frame, os.path.join(tmp, "bare.png"), "1"], env),
        ]
        heaps = [heap_peak(cmd(), a.heaptrack, e) for _, cmd, e in runs]
        rss = [resident_peak(cmd(), e) for _, cmd, e in runs]
    mib = lambda n: f"{n / 1048576:.1f}"
    print(f"| at {a.frame}: the heap at its highest, MiB | " + " | ".join(name for name, _, _ in runs) + " |")
    print("|---|" + "---|" * len(runs))
    for name in [g for g, _ in GROUPS] + [OTHER]:
        print(f"| {name} | " + " | ".join(mib(h[name]) for h in heaps) + " |")
    print("| the heap at its highest | " + " | ".join(mib(sum(h.values())) for h in heaps) + " |")
    print()
    print(f"| at {a.frame}: the resident set at its highest, MiB | " + " | ".join(name for name, _, _ in runs) + " |")
    print("|---|" + "---|" * len(runs))
    rows = [("libraries' code and data (file-backed)", "files"), ("heap and other anonymous memory", "heap"),
            ("the main thread's stack", "stacks")]
    for label, kind in rows:
        print(f"| {label} | " + " | ".join(f"{r[0][kind] / 1024:.1f}" for r in rss) + " |")
    print("| sampled peak / the kernel's peak | " +
          " | ".join(f"{sum(r[0].values()) / 1024:.1f} / {r[1] / 1024:.1f}" for r in rss) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

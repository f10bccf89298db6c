#!/usr/bin/env python3
"""Where a process's peak memory goes: the desktop player's run against the bare window's.

Each command runs twice. Under heaptrack (Debian's package), for the heap at its highest,
grouped by what each block is for from its allocation's call stack; and on its own, its
mappings read every 20 ms, for the resident set at its highest: the code and data of the
libraries, the heap (with what the allocator keeps free) and the threads' stacks.

Usage: memory_breakdown.py [--frame WxH] [--at SECONDS] [--script FILE] [--build DIR]
                           [--assets DIR] [--heaptrack FILE]
Prints Markdown. SDL_VIDEODRIVER is set to offscreen."""
import argparse
import collections
import os
import signal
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


def descendants(pid):
    parent = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent[int(entry)] = int(f.read().rpartition(")")[2].split()[1])
        except (OSError, ValueError, IndexError):
            pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        kids = [c for c, pp in parent.items() if pp == p]
        found += kids
        todo += kids
    return found


def heap_peak(cmd, heaptrack, env, seconds=None):
    """Bytes live at the heap's highest, by group. With `seconds`, the command (a player
    without a script) is asked to quit after that long, as closing its window would."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "run")
        run = subprocess.Popen([heaptrack, "-o", out] + cmd, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if seconds:
            time.sleep(seconds)
            exe = os.path.realpath(cmd[0])
            for child in descendants(run.pid):
                try:
                    if os.path.realpath(f"/proc/{child}/exe") == exe:
                        os.kill(child, signal.SIGTERM)
                except OSError:
                    pass
        if run.wait() != 0 and not seconds:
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
    p.add_argument("--at", default="87", help="game seconds of the screenshot that ends the run")
    p.add_argument("--script", default="", help="a player script (default: the boot, Play and the round)")
    p.add_argument("--build", default=os.path.join(root, "build"))
    p.add_argument("--assets", default="")
    p.add_argument("--heaptrack", default="heaptrack")
    p.add_argument("--listen", type=float, default=0,
                   help="also the heap of SECONDS of interactive play (the boot and the menu, sound through "
                   "SDL's dummy driver): what the scripted runs, which open no audio device, leave out")
    a = p.parse_args()
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    assets = a.assets or os.path.join(a.build, "assets")
    with tempfile.TemporaryDirectory() as tmp:
        script = a.script
        if not script:
            script = os.path.join(tmp, "round.script")
            with open(script, "w") as f:
                f.write("start\nadvance 7.5\ntap 240 362\n")

        def game():
            data = tempfile.mkdtemp(dir=tmp)
            return [os.path.join(a.build, "apps/drummelfoss/drummelfoss"), "--frame", a.frame, "--assets", assets,
                    "--data", data, "--script", script, "--screenshot", os.path.join(tmp, "game.png"), "--at", a.at]

        bare = [os.path.join(a.build, "bench/df_bare_window"), a.frame, os.path.join(tmp, "bare.png"), "1"]
        heaps = [heap_peak(game(), a.heaptrack, env), heap_peak(bare, a.heaptrack, env)]
        if a.listen:
            player = game()[:7]  # the player, its frame, assets and data, without a script
            heaps.append(heap_peak(player, a.heaptrack, dict(env, SDL_AUDIODRIVER="dummy"), a.listen))
        rss = [resident_peak(game(), env), resident_peak(bare, env)]
    mib = lambda n: f"{n / 1048576:.1f}"
    listened = f" | {a.listen:g} s of play with sound" if a.listen else ""
    print(f"| at {a.frame}: the heap at its highest, MiB | game | bare window{listened} |")
    print("|---|---|---|" + ("---|" if a.listen else ""))
    for name in [g for g, _ in GROUPS] + [OTHER]:
        print(f"| {name} | " + " | ".join(mib(h[name]) for h in heaps) + " |")
    print("| the heap at its highest | " + " | ".join(mib(sum(h.values())) for h in heaps) + " |")
    print()
    print(f"| at {a.frame}: the resident set at its highest, MiB | game | bare window |")
    print("|---|---|---|")
    rows = [("libraries' code and data (file-backed)", "files"), ("heap and other anonymous memory", "heap"),
            ("the main thread's stack", "stacks")]
    for label, kind in rows:
        print(f"| {label} | {rss[0][0][kind] / 1024:.1f} | {rss[1][0][kind] / 1024:.1f} |")
    print(f"| sampled peak / the kernel's peak | {sum(rss[0][0].values()) / 1024:.1f} / {rss[0][1] / 1024:.1f} | "
          f"{sum(rss[1][0].values()) / 1024:.1f} / {rss[1][1] / 1024:.1f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())

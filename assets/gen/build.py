"""Writing the art sets: one job per picture, atlas and sound, spread over processes."""

import hashlib
import io
import multiprocessing
import os
import shutil
import time

from PIL import Image

from . import atlas, audio, frames, particles, pictures
from .canvas import Canvas

PAINTERS = dict(pictures.PAINTERS, **frames.PAINTERS)
STAMP = ".stamp"


def render(entry, art_set):
    """Draw one picture or frame for a set at its pixel size."""
    w, h = entry["size"]
    p = entry.get("params", {})
    W, H = art_set.size(entry["size"])
    kind = entry["kind"]
    ss = 1 if kind in pictures.FLAT else None
    stretch = p.get("shown_stretched_y")
    if stretch:
        # The game stretches this picture vertically; draw it tall and squeeze it so text lands upright.
        c = Canvas(w, h * stretch, (W, max(1, int(round(H * stretch)))), art_set.scale, ss)
        PAINTERS[kind](c, w, h * stretch, p)
        return c.render().convert("RGBa").resize((W, H), Image.LANCZOS).convert("RGBA")
    c = Canvas(w, h, (W, H), art_set.scale, ss)
    PAINTERS[kind](c, w, h, p)
    img = c.render()
    assert img.size == (W, H), (entry["name"], img.size, (W, H))
    return img


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, format="PNG", compress_level=6)
    return buf.getvalue()


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data)


# --- jobs ----------------------------------------------------------------------------
_STATE = {}


def _init(manifest, out, dirs):
    _STATE["m"] = manifest
    _STATE["out"] = out
    _STATE["dirs"] = dirs


class BuildError(Exception):
    pass


def _job(job):
    try:
        return _run(job)
    except Exception as e:  # noqa: BLE001  (re-raised with the asset's name; pool tracebacks lose it)
        raise BuildError("while making %s: %s: %s" % (_describe(job), type(e).__name__, e)) from None


def _describe(job):
    m = _STATE["m"]
    if job[0] == "picture":
        return "%s/%s" % (m.sets[job[1]].dir, m.pictures[job[2]]["name"])
    if job[0] == "atlas":
        return "%s/%s" % (m.sets[job[1]].dir, m.atlases[job[2]]["texture"])
    if job[0] == "particles":
        return "%s particles" % m.sets[job[1]].dir
    return m.sounds[job[1]]["name"]


def _run(job):
    m, out = _STATE["m"], _STATE["out"]
    t0 = time.time()
    kind = job[0]
    if kind == "picture":
        _, si, i = job
        s, entry = m.sets[si], m.pictures[i]
        _write(os.path.join(out, s.dir, entry["name"]), png_bytes(render(entry, s)))
        label = "%s/%s" % (s.dir, entry["name"])
    elif kind == "atlas":
        _, si, i = job
        s, a = m.sets[si], m.atlases[i]
        images = {f["name"]: render(f, s) for f in a["frames"]}
        tex, plist = atlas.build(images, a["texture"], a.get("padding", 2))
        _write(os.path.join(out, s.dir, a["texture"]), png_bytes(tex))
        _write(os.path.join(out, s.dir, a["plist"]), plist)
        label = "%s/%s (%dx%d)" % (s.dir, a["texture"], tex.width, tex.height)
    elif kind == "particles":
        _, si = job
        s = m.sets[si]
        for entry in m.particles:
            emb = None
            if "embed" in entry:
                emb = png_bytes(render(dict(entry["embed"], name=entry["texture"]), s))
            _write(os.path.join(out, s.dir, entry["name"]), particles.describe(entry, emb))
        label = "%s/particles" % s.dir
    elif kind == "sound":
        _, i = job
        entry = m.sounds[i]
        data = audio.render(entry)
        for d in _STATE["dirs"]:
            _write(os.path.join(out, d, entry["name"]), data)
        label = entry["name"]
    else:
        raise ValueError(kind)
    return label, time.time() - t0


def _cost(m, job):
    """Rough work estimate so the biggest jobs start first."""
    if job[0] == "picture":
        w, h = m.pictures[job[2]]["size"]
        return w * h * float(m.sets[job[1]].scale) ** 2
    if job[0] == "atlas":
        return sum(f["size"][0] * f["size"][1] for f in m.atlases[job[2]]["frames"]) * float(m.sets[job[1]].scale) ** 2
    if job[0] == "sound":
        return 400000.0 if m.sounds[job[1]]["kind"] == "music" else 50000.0
    return 10000.0


def generate(m, out, only=None, jobs=None, log=print):
    """Write every set (or the sets named in `only`) under out, then the stamp."""
    t0 = time.time()
    chosen = [i for i, s in enumerate(m.sets) if not only or s.dir in only]
    if only:
        for d in only:
            m.set_named(d)
    os.makedirs(out, exist_ok=True)
    if os.path.exists(os.path.join(out, STAMP)):
        os.remove(os.path.join(out, STAMP))
    for i in chosen:
        d = os.path.join(out, m.sets[i].dir)
        if os.path.isdir(d):
            shutil.rmtree(d)
        os.makedirs(os.path.join(d, "Sounds"))
        for f in m.fonts:
            shutil.copyfile(f["source"], os.path.join(d, f["name"]))
    work = [("picture", si, i) for si in chosen for i in range(len(m.pictures))]
    work += [("atlas", si, i) for si in chosen for i in range(len(m.atlases))]
    work += [("particles", si) for si in chosen]
    work += [("sound", i) for i in range(len(m.sounds))]
    work.sort(key=lambda j: -_cost(m, j))
    n = jobs or min(len(work), os.cpu_count() or 1)
    slow = []
    dirs = [m.sets[i].dir for i in chosen]
    with multiprocessing.get_context("fork").Pool(n, initializer=_init, initargs=(m, out, dirs)) as pool:
        for label, secs in pool.imap_unordered(_job, work, chunksize=1):
            slow.append((secs, label))
    with open(os.path.join(out, STAMP), "w") as fh:
        fh.write(stamp_text(m, dirs))
    slow.sort(reverse=True)
    log("generated %d jobs for %s in %.1f s (slowest: %s)" % (
        len(work), ", ".join(dirs), time.time() - t0,
        ", ".join("%s %.1f s" % (l, s) for s, l in slow[:3])))
    return time.time() - t0


def stamp_text(m, dirs):
    """What was built from what: the manifest and generator digests, no dates."""
    h = hashlib.sha256()
    with open(m.path, "rb") as fh:
        h.update(fh.read())
    g = hashlib.sha256()
    here = os.path.dirname(os.path.abspath(__file__))
    for name in sorted(os.listdir(here)):
        if name.endswith(".py"):
            with open(os.path.join(here, name), "rb") as fh:
                g.update(name.encode() + b"\0" + fh.read())
    return "manifest %s\ngenerator %s\nsets %s\n" % (h.hexdigest(), g.hexdigest(), " ".join(dirs))

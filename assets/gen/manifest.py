"""Reading and checking the asset manifest, and the points-to-pixels rule."""

import json
import os
from fractions import Fraction


class ManifestError(Exception):
    """The manifest is malformed; the message lists every fault found."""


class ArtSet:
    def __init__(self, directory, num, den):
        self.dir = directory
        self.scale = Fraction(num, den)

    def px(self, points):
        """Pixels for a length in design points: rounded half up, never below 1."""
        v = Fraction(points).limit_denominator(1000) * self.scale
        return max(1, int((v * 2 + 1) // 2))

    def size(self, size_pt):
        return (self.px(size_pt[0]), self.px(size_pt[1]))

    def __repr__(self):
        return "ArtSet(%s, %s)" % (self.dir, self.scale)


class Manifest:
    def __init__(self, data, path=None):
        self.path = path
        self.data = data
        self.sets = [ArtSet(s["dir"], s["scale"][0], s["scale"][1]) for s in data["sets"]]
        self.pictures = data["pictures"]
        self.atlases = data["atlases"]
        self.particles = data["particles"]
        self.sounds = data["sounds"]
        self.fonts = data["fonts"]
        self.pictures_by_name = {p["name"]: p for p in self.pictures}

    def set_named(self, directory):
        for s in self.sets:
            if s.dir == directory:
                return s
        raise ManifestError("no art set named %r (have %s)" % (directory, ", ".join(s.dir for s in self.sets)))


def load(path, painter_kinds, sound_kinds):
    try:
        with open(path, encoding="utf-8") as fh:
            data = json.load(fh)
    except OSError as e:
        raise ManifestError("cannot read manifest %s: %s" % (path, e.strerror))
    except json.JSONDecodeError as e:
        raise ManifestError("manifest %s is not valid JSON: line %d column %d: %s" % (path, e.lineno, e.colno, e.msg))
    validate(data, painter_kinds, sound_kinds)
    return Manifest(data, path)


def _is_size(v):
    return (isinstance(v, list) and len(v) == 2
            and all(isinstance(x, (int, float)) and not isinstance(x, bool) and x > 0 for x in v))


def validate(data, painter_kinds, sound_kinds):
    """Raise ManifestError naming every problem, so one run shows them all."""
    errs = []
    if not isinstance(data, dict):
        raise ManifestError("manifest root must be an object")
    for key, typ in (("sets", list), ("pictures", list), ("atlases", list), ("particles", list),
                     ("sounds", list), ("fonts", list)):
        if not isinstance(data.get(key), typ):
            errs.append("missing or malformed %r (a list)" % key)
    if errs:
        raise ManifestError("\n".join(errs))

    seen = {}

    def claim(name, where):
        if not isinstance(name, str) or not name:
            errs.append("%s: name must be a non-empty string" % where)
            return False
        if name in seen:
            errs.append("%s: name %r is already used by %s" % (where, name, seen[name]))
            return False
        seen[name] = where
        return True

    for i, s in enumerate(data["sets"]):
        where = "sets[%d]" % i
        sc = s.get("scale") if isinstance(s, dict) else None
        if not isinstance(s, dict) or not isinstance(s.get("dir"), str) or not s["dir"]:
            errs.append("%s: needs a directory name 'dir'" % where)
        if not (isinstance(sc, list) and len(sc) == 2 and all(isinstance(x, int) and x > 0 for x in sc)):
            errs.append("%s: 'scale' must be [numerator, denominator] of positive integers" % where)

    def check_drawn(entry, where, want_png=True):
        if not isinstance(entry, dict):
            errs.append("%s: must be an object" % where)
            return
        name = entry.get("name")
        if claim(name, where) and want_png and not name.endswith(".png"):
            errs.append("%s: picture %r must be a .png" % (where, name))
        if not _is_size(entry.get("size")):
            errs.append("%s (%s): 'size' must be [width, height] in points, both positive" % (where, name))
        if entry.get("kind") not in painter_kinds:
            errs.append("%s (%s): unknown kind %r" % (where, name, entry.get("kind")))
        if "params" in entry and not isinstance(entry["params"], dict):
            errs.append("%s (%s): 'params' must be an object" % (where, name))

    for i, p in enumerate(data["pictures"]):
        check_drawn(p, "pictures[%d]" % i)
    pictures = {p.get("name") for p in data["pictures"] if isinstance(p, dict)}

    for i, a in enumerate(data["atlases"]):
        where = "atlases[%d]" % i
        if not isinstance(a, dict):
            errs.append("%s: must be an object" % where)
            continue
        claim(a.get("texture"), where + " texture")
        claim(a.get("plist"), where + " plist")
        if not isinstance(a.get("frames"), list) or not a["frames"]:
            errs.append("%s: needs a non-empty 'frames' list" % where)
            continue
        for j, f in enumerate(a["frames"]):
            check_drawn(f, "%s.frames[%d]" % (where, j))

    for i, p in enumerate(data["particles"]):
        where = "particles[%d]" % i
        if not isinstance(p, dict):
            errs.append("%s: must be an object" % where)
            continue
        name = p.get("name")
        if claim(name, where) and not name.endswith(".plist"):
            errs.append("%s: particle description %r must be a .plist" % (where, name))
        if not isinstance(p.get("texture"), str):
            errs.append("%s (%s): needs a 'texture' file name" % (where, name))
        if "embed" in p:
            check_drawn(dict(p["embed"], name="(embedded) " + str(name) + ".png"), where + ".embed")
        elif p.get("texture") not in pictures:
            errs.append("%s (%s): texture %r is not a picture of the manifest and nothing is embedded"
                        % (where, name, p.get("texture")))
        em = p.get("emitter")
        if not isinstance(em, dict):
            errs.append("%s (%s): needs an 'emitter' object" % (where, name))
        else:
            for k, v in sorted(em.items()):
                if isinstance(v, bool) or not isinstance(v, (int, float)):
                    errs.append("%s (%s): emitter value %r must be a number" % (where, name, k))

    for i, s in enumerate(data["sounds"]):
        where = "sounds[%d]" % i
        if not isinstance(s, dict):
            errs.append("%s: must be an object" % where)
            continue
        name = s.get("name")
        if claim(name, where) and not (name.startswith("Sounds/") and name.endswith(".mp3")):
            errs.append("%s: sound %r must be Sounds/<name>.mp3" % (where, name))
        if s.get("kind") not in sound_kinds:
            errs.append("%s (%s): unknown sound kind %r" % (where, name, s.get("kind")))

    for i, f in enumerate(data["fonts"]):
        where = "fonts[%d]" % i
        if not isinstance(f, dict):
            errs.append("%s: must be an object" % where)
            continue
        claim(f.get("name"), where)
        src = f.get("source")
        if not isinstance(src, str) or not os.path.isfile(src):
            errs.append("%s (%s): font source %r does not exist" % (where, f.get("name"), src))

    if errs:
        raise ManifestError("\n".join(errs))

#!/usr/bin/env python3
"""Makes the folder a static host serves the browser game from, out of the build's staged files.

    make_site.py --stage DIR --out DIR [--jobs N]

The site is the page (index.html), the service worker (sw.js), the manifest and the files list
(files.json), and every file these name; anything else the stage holds stays out. Every file but
the four is renamed to carry a hash of its content (drummelfoss.0123456789.wasm), so a
browser may keep it for a year and two builds never share a name. The four are rewritten to
name the new files: index.html's src and href, the manifest's icons, and in the files list the
program's "wasm" and every group's "pack", plus "build" and a map "names" from each file's own
name to the name it is served at. The service worker gets the build's id, its core files
(everything outside the art sets' folders) and the SHA-256 of the three others, which it takes
from a host only with these bytes. Beside every file that compresses by at least a twentieth
or 16 KB the folder holds a brotli copy (NAME.br) and a gzip copy (NAME.gz), made once here so a server
only picks one. "_headers", in the format static hosts read, lists the headers every response
carries (the staged response_headers.txt, one "Name: value" a line) and each file's cache
lifetime. Files already in the folder with the same bytes keep their copies; files no longer
made are removed.
"""
import argparse
import concurrent.futures
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

# Formats that are compressed already: a second compression only costs the client time.
COMPRESSED = {".png", ".jpg", ".jpeg", ".webp", ".mp3", ".ogg", ".gz", ".br", ".woff2", ".zip"}
COPIES = (".br", ".gz")
# A copy is kept when it saves at least this share of the bytes, or this many: a large pack
# of pictures may compress by less than a twentieth, still a tenth of a second on a slow network.
MIN_SAVING = 0.05
MIN_SAVED_BYTES = 16 * 1024
HEADERS = "_headers"
# The headers of every response, which the test server reads as well.
RESPONSE_HEADERS = "response_headers.txt"
PAGE, WORKER, MANIFEST, FILES = "index.html", "sw.js", "manifest.webmanifest", "files.json"
# The art sets' packs; the service worker keeps only the set a device plays with.
ART_SETS = "assets/"
# Names a visitor reaches by address, or that tell which hashed names belong to one build.
UNHASHED = {PAGE, WORKER, MANIFEST, FILES}
NO_CACHE = "no-cache"
FOR_A_YEAR = "public, max-age=31536000, immutable"
HASH_LENGTH = 10
WORKER_BUILD = re.compile(r"^const BUILD = .*;$", re.M)
PAGE_REF = re.compile(r'((?:src|href)=")([^"#?]+)(")')
BUILD_META = re.compile(r'(<meta name="drummelfoss-build" content=")[^"]*(")')


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_atomic(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def brotli(data):
    r = subprocess.run(["brotli", "--best", "--stdout", "-"], input=data, capture_output=True, check=False)
    if r.returncode != 0:
        raise RuntimeError("brotli failed: " + r.stderr.decode(errors="replace").strip())
    return r.stdout


def compressed_copies(data):
    """The copies worth serving: {'.br': bytes, '.gz': bytes}, each only if it saves enough."""
    out = {}
    for suffix, make in ((".br", brotli), (".gz", lambda d: gzip.compress(d, 9, mtime=0))):
        c = make(data)
        if len(c) <= len(data) * (1 - MIN_SAVING) or len(data) - len(c) >= MIN_SAVED_BYTES:
            out[suffix] = c
    return out


def place(out_root, name, data):
    """Writes one file and its copies unless the folder holds those bytes already."""
    path = os.path.join(out_root, name)
    compressible = os.path.splitext(name)[1].lower() not in COMPRESSED
    same = os.path.isfile(path) and read(path) == data
    if same and (not compressible or all(os.path.isfile(path + s) for s in COPIES)):
        return
    if not same:
        write_atomic(path, data)
    copies = compressed_copies(data) if compressible else {}
    for suffix in COPIES:
        if suffix in copies:
            write_atomic(path + suffix, copies[suffix])
        elif os.path.exists(path + suffix):
            os.remove(path + suffix)


def hashed_name(name, data):
    d, base = os.path.split(name)
    stem, ext = os.path.splitext(base)
    h = hashlib.sha256(data).hexdigest()[:HASH_LENGTH]
    return (d + "/" if d else "") + "%s.%s%s" % (stem, h, ext)


def rewrite_page(text, names, build):
    def swap(m):
        return m.group(1) + names.get(m.group(2), m.group(2)) + m.group(3)

    text = PAGE_REF.sub(swap, text)
    if not BUILD_META.search(text):
        raise RuntimeError(PAGE + " has no <meta name=\"drummelfoss-build\">")
    return BUILD_META.sub(lambda m: m.group(1) + build + m.group(2), text)


def rewrite_manifest(text, names):
    m = json.loads(text)
    for icon in m.get("icons", []):
        icon["src"] = names.get(icon["src"], icon["src"])
    return json.dumps(m, indent=2, ensure_ascii=False) + "\n"


def rewrite_files_list(text, names, build):
    listed = json.loads(text)

    def served(name):
        if name not in names:
            raise RuntimeError("%s names %s, which the build did not make" % (FILES, name))
        return names[name]

    listed["program"]["wasm"] = served(listed["program"]["wasm"])
    for art_set in listed["sets"].values():
        for group in art_set["groups"]:
            group["pack"] = served(group["pack"])
    listed.update({"build": build, "names": names})
    return json.dumps(listed, indent=1, ensure_ascii=False) + "\n"


def rewrite_worker(text, build, core, digests):
    if not WORKER_BUILD.search(text):
        raise RuntimeError(WORKER + " has no line 'const BUILD = ...;'")
    fields = {"id": build, "core": core, "digests": digests, "files": FILES}
    line = "const BUILD = %s;" % json.dumps(fields, separators=(",", ":"))
    return WORKER_BUILD.sub(lambda m: line, text, count=1)


def response_headers(text):
    """The "Name: value" lines of response_headers.txt, comments and blank lines left out."""
    out = []
    for line in text.splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        name, colon, value = line.partition(":")
        if not colon or not name.strip() or not value.strip():
            raise RuntimeError("%s: not a header: %s" % (RESPONSE_HEADERS, line.strip()))
        out.append("%s: %s" % (name.strip(), value.strip()))
    return out


def headers_text(every, served):
    lines = ["# The headers a host sends with the browser game's files, in the format static hosts read:",
             "# a path on a line of its own ('*' matches the rest), then its headers, indented.", "/*"]
    lines += ["  " + h for h in every]
    lines += ["", "# How long a browser may keep each file before it asks again."]
    for name in served:
        lines += ["/" + name, "  Cache-Control: " + (NO_CACHE if name in UNHASHED else FOR_A_YEAR)]
        if name == PAGE:
            lines += ["/", "  Cache-Control: " + NO_CACHE]
    return "\n".join(lines) + "\n"


def local(ref):
    return ":" not in ref and not ref.startswith("/")


def named_files(page, manifest, listed):
    """The files the page, the manifest and the files list name."""
    names = {m.group(2) for m in PAGE_REF.finditer(page) if local(m.group(2))}
    names |= {icon["src"] for icon in manifest.get("icons", [])}
    names.add(listed["program"]["wasm"])
    names |= {g["pack"] for art_set in listed["sets"].values() for g in art_set["groups"]}
    return names


def site_files(stage):
    """{served name: bytes} of the whole site, and the build's id. The site is the four files a
    visitor reaches by name and the files they name; anything else in the stage (a file an
    older build made) stays out."""

    def staged_file(n):
        path = os.path.join(stage, n)
        if not os.path.isfile(path):
            raise RuntimeError("nothing staged as " + n)
        return read(path)

    staged = {n: staged_file(n) for n in UNHASHED}
    named = named_files(staged[PAGE].decode("utf-8"), json.loads(staged[MANIFEST]), json.loads(staged[FILES]))
    staged.update({n: staged_file(n) for n in sorted(named - UNHASHED)})
    names = {n: hashed_name(n, data) for n, data in staged.items() if n not in UNHASHED}
    out = {names[n]: data for n, data in staged.items() if n in names}
    out[MANIFEST] = rewrite_manifest(staged[MANIFEST].decode("utf-8"), names).encode("utf-8")
    # The build is its files: the same files make the same id.
    h = hashlib.sha256()
    for n in sorted(names.values()) + [MANIFEST]:
        h.update(n.encode() + b"\0" + (out[n] if n == MANIFEST else b""))
    for n in (PAGE, WORKER, FILES):
        h.update(n.encode() + b"\0" + staged[n])
    build = h.hexdigest()[:HASH_LENGTH]
    out[FILES] = rewrite_files_list(staged[FILES].decode("utf-8"), names, build).encode("utf-8")
    out[PAGE] = rewrite_page(staged[PAGE].decode("utf-8"), names, build).encode("utf-8")
    core = [PAGE, MANIFEST, FILES] + sorted(v for k, v in names.items() if not k.startswith(ART_SETS))
    # The names without a hash: the worker takes them from a host only with these bytes.
    digests = {n: hashlib.sha256(out[n]).hexdigest() for n in sorted(UNHASHED - {WORKER})}
    out[WORKER] = rewrite_worker(staged[WORKER].decode("utf-8"), build, core, digests).encode("utf-8")
    return out, build


def make_site(stage, out, jobs=None):
    files, build = site_files(stage)
    served = sorted(files)
    every = os.path.join(stage, RESPONSE_HEADERS)
    if not os.path.isfile(every):
        raise RuntimeError("nothing staged as " + RESPONSE_HEADERS)
    every = response_headers(read(every).decode("utf-8"))
    os.makedirs(out, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs or int(os.environ.get("DF_JOBS") or 0) or os.cpu_count() or 2) as pool:
        for f in [pool.submit(place, out, n, files[n]) for n in served]:
            f.result()
    write_atomic(os.path.join(out, HEADERS), headers_text(every, served).encode("utf-8"))
    keep = set(served) | {HEADERS}
    keep |= {n + s for n in served for s in COPIES}
    for d, dirs, names in os.walk(out, topdown=False):
        for f in names:
            if os.path.relpath(os.path.join(d, f), out).replace(os.sep, "/") not in keep:
                os.remove(os.path.join(d, f))
        if d != out and not os.listdir(d):
            os.rmdir(d)
    return build


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--stage", required=True, help="the staged files of the build")
    ap.add_argument("--out", required=True, help="the folder to deploy")
    ap.add_argument("--jobs", type=int, default=None, help="files compressed at once (default: $DF_JOBS, else one per CPU)")
    a = ap.parse_args()
    if shutil.which("brotli") is None:
        print("make_site: no brotli on PATH (Debian's package brotli)", file=sys.stderr)
        return 1
    try:
        print("make_site: build %s in %s" % (make_site(a.stage, a.out, a.jobs), a.out))
    except (OSError, RuntimeError, ValueError) as e:
        print("make_site: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

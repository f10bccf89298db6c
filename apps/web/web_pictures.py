"""Pictures re-encoded for the browser: lossless WebP with exactly the PNG's pixels, where it
is smaller.

The engine tells a picture's format by its first bytes, so a re-encoded picture keeps its
.png name. Every encoding is decoded again and compared with the PNG's pixels before it is
used, and kept in a cache folder under the PNG's digest, so a rebuild encodes only what changed.
"""
import hashlib
import io
import os
from concurrent.futures import ProcessPoolExecutor

# As `cwebp -lossless -z 9 -exact`: the most effort, and the colour under transparent pixels
# kept (a texture's filtering reads it); the same bytes every build.
OPTIONS = {"lossless": True, "quality": 100, "method": 6, "exact": True}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def reencodable(png):
    """8-bit PNGs only: the engine rounds 16-bit samples where the encoder's reader cuts them."""
    return png.startswith(PNG_SIGNATURE) and png[12:16] == b"IHDR" and png[24] <= 8


def encode(png):
    """The lossless WebP of a PNG, checked to decode to its very pixels."""
    from PIL import Image

    picture = Image.open(io.BytesIO(png)).convert("RGBA")
    out = io.BytesIO()
    picture.save(out, "WEBP", **OPTIONS)
    webp = out.getvalue()
    back = Image.open(io.BytesIO(webp)).convert("RGBA")
    if back.size != picture.size or back.tobytes() != picture.tobytes():
        raise RuntimeError("its lossless WebP does not decode to its pixels")
    return webp


def _encoder_tag():
    from PIL import Image, features

    return ("%s %s %r" % (Image.__version__, features.version("webp"), sorted(OPTIONS.items()))).encode()


class Pictures:
    """What the page ships for each picture, the re-encodings made in parallel ahead."""

    def __init__(self, cache_dir, jobs=None):
        self.cache_dir = cache_dir
        self.jobs = jobs or int(os.environ.get("DF_JOBS") or 0) or os.cpu_count() or 1
        self.tag = _encoder_tag()
        os.makedirs(cache_dir, exist_ok=True)

    def _cached(self, png):
        return os.path.join(self.cache_dir, hashlib.sha256(self.tag + png).hexdigest() + ".webp")

    def prepare(self, pngs):
        """Encodes every picture of `pngs` ({name: PNG bytes}) that the cache does not hold yet."""
        todo = {}
        for name, png in pngs.items():
            if reencodable(png) and not os.path.exists(self._cached(png)):
                todo.setdefault(self._cached(png), (name, png))
        if not todo:
            return
        with ProcessPoolExecutor(max_workers=min(self.jobs, len(todo))) as pool:
            made = {path: pool.submit(encode, png) for path, (_, png) in todo.items()}
            for path, job in made.items():
                try:
                    webp = job.result()
                except Exception as e:
                    raise RuntimeError("%s: %s" % (todo[path][0], e)) from e
                tmp = path + ".tmp"
                with open(tmp, "wb") as f:
                    f.write(webp)
                os.replace(tmp, path)

    def shipped(self, png):
        """The WebP when it is smaller, else the PNG itself."""
        if not reencodable(png):
            return png
        path = self._cached(png)
        if not os.path.exists(path):
            self.prepare({"a picture": png})
        with open(path, "rb") as f:
            webp = f.read()
        return webp if len(webp) < len(png) else png

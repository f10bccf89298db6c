"""Drawing surface in design points.

Shapes are drawn on a supersampled image and reduced to the set's pixel size at
the end; text is queued and drawn afterwards at the final pixel size, so that
small sets get hinted, crisp glyphs instead of a shrunken rendering.
Coordinates are points with the origin at the top left of the picture.
"""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from . import text as textmod


def supersample_for(scale):
    """Enough oversampling for about three samples per design point."""
    return max(2, math.ceil(3.0 / float(scale)))


class Paint:
    """A fill: a solid colour, or colour stops along a line or a radius."""

    def __init__(self, kind, stops, a=None, b=None):
        self.kind = kind
        self.stops = stops
        self.a = a
        self.b = b

    @staticmethod
    def solid(rgba):
        return Paint("solid", [(0.0, rgba)])

    @staticmethod
    def linear(stops, a=None, b=None):
        """Stops from point a to point b (points); default top to bottom of the shape."""
        return Paint("linear", stops, a, b)

    @staticmethod
    def radial(stops, centre=None, radius=None):
        return Paint("radial", stops, centre, radius)


def _rgba(c):
    if len(c) == 3:
        return (c[0], c[1], c[2], 255)
    return tuple(c)


def _lut(stops):
    stops = sorted((float(t), _rgba(c)) for t, c in stops)
    chans = [[0] * 256 for _ in range(4)]
    for i in range(256):
        t = i / 255.0
        if t <= stops[0][0]:
            col = stops[0][1]
        elif t >= stops[-1][0]:
            col = stops[-1][1]
        else:
            for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
                if t0 <= t <= t1:
                    u = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
                    col = tuple(c0[k] + (c1[k] - c0[k]) * u for k in range(4))
                    break
        for k in range(4):
            chans[k][i] = int(round(col[k]))
    return chans


_RADIAL_STRETCH = [min(255, int(v * 255 / 180.0 + 0.5)) for v in range(256)]


def _map(ramp, stops):
    luts = _lut(stops)
    return Image.merge("RGBA", [ramp.point(l) for l in luts])


class Canvas:
    def __init__(self, w_pt, h_pt, size_px, scale, ss=None):
        self.w_pt, self.h_pt = float(w_pt), float(h_pt)
        self.W, self.H = size_px
        self.scale = float(scale)
        self.ss = ss if ss is not None else supersample_for(scale)
        self.img = Image.new("RGBA", (self.W * self.ss, self.H * self.ss), (0, 0, 0, 0))
        self.kx = self.W * self.ss / self.w_pt
        self.ky = self.H * self.ss / self.h_pt
        self._tf = [(0.0, 0.0, 1.0)]
        self._texts = []

    # --- transforms -------------------------------------------------------
    def push(self, x, y, f=1.0):
        """Draw the next things with their origin at (x, y) and sizes times f."""
        ox, oy, of = self._tf[-1]
        self._tf.append((ox + x * of, oy + y * of, of * f))

    def pop(self):
        self._tf.pop()

    def P(self, x, y):
        ox, oy, f = self._tf[-1]
        return ((ox + x * f) * self.kx, (oy + y * f) * self.ky)

    def S(self, v):
        """A length in points as supersampled pixels."""
        return v * self._tf[-1][2] * self.kx

    @property
    def factor(self):
        return self._tf[-1][2]

    # --- masks --------------------------------------------------------------
    def _shape_bbox(self, shape, grow=0.0):
        kind = shape[0]
        if kind in ("ellipse", "rect", "rrect"):
            x0, y0, x1, y1 = shape[1]
            pts = [self.P(x0, y0), self.P(x1, y1)]
        else:
            pts = [self.P(x, y) for x, y in shape[1]]
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        g = self.S(grow) + 2
        x0 = max(0, int(math.floor(min(xs) - g)))
        y0 = max(0, int(math.floor(min(ys) - g)))
        x1 = min(self.img.width, int(math.ceil(max(xs) + g)))
        y1 = min(self.img.height, int(math.ceil(max(ys) + g)))
        return x0, y0, x1, y1

    def _draw_shape(self, d, shape, off, fill=255, outline=None, width=0):
        ox, oy = off
        kind = shape[0]
        if kind in ("ellipse", "rect", "rrect"):
            x0, y0, x1, y1 = shape[1]
            (a, b), (c, e) = self.P(x0, y0), self.P(x1, y1)
            box = [a - ox, b - oy, c - ox - 1, e - oy - 1]
            if box[2] < box[0] or box[3] < box[1]:
                return
            if kind == "ellipse":
                d.ellipse(box, fill=fill, outline=outline, width=width)
            elif kind == "rect":
                d.rectangle(box, fill=fill, outline=outline, width=width)
            else:
                r = min(self.S(shape[2]), (box[2] - box[0]) / 2, (box[3] - box[1]) / 2)
                d.rounded_rectangle(box, radius=max(0, r), fill=fill, outline=outline, width=width)
        else:
            pts = [(p[0] - ox, p[1] - oy) for p in (self.P(x, y) for x, y in shape[1])]
            if len(pts) >= 3:
                d.polygon(pts, fill=fill, outline=outline, width=width if width else 1)

    def mask(self, shape, bbox, stroke=None):
        m = Image.new("L", (bbox[2] - bbox[0], bbox[3] - bbox[1]), 0)
        d = ImageDraw.Draw(m)
        if stroke is None:
            self._draw_shape(d, shape, bbox[:2])
        else:
            self._draw_shape(d, shape, bbox[:2], fill=None, outline=255, width=max(1, int(round(self.S(stroke)))))
        return m

    # --- painting ----------------------------------------------------------
    def _paint_image(self, paint, shape, bbox):
        w, h = bbox[2] - bbox[0], bbox[3] - bbox[1]
        if paint.kind == "solid":
            return Image.new("RGBA", (w, h), _rgba(paint.stops[0][1]))
        if paint.kind == "linear":
            # Vertical by default; horizontal when the two points share a y.
            if paint.a is None:
                sb = self._shape_bbox(shape)
                a, b, horizontal = sb[1], sb[3], False
            else:
                pa, pb = self.P(*paint.a), self.P(*paint.b)
                horizontal = abs(pb[1] - pa[1]) < abs(pb[0] - pa[0])
                a, b = (pa[0], pb[0]) if horizontal else (pa[1], pb[1])
            origin = bbox[0] if horizontal else bbox[1]
            n = w if horizontal else h
            span = (b - a) or 1.0
            vals = [int(max(0.0, min(1.0, (origin + i + 0.5 - a) / span)) * 255 + 0.5) for i in range(n)]
            strip = Image.new("L", (n, 1) if horizontal else (1, n))
            strip.putdata(vals)
            return _map(strip.resize((w, h), Image.NEAREST), paint.stops)
        if paint.kind == "radial":
            if paint.a is None:
                sb = self._shape_bbox(shape)
                c = ((sb[0] + sb[2]) / 2 - bbox[0], (sb[1] + sb[3]) / 2 - bbox[1])
                r = max(sb[2] - sb[0], sb[3] - sb[1]) / 2
            else:
                pc = self.P(*paint.a)
                c = (pc[0] - bbox[0], pc[1] - bbox[1])
                r = self.S(paint.b)
            # radial_gradient reads about 180 at the middle of its edges; stretch that to 255.
            side = max(2, int(round(2 * r)))
            g = Image.radial_gradient("L").point(_RADIAL_STRETCH).resize((side, side), Image.BILINEAR)
            ramp = Image.new("L", (w, h), 255)
            ramp.paste(g, (int(round(c[0] - side / 2)), int(round(c[1] - side / 2))))
            return _map(ramp, paint.stops)
        raise ValueError("unknown paint %r" % paint.kind)

    def fill(self, shape, paint, outline=None, outline_w=0.0, opacity=1.0):
        if not isinstance(paint, Paint):
            paint = Paint.solid(paint)
        bbox = self._shape_bbox(shape)
        if bbox[2] <= bbox[0] or bbox[3] <= bbox[1]:
            return
        m = self.mask(shape, bbox)
        layer = self._paint_image(paint, shape, bbox)
        self._composite(layer, m, bbox, opacity)
        if outline is not None and outline_w > 0:
            self.stroke(shape, outline, outline_w, opacity)

    def stroke(self, shape, colour, width_pt, opacity=1.0):
        bbox = self._shape_bbox(shape, grow=width_pt)
        if bbox[2] <= bbox[0] or bbox[3] <= bbox[1]:
            return
        if shape[0] == "line":
            m = Image.new("L", (bbox[2] - bbox[0], bbox[3] - bbox[1]), 0)
            d = ImageDraw.Draw(m)
            pts = [(p[0] - bbox[0], p[1] - bbox[1]) for p in (self.P(x, y) for x, y in shape[1])]
            w = max(1, int(round(self.S(width_pt))))
            d.line(pts, fill=255, width=w, joint="curve")
            r = w / 2.0
            for p in (pts[0], pts[-1]):
                d.ellipse([p[0] - r, p[1] - r, p[0] + r, p[1] + r], fill=255)
        else:
            m = self.mask(shape, bbox, stroke=width_pt)
        layer = Image.new("RGBA", m.size, _rgba(colour))
        self._composite(layer, m, bbox, opacity)

    def line(self, pts, colour, width_pt, opacity=1.0):
        self.stroke(("line", list(pts)), colour, width_pt, opacity)

    def glow(self, shape, colour, radius_pt, opacity=1.0, spread=0.0):
        """A soft halo the shape of `shape`, blurred by radius_pt."""
        grow = radius_pt * 3 + spread
        bbox = self._shape_bbox(shape, grow=grow)
        if bbox[2] <= bbox[0] or bbox[3] <= bbox[1]:
            return
        m = self.mask(shape, bbox)
        if spread > 0:
            m = m.filter(ImageFilter.MaxFilter(_odd(self.S(spread) * 2)))
        # Blur a reduced copy: a wide blur at full supersampled size costs a lot for nothing.
        red = max(1, int(self.S(radius_pt) / 6))
        small = m.resize((max(1, m.width // red), max(1, m.height // red)), Image.BILINEAR)
        small = small.filter(ImageFilter.GaussianBlur(self.S(radius_pt) / red))
        m = small.resize(m.size, Image.BILINEAR)
        layer = Image.new("RGBA", m.size, _rgba(colour))
        self._composite(layer, m, bbox, opacity)

    def _composite(self, layer, m, bbox, opacity):
        a = layer.getchannel("A")
        a = ImageChops.multiply(a, m)
        if opacity < 1.0:
            a = a.point(lambda v: int(v * opacity + 0.5))
        layer.putalpha(a)
        region = self.img.crop(bbox)
        region = Image.alpha_composite(region, layer)
        self.img.paste(region, bbox[:2])

    def fill_all(self, rgba):
        self.img.paste(Image.new("RGBA", self.img.size, _rgba(rgba)), (0, 0))

    # --- text --------------------------------------------------------------
    def text(self, x, y, s, size, **kw):
        """Queue a line of text centred on (x, y) unless anchor says otherwise."""
        px, py = self.P(x, y)
        self._texts.append((px / self.ss, py / self.ss, s, size * self.factor * self.scale, kw))

    def paragraph(self, x, y, width, s, size, font="regular", align="left", leading=1.3, **kw):
        """Wrap s into width (points) from top y; return the y under the last line."""
        lines = textmod.wrap(s, font, size, width)
        line_h = size * leading
        for i, ln in enumerate(lines):
            ly = y + i * line_h + line_h / 2
            if align == "center":
                self.text(x + width / 2, ly, ln, size, font=font, **kw)
            else:
                self.text(x, ly, ln, size, font=font, anchor="lm", **kw)
        return y + len(lines) * line_h

    # --- result -------------------------------------------------------------
    def render(self):
        img = self.img
        if self.ss > 1:
            img = img.convert("RGBa").reduce(self.ss).convert("RGBA")
        for px, py, s, size_px, kw in self._texts:
            img = textmod.draw(img, px, py, s, size_px, self.scale, **kw)
        return img


def _odd(v):
    n = max(3, int(round(v)))
    return n if n % 2 else n + 1


# --- shape helpers (points) -----------------------------------------------
def ellipse(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    return ("ellipse", (cx - rx, cy - ry, cx + rx, cy + ry))


def rect(x0, y0, x1, y1):
    return ("rect", (x0, y0, x1, y1))


def rrect(x0, y0, x1, y1, r):
    return ("rrect", (x0, y0, x1, y1), r)


def poly(pts):
    return ("poly", list(pts))


def star_points(cx, cy, r_out, r_in, n, rot_deg=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot_deg + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, r_out, r_in, n=5, rot_deg=-90.0):
    return poly(star_points(cx, cy, r_out, r_in, n, rot_deg))


def regular(cx, cy, r, n, rot_deg=-90.0):
    return poly([(cx + r * math.cos(math.radians(rot_deg + i * 360.0 / n)),
                  cy + r * math.sin(math.radians(rot_deg + i * 360.0 / n))) for i in range(n)])


def arc_points(cx, cy, r, a0, a1, steps=48):
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]

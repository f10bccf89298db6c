"""Sound effects and the music loop, synthesised sample by sample and encoded with lame.

Only the standard library is used. Noise comes from seeded generators, and lame
runs with fixed options and no tags that carry dates, so each file is the same
on every run.
"""

import io
import math
import os
import random
import struct
import subprocess
import tempfile
import wave

RATE = 22050
LAME = ["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "64", "--cbr", "-q", "2"]

TAU = 2 * math.pi


class AudioError(Exception):
    pass


def _buf(seconds):
    return [0.0] * int(seconds * RATE)


def _mix(dst, src, start_s, gain=1.0, wrap=False):
    i0 = int(start_s * RATE)
    n = len(dst)
    for i, v in enumerate(src):
        j = i0 + i
        if j >= n:
            if not wrap:
                break
            j %= n
        dst[j] += v * gain


def _noise(seconds, seed):
    r = random.Random(seed)
    return [r.uniform(-1.0, 1.0) for _ in range(int(seconds * RATE))]


def _lowpass(x, cutoff):
    a = 1.0 - math.exp(-TAU * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def _highpass(x, cutoff):
    low = _lowpass(x, cutoff)
    return [a - b for a, b in zip(x, low)]


def _env(n, attack, decay):
    """Linear attack (s) then exponential decay with time constant `decay` (s)."""
    na = max(1, int(attack * RATE))
    k = 1.0 / (decay * RATE)
    return [i / na if i < na else math.exp(-(i - na) * k) for i in range(n)]


def _apply(x, env):
    return [a * b for a, b in zip(x, env)]


def _tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=0.2, vibrato=0.0, f_end=None):
    n = int(seconds * RATE)
    env = _env(n, attack, decay)
    out = [0.0] * n
    for mult, amp in partials:
        ph = 0.0
        for i in range(n):
            t = i / RATE
            f = freq if f_end is None else freq * (f_end / freq) ** (i / n)
            if vibrato:
                f *= 1 + vibrato * math.sin(TAU * 5.5 * t)
            ph += TAU * f * mult / RATE
            out[i] += amp * math.sin(ph)
    return _apply(out, env)


def _pluck(freq, seconds, seed, bright=0.5):
    """Karplus-Strong string: a plucked tumbi-like note."""
    r = random.Random(seed)
    period = max(2, int(RATE / freq))
    ring = [r.uniform(-1, 1) for _ in range(period)]
    out = []
    decay = 0.996
    for i in range(int(seconds * RATE)):
        v = ring[i % period]
        nxt = ring[(i + 1) % period]
        # Averaging dulls the string over time; `bright` keeps more of the raw sample.
        ring[i % period] = decay * (bright * v + (1 - bright) * 0.5 * (v + nxt))
        out.append(v)
    return out


def _drum(freq0, freq1, seconds, decay, noise_amt, seed):
    n = int(seconds * RATE)
    body = _tone(freq0, seconds, ((1, 1.0), (1.5, 0.25)), attack=0.001, decay=decay, f_end=freq1)
    hiss = _apply(_highpass(_noise(seconds, seed), 1500), _env(n, 0.0005, decay * 0.25))
    return [b + noise_amt * h for b, h in zip(body, hiss)]


# --- effects ---------------------------------------------------------------------
def click(p):
    a = _tone(1100, 0.07, ((1, 1.0), (2.7, 0.3)), attack=0.0008, decay=0.012)
    b = _apply(_highpass(_noise(0.07, "click"), 3000), _env(int(0.07 * RATE), 0.0003, 0.004))
    return [x + 0.3 * y for x, y in zip(a, b)]


def cracker(p):
    out = _buf(p.get("seconds", 0.45))
    pop = _apply(_lowpass(_noise(0.25, "pop"), 4000), _env(int(0.25 * RATE), 0.0005, 0.03))
    _mix(out, pop, 0.0, 1.0)
    _mix(out, _tone(180, 0.2, attack=0.001, decay=0.05, f_end=70), 0.0, 0.7)
    r = random.Random("crackle")
    for _ in range(p.get("crackles", 9)):
        t = r.uniform(0.05, len(out) / RATE - 0.05)
        c = _apply(_highpass(_noise(0.02, r.random()), 2000), _env(int(0.02 * RATE), 0.0002, 0.004))
        _mix(out, c, t, r.uniform(0.2, 0.5))
    return out


def bomb(p):
    secs = p.get("seconds", 1.0)
    out = _buf(secs)
    for k, t0 in enumerate(p.get("hits", [0.0])):
        boom = _tone(p.get("low", 90), secs - t0, ((1, 1.0), (2, 0.3)), attack=0.002, decay=0.25, f_end=32)
        _mix(out, boom, t0, 1.0)
        rumble = _apply(_lowpass(_noise(secs - t0, "boom%d" % k), 700), _env(int((secs - t0) * RATE), 0.003, 0.22))
        _mix(out, rumble, t0, 1.2)
        crack = _apply(_noise(0.05, "crack%d" % k), _env(int(0.05 * RATE), 0.0003, 0.01))
        _mix(out, crack, t0, 0.6)
    return out


def fountain(p):
    """Anar: a hissing fountain of sparks that swells and fades."""
    secs = p.get("seconds", 1.6)
    n = int(secs * RATE)
    hiss = _highpass(_lowpass(_noise(secs, "anar"), 7000), 1800)
    env = [math.sin(math.pi * min(1.0, i / n * 1.15)) ** 0.6 for i in range(n)]
    out = _apply(hiss, env)
    r = random.Random("anar-sparks")
    for _ in range(40):
        t = r.uniform(0.05, secs - 0.1)
        sp = _tone(r.uniform(3000, 6000), 0.03, attack=0.0005, decay=0.008)
        _mix(out, sp, t, r.uniform(0.15, 0.35))
    return [v * 0.8 for v in out]


def wheel(p):
    """Chakri: a spinning wheel, whistling and crackling as it turns."""
    secs = p.get("seconds", 1.6)
    n = int(secs * RATE)
    hiss = _highpass(_noise(secs, "chakri"), 1200)
    out = [hiss[i] * (0.55 + 0.45 * math.sin(TAU * (12 + 10 * i / n) * i / RATE)) for i in range(n)]
    whistle = _tone(900, secs, ((1, 1.0), (2, 0.2)), attack=0.08, decay=secs, vibrato=0.03, f_end=1500)
    fade = [min(1.0, (n - i) / (0.25 * RATE)) for i in range(n)]
    return [(0.5 * a + 0.35 * b) * f for a, b, f in zip(out, whistle, fade)]


def whoosh(p):
    """Lane clearer: a sweep of air across the board ending in a pop."""
    secs = p.get("seconds", 0.75)
    n = int(secs * RATE)
    x = _noise(secs, "whoosh")
    y, out = 0.0, []
    for i, v in enumerate(x):
        cutoff = 300 + 5000 * math.sin(math.pi * i / n)
        a = 1.0 - math.exp(-TAU * cutoff / RATE)
        y += a * (v - y)
        out.append(y * math.sin(math.pi * i / n))
    _mix(out, _apply(_noise(0.08, "wpop"), _env(int(0.08 * RATE), 0.0005, 0.015)), secs * 0.62, 0.9)
    _mix(out, _tone(220, 0.3, attack=0.001, decay=0.07, f_end=90), secs * 0.62, 0.8)
    return out


def _bell(freq, secs, decay):
    return _tone(freq, secs, ((1, 1.0), (2.76, 0.35), (5.4, 0.15)), attack=0.002, decay=decay)


def chime(p):
    """Power tile earned: a bright rising sparkle of bells."""
    secs = p.get("seconds", 1.0)
    out = _buf(secs)
    for k, semis in enumerate((0, 4, 7, 12, 16)):
        f = 880 * 2 ** (semis / 12.0)
        _mix(out, _bell(f, secs - k * 0.06, 0.25), k * 0.06, 0.5)
    r = random.Random("shimmer")
    for _ in range(14):
        _mix(out, _bell(r.uniform(2500, 4200), 0.12, 0.03), r.uniform(0.1, secs - 0.15), 0.12)
    return out


def _brass(freq, secs, decay=0.5):
    return _tone(freq, secs, ((1, 1.0), (2, 0.6), (3, 0.4), (4, 0.25), (5, 0.15)), attack=0.025, decay=decay,
                 vibrato=0.006)


def fanfare(p):
    """Insane bonus sting: a quick brass call up to a held top note; short, for it repeats every second."""
    secs = p.get("seconds", 0.95)
    out = _buf(secs)
    base = p.get("root", 587.33)
    notes = [(0.0, 0, 0.12), (0.1, 4, 0.12), (0.2, 7, 0.12), (0.3, 12, secs - 0.3)]
    for t, semis, d in notes:
        f = base * 2 ** (semis / 12.0)
        _mix(out, _brass(f, d, decay=0.12 if d < 0.2 else 0.35), t, 0.5)
        _mix(out, _brass(f * 0.5, d, decay=0.12 if d < 0.2 else 0.35), t, 0.25)
    _mix(out, _drum(160, 60, 0.3, 0.08, 0.4, "sting"), 0.3, 0.7)
    fade = int(0.08 * RATE)
    for i in range(fade):
        out[-1 - i] *= i / fade
    return out


def fireworks(p):
    """Three bursts a second apart, each a bang with a crackling tail."""
    secs = p.get("seconds", 3.6)
    out = _buf(secs)
    for k, t0 in enumerate(p.get("bursts", [0.02, 1.02, 2.02])):
        tail = secs - t0
        bang = _apply(_lowpass(_noise(0.6, "bang%d" % k), 2500), _env(int(0.6 * RATE), 0.001, 0.09))
        _mix(out, bang, t0, 1.0)
        _mix(out, _tone(120, 0.5, attack=0.001, decay=0.12, f_end=45), t0, 0.8)
        r = random.Random("fw%d" % k)
        for _ in range(60):
            t = t0 + 0.15 + r.expovariate(1.6)
            if t < secs - 0.03:
                c = _apply(_highpass(_noise(0.015, r.random()), 2500), _env(int(0.015 * RATE), 0.0002, 0.003))
                _mix(out, c, t, r.uniform(0.1, 0.35) * max(0.2, 1 - (t - t0) / tail))
    return out


# --- the music loop ---------------------------------------------------------------
def music(p):
    """A festive loop: dhol pattern, chimta jingles, tumbi riff and a drone, wrapping seamlessly."""
    bpm = p.get("bpm", 96)
    bars = p.get("bars", 4)
    step = 60.0 / bpm / 4  # sixteenth notes
    secs = step * 16 * bars
    out = _buf(secs)
    swing = step * 0.18
    # Dhol: low "dagga" and high "tilli" strokes; the chaal lilt comes from the swung off-steps.
    low = [0, 3, 6, 10, 12]
    high = [2, 4, 7, 8, 11, 14, 15]
    dha = _drum(95, 55, 0.45, 0.12, 0.25, "dha")
    ta = _drum(420, 300, 0.18, 0.035, 0.7, "ta")
    jingle = _apply(_highpass(_noise(0.08, "chimta"), 5000), _env(int(0.08 * RATE), 0.001, 0.02))
    for bar in range(bars):
        for s in range(16):
            t = (bar * 16 + s) * step + (swing if s % 2 else 0.0)
            if s in low:
                _mix(out, dha, t, 0.9 if s in (0, 6) else 0.7, wrap=True)
            if s in high:
                _mix(out, ta, t, 0.45, wrap=True)
            if s % 2 == 1:
                _mix(out, jingle, t, 0.22, wrap=True)
    # Tumbi riff over D major pentatonic, one phrase a bar, the last bar turning back to the start.
    root = 587.33
    scale = [0, 2, 4, 7, 9, 12, 14, 16]
    riff = [
        [(0, 5), (2, 4), (3, 3), (4, 4), (6, 5), (8, 7), (10, 6), (12, 5), (14, 4)],
        [(0, 3), (2, 4), (3, 5), (4, 3), (6, 2), (8, 3), (10, 1), (12, 2), (14, 0)],
        [(0, 5), (2, 4), (3, 5), (4, 6), (6, 7), (8, 6), (10, 5), (12, 4), (14, 5)],
        [(0, 4), (2, 3), (4, 2), (6, 1), (8, 2), (9, 1), (10, 0), (12, 2), (14, 3)],
    ]
    for bar in range(bars):
        for s, deg in riff[bar % len(riff)]:
            t = (bar * 16 + s) * step + (swing if s % 2 else 0.0)
            f = root * 2 ** (scale[deg] / 12.0)
            note = _pluck(f, step * 2.4, "riff%d-%d" % (bar, s), bright=0.6)
            _mix(out, note, t, 0.42, wrap=True)
    # Drone on the root and fifth, following a simple I - I - IV - V turn.
    chords = [0, 0, 5, 7]
    for bar in range(bars):
        f = 146.83 * 2 ** (chords[bar % 4] / 12.0)
        pad = _tone(f, step * 16, ((1, 1.0), (1.5, 0.5), (2, 0.35)), attack=0.15, decay=1.2)
        _mix(out, pad, bar * 16 * step, 0.18, wrap=True)
    return out


SOUNDS = {
    "click": click,
    "cracker": cracker,
    "bomb": bomb,
    "fountain": fountain,
    "wheel": wheel,
    "whoosh": whoosh,
    "chime": chime,
    "fanfare": fanfare,
    "fireworks": fireworks,
    "music": music,
}


def to_wav(samples, peak=0.89):
    top = max(1e-9, max(abs(v) for v in samples))
    k = peak * 32767 / top
    pcm = struct.pack("<%dh" % len(samples), *(int(max(-32768, min(32767, round(v * k)))) for v in samples))
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    return buf.getvalue()


def encode(wav_bytes):
    """MP3 bytes with lame's Info tag, which tells decoders its delay and padding, so that a
    loop plays gapless: lame can write the tag only into a file it can seek in, not a pipe."""
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.wav"), os.path.join(d, "out.mp3")
        with open(src, "wb") as fh:
            fh.write(wav_bytes)
        try:
            r = subprocess.run(LAME + [src, dst], capture_output=True, check=False)
        except FileNotFoundError:
            raise AudioError("lame is not installed (Debian package 'lame')")
        data = b""
        if os.path.exists(dst):
            with open(dst, "rb") as fh:
                data = fh.read()
        if r.returncode != 0 or not data:
            raise AudioError("lame failed (%d): %s" % (r.returncode, r.stderr.decode(errors="replace").strip()))
        return data


def render(entry):
    samples = SOUNDS[entry["kind"]](entry.get("params", {}))
    return encode(to_wav(samples, entry.get("params", {}).get("peak", 0.89)))

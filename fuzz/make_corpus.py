#!/usr/bin/python3
"""Writes the fuzzers' seed corpora, a few small files per target, into fuzz/corpus/<target>/.

    /usr/bin/python3 fuzz/make_corpus.py    (needs Debian's python3-pil)
"""
import base64
import gzip
import io
import json
import pathlib
import struct
import zlib

from PIL import Image

HERE = pathlib.Path(__file__).resolve().parent
CORPUS = HERE / "corpus"
REPO = HERE.parent


def gradient(mode, size):
    img = Image.new("RGB", size)
    img.putdata([(x * 40 % 256, y * 60 % 256, (x + y) * 25 % 256) for y in range(size[1]) for x in range(size[0])])
    return img.convert(mode)


def encoded(img, fmt, **options):
    out = io.BytesIO()
    img.save(out, fmt, **options)
    return out.getvalue()


def photo():
    return {
        "baseline_rgb.jpg": encoded(gradient("RGB", (8, 8)), "JPEG", quality=75, optimize=False),
        "progressive_rgb.jpg": encoded(gradient("RGB", (16, 12)), "JPEG", quality=60, progressive=True,
                                       optimize=False),
        "gray.jpg": encoded(gradient("L", (8, 8)), "JPEG", quality=75, optimize=False),
        "cmyk.jpg": encoded(gradient("CMYK", (8, 8)), "JPEG", quality=75, optimize=False),
    }


def png():
    palette = gradient("RGB", (6, 5)).convert("P", palette=Image.ADAPTIVE, colors=8)
    palette.info["transparency"] = 0
    return {
        "rgb.png": encoded(gradient("RGB", (8, 8)), "PNG"),
        "rgba.png": encoded(gradient("RGBA", (5, 3)), "PNG"),
        "gray16.png": encoded(gradient("L", (4, 4)).convert("I;16"), "PNG"),
        "palette_trns.png": encoded(palette, "PNG", transparency=0),
    }


def plist(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
            '<plist version="1.0">\n<dict>\n' + body + '</dict>\n</plist>\n').encode()


def atlas():
    def frame2(name, rect, rotated):
        return (f"<key>{name}</key><dict><key>frame</key><string>{rect}</string>"
                f"<key>offset</key><string>{{0,0}}</string><key>rotated</key><{'true' if rotated else 'false'}/>"
                f"<key>sourceSize</key><string>{{16,16}}</string></dict>\n")
    format2 = plist("<key>frames</key><dict>\n" + frame2("a.png", "{{0,0},{16,16}}", False)
                    + frame2("b.png", "{{16,0},{8,16}}", True) + "</dict>\n"
                    "<key>metadata</key><dict><key>format</key><integer>2</integer>"
                    "<key>textureFileName</key><string>sheet.png</string>"
                    "<key>size</key><string>{32,32}</string></dict>\n")
    format3 = plist("<key>frames</key><dict>\n<key>c.png</key><dict>"
                    "<key>textureRect</key><string>{{1,2},{3,4}}</string>"
                    "<key>spriteOffset</key><string>{0.5,0}</string><key>textureRotated</key><true/>"
                    "<key>spriteSourceSize</key><string>{5,6}</string></dict>\n</dict>\n"
                    "<key>metadata</key><dict><key>format</key><integer>3</integer>"
                    "<key>textureFileName</key><string>sheet.png</string>"
                    "<key>size</key><string>{8,8}</string></dict>\n")
    format0 = plist("<key>frames</key><dict>\n<key>d.png</key><dict>"
                    "<key>x</key><real>2</real><key>y</key><real>3</real><key>width</key><real>10</real>"
                    "<key>height</key><real>12</real><key>offsetX</key><real>0</real><key>offsetY</key><real>0</real>"
                    "<key>originalWidth</key><real>10</real><key>originalHeight</key><real>12</real></dict>\n</dict>\n"
                    "<key>metadata</key><dict><key>format</key><integer>0</integer></dict>\n")
    return {"format2.plist": format2, "format3.plist": format3, "format0.plist": format0}


def particle():
    common = "".join(f"<key>{k}</key><real>{v}</real>\n" for k, v in [
        ("angle", 90.0), ("angleVariance", 180.0), ("duration", 0.15), ("emissionRate", 266.0),
        ("finishColorAlpha", 0.0), ("finishColorRed", 1.0), ("finishParticleSize", 4.0),
        ("gravityx", 0.0), ("gravityy", -160.0), ("particleLifespan", 0.5), ("particleLifespanVariance", 0.2),
        ("speed", 150.0), ("speedVariance", 50.0), ("startColorAlpha", 1.0), ("startColorGreen", 0.8),
        ("startParticleSize", 12.0), ("sourcePositionVariancex", 6.0), ("sourcePositionVariancey", 6.0)])
    ints = ("<key>blendFuncDestination</key><integer>1</integer>\n"
            "<key>blendFuncSource</key><integer>770</integer>\n"
            "<key>emitterType</key><integer>0</integer>\n<key>maxParticles</key><integer>40</integer>\n")
    radius = ("<key>emitterType</key><integer>1</integer>\n<key>maxParticles</key><integer>30</integer>\n"
              "<key>maxRadius</key><real>80</real>\n<key>minRadius</key><real>10</real>\n"
              "<key>rotatePerSecond</key><real>90</real>\n<key>particleLifespan</key><real>1</real>\n")
    picture = gzip.compress(encoded(gradient("RGBA", (4, 4)), "PNG"), mtime=0)
    embedded = base64.b64encode(picture).decode()
    return {
        "gravity_file.plist": plist(common + ints + "<key>textureFileName</key><string>spark.png</string>\n"),
        "radius_file.plist": plist(radius + "<key>textureFileName</key><string>ring.png</string>\n"),
        "embedded.plist": plist(common + ints + "<key>textureFileName</key><string></string>\n"
                                f"<key>textureImageData</key><string>{embedded}</string>\n"),
    }


def store_file(values, generation, fmt=2):
    """A store file as the engine writes it. Format 2's checksum is the CRC-32 of the compact
    {"format","generation","values"}; format 1's, still loaded, of the compact values alone."""
    canonical = json.dumps(values, separators=(",", ":"), sort_keys=True, ensure_ascii=False)
    covered = f'{{"format":{fmt},"generation":{generation},"values":{canonical}}}' if fmt == 2 else canonical
    check = "%08x" % (zlib.crc32(covered.encode()) & 0xffffffff)
    return json.dumps({"format": fmt, "generation": generation, "values": values, "check": check},
                      indent=2, ensure_ascii=False).encode() + b"\n"


def store():
    progress = {"GameRounds": {"int": 12}, "HighScore": {"int": 1250}, "InfiniteLife": {"bool": False},
                "TimerBonus": {"bool": True}, "kAppiraterFirstUseDate": {"string": "1700000000"},
                "kAppiraterReminderRequestDate": {"double": 0.5}, "raw": {"bytes": "ff00fe"}}
    small = {"GameRounds": {"int": 3}}
    # The first byte is where the bytes go: 0 current, 1 backup, 2 tmp, 3 current beside a backup.
    return {"current.bin": b"\x00" + store_file(progress, 4),
            "backup.bin": b"\x01" + store_file(small, 2),
            "tmp.bin": b"\x02" + store_file(progress, 9),
            "damaged_current.bin": b"\x03" + store_file(progress, 5)[:40],
            "legacy_current.bin": b"\x00" + store_file(progress, 4, fmt=1)}


def script():
    scripts = REPO / "tests" / "player" / "scripts"
    every = (b"# every command\nstart\nadvance 7.1\nframes 3\ndown 77 145\nmove 77 200 1\nup 77 200\n"
             b"drag 77 145 77 200 77 255\ntap 240 362\nback\nbackground\nforeground\nhost getVersion 2\n"
             b"host isInternetReachable 0\nhost getTime 1700000123\nhost-missing goToRate\n"
             b"native nativeAdd 2 -5\nnative nativeGetcountLayer 3\n"
             b'native nativeFbFriendInfo 2 "Ann \\"Ace\\" Lee" "1\\\\200"\n'
             b"native nativeFbFriendData 1 Bo 900 photo.bin 12 40 30 0\nopen SettingLayer\ndump\ntree\n")
    return {"every_command.script": every,
            "replay.script": (scripts / "replay.script").read_bytes(),
            "malformed.script": (scripts / "malformed.script").read_bytes()}


def int32(v):
    """The native fuzzer's number encoding, as its widest form."""
    return b"\x03" + struct.pack(">i", v)


def text(s):
    b = s.encode()
    return bytes([len(b)]) + b


def blob(b):
    return bytes([len(b) >> 4, len(b) & 15]) + b


def native():
    jpeg = photo()["baseline_rgb.jpg"]
    login = b"\x05\x06" + b"\x01" + int32(3) + b"\x04\x01" + b"\x07\x00"  # open, log in, 3 friends, frame, tick
    friend = b"\x03" + int32(1) + text("Ann") + text("1200") + blob(jpeg) + b"\x01" + int32(48) + int32(32) + b"\x01" + int32(0)
    info = b"\x02" + int32(2) + text("Bo") + text("900")
    cut = b"\x03" + int32(3) + text("Cy") + text("800") + blob(jpeg[:200]) + b"\x00" + int32(5000) + int32(48) + int32(32) + b"\x01" + int32(0)
    return {
        "leaderboard.bin": login + friend + b"\x04\x01" + info + b"\x04\x01" + cut + b"\x04\x02" + b"\x07\x01\x08",
        "no_leaderboard.bin": info + friend + b"\x04\x01" + b"\x01" + int32(-4) + b"\x00" + int32(2**31 - 1) + int32(1),
        "closed_early.bin": login + b"\x07\x01" + info + b"\x04\x01" + friend + b"\x08" + b"\x04\x03",
    }


def main():
    targets = {"photo": photo(), "png": png(), "atlas": atlas(), "particle": particle(), "store": store(),
               "script": script(), "native": native()}
    total = 0
    for target, seeds in targets.items():
        out = CORPUS / target
        out.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (out / name).write_bytes(data)
        size = sum(len(d) for d in seeds.values())
        total += size
        print(f"{target}: {len(seeds)} seeds, {size} bytes")
    print(f"{total} bytes in {CORPUS}")


if __name__ == "__main__":
    main()

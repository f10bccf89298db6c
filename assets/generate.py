#!/usr/bin/python3
"""Make the game's art, sound and font sets from the manifest.

    generate.py --manifest assets/manifest.json --out build/assets [--only and800x480]
                [--jobs N] [--contact-sheet docs/contact-sheet-800x480.png]

Writes one self-contained directory per art set (and480x320, and800x480,
and1280x800, and1920x1080), the browser page's icon <out>/web/favicon.png (all sets
only) and, last, the stamp file <out>/.stamp.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gen import audio, build, contact, favicon  # noqa: E402
from gen.manifest import ManifestError, load  # noqa: E402


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    ap.add_argument("--manifest", required=True, help="the asset manifest (JSON)")
    ap.add_argument("--out", required=True, help="directory that receives the set directories")
    ap.add_argument("--only", action="append", metavar="SET", help="make only this set (repeatable)")
    ap.add_argument("--jobs", type=int, default=None, help="worker processes (default: one per CPU)")
    ap.add_argument("--contact-sheet", metavar="PNG", help="also compose a preview of the 800x480 set into PNG")
    args = ap.parse_args(argv)
    try:
        m = load(args.manifest, set(build.PAINTERS), set(audio.SOUNDS))
        only = args.only
        if args.contact_sheet and only and contact.SET not in only:
            only = only + [contact.SET]
        if not only:
            # The browser page's icon, beside the sets: no set's search path reaches it.
            os.makedirs(os.path.join(args.out, "web"), exist_ok=True)
            with open(os.path.join(args.out, "web", favicon.NAME), "wb") as fh:
                fh.write(favicon.png_bytes())
        build.generate(m, args.out, only=only, jobs=args.jobs)
        if args.contact_sheet:
            contact.compose(m, os.path.join(args.out, contact.SET), args.contact_sheet)
            print("contact sheet written to %s" % args.contact_sheet)
    except ManifestError as e:
        print("manifest error:\n%s" % e, file=sys.stderr)
        return 2
    except (build.BuildError, audio.AudioError, OSError) as e:
        print("asset generation failed: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

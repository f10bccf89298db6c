#!/usr/bin/env python3
"""Runs the headless player on the recorded fixed-clock scripts and compares its output
byte for byte with what was recorded.

Usage: check_golden.py PLAYER GOLDEN_DIR [CASE...] [--update]
--update records the output anew (for a deliberate change of behaviour)."""
import gzip
import os
import shlex
import subprocess
import sys
import tempfile


def cases(golden):
    with open(os.path.join(golden, "cases.txt")) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, script, *options = shlex.split(line)
                yield name, os.path.join(golden, script), options


def run(player, script, options):
    with tempfile.TemporaryDirectory() as tmp:
        if script.endswith(".gz"):
            # Unpacked beside the original name's folder, so relative photo paths still resolve.
            plain = os.path.join(tmp, os.path.basename(script)[:-3])
            with gzip.open(script) as src, open(plain, "wb") as dst:
                dst.write(src.read())
            script = plain
        proc = subprocess.run([player, "--headless", *options, "--data", os.path.join(tmp, "data"),
                               "--script", script], capture_output=True, timeout=300)
    return proc.returncode, proc.stdout, proc.stderr.decode("utf-8", "replace")


def first_difference(expected, actual):
    e, a = expected.splitlines(), actual.splitlines()
    for n, (x, y) in enumerate(zip(e, a), 1):
        if x != y:
            return f"line {n}:\n  recorded: {x[:400].decode(errors='replace')}\n  now:      {y[:400].decode(errors='replace')}"
    return f"the recording has {len(e)} lines, the run {len(a)}"


def main(argv):
    update = "--update" in argv
    args = [a for a in argv if a != "--update"]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    player, golden, wanted = args[0], args[1], set(args[2:])
    failed = passed = 0
    for name, script, options in cases(golden):
        if wanted and name not in wanted:
            continue
        rc, out, err = run(player, script, options)
        recorded = os.path.join(golden, name + ".jsonl.gz")
        if rc != 0:
            print(f"{name}: the player exited {rc}: {err.strip()}")
            failed += 1
        elif update:
            with gzip.GzipFile(recorded, "wb", mtime=0, compresslevel=9) as f:
                f.write(out)
            print(f"{name}: recorded {len(out.splitlines())} lines")
            passed += 1
        elif not os.path.exists(recorded):
            print(f"{name}: nothing recorded yet (run with --update)")
            failed += 1
        else:
            with gzip.open(recorded) as f:
                expected = f.read()
            if expected == out:
                passed += 1
            else:
                print(f"{name}: the output differs from the recording, {first_difference(expected, out)}")
                failed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

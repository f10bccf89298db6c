#!/usr/bin/env python3
"""End-to-end checks of the headless player: runs the real binary on small scripts and
checks the JSON lines it prints. Usage: check_player.py PLAYER SCRIPTS_DIR CASE"""
import json
import os
import subprocess
import sys
import tempfile

class Run:
    def __init__(self, proc):
        self.rc = proc.returncode
        self.out = proc.stdout
        self.err = proc.stderr.decode("utf-8", "replace")
        self.events = []
        for n, line in enumerate(self.out.decode("utf-8").splitlines(), 1):
            e = json.loads(line)
            check(isinstance(e, dict) and "event" in e and "time" in e, f"output line {n} lacks event/time: {line}")
            self.events.append(e)

    def of(self, name, **fields):
        return [e for e in self.events if e["event"] == name and all(e.get(k) == v for k, v in fields.items())]

    def dumps(self):
        return self.of("dump")

    def ok(self):
        check(self.rc == 0, f"exit status {self.rc}, stderr: {self.err}")
        return self


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


class Player:
    def __init__(self, binary, scripts):
        self.binary = binary
        self.scripts = scripts

    def run(self, *args, script=None, stdin=b"", env=None):
        cmd = [self.binary, "--headless", *args]
        if script:
            cmd += ["--script", script if os.path.isabs(script) else os.path.join(self.scripts, script)]
        full_env = dict(os.environ, **(env or {}))
        return Run(subprocess.run(cmd, input=stdin, capture_output=True, env=full_env, timeout=300))

    def run_text(self, text, *args):
        """Writes a generated script beside nothing else and runs it."""
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "generated.script")
            with open(path, "w") as f:
                f.write(text)
            return self.run(*args, script=path)

    def script_text(self, name):
        with open(os.path.join(self.scripts, name)) as f:
            return f.read()


def cell_centre(tile):
    return tile["x"], tile["y"]


def find_chain(grid, length=3):
    """Plain visible tiles of one colour, each in line with the one before: a path a finger can draw."""
    tiles = {}
    for c, column in enumerate(grid):
        for r, t in enumerate(column[:8]):
            if t and t["powerKind"] == 0 and t["visible"]:
                tiles[(c, r)] = t

    def extend(path):
        if len(path) == length:
            return path
        lc, lr = path[-1]
        colour = tiles[path[0]]["colourId"]
        for (c, r), t in sorted(tiles.items()):
            if (c, r) not in path and t["colourId"] == colour and (c == lc or r == lr):
                found = extend(path + [(c, r)])
                if found:
                    return found
        return None

    for start in sorted(tiles):
        path = extend([start])
        if path:
            return [tiles[p] for p in path]
    return None


def find_where(node, key, value):
    """The first node, depth first, whose `key` is `value`."""
    if node.get(key) == value:
        return node
    for child in node["children"]:
        found = find_where(child, key, value)
        if found:
            return found
    return None


def find_node(node, image):
    return find_where(node, "image", image)


def types_in(node):
    yield node["type"]
    for child in node["children"]:
        yield from types_in(child)


def centre(world):
    return (world[0] + world[2]) / 2, (world[1] + world[3]) / 2


# --- cases -------------------------------------------------------------------------------


def boot_to_menu(p):
    with tempfile.TemporaryDirectory() as tmp:
        run = p.run(script="boot_to_menu.script", env={"TMPDIR": tmp}).ok()
        equal(os.listdir(tmp), [], "the default data folder is removed at exit")
    before, booting, menu = run.dumps()
    equal(before["GameScene"], None, "GameScene before start")
    equal(before["screens"], [], "screens before start")
    equal(before["time"], 0.05, "time after the three frames before start")
    check(booting["GameScene"] is not None, "the root layer exists once started")
    equal(menu["screens"], ["MenuLayer"], "screens after the boot sequence")
    equal(menu["InGameMainLayer"], None, "no board on the menu")
    equal(menu["time"], 7.15, "game time of the menu dump")
    director = menu["Director"]
    equal(director["frameSize"], [480, 800], "frameSize")
    equal(director["winSize"], [480, 800], "winSize")
    equal(director["contentScale"], 1, "contentScale")
    equal(director["searchPaths"], ["and800x480"], "searchPaths")
    equal(director["paused"], False, "paused")
    check(run.of("host", method="showVServe", arg="showvserve"), "showVServe at launch")
    equal(len(run.of("music", op="play", file="Sounds/PunjabiBeats.mp3", loop=True)), 1, "menu music plays once")
    plays = run.of("effect", op="play")
    check(all("file" in e and "id" in e and "value" not in e for e in plays), "effect play fields")
    check(all(set(e) == {"event", "time", "op", "file"} for e in run.of("effect", op="preload")), "preload fields")


def frame_sizes(p):
    for frame, scale, paths, win in [
        ("320x480", 0.667, ["and480x320"], [480, 720]),
        ("1080x1920", 2.25, ["and1920x1080"], [480, 854]),
    ]:
        d = p.run("--frame", frame, stdin=b"start\nadvance 7.1\ndump\n").ok().dumps()[-1]["Director"]
        equal(d["contentScale"], scale, f"contentScale at {frame}")
        equal(d["searchPaths"], paths, f"searchPaths at {frame}")
        equal(d["winSize"], win, f"winSize at {frame}")


def same_clock_same_bytes(p):
    first = p.run("--clock", "1700000500", script="replay.script").ok()
    second = p.run("--clock", "1700000500", script="replay.script").ok()
    check(len(first.out) > 0 and first.out == second.out, "two runs with one clock print the same bytes")
    other = p.run("--clock", "1700000999", script="replay.script").ok()
    grid = lambda run: run.dumps()[-1]["InGameMainLayer"]["grid"]
    check(grid(first) != grid(other), "another clock deals another board")


def malformed_script(p):
    run = p.run(script="malformed.script")
    equal(run.rc, 2, "exit status of a malformed script")
    equal(run.out, b"", "a script file is checked before it runs")
    lines = run.err.strip().splitlines()
    equal(len(lines), 1, "one line of error")
    check("line 3" in lines[0] and "tap" in lines[0], f"the error names the line: {lines[0]}")

    # Standard input runs line by line: what came before the bad line has happened.
    run = p.run(stdin=b"start\n# fine\nfrobnicate 1\ndump\n")
    equal(run.rc, 2, "exit status of a bad line on standard input")
    check("line 3" in run.err and "frobnicate" in run.err, f"stdin error: {run.err}")
    check(run.of("host", method="showVServe"), "the start before the bad line ran")
    equal(run.dumps(), [], "nothing after the bad line ran")

    # A script file is checked whole, photo files included: nothing runs before the bad line.
    for text, line, mentions in [
        ("start\nadvance 1\nhost-missing getversion\n", "line 3", "getversion"),
        ("start\nadvance 1\ndump\nnative nativeFbFriendData 1 Bo 9 missing.jpg 4 1 1 0\n", "line 4", "missing.jpg"),
    ]:
        run = p.run_text(text)
        equal(run.rc, 2, f"exit status for {text!r}")
        equal(run.out, b"", f"nothing of {text!r} runs")
        check(line in run.err and mentions in run.err, f"the error names the line: {run.err}")
        # Through a pipe, which cannot be read twice, the file is still checked whole.
        run = p.run("--script", "/dev/stdin", stdin=text.encode())
        equal(run.rc, 2, f"exit status for {text!r} through a pipe")
        equal(run.out, b"", f"nothing of {text!r} runs through a pipe")
        check(line in run.err and mentions in run.err, f"the error names the line: {run.err}")

    run = p.run("--data", "/proc/no-such/place", stdin=b"start\n")
    equal(run.rc, 2, "an unusable --data folder")
    check("--data" in run.err, run.err)


def script_from_stdin(p):
    text = p.script_text("replay.script").encode()
    from_file = p.run(script="replay.script").ok()
    check(from_file.dumps(), "the file run dumps")
    for args in [(), ("--script", "-"), ("--script", "/dev/stdin")]:
        run = p.run(*args, stdin=text).ok()
        equal(run.out, from_file.out, f"the same bytes with {args or 'no --script'}")
    # `-` reads line by line, as standard input always did: the lines before a bad one have run.
    run = p.run("--script", "-", stdin=b"start\nadvance 1\ndump\nhost-missing getversion\ndump\n")
    equal(run.rc, 2, "a bad line through --script -")
    check("line 4" in run.err and "getversion" in run.err, run.err)
    equal(len(run.dumps()), 1, "the dump before the bad line ran, the one after did not")
    # Photo files are looked for from the current folder.
    run = subprocess.run([os.path.abspath(p.binary), "--headless", "--script", "-"], cwd=p.scripts, capture_output=True, timeout=300,
                         input=b"start\nnative nativeFbFriendData 1 Bo 9 photo.bin 12 40 30 0\ndump\n")
    equal(run.returncode, 0, f"a photo beside the current folder: {run.stderr!r}")
    equal(json.loads(run.stdout.splitlines()[-1])["GameScene"]["friendPhotoData"], 12, "the photo's bytes")


def bad_options(p):
    for args, mentions in [
        (["--frame", "480"], "--frame"),
        (["--clock", "noon"], "--clock"),
        (["--bogus"], "--bogus"),
        (["--assets", "/no/such/assets"], "--assets"),
        (["--script", "/no/such.script"], "--script"),
    ]:
        run = p.run(*args, stdin=b"start\n")
        equal(run.rc, 2, f"exit status for {args}")
        check(mentions in run.err, f"{args}: {run.err}")
        if mentions != "--assets":
            check("usage: drummelfoss --headless" in run.err, f"usage line for {args}")
        equal(run.out, b"", f"nothing runs with {args}")


def round_with_chains(p):
    prefix = p.script_text("to_round.script")
    board = p.run_text(prefix).ok().dumps()[-1]["InGameMainLayer"]
    check(board is not None, "a board after Play")
    chain = find_chain(board["grid"])
    check(chain, "a drawable chain of three on the dealt board")
    points = " ".join(f"{x:g} {y:g}" for x, y in map(cell_centre, chain))
    run = p.run_text(prefix + f"drag {points}\nadvance 0.5\ndump\n").ok()
    before, after = run.dumps()
    equal(before["InGameMainLayer"]["grid"], board["grid"], "the same clock deals the same board")
    check(after["MySingleton"]["currentScore"] >= 180, f"score after a chain of 3: {after['MySingleton']}")
    burst = {1: "Sounds/Diwali Game Cracker 1.mp3", 2: "Sounds/Diwali Game Cracker 1.mp3",
             3: "Sounds/Diwali Game Cracker 1.mp3", 4: "Sounds/Diwali Big Bomb .mp3"}[chain[0]["colourId"]]
    bursts = [e for e in run.of("effect", op="play", file=burst) if e["time"] > before["time"]]
    equal(len(bursts), 3, "one burst sound per removed tile")
    grid = after["InGameMainLayer"]["grid"]
    check(all(column[r] is not None for column in grid for r in range(9)), "every cell refilled")
    check(all(column[r]["visible"] for column in grid for r in range(8)), "visible rows shown")
    check(not any(column[8]["visible"] for column in grid), "spawn row hidden")
    equal(after["InGameMainLayer"]["glowSprites"], 0, "no glow left after the touch")


def pause_button(p):
    run = p.run(script="pause_button.script").ok()
    live, paused, later = run.dumps()
    equal(live["screens"], ["InGameMainLayer"], "a round in play")
    equal(live["GameScene"]["isGameRunning"], True, "isGameRunning in play")
    equal(paused["screens"], ["InGameMainLayer", "PauseLayer"], "the pause button opens the overlay")
    equal(paused["Director"]["paused"], True, "director paused")
    equal(paused["GameScene"]["isPaused"], True, "isPaused")
    equal(paused["GameScene"]["isGameRunning"], False, "isGameRunning while paused")
    equal(paused["MySingleton"]["isGameActive"], False, "isGameActive while paused")
    equal(later["InGameMainLayer"]["elapsedSeconds"], paused["InGameMainLayer"]["elapsedSeconds"],
          "the round clock stands still while paused")
    equal(later["time"] - paused["time"], 2, "game time still passes")
    equal([e["op"] for e in run.of("director")], ["pause"], "director events")
    check([e for e in run.of("effect", op="play", file="Sounds/MATCH 3 BUTTON.mp3") if e["time"] > live["time"]],
          "the pause button clicks")


def background_during_round(p):
    run = p.run(script="background.script").ok()
    background, foreground = run.dumps()
    equal(background["screens"], ["InGameMainLayer", "PauseLayer"], "the background pauses the round")
    equal(background["Director"]["animating"], False, "no frames in the background")
    equal(background["Director"]["paused"], True, "director paused")
    equal(background["MySingleton"]["isPopupOpen"], True, "isPopupOpen")
    equal(foreground["Director"]["animating"], True, "frames again in the foreground")
    equal(foreground["Director"]["paused"], True, "still paused behind the overlay")
    equal(foreground["time"] - background["time"], 1, "only the foreground's second passed")
    equal([e["op"] for e in run.of("director")], ["stop-animation", "pause", "start-animation"], "director events")
    equal(len(run.of("music", op="pause")), 1, "music paused in the background")


def resume_from_overlay(p):
    run = p.run(script="resume.script").ok()
    paused, resumed = run.dumps()
    equal(paused["screens"], ["InGameMainLayer", "PauseLayer"], "the overlay is up")
    equal(resumed["screens"], ["InGameMainLayer"], "the overlay's back key closes it")
    equal(resumed["Director"]["paused"], False, "director resumed")
    equal(resumed["GameScene"]["isGameRunning"], True, "isGameRunning again")
    check(resumed["InGameMainLayer"]["elapsedSeconds"] > paused["InGameMainLayer"]["elapsedSeconds"],
          "the round clock runs again")
    equal([e["op"] for e in run.of("director")], ["pause", "resume"], "director events")


def rating_prompt(p):
    with tempfile.TemporaryDirectory() as data:
        for visit in range(1, 8):
            run = p.run("--data", data, script="menu_visit.script").ok()
            menu = run.dumps()[-1]
            equal(menu["store"].get("kAppiraterUseCount"), visit, f"use count at visit {visit}")
            equal(menu["store"].get("kAppiraterCurrentVersion"), 1, "the host's version is stored")
            asked = run.of("host", method="isInternetReachable")
            prompt = "AlertView" in types_in(run.of("tree")[-1]["root"])
            if visit < 7:
                equal(asked, [], f"no network check at visit {visit}")
                check(not prompt, f"no prompt at visit {visit}")
        equal([e["answer"] for e in asked], [1], "the 7th visit asks the network check")
        check(prompt, "the 7th visit shows the prompt")


def exit_confirmation(p):
    prefix = p.script_text("exit_confirm.script")
    tree = p.run_text(prefix).ok().of("tree")[-1]["root"]
    yes = find_node(tree, "PU_btnY.png")
    check(yes, "the confirmation's Yes button")
    x, y = centre(yes["world"])
    run = p.run_text(prefix + f"tap {x:g} {y:g}\nadvance 5\ndump\n").ok()
    equal(run.events[-1]["event"], "director", "the run ends with the director")
    equal(run.events[-1]["op"], "end", "the director's end")
    equal(len(run.of("tree")), 1, "nothing after the end ran")
    equal(run.dumps(), [], "the dump after the end did not run")


def native_calls(p):
    run = p.run(script="natives.script").ok()
    check(any("5" in e["text"] for e in run.of("log", time=1.0)), "nativeAdd logs the sum")
    early, info, data = (d["GameScene"] for d in run.dumps())
    equal([early["friendCount"], early["friendCountReceived"], early["friendName"]], [0, False, ""],
          "deliveries before start reach no mailbox")
    equal(info["friendCount"], 3, "friendCount")
    equal(info["friendCountReceived"], True, "friendCountReceived")
    equal(info["friendName"], 'Ann "Ace" Lee', "a quoted name with escapes")
    equal(info["friendScore"], "1\\200", "a quoted score with a backslash")
    equal(info["friendPhotoFlag"], -1, "a friend without a photo")
    equal(data["friendName"], "Bo", "the later friend replaces the earlier")
    equal(data["friendPhotoData"], 12, "the photo's bytes")
    equal([data["friendPhotoLength"], data["friendPhotoWidth"], data["friendPhotoHeight"], data["friendPhotoFlag"]],
          [12, 40, 30, 0], "the photo's fields")

    run = p.run(stdin=b"start\nnative nativeFbFriendData 1 Bo 9 missing.jpg 4 1 1 0\n")
    equal(run.rc, 2, "an unreadable photo file")
    check("line 2" in run.err and "missing.jpg" in run.err, run.err)


def help_pages(p):
    run = p.run(script="help_pages.script").ok()
    tree = run.of("tree")[-1]["root"]
    help_open, closed = run.dumps()
    check("InstructionsLayer" in types_in(tree), "Help opens the help pages")
    check(find_node(tree, "instruction_1.png"), "the first page is instruction_1")
    equal(help_open["MySingleton"]["isHelpOpen"], True, "isHelpOpen while the pages are up")
    equal(closed["MySingleton"]["isHelpOpen"], False, "the back key closes the pages")
    equal(closed["screens"], ["MenuLayer"], "the menu is back")


def round_to_result(p):
    run = p.run(script="to_result.script").ok()
    result, menu = run.dumps()
    equal(result["screens"], ["InGameMainLayer", "GameOverLayer"], "the result screen over the board")
    equal(result["MySingleton"]["isGameActive"], False, "the round is over")
    equal(result["InGameMainLayer"]["elapsedSeconds"], 60, "sixty ticks")
    # A fresh install counts one round at its first menu, and this round makes two.
    equal(result["store"]["GameRounds"], 2, "the round counted in the saved progress")
    check(run.of("host", method="sendFlurryEvent", arg="0 to 50000"), "the score band goes to the host")
    check(run.of("effect", op="play", file="Sounds/fireworksK4.mp3"), "the fireworks sound")
    equal(menu["screens"], ["MenuLayer"], "the result screen's back key goes to the menu")


def clock_bar(p):
    prefix = p.script_text("to_round.script")
    run = p.run_text(prefix + "tree\nadvance 3\ntree\n").ok()
    bars = [find_where(t["root"], "type", "ProgressTimer") for t in run.of("tree")]
    check(all(bars), "the clock bar is in the tree")
    check(bars[0]["percentage"] < 100, f"the first tick has lowered the bar: {bars[0]}")
    equal(round(bars[0]["percentage"] - bars[1]["percentage"], 3), 5, "three ticks lower it by five points")
    check("percentage" not in find_node(run.of("tree")[0]["root"], "ingame_BG.png"), "only progress timers have one")
    # A frame outside the layout table: the bar falls there too.
    menu = p.run_text("start\nadvance 7.1\ntree\n", "--frame", "1080x2400").ok().of("tree")[-1]["root"]
    play = centre(find_node(menu, "Menu_btn_P_1.png")["world"])
    run = p.run_text(f"start\nadvance 7.1\ntap {play[0]:g} {play[1]:g}\nadvance 6\ntree\nadvance 3\ntree\n",
                     "--frame", "1080x2400").ok()
    bars = [find_where(t["root"], "type", "ProgressTimer") for t in run.of("tree")]
    check(all(bars), "the clock bar is in the tree at 1080x2400")
    equal(round(bars[0]["percentage"] - bars[1]["percentage"], 3), 5, "the bar falls at 1080x2400")


def open_screens(p):
    run = p.run(script="open_screens.script").ok()
    board, settings, about = run.dumps()
    equal(board["screens"], ["MenuLayer", "FacebookLeaderboard"], "the leaderboard goes over the menu")
    equal(board["GameScene"]["leaderboardFromMenu"], True, "the menu beneath set leaderboardFromMenu")
    tree_run = p.run(stdin=b"start\nadvance 7.1\nopen FacebookLeaderboard\nframes 1\ntree\n").ok()
    check(find_node(tree_run.of("tree")[-1]["root"], "leaderboard_sign.png"), "the login button is shown")
    equal(settings["screens"], ["SettingLayer"], "the settings page takes the screen's place")
    equal(about["screens"], ["AboutLayer"], "the credits page takes the screen's place")
    run = p.run(stdin=b"open AboutLayer\n")
    equal(run.rc, 2, "open before start")
    check("line 1" in run.err and "start" in run.err, run.err)


def bonus_switches(p):
    text = p.script_text("bonus_round.script")
    # A dump before every tap as well, to see what lay under the finger.
    lines = text.splitlines()
    play = lines.index("tap 240 362")
    probed = "\n".join(lines[:play + 1] +
                       [x for line in lines[play + 1:] for x in (["dump", line] if line.startswith("tap ") else [line])])
    run = p.run_text(probed + "\n").ok()
    dumps = run.dumps()
    scene = dumps[0]["GameScene"]
    equal([scene[k] for k in ("timerBonusOn", "splashBonusOn", "starBonusOn", "destroyerBonusOn")],
          [True, True, True, True], "the four switches in play")
    kinds = {3: ("star", "starTileOnBoard"), 6: ("splash", "splashTileOnBoard"),
             5: ("remover", "removerTileOnBoard")}
    taps = [line.split()[1:] for line in lines[play + 1:] if line.startswith("tap ")]
    befores = [d for d in dumps if d["InGameMainLayer"]][:len(taps) * 2:2]
    afters = [d for d in dumps if d["InGameMainLayer"]][1:len(taps) * 2:2]
    fired = []
    for (x, y), before, after in zip(taps, befores, afters):
        grid = before["InGameMainLayer"]["grid"]
        under = [t for column in grid for t in column[:8]
                 if t and not t.get("detached") and t["x"] == float(x) and t["y"] == float(y)]
        check(len(under) == 1 and under[0]["powerKind"] in kinds, f"a timed power tile under tap {x} {y}: {under}")
        name, flag = kinds[under[0]["powerKind"]]
        equal(before["InGameMainLayer"][flag], True, f"{flag} before the {name} is set off")
        equal(after["InGameMainLayer"][flag], False, f"{flag} once the {name} is set off")
        fired.append(name)
        if name == "splash":
            equal(after["GameScene"]["global_CountSplashUsed"], before["GameScene"]["global_CountSplashUsed"] + 1,
                  "the splash is counted")
        else:
            check(after["MySingleton"]["currentScore"] > before["MySingleton"]["currentScore"],
                  f"the {name} pays")
    equal(sorted(fired), ["remover", "remover", "splash", "splash", "star", "star"], "each effect twice")

    # With the switches as the game leaves them, the same round never sees those tiles.
    plain = p.run_text("\n".join(x for x in probed.splitlines() if not x.startswith("bonus ")) + "\n").ok()
    for d in plain.dumps():
        if d["InGameMainLayer"]:
            check(not any(t and t.get("powerKind") in kinds for column in d["InGameMainLayer"]["grid"] for t in column),
                  f"no star, splash or remover without the switches (t={d['time']})")
    equal(plain.dumps()[-1]["GameScene"]["global_CountSplashUsed"], 0, "no splash without its switch")

    run = p.run(stdin=b"bonus star on\n")
    equal(run.rc, 2, "bonus before start")
    check("line 1" in run.err and "start" in run.err, run.err)


CASES = {f.__name__: f for f in [boot_to_menu, frame_sizes, same_clock_same_bytes, malformed_script, script_from_stdin,
                                  bad_options,
                                  round_with_chains, pause_button, background_during_round,
                                  resume_from_overlay, rating_prompt, exit_confirmation,
                                  native_calls, open_screens, help_pages, round_to_result, bonus_switches,
                                  clock_bar]}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__, "\ncases:", " ".join(CASES), file=sys.stderr)
        return 2
    try:
        CASES[sys.argv[3]](Player(sys.argv[1], sys.argv[2]))
    except AssertionError as e:
        print(f"FAILED {sys.argv[3]}: {e}", file=sys.stderr)
        return 1
    print(f"ok {sys.argv[3]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Seeded content mutator: breaks a copy of the shipped assets in one way at a time and sees what the
game makes of it.

Each trial copies assets/, applies one mutation of one class (truncation, wrong types, unknown and
missing fields, dangling references, huge / negative / non-finite numbers, deep nesting, deleted
files, structural changes to the scene; and the file-level ones: symbolic links that loop or lead to
a device, FIFOs, over-long names, files of the wrong kind, references out of the asset folder, bytes
after a NUL, keys given twice, damaged pictures, fonts and sounds), then
  1. runs `horde --check-assets` on the copy, and
  2. runs the game headless with the autoplay bot on the level the mutation touched (2 levels),
     under a time limit.
It sorts each trial into: refused (the check refuses it naming file and place, and the game, when it
reads that file at all, exits 1 naming it too), plays
(accepted, and the levels end in a win or a loss), and the faults: crash (a signal or a sanitizer
report), hang (the time limit), misbehaves (accepted, exit 0, but a level never ends or nothing is
played, where the same run on the shipped content ends its levels), disagree (the check passes what
the game refuses or plays with an error line, the check refuses what the game plays with error lines,
or the game refuses without naming a file). It prints the table and lists every fault with its seed,
so `--only SEED` replays one; the exit status is 1 when there is a crash or a hang (with --strict:
a disagreement too).

  tools/mutate_content.py --trials 600 --seed 1 [--jobs 4] [--horde build/bin/horde] [--keep DIR]
                          [--levels N] [--strict]
"""
import argparse, copy, json, os, random, re, shutil, sqlite3, stat, subprocess, sys, tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLASSES = ["truncation", "wrong type", "unknown field", "missing field", "dangling reference", "huge number",
           "negative number", "non-finite number", "deep nesting", "deleted file", "scene structure",
           "symbolic link", "fifo", "long name", "wrong kind", "outside reference", "trailing bytes",
           "duplicate key", "damaged picture", "damaged font", "damaged sound"]
SYSTEM_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def content_files(assets, ext):
    out = []
    for d, _, files in os.walk(assets):
        for f in files:
            if f.endswith(ext):
                out.append(os.path.relpath(os.path.join(d, f), assets))
    return sorted(out)


def json_files(assets):
    return content_files(assets, ".json")


def walk(node, path=()):
    """Every (container, key, value) inside a JSON document."""
    if isinstance(node, dict):
        for k, v in node.items():
            yield node, k, v, path + (k,)
            yield from walk(v, path + (k,))
    elif isinstance(node, list):
        for i, v in enumerate(node):
            yield node, i, v, path + (i,)
            yield from walk(v, path + (i,))


def pick(rng, items):
    return items[rng.randrange(len(items))] if items else None


class Mutation:
    def __init__(self, cls, file, text):
        self.cls, self.file, self.text = cls, file, text


def mutate(rng, cls, assets):
    files = json_files(assets)
    # Maps and the scene are where most of what can go wrong lives; weigh them up.
    weighted = files + [f for f in files if f.startswith(("Maps", "Scenes", "Prefabs"))] * 2
    file = pick(rng, weighted)
    path = os.path.join(assets, file)
    raw = open(path).read()
    doc = json.loads(raw)
    entries = list(walk(doc))
    scalars = [e for e in entries if not isinstance(e[2], (dict, list))]
    numbers = [e for e in scalars if isinstance(e[2], (int, float)) and not isinstance(e[2], bool)]
    dicts = [e[2] for e in entries if isinstance(e[2], dict)] + ([doc] if isinstance(doc, dict) else [])

    def write(d, how):
        with open(path, "w") as f:
            f.write(d if isinstance(d, str) else json.dumps(d))
        return Mutation(cls, file, how)

    if cls == "truncation":
        cut = rng.randrange(max(1, len(raw)))
        return write(raw[:cut], "cut at byte %d of %d" % (cut, len(raw)))
    if cls == "wrong type":
        c, k, v, p = pick(rng, scalars) or pick(rng, entries)
        new = pick(rng, ["text", 7, 2.5, True, None, [1, 2], {"x": 1}])
        if type(new) == type(v):
            new = [v]
        c[k] = new
        return write(doc, "%s: %r -> %r" % ("/".join(map(str, p)), v, new))
    if cls == "unknown field":
        d = pick(rng, dicts)
        name = pick(rng, ["speed", "copAmount2", "Name", "extra", "fields", "childs"])
        d[name] = pick(rng, [1, "x", True, [], {}])
        return write(doc, "added %r" % name)
    if cls == "missing field":
        d = pick(rng, [d for d in dicts if d])
        if d is None:
            return write(doc, "nothing to remove")
        k = pick(rng, list(d.keys()))
        del d[k]
        return write(doc, "removed %r" % k)
    if cls == "dangling reference":
        refs = [e for e in scalars if isinstance(e[2], str) and "/" in e[2]]
        assets_refs = [e for e in entries if isinstance(e[2], dict) and "asset" in e[2]]
        templates = [e for e in entries if isinstance(e[2], dict) and "template" in e[2]]
        choice = pick(rng, [x for x in (refs, assets_refs, templates) if x])
        if not choice:
            return write(doc, "no reference")
        c, k, v, p = pick(rng, choice)
        if isinstance(v, str):
            c[k] = v + "/Nowhere"
        elif "asset" in v:
            v["asset"] = v["asset"] + "Gone"
        else:
            v["template"] = v["template"] + "Gone"
        return write(doc, "dangling %s" % "/".join(map(str, p)))
    if cls in ("huge number", "negative number", "non-finite number"):
        e = pick(rng, numbers)
        if e is None:
            return write(doc, "no number")
        c, k, v, p = e
        if cls == "huge number":
            new = pick(rng, [1e39, 1e30, 1e9, 2 ** 31, 2 ** 63, 100000, 10000])
        elif cls == "negative number":
            new = pick(rng, [-v if v else -1, -1, -(2 ** 31), -1e30])
        else:
            marker = "__NONFINITE__"
            c[k] = marker
            token = pick(rng, ["1e400", "-1e400", "NaN", "Infinity", "1e39"])
            return write(json.dumps(doc).replace('"%s"' % marker, token), "%s: %r -> %s" % ("/".join(map(str, p)), v, token))
        c[k] = new
        return write(doc, "%s: %r -> %r" % ("/".join(map(str, p)), v, new))
    if cls == "deep nesting":
        depth = pick(rng, [200, 5000, 100000])
        e = pick(rng, entries)
        if e is None:
            return write(doc, "empty")
        c, k, v, p = e
        marker = "__DEEP__"
        c[k] = marker
        return write(json.dumps(doc).replace('"%s"' % marker, "[" * depth + json.dumps(v) + "]" * depth),
                     "%s nested %d deep" % ("/".join(map(str, p)), depth))
    if cls == "deleted file":
        victim = pick(rng, files)
        os.remove(os.path.join(assets, victim))
        return Mutation(cls, victim, "deleted")
    if cls == "scene structure":
        file = "Scenes/Game.json" if rng.random() < 0.7 else pick(rng, [f for f in files if f.startswith("Maps")])
        path = os.path.join(assets, file)
        doc = json.load(open(path))
        roots = doc["roots"] if "roots" in doc else doc.setdefault("children", [])
        kind = pick(rng, ["remove", "duplicate", "reorder", "move", "drop components", "deactivate"])
        how = kind
        if kind == "remove" and roots:
            r = roots.pop(rng.randrange(len(roots)))
            how = "removed %s" % r.get("name")
        elif kind == "duplicate" and roots:
            r = copy.deepcopy(pick(rng, roots))
            roots.append(r)
            how = "duplicated %s" % r.get("name")
        elif kind == "reorder":
            rng.shuffle(roots)
        elif kind == "move" and len(roots) > 1:
            a = roots.pop(rng.randrange(len(roots)))
            b = pick(rng, roots)
            b.setdefault("children", []).append(a)
            how = "moved %s under %s" % (a.get("name"), b.get("name"))
        elif kind == "drop components":
            holders = [e[2] for e in walk(doc) if isinstance(e[2], dict) and e[2].get("components")]
            h = pick(rng, holders)
            if h:
                dropped = h["components"].pop(rng.randrange(len(h["components"])))
                how = "dropped %s of %s" % (dropped.get("type"), h.get("name"))
        elif kind == "deactivate":
            objs = [e[2] for e in walk(doc) if isinstance(e[2], dict) and "name" in e[2]]
            o = pick(rng, objs)
            if o:
                o["active"] = False
                how = "deactivated %s" % o.get("name")
        with open(path, "w") as f:
            json.dump(doc, f)
        return Mutation(cls, file, how)
    return mutate_file(rng, cls, assets, files, file, path, raw, doc, entries, dicts)


def damage_bytes(rng, data):
    """A damaged copy of a binary file, and how."""
    kind = pick(rng, ["cut", "garbled header", "garbled body", "empty", "text"])
    if kind == "cut":
        cut = rng.randrange(max(1, len(data)))
        return data[:cut], "cut at byte %d of %d" % (cut, len(data))
    if kind == "garbled header":
        n = min(len(data), rng.randrange(4, 64))
        return bytes(rng.randrange(256) for _ in range(n)) + data[n:], "first %d bytes garbled" % n
    if kind == "garbled body":
        b = bytearray(data)
        for _ in range(16):
            if b:
                b[rng.randrange(len(b))] = rng.randrange(256)
        return bytes(b), "16 bytes garbled"
    if kind == "empty":
        return b"", "emptied"
    return b'{"type": "Material"}', "replaced by text"


def replace_special(rng, path, kinds):
    """Puts a file that is not a regular file where `path` was."""
    kind = pick(rng, kinds)
    if os.path.lexists(path):
        os.remove(path)
    if kind == "fifo":
        os.mkfifo(path)
    elif kind == "folder":
        os.makedirs(path)
    elif kind == "loop":
        os.symlink(os.path.basename(path), path)
    elif kind in ("/dev/zero", "/dev/null"):
        os.symlink(kind, path)
    elif kind == "dangling link":
        os.symlink(os.path.basename(path) + ".gone", path)
    elif kind == "link to a folder":
        os.symlink(".", path)
    return kind


def mutate_file(rng, cls, assets, files, file, path, raw, doc, entries, dicts):
    """The mutations of files as files: their kind, their names and the bytes around the JSON."""
    def write(d, how, name=file):
        with open(os.path.join(assets, name), "w") as f:
            f.write(d if isinstance(d, str) else json.dumps(d))
        return Mutation(cls, name, how)

    def references(d):
        return [e for e in walk(d) if isinstance(e[2], dict) and ("asset" in e[2] or "template" in e[2])]

    refs = references(doc)
    if cls in ("long name", "outside reference") and not refs:
        # Another file, one that refers to others.
        holders = [f for f in files if '"asset"' in open(os.path.join(assets, f)).read() or '"template"' in open(os.path.join(assets, f)).read()]
        file = pick(rng, holders)
        doc = json.load(open(os.path.join(assets, file)))
        refs = references(doc)
    if cls == "symbolic link":
        victim = pick(rng, files + content_files(assets, ".wav") + content_files(assets, ".png"))
        kind = replace_special(rng, os.path.join(assets, victim), ["loop", "/dev/zero", "/dev/null", "dangling link", "link to a folder"])
        return Mutation(cls, victim, "replaced by a %s" % kind)
    if cls == "fifo":
        victim = pick(rng, files + content_files(assets, ".wav") + content_files(assets, ".png"))
        replace_special(rng, os.path.join(assets, victim), ["fifo"])
        return Mutation(cls, victim, "replaced by a FIFO")
    if cls == "long name":
        name = "Prefabs/" + "x" * pick(rng, [256, 300, 5000])
        if refs and rng.random() < 0.6:
            c, k, v, p = pick(rng, refs)
            key = "asset" if "asset" in v else "template"
            v[key] = name
            return write(doc, "%s -> a name of %d characters" % ("/".join(map(str, p)), len(name)))
        game = json.load(open(os.path.join(assets, "Scenes/Game.json")))
        names = [e for e in walk(game) if e[1] == "name" and isinstance(e[2], str) and isinstance(e[0], dict) and "element" in e[0]]
        c, k, v, p = pick(rng, names)
        c[k] = v + "y" * 300
        return write(game, "prefab entry %r -> a name of %d characters" % (v, len(c[k])), "Scenes/Game.json")
    if cls == "wrong kind":
        kind = pick(rng, ["map", "prefab", "material", "sound", "picture"])
        if kind == "map":
            maps = [f for f in files if f.startswith("Maps/Map")]
            victim = pick(rng, maps)
            other = pick(rng, ["Materials/Crate.json", "Scenes/Game.json", "Config/HLConfig.json", "Animations/Run.json"])
            shutil.copyfile(os.path.join(assets, other), os.path.join(assets, victim))
            return Mutation(cls, victim, "replaced by " + other)
        if kind == "prefab":
            victim = pick(rng, [f for f in files if f.startswith("Prefabs/")])
            other = pick(rng, ["Materials/Crate.json", "Scenes/Game.json", "Config/HLConfig.json"])
            shutil.copyfile(os.path.join(assets, other), os.path.join(assets, victim))
            return Mutation(cls, victim, "replaced by " + other)
        if kind == "material":
            victim = pick(rng, [f for f in files if f.startswith("Materials/")])
            shutil.copyfile(os.path.join(assets, "Prefabs/Bullet.json"), os.path.join(assets, victim))
            return Mutation(cls, victim, "replaced by Prefabs/Bullet.json")
        if kind == "sound":
            victim = pick(rng, content_files(assets, ".wav"))
            shutil.copyfile(os.path.join(assets, pick(rng, content_files(assets, ".png"))), os.path.join(assets, victim))
            return Mutation(cls, victim, "replaced by a picture")
        victim = pick(rng, content_files(assets, ".png"))
        shutil.copyfile(os.path.join(assets, pick(rng, content_files(assets, ".wav"))), os.path.join(assets, victim))
        return Mutation(cls, victim, "replaced by a sound")
    if cls == "outside reference":
        if not refs:
            return write(doc, "no reference")
        c, k, v, p = pick(rng, refs)
        key = "asset" if "asset" in v else "template"
        v[key] = pick(rng, ["../" + v[key], "../../assets/" + v[key], os.path.join(assets, v[key]), "/etc/passwd", "Prefabs/../../x"])
        return write(doc, "%s -> %s" % ("/".join(map(str, p)), v[key]))
    if cls == "trailing bytes":
        tail = pick(rng, ["\0", "\0\0\0", "\0garbage", "\0{\"more\": 1}"])
        return write(raw + tail, "%r appended" % tail)
    if cls == "duplicate key":
        d = pick(rng, [d for d in dicts if d])
        k = pick(rng, list(d.keys()))
        marker = "__DUPLICATE__"
        d[marker] = pick(rng, [1, "x", None, [], {}])
        text = json.dumps(doc).replace('"%s"' % marker, json.dumps(k), 1)
        return write(text, "key %r given twice" % k)
    if cls == "damaged picture":
        victim = pick(rng, content_files(assets, ".png"))
        vpath = os.path.join(assets, victim)
        if rng.random() < 0.15:
            os.remove(vpath)
            return Mutation(cls, victim, "deleted")
        data, how = damage_bytes(rng, open(vpath, "rb").read())
        open(vpath, "wb").write(data)
        return Mutation(cls, victim, how)
    if cls == "damaged font":
        victim = "Fonts/UI.ttf"
        os.makedirs(os.path.join(assets, "Fonts"), exist_ok=True)
        original = open(SYSTEM_FONT, "rb").read() if os.path.exists(SYSTEM_FONT) else b""
        data, how = damage_bytes(rng, original)
        open(os.path.join(assets, victim), "wb").write(data)
        return Mutation(cls, victim, "the interface font, " + how)
    if cls == "damaged sound":
        victim = pick(rng, content_files(assets, ".wav"))
        vpath = os.path.join(assets, victim)
        if rng.random() < 0.3:
            kind = replace_special(rng, vpath, ["fifo", "folder", "/dev/zero", "loop"])
            return Mutation(cls, victim, "replaced by a %s" % kind)
        data, how = damage_bytes(rng, open(vpath, "rb").read())
        open(vpath, "wb").write(data)
        return Mutation(cls, victim, how)
    raise ValueError(cls)


def level_of(file):
    m = re.match(r"Maps/Map(\d+)\.json$", file)
    return int(m.group(1)) + 1 if m else 1


def seed_store(data, level):
    os.makedirs(data, exist_ok=True)
    con = sqlite3.connect(os.path.join(data, "prefs.db"))
    con.execute('CREATE TABLE entries ("key" TEXT PRIMARY KEY NOT NULL, "type" TEXT NOT NULL, "value") WITHOUT ROWID')
    con.execute("INSERT INTO entries VALUES ('LEVEL1', 'int', ?)", (level,))
    con.commit()
    con.close()


def run(cmd, timeout, cwd):
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout)
        return p.returncode, p.stdout, p.stderr, False
    except OSError as e:  # the program could not be started at all
        return 127, "", str(e), False
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        err = e.stderr.decode(errors="replace") if isinstance(e.stderr, bytes) else (e.stderr or "")
        return None, out, err, True


def baseline(args, seed, level):
    work = tempfile.mkdtemp(prefix="horde-base-")
    try:
        data = os.path.join(work, "data")
        seed_store(data, level)
        _, out, _, _ = run([args.horde, "--headless", "--autoplay", "--levels", str(args.levels), "--seed", str(seed), "--data-dir", data,
                            "--assets", os.path.join(ROOT, "assets")], args.timeout, ROOT)
        return re.findall(r"^level \d+: (won|lost|abandoned)", out, re.M)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def trial(args, seed):
    rng = random.Random(seed)
    cls = CLASSES[seed % len(CLASSES)]
    work = tempfile.mkdtemp(prefix="horde-mutate-")
    try:
        assets = os.path.join(work, "assets")
        shutil.copytree(os.path.join(ROOT, "assets"), assets)
        m = mutate(rng, cls, assets)
        check_code, check_out, _, check_hung = run([args.horde, "--check-assets", assets], args.timeout, ROOT)
        data = os.path.join(work, "data")
        seed_store(data, level_of(m.file))
        code, out, err, hung = run([args.horde, "--headless", "--autoplay", "--levels", str(args.levels), "--seed", str(seed),
                                    "--data-dir", data, "--assets", assets], args.timeout, ROOT)
        ends = re.findall(r"^level \d+: (won|lost|abandoned)", out, re.M)
        sanitizer = "Sanitizer" in err or "runtime error:" in err
        # What the game said was wrong while it played on.
        error_lines = [l for l in err.splitlines() if l.startswith("[E] ")]
        if hung or check_hung:
            outcome = "hang"
        elif code is None or code < 0 or code >= 128 or sanitizer or (check_code not in (0, 1)):
            outcome = "crash"
        elif code == 1:
            # The refusal names a file (the one changed, or the one that needs a deleted one) and what.
            named = re.search(r"\.(json|wav|png|ttf)(: at [^\n]*)?: ", err) is not None or m.file in err
            outcome = "refused" if check_code == 1 and named else "disagree"
        elif code == 0:
            if check_code == 1:
                # A file the game never reads (an unused material, a picture headless) is refused by the
                # check only; one the game reads and only complains about is a disagreement.
                outcome = "disagree" if error_lines else "refused"
            elif error_lines:
                # Passed by the check, yet the game plays with an error line.
                outcome = "disagree"
            elif len(ends) < args.levels or "abandoned" in ends:
                # The bot gives a level up after 240 s of game time; that only counts against the content
                # when the same run on the shipped content ends its levels.
                base = baseline(args, seed, level_of(m.file))
                outcome = "plays" if base == ends else "misbehaves"
            else:
                outcome = "plays"
        else:
            outcome = "crash"
        detail = (error_lines or err.strip().splitlines() or [""])[0 if error_lines else -1][:200]
        if outcome == "disagree" and check_code == 1:
            detail += " | check: " + ((check_out.strip().splitlines() or [""])[0][:200])
        if args.keep and outcome not in ("refused", "plays"):
            shutil.copytree(work, os.path.join(args.keep, "seed-%d" % seed))
        return seed, cls, m, outcome, detail, ends
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--trials", type=int, default=110)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--horde", default=os.path.join(ROOT, "build", "bin", "horde"))
    ap.add_argument("--keep", help="keep the folders of faulty trials here")
    ap.add_argument("--only", type=int, help="replay one trial seed")
    ap.add_argument("--verbose", action="store_true", help="list every accepted mutation too")
    ap.add_argument("--levels", type=int, default=2, help="levels the bot plays on each mutated copy")
    ap.add_argument("--strict", action="store_true", help="exit 1 on a disagreement too")
    args = ap.parse_args()
    seeds = [args.only] if args.only is not None else [args.seed * 100000 + i for i in range(args.trials)]
    outcomes = ["refused", "plays", "misbehaves", "crash", "hang", "disagree"]
    table = {c: {o: 0 for o in outcomes} for c in CLASSES}
    faults = []
    with ThreadPoolExecutor(args.jobs) as pool:
        for seed, cls, m, outcome, detail, ends in pool.map(lambda s: trial(args, s), seeds):
            table[cls][outcome] += 1
            if outcome != "refused" and (outcome != "plays" or args.verbose):
                faults.append((seed, cls, m, outcome, detail, ends))
    w = max(len(c) for c in CLASSES)
    print("%-*s %6s %8s %6s %11s %6s %5s %9s" % (w, "class", "tried", "refused", "plays", "misbehaves", "crash", "hang", "disagree"))
    total = {o: 0 for o in outcomes}
    for c in CLASSES:
        row = table[c]
        for o in outcomes:
            total[o] += row[o]
        print("%-*s %6d %8d %6d %11d %6d %5d %9d" % (w, c, sum(row.values()), row["refused"], row["plays"],
                                                      row["misbehaves"], row["crash"], row["hang"], row["disagree"]))
    print("%-*s %6d %8d %6d %11d %6d %5d %9d" % (w, "all", sum(total.values()), total["refused"], total["plays"],
                                                  total["misbehaves"], total["crash"], total["hang"], total["disagree"]))
    for seed, cls, m, outcome, detail, ends in faults:
        print("%s: seed %d (%s) %s: %s; levels %s; %s" % (outcome, seed, cls, m.file, m.text[:120], ends, detail))
    fatal = ("crash", "hang", "disagree") if args.strict else ("crash", "hang")
    return 1 if any(f[3] in fatal for f in faults) else 0


if __name__ == "__main__":
    sys.exit(main())

"""The level and hero records (content/levels.json, content/heroes.json), as the scene and
picture generators read them. The game checks the same files (./play --validate), so here
they are only read; a fault stops the generator with the file and the record."""
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def option(argv, name, default, needs="a value"):
    """The word after `name` on the command line, else `default`."""
    if name not in argv:
        return default
    i = argv.index(name)
    if i + 1 >= len(argv):
        sys.exit("%s needs %s" % (name, needs))
    return argv[i + 1]


def content_dir(argv):
    """The content folder: `--content DIR` on the command line, else the source tree's."""
    return os.path.abspath(option(argv, "--content", os.path.join(ROOT, "content"), needs="a folder"))


class Output:
    """Where a generator's files go: written, or with `--check` only compared with what is
    there, so a test can tell that the content holds what its records make."""

    def __init__(self, argv):
        self.check = "--check" in argv
        self.stale = []

    def put(self, path, data):
        if self.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                self.stale.append(path)
            return
        with open(path, "wb") as f:
            f.write(data)

    def finish(self, generator):
        if self.stale:
            sys.exit("%s not what the records make; run python3 tools/scenes/%s\n  %s" %
                     ("these files are" if len(self.stale) > 1 else "this file is", generator,
                      "\n  ".join(self.stale)))


def _read(content, name, key):
    path = os.path.join(content, name)
    try:
        with open(path) as f:
            records = json.load(f)[key]
    except (OSError, ValueError, KeyError, TypeError) as e:
        sys.exit("%s: cannot read its \"%s\" list (%s); ./play --validate names the fault" % (path, key, e))
    for i, r in enumerate(records):
        if not isinstance(r, dict) or not isinstance(r.get("name"), str):
            sys.exit("%s: /%s/%d has no name; ./play --validate names the fault" % (path, key, i))
    return records


def levels(content):
    """The level records in play order, each with its number, caption and description
    filled in ("{score}" in a description is the record's score)."""
    out = _read(content, "levels.json", "levels")
    for n, r in enumerate(out, 1):
        r["number"] = n
        r["caption"] = "Level %d: %s" % (n, r["name"])
        r["description"] = r["description"].replace("{score}", str(r["score"]))
    return out


def heroes(content):
    """The hero records in roster order (the first one is every player's own)."""
    return _read(content, "heroes.json", "heroes")

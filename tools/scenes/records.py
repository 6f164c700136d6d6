"""The level and hero records (content/levels.json, content/heroes.json), as the scene and
picture generators read them. The game checks the same files (./play --validate), so here
they are only read; a fault stops the generator with the file and the record."""
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def content_dir(argv):
    """The content folder: `--content DIR` on the command line, else the source tree's."""
    if "--content" in argv:
        i = argv.index("--content")
        if i + 1 >= len(argv):
            sys.exit("--content needs a folder")
        return os.path.abspath(argv[i + 1])
    return os.path.join(ROOT, "content")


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

"""The weight of the page's first load, held to its budget (build-page.sh
runs it on the built page, whose gzipped copies lie beside its files).

python3 weight.py PAGE prints, for the player and for the page, each file
fetched before the player's poster shows, with its bytes as the server
sends them (gzipped) and its share of the whole; its exit status is 1
when either passes its budget. What is fetched: the entry's module and
every module it imports, and the page's module (loaders.js, loaders.wasm),
which module.js fetches once the player is near the view.
"""
import os
import re
import sys

page = sys.argv[1]

# The first player on a page, everything it fetches before its poster
# shows; the page, the same player with what only the page adds.
KB = 1024
BUDGETS = [
    ("the player", ["lantern-player.js"], 150 * KB),
    ("the page", ["index.html", "style.css", "page.js"], 160 * KB),
]
MODULE = ["loaders.js", "loaders.wasm"]
IMPORT = re.compile(r"^import (?:\{[^}]*\} from )?'\./([\w-]+\.js)';$", re.MULTILINE)


def sent(name):
    """The bytes of `name` as the server sends it: gzipped where a copy is."""
    path = os.path.join(page, name)
    return os.path.getsize(path + ".gz" if os.path.exists(path + ".gz") else path)


def fetched(entries):
    """The files that `entries` fetch, each once, in the order fetched."""
    files = []

    def add(name):
        if name in files:
            return
        files.append(name)
        if name.endswith(".js"):
            with open(os.path.join(page, name)) as source:
                for module in IMPORT.findall(source.read()):
                    add(module)
        elif name.endswith(".html"):
            with open(os.path.join(page, name)) as source:
                for module in re.findall(r'<script type="module" src="([\w-]+\.js)">', source.read()):
                    add(module)

    for entry in entries + MODULE:
        add(entry)
    return files


over = False
for what, entries, budget in BUDGETS:
    files = fetched(entries)
    total = sum(sent(name) for name in files)
    print(f"{what}'s first load: {total} bytes gzipped of a budget of {budget}")
    for name in sorted(files, key=sent, reverse=True):
        print(f"  {name:20} {sent(name):8} {100 * sent(name) / total:5.1f}%")
    if total > budget:
        print(f"weight.py: {what}'s first load passes its budget by {total - budget} bytes",
              file=sys.stderr)
        over = True
sys.exit(1 if over else 0)

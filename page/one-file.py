"""A page in one file, which plays from disk (build-page.sh runs it).

python3 one-file.py PAGE NAME writes to standard output PAGE/NAME (the
page's index.html, or the player's frame lantern-player.html) with
everything it loads inside it: the style, the icon, the module's glue
script, the page's modules bundled into one, and the module's code in
base64 in the element #loaders-wasm, where module.js looks for it. What
the page marks as served only (<!-- served --> ... <!-- /served -->: the
app manifest, the message for a served page opened from disk) is left
out.
"""
import base64
import os
import re
import sys

page, name = sys.argv[1:3]


def read(file_name, mode="r"):
    with open(os.path.join(page, file_name), mode) as file:
        return file.read()


def replace_once(pattern, make, text, flags=0):
    result, count = re.subn(pattern, make, text, flags=flags)
    if count != 1:
        sys.exit(f"one-file.py: {pattern!r} is in {name} {count} times, not once")
    return result


def inline_script(source):
    """A script's text as it may stand inside <script>: no "</script" in it."""
    return re.sub(r"</(script)", r"<\\/\1", source, flags=re.IGNORECASE)


# import { a, b } from './name.js'; and import './name.js'; (the only
# forms the page's modules use)
IMPORT = re.compile(r"^import (?:\{([^}]*)\} from )?'\./([\w-]+)\.js';\n", re.MULTILINE)
EXPORT = re.compile(r"^export (?:async )?(?:function\*?|class|const|let) (\w+)", re.MULTILINE)


def variable(module):
    """The name of the bundle's variable that holds `module`'s exports."""
    return "module_" + module.replace("-", "_")


def bundle(entry):
    """The module `entry` and those it imports as one module: each imported
    module runs once, in a function of its own, in the order imported."""
    done = {}

    def add(module):
        if module in done:
            return
        source = read(f"{module}.js")
        for match in IMPORT.finditer(source):
            add(match.group(2))
        body = IMPORT.sub(lambda m: "" if m.group(1) is None
                          else f"const {{{m.group(1)}}} = {variable(m.group(2))};\n", source)
        if re.search(r"^import\b", body, re.MULTILINE):
            sys.exit(f"one-file.py: {module}.js imports in a form this bundler does not know")
        exported = EXPORT.findall(body)
        body = EXPORT.sub(lambda m: m.group(0)[len("export "):], body)
        if re.search(r"^export\b", body, re.MULTILINE):
            sys.exit(f"one-file.py: {module}.js exports in a form this bundler does not know")
        if module == entry:
            done[module] = body
        else:
            done[module] = (f"const {variable(module)} = (() => {{\n{body}\n"
                            f"return {{ {', '.join(exported)} }};\n}})();\n")

    add(entry)
    return "\n".join(done.values())


html = read(name)
html = re.sub(r"[ \t]*<!-- served\b.*?<!-- /served -->\n", "", html, flags=re.DOTALL)
if '<link rel="icon"' in html:
    html = replace_once(
        r'<link rel="icon" href="([\w.-]+)" type="([\w/+.-]+)">',
        lambda m: f'<link rel="icon" href="data:{m.group(2)};base64,'
                  f'{base64.b64encode(read(m.group(1), "rb")).decode()}">', html)
if '<link rel="stylesheet"' in html:
    html = replace_once(r'<link rel="stylesheet" href="style.css">',
                        lambda m: f"<style>\n{read('style.css')}</style>", html)
# The module's glue and code stand before the page's modules, which find
# them there rather than fetch them.
html = replace_once(
    r'<script type="module" src="([\w-]+)\.js"></script>',
    lambda m: f"<script>\n{inline_script(read('loaders.js'))}\n</script>\n"
              '<script type="application/octet-stream" id="loaders-wasm">\n'
              f'{base64.b64encode(read("loaders.wasm", "rb")).decode()}\n</script>\n'
              f'<script type="module">\n{inline_script(bundle(m.group(1)))}</script>', html)
# What the scripts write (the player's embed snippets) is no load.
markup = re.sub(r"<script\b[^>]*>.*?</script>", "", html, flags=re.DOTALL)
leftover = re.search(r'\b(?:src|href)="(?!data:)[^"]+"', markup)
if leftover:
    sys.exit(f"one-file.py: the page in one file still loads a file: {leftover.group(0)}")
sys.stdout.write(html)

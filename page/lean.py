"""The page's scripts as they are sent (build-page.sh runs it on the copies
in the built page): without their comment lines, indentation and blank
lines, which the browser does not need. Only whole lines go: a line whose
text begins with // is a comment in these scripts (none holds a string or
template that spans lines with such a line), and the indentation inside
their template strings (the player's markup and style) means nothing.

python3 lean.py FILE... rewrites each FILE in place.
"""
import sys

for name in sys.argv[1:]:
    with open(name) as file:
        lines = file.read().split("\n")
    kept = [line.strip() for line in lines]
    kept = [line for line in kept if line and not line.startswith("//")]
    with open(name, "w") as file:
        file.write("\n".join(kept) + "\n")

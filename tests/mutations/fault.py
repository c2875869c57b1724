#!/usr/bin/env python3
"""The table of faults (faults.txt) for run.sh.

usage: fault.py list TABLE [NAME...]      the faults' names, one a line
       fault.py show TABLE NAME FIELD     a fault's file, what or try
       fault.py apply TABLE NAME ROOT     puts the fault into its file under
                                          ROOT; exit 3 when its text is not
                                          found (stale), 4 when found more than
                                          once (ambiguous)

A fault is a block of the table: "fault NAME FILE", then "what: ...",
"try: REGEX" (the ctest names likely to catch it), and "from: ..." and
"to: ..." lines: the exact text and what it becomes, each value being what
follows "from: " or "to: " to the end of the line; several from (or to)
lines are one text of several lines; "to:" alone deletes the text.
"""
import fnmatch
import sys


def read_table(path):
    faults = []
    current = None
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            stripped = line.strip()
            if not stripped or stripped.startswith("#"):
                continue
            if line.startswith("fault "):
                words = line.split()
                if len(words) != 3:
                    sys.exit(f"{path}:{number}: expected 'fault NAME FILE'")
                current = {"name": words[1], "file": words[2], "what": "", "try": "",
                           "from": [], "to": []}
                if any(f["name"] == current["name"] for f in faults):
                    sys.exit(f"{path}:{number}: a second fault named {current['name']}")
                faults.append(current)
                continue
            key, colon, value = stripped.partition(":")
            if current is None or not colon or key not in ("what", "try", "from", "to"):
                sys.exit(f"{path}:{number}: expected what:, try:, from: or to: in a fault")
            value = value[1:] if value.startswith(" ") else value
            if key in ("from", "to"):
                current[key].append(value)
            else:
                current[key] = value
    for fault in faults:
        if not fault["from"] or not fault["what"]:
            sys.exit(f"{path}: fault {fault['name']} lacks from: or what:")
    return faults


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, table = argv[1], argv[2]
    faults = read_table(table)
    if command == "list":
        patterns = argv[3:]
        for fault in faults:
            if not patterns or any(fnmatch.fnmatchcase(fault["name"], p) for p in patterns):
                print(fault["name"])
        return 0
    named = {fault["name"]: fault for fault in faults}
    if len(argv) < 5 or argv[3] not in named:
        sys.exit(__doc__)
    fault = named[argv[3]]
    if command == "show":
        print(fault[argv[4]])
        return 0
    if command != "apply":
        sys.exit(__doc__)
    path = argv[4] + "/" + fault["file"]
    with open(path, encoding="utf-8") as source:
        text = source.read()
    before = "\n".join(fault["from"])
    after = "\n".join(fault["to"])
    found = text.count(before)
    if found != 1:
        return 3 if found == 0 else 4
    with open(path, "w", encoding="utf-8") as source:
        source.write(text.replace(before, after))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

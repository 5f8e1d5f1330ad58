#!/usr/bin/env python3
"""Holds the source tree to its layers: no include runs up a layer (the module's folders never reach
into the entry folder host/), no two source units (a header with its .cpp) include each other in a
circle, and SQL text is read by the tokenizer alone (no file scans it by hand for quotes, comments or
keywords). With --no-widgets PROGRAM..., also that none of the programs loads Qt Widgets.
Prints each breach and exits 1 when there is any."""
import pathlib
import re
import subprocess
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"

# Lower layers first; a file may include its own layer and the ones below it.
LAYERS = [
    ["platform/runtime"],
    ["platform/data"],
    ["platform/controls"],
    ["platform/report"],
    ["suite/session"],
    ["suite/sql"],
    ["suite/providers"],
    ["suite/form", "suite/controls"],
    ["data"],
    ["report", "valuelist"],
    ["window"],
    ["host"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
# Files that are one unit though they are several classes: the check counts them as one.
UNITS = {
    # A field reads and writes its data set's current record and the data set owns and calculates its
    # fields; a data source is the data set's notification end that controls bind to. One data-set unit.
    "platform/data/DataSet": {"platform/data/DataSet", "platform/data/DataSource", "platform/data/Field"},
}
UNIT_OF_FILE = {member: unit for unit, members in UNITS.items() for member in members}
# Signs of a hand-made scanner of SQL text: a quote compared, searched for or kept as a constant, a
# comment's opener searched for, a keyword searched for in a text. They catch the usual spellings, not
# every one: a tripwire, not a proof.
QUOTE = r"""(?:u|QLatin1Char\(|QChar\()?'\\''"""
TEXT = r"""\.(?:indexOf|lastIndexOf|contains|startsWith|endsWith|split|count|find)\(\s*"""
STRING = r"""(?:u|QLatin1String\(|QStringLiteral\(|QLatin1StringView\()?"""
HAND_SCANS = [
    ("compares a character with a quote",
     re.compile(r"[=!]=\s*" + QUOTE + "|" + QUOTE + r"\s*[=!]=|case\s+" + QUOTE)),
    ("searches a text for a quote", re.compile(TEXT + QUOTE)),
    ("keeps a quote as a constant",
     re.compile(r"(?:QLatin1Char|QChar|char16_t|char)\s+\w+\s*[({=]\s*" + QUOTE)),
    ("searches a text for a comment", re.compile(TEXT + STRING + r'"(?:--|/\*|\*/)')),
    ("searches a text for a keyword",
     re.compile(TEXT + STRING + r'"\s*(?:SELECT|WHERE|FROM|WITH|ORDER BY|VALUES)\b', re.IGNORECASE)),
]
# Files that may: the tokenizer, the lookup's date rule, and the readers of languages that are not SQL.
HAND_SCANS_ALLOWED = {
    "suite/sql/SqlTokens.cpp": "the tokenizer",
    "suite/sql/SqlTokens.h": "the tokenizer",
    "data/LookupQueryText.cpp": "the lookup's date rule: a value that is one quoted literal, a dropped quote",
    "platform/data/FilterExpression.cpp": "the client filter's own expressions",
    "platform/report/script/ScriptLexer.cpp": "the report script language",
    "platform/report/script/MemoText.cpp": "the report script language, in a memo's text",
    "platform/report/script/ValueFormatter.cpp": "a display format's quoted text",
    "suite/sql/PgDriver.cpp": "libpq's connection options",
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(relative: str) -> str:
    parts = relative.split("/")
    two = "/".join(parts[:2])
    return two if two in RANK else parts[0]


def unit_of(relative: str) -> str:
    stem = relative.rsplit(".", 1)[0]
    return UNIT_OF_FILE.get(stem, stem)


def hand_scans(relative: str, text: str):
    if relative in HAND_SCANS_ALLOWED:
        return []
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        code = line.split("//", 1)[0] if not line.lstrip().startswith("//") else ""
        for what, pattern in HAND_SCANS:
            if pattern.search(code):
                found.append(f"{relative}:{number}: {what}: SQL text is read by suite/sql/SqlTokens")
    return found


def widget_breaches(programs):
    found = []
    for program in programs:
        loaded = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
        if "libQt6Widgets" in loaded:
            found.append(f"{program}: loads Qt Widgets")
    return found


def main() -> int:
    args = sys.argv[1:]
    breaches = widget_breaches(args[1:]) if args[:1] == ["--no-widgets"] else []
    graph = {}
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(SRC).as_posix()
        source_folder = folder_of(relative)
        if source_folder not in RANK:
            breaches.append(f"{relative}: folder {source_folder} has no layer in scripts/check-layers.py")
            continue
        text = path.read_text(encoding="utf-8")
        breaches += hand_scans(relative, text)
        for included in INCLUDE.findall(text):
            target = included if (SRC / included).exists() else (path.parent / included).relative_to(SRC).as_posix()
            if not (SRC / target).exists():
                continue
            target_folder = folder_of(target)
            if RANK.get(target_folder, -1) > RANK[source_folder]:
                breaches.append(f"{relative}: includes {target}, a layer above ({target_folder})")
            if unit_of(target) != unit_of(relative):
                graph.setdefault(unit_of(relative), set()).add(unit_of(target))
    breaches += circles(graph)
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


def circles(graph):
    """Each strongly connected group of more than one unit, once."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        work = [(node, iter(sorted(graph.get(node, ()))))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[current] = min(low[current], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[current])
            if low[current] == index[current]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == current:
                        break
                circle = " -> ".join(sorted(group))
                if len(group) > 1:
                    found.append("include circle: " + circle)

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Lays out the example scenes (examples/*.json) as a person writes them to be read; --check only reports.
#
# One entry per line (a parameter entry, a tag, a short object each on one line), a vector or matrix on one
# line, nesting indented by two spaces, long lists of points or polygons packed several to a line, lines kept
# within 120 columns where a value allows. Only whitespace between tokens changes: every number, string and
# key keeps its text and order, since the host may read 1 and 1.0 differently. Without --check the files are
# rewritten in place; with it nothing changes and the status is 1 when a file is not laid out so, naming it.
# Other files may be named after the options in place of examples/*.json. A file that is not a scene's JSON (not
# UTF-8, not JSON, nested deeper than the host reads, not a readable file) is named with the reason and left as it
# is; the other files are still laid out or checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
if [ $# -eq 0 ]; then
  cd "$root"
  set -- examples/*.json
fi
exec python3 - "$check" "$@" <<'PY'
import re
import sys

WIDTH = 120
INDENT = 2
RECORD_SIZE = 16

# As deep as the host reads a scene.
MAX_DEPTH = 256
# JSON's own whitespace, escapes and digits only: Python's \s and \d would take a no-break space or other
# scripts' digits, which the host refuses.
SPACE = " \t\n\r"
# A scalar keeps its source text; containers hold their parts in order.
TOKEN = re.compile(r'[ \t\n\r]*(?:([{}\[\]:,])|("(?:[^"\\\x00-\x1f]|\\["\\/bfnrt]|\\u[0-9a-fA-F]{4})*")'
                   r'|(-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)|(true|false|null))')
# A \u escape of half a surrogate pair must pair with its other half, as the host reads it.
UNIT = re.compile(r'\\u([0-9a-fA-F]{4})|\\.|.', re.S)


class Malformed(Exception):
    pass


def pairs_surrogates(string):
    units = [int(m.group(1), 16) if m.group(1) else 0 for m in UNIT.finditer(string)]
    i = 0
    while i < len(units):
        if 0xD800 <= units[i] <= 0xDBFF:
            if i + 1 == len(units) or not 0xDC00 <= units[i + 1] <= 0xDFFF:
                return False
            i += 1
        elif 0xDC00 <= units[i] <= 0xDFFF:
            return False
        i += 1
    return True


def tokens(text):
    pos, out = 0, []
    while True:
        m = TOKEN.match(text, pos)
        if not m:
            if text[pos:].strip(SPACE):
                line = text.count("\n", 0, pos) + 1
                raise Malformed("not JSON near line %d" % line)
            return out
        kind = "punct" if m.group(1) else "string" if m.group(2) else "scalar"
        if kind == "string" and "\\u" in m.group(2) and not pairs_surrogates(m.group(2)):
            raise Malformed("a \\u escape holds half a surrogate pair near line %d" % (text.count("\n", 0, pos) + 1))
        out.append((kind, m.group(m.lastindex)))
        pos = m.end()


def parse(toks):
    pos = 0

    def expect(text):
        nonlocal pos
        if pos >= len(toks) or toks[pos][1] != text or toks[pos][0] != "punct":
            raise Malformed("expected '%s'" % text)
        pos += 1

    def value(depth):
        nonlocal pos
        if pos >= len(toks):
            raise Malformed("the text ends early")
        kind, text = toks[pos]
        if kind != "punct":
            pos += 1
            return ("raw", text)
        if text in "{[" and depth == MAX_DEPTH:
            raise Malformed("lists and objects are nested more than %d deep" % MAX_DEPTH)
        if text == "{":
            pos += 1
            pairs = []
            while toks[pos][1] != "}" or toks[pos][0] != "punct":
                if pairs:
                    expect(",")
                if toks[pos][0] != "string":
                    raise Malformed("expected a key")
                key = toks[pos][1]
                pos += 1
                expect(":")
                pairs.append((key, value(depth + 1)))
            pos += 1
            return ("object", pairs)
        if text == "[":
            pos += 1
            items = []
            while toks[pos][1] != "]" or toks[pos][0] != "punct":
                if items:
                    expect(",")
                items.append(value(depth + 1))
            pos += 1
            return ("array", items)
        raise Malformed("unexpected '%s'" % text)

    try:
        root = value(0)
    except IndexError:
        raise Malformed("the text ends early")
    if pos != len(toks):
        raise Malformed("text after the end")
    return root


def is_number(v):
    return v[0] == "raw" and v[1][0] in "-0123456789"


def is_vector(v):
    return v[0] == "array" and 2 <= len(v[1]) <= 4 and all(is_number(x) for x in v[1])


def is_record(v):
    # A vector, a polygon, a UVW record of four corners: read as one row, so never broken.
    return v[0] == "array" and 0 < len(v[1]) <= RECORD_SIZE and all(is_number(x) for x in v[1])


def is_matrix(v):
    # The offset and three axes of an object's matrix.
    return v[0] == "array" and len(v[1]) == 4 and all(is_vector(r) and len(r[1]) == 3 for r in v[1])


def may_be_flat(v):
    # Two or more objects in one list are never run together on a line: each entry gets its own.
    if v[0] == "object":
        return all(may_be_flat(x) for _, x in v[1])
    if v[0] == "array":
        if sum(1 for x in v[1] if x[0] == "object") > 1:
            return False
        return all(may_be_flat(x) for x in v[1])
    return True


def flat(v):
    if v[0] == "raw":
        return v[1]
    if v[0] == "object":
        return "{" + ", ".join(k + ": " + flat(x) for k, x in v[1]) + "}"
    return "[" + ", ".join(flat(x) for x in v[1]) + "]"


def packable(items, indent):
    # Scalars and short lists of scalars (points, polygons, UV records) go several to a line.
    inner = indent + INDENT
    for x in items:
        if x[0] == "object" or (x[0] == "array" and any(y[0] != "raw" for y in x[1])):
            return False
        if inner + len(flat(x)) + 1 > WIDTH and not is_record(x):
            return False
    return True


def layout(v, indent, lead):
    """The text of v starting at column lead, its closing lines at indent."""
    if v[0] == "raw" or not v[1]:
        return flat(v)
    if is_matrix(v) or is_record(v):
        return flat(v)
    if may_be_flat(v) and lead + len(flat(v)) + 1 <= WIDTH:
        return flat(v)
    inner = indent + INDENT
    pad = " " * inner
    if v[0] == "object":
        lines = [pad + k + ": " + layout(x, inner, inner + len(k) + 2) for k, x in v[1]]
    elif packable(v[1], indent):
        lines, line = [], ""
        for x in v[1]:
            text = flat(x)
            if line and inner + len(line) + 2 + len(text) + 1 > WIDTH:
                lines.append(pad + line)
                line = ""
            line = line + ", " + text if line else text
        lines.append(pad + line)
    else:
        lines = [pad + layout(x, inner, inner) for x in v[1]]
    opening, closing = ("{", "}") if v[0] == "object" else ("[", "]")
    return opening + "\n" + ",\n".join(lines) + "\n" + " " * indent + closing


def formatted(text):
    toks = tokens(text)
    out = layout(parse(toks), 0, 0) + "\n"
    # Only the space between tokens may differ.
    if tokens(out) != toks:
        raise Malformed("the layout changed a token")
    return out


def read_text(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Malformed("cannot be read (%s)" % (e.strerror or e))
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as e:
        hint = ", UTF-16 perhaps" if data[:2] in (b"\xff\xfe", b"\xfe\xff") else ""
        raise Malformed("is not UTF-8 text (byte %d%s)" % (e.start, hint))


# True when the file is laid out (or was rewritten so); a message naming the file otherwise.
def lay_out(path, check):
    try:
        text = read_text(path)
        out = formatted(text)
        if out == text:
            return True
        if check:
            print("%s is not laid out as scripts/format-examples.sh writes it" % path, file=sys.stderr)
            return False
        with open(path, "w", encoding="utf-8") as f:
            f.write(out)
        print("formatted %s" % path)
        return True
    except Malformed as e:
        print("%s: %s" % (path, e), file=sys.stderr)
    except OSError as e:
        print("%s: cannot be written (%s)" % (path, e.strerror or e), file=sys.stderr)
    return False


def main(check, paths):
    results = [lay_out(path, check) for path in paths]
    return 0 if all(results) else 1


sys.exit(main(sys.argv[1] == "1", sys.argv[2:]))
PY

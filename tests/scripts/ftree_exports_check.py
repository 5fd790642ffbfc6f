"""Checks zok's DOT, GML, TAGS and CTAGS files with independent readers.

Run by ftree_exports_check.sh (which skips when a tool is missing).
Arguments: the bin folder with zok, the tests folder.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

bin_dir, tests_dir = sys.argv[1], sys.argv[2]
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def run(words, **kw):
    return subprocess.run(words, capture_output=True, text=True, **kw)


def dot_graph(path):
    """Nodes (id -> label) and undirected edges of zok's DOT file."""
    nodes, edges = {}, []
    for line in open(path, encoding="utf-8"):
        m = re.match(r'n(\d+) \[label = "((?:[^"\\]|\\.)*)"\];$', line.rstrip("\n"))
        if m:
            nodes[int(m.group(1))] = m.group(2)
        m = re.match(r"n(\d+) -- n(\d+);$", line.rstrip("\n"))
        if m:
            edges.append(tuple(sorted((int(m.group(1)), int(m.group(2))))))
    return nodes, sorted(edges)


def gml_graph(path):
    """Nodes (id -> label) and edges of a GML file: networkx when it is
    installed, else a small reader of keys, strings, numbers and lists."""
    try:
        import networkx
        g = networkx.read_gml(path, label="id")
        return ({n: d.get("label", "") for n, d in g.nodes(data=True)},
                sorted(tuple(sorted((a, b))) for a, b in g.edges()), "networkx")
    except ImportError:
        pass
    text = open(path, encoding="utf-8").read()
    tokens = re.findall(r'"[^"]*"|\[|\]|[^\s\[\]"]+', text)
    pos = 0

    def parse_list():
        nonlocal pos
        items = []
        while pos < len(tokens) and tokens[pos] != "]":
            key = tokens[pos]
            value = tokens[pos + 1]
            pos += 2
            if value == "[":
                value = parse_list()
                pos += 1
            elif value.startswith('"'):
                value = value[1:-1].replace("&quot;", '"').replace("&amp;", "&")
            items.append((key, value))
        return items

    top = parse_list()
    graph = dict(top)["graph"]
    nodes, edges = {}, []
    for key, value in graph:
        if key == "node":
            d = dict(value)
            nodes[int(d["id"])] = d["label"]
        elif key == "edge":
            d = dict(value)
            edges.append(tuple(sorted((int(d["source"]), int(d["target"])))))
    return nodes, sorted(edges), "own reader"


def unescape_dot(label):
    return re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), label)


work = tempfile.mkdtemp()
try:
    fixture = os.path.join(tests_dir, "fixtures", "ftree", "ftree_exports")
    for name in os.listdir(fixture):
        shutil.copy(os.path.join(fixture, name), work)
    # A file name with a quote: the labels must stay readable.
    with open(os.path.join(work, 'odd"name.c'), "w") as f:
        f.write("int odd(void) { return first(); }\n")
    sources = ["graph.c", "crlf.c", 'odd"name.c']
    zok = os.path.join(bin_dir, "zok")

    # DOT, plain and with file and line; GML with file and line.
    for option in ["-DOT", "-DOT+"]:
        r = run([zok, option, "-GML+", "-TAGS", "-CTAGSctags"] + sources, cwd=work)
        if r.returncode != 0:
            fail("zok %s failed: %s" % (option, r.stdout + r.stderr))
            continue
        d = run(["dot", "-Tsvg", "ZOK.DOT", "-o", "out.svg"], cwd=work)
        if d.returncode != 0 or d.stderr.strip():
            fail("dot complains about the %s file: %s" % (option, d.stderr))
            continue
        svg = open(os.path.join(work, "out.svg"), encoding="utf-8").read()
        nodes, edges = dot_graph(os.path.join(work, "ZOK.DOT"))
        drawn = len(re.findall(r'<g id="node\d+" class="node">', svg))
        drawn_edges = len(re.findall(r'<g id="edge\d+" class="edge">', svg))
        if drawn != len(nodes) or drawn_edges != len(edges):
            fail("%s: dot drew %d nodes and %d edges, the file has %d and %d"
                 % (option, drawn, drawn_edges, len(nodes), len(edges)))
        for label in nodes.values():
            first_line = unescape_dot(label).split("\n")[0]
            if first_line.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") not in svg:
                fail("%s: label %r not in the drawing" % (option, first_line))
        if option == "-DOT+" and "odd&quot;name.c" not in svg:
            fail("-DOT+: the quoted file name is lost in the drawing")
        print("%s: dot drew %d nodes and %d edges" % (option, drawn, drawn_edges))

    # GML: the same nodes, labels and edges as the DOT file.
    gml_nodes, gml_edges, reader = gml_graph(os.path.join(work, "ZOK.GML"))
    # A line break inside a GML string may come back as a blank.
    gml_nodes = {k: re.sub(r"\s", " ", v) for k, v in gml_nodes.items()}
    dot_nodes = {k: unescape_dot(v).replace("\n", " ") for k, v in nodes.items()}
    if gml_nodes != dot_nodes:
        fail("GML nodes differ from DOT: %r / %r" % (gml_nodes, dot_nodes))
    if gml_edges != edges:
        fail("GML edges differ from DOT: %r / %r" % (gml_edges, edges))
    print("GML (%s): %d nodes, %d edges as in the DOT file" % (reader, len(gml_nodes), len(gml_edges)))

    # TAGS against universal-ctags: every function it finds; zok's line is
    # that of the body's opening brace, at or a few lines below ctags' line
    # of the name. Every further name (a macro alias) stands at the line of
    # one of them.
    u = run(["ctags", "-f", "-", "--kinds-C=f", "--fields=+n", "--langmap=C:.c"] + sources, cwd=work)
    theirs = {}
    for line in u.stdout.splitlines():
        parts = line.split("\t")
        m = re.search(r"\bline:(\d+)", line)
        if m:
            theirs[(parts[0], parts[1])] = int(m.group(1))

    def source_lines(base):
        data = open(os.path.join(work, base), "rb").read().decode("utf-8")
        return re.split(r"\r\n|\r|\n", data)

    ours = {}
    for line in open(os.path.join(work, "TAGS"), encoding="utf-8"):
        name, path, number = line.rstrip("\n").split("\t")
        if not path.startswith("/"):
            fail("TAGS path is not absolute: %r" % path)
        ours.setdefault((name, os.path.basename(path)), int(number))
    for key, number in theirs.items():
        mine = ours.get(key)
        if mine is None or not (number <= mine <= number + 3) or "{" not in source_lines(key[1])[mine - 1]:
            fail("TAGS: %s at %s, ctags finds the name at %d" % (key, mine, number))
    places = {(k[1], ours.get(k)): v for k, v in theirs.items()}
    name_line = dict(theirs)
    for key, number in ours.items():
        if key not in theirs:
            if (key[1], number) not in places:
                fail("TAGS: %s at line %d is no function ctags knows" % (key, number))
            else:
                name_line[key] = places[(key[1], number)]
    print("TAGS: %d tags, %d functions found by ctags, all at their definitions" % (len(ours), len(theirs)))

    # CTAGS through readtags: every tag is found, and its pattern finds its
    # definition line.
    looked_up = 0
    for (name, base), number in ours.items():
        r = run(["readtags", "-t", "ctags", name], cwd=work)
        hits = [l.split("\t") for l in r.stdout.splitlines()]
        hits = [h for h in hits if os.path.basename(h[1]) == base]
        if not hits:
            fail("readtags does not find %s" % name)
            continue
        looked_up += 1
        pattern = hits[0][2]
        m = re.match(r"^/(\^?)(.*?)(\$?)/$", pattern)
        if not m:
            fail("CTAGS pattern of %s is malformed: %r" % (name, pattern))
            continue
        text = re.sub(r"\\(.)", r"\1", m.group(2))
        # The pattern is cut around the name: it must find ctags' line.
        line = source_lines(base)[name_line[(name, base)] - 1]
        ok = (line.startswith(text) if m.group(1) else text in line)
        if m.group(3):
            ok = ok and line.endswith(text)
        if not ok:
            fail("CTAGS pattern of %s does not find line %d: %r" % (name, number, pattern))
    print("CTAGS: %d of %d tags found by readtags, every pattern finds its line" % (looked_up, len(ours)))
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("ftree_exports_check: %d failures" % len(failures))
    sys.exit(1)
print("ftree_exports_check: all checks passed")

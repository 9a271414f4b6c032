#!/usr/bin/env python3
"""Writes a large generated Info document for the benchmarks.

gen-info.py OUT_BASE NODES [--split BYTES] [--gzip] [--long-node BYTES]

Nodes form a tree of menus several levels deep below Top, every node has a
Next/Prev/Up header, the last node is an index whose entries point back into
the document, and a tag table ends the file.  With --split the text is cut
into subfiles OUT_BASE-1, OUT_BASE-2, ... of about BYTES each, and OUT_BASE
holds the indirect table and the tag table.  With --gzip every file written
is also written compressed, as NAME.gz.  With --long-node the first node after
Top ("Node 1") has a body of at least BYTES.
"""
import argparse
import gzip

FANOUT = 10
WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu "
         "nu xi omicron pi rho sigma tau upsilon phi chi psi omega").split()


def paragraph(i):
    words = [WORDS[(i * 7 + k * 3) % len(WORDS)] for k in range(60)]
    lines, line = [], ""
    for w in words:
        if len(line) + len(w) + 1 > 70:
            lines.append(line)
            line = w
        else:
            line = (line + " " + w).strip()
    lines.append(line)
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description="Writes a large generated Info document.")
    ap.add_argument("base")
    ap.add_argument("nodes", type=int)
    ap.add_argument("--split", type=int, default=0, metavar="BYTES")
    ap.add_argument("--gzip", action="store_true")
    ap.add_argument("--long-node", type=int, default=0, metavar="BYTES")
    args = ap.parse_args()
    base, count, split = args.base, max(args.nodes, 2), args.split

    def write(path, text):
        data = text.encode()
        with open(path, "wb") as f:
            f.write(data)
        if args.gzip:
            with gzip.open(path + ".gz", "wb", compresslevel=6) as f:
                f.write(data)

    fname = base.rsplit("/", 1)[-1]
    names = ["Top"] + ["Node %d" % i for i in range(1, count - 1)] + ["Concept Index"]
    children = {i: [] for i in range(count)}
    parent = {}
    for i in range(1, count - 1):
        p = (i - 1) // FANOUT
        parent[i] = p
        children[p].append(i)
    children[0].append(count - 1)
    parent[count - 1] = 0
    # Depth-first order gives the Next/Prev chain.
    order, stack = [], [0]
    while stack:
        n = stack.pop()
        order.append(n)
        stack.extend(reversed(children[n]))
    pos = {n: k for k, n in enumerate(order)}
    nodes = []
    for n in order:
        k = pos[n]
        hdr = "File: %s,  Node: %s" % (fname, names[n])
        if k + 1 < len(order):
            hdr += ",  Next: %s" % names[order[k + 1]]
        if k > 0:
            hdr += ",  Prev: %s" % names[order[k - 1]]
        hdr += ",  Up: %s" % ("(dir)" if n == 0 else names[parent[n]])
        body = "\n%s\n%s\n" % (names[n], "*" * len(names[n]))
        body += paragraph(n)
        if n == 1 and args.long_node:
            body += "\nThis node is long.\n"
            k = 0
            while len(body) < args.long_node:
                body += "\n" + paragraph(n + k)
                k += 1
        if n == count - 1:
            body += "\x00\x08[index\x00\x08]\n* Menu:\n\n"
            for i in range(1, min(count - 1, 5000)):
                body += "* %s topic:                    %s.   (line 3)\n" % (WORDS[i % len(WORDS)], names[i])
            body += "\x00\x08[/index\x00\x08]\n"
        elif children[n]:
            body += "\n* Menu:\n\n"
            for c in children[n]:
                body += "* %s::    About %s.\n" % (names[c], names[c].lower())
        nodes.append((names[n], "\x1f\n" + hdr + "\n" + body))
    preamble = "This is %s, produced for benchmarks.\n\n" % fname
    if not split:
        parts, tags, size = [preamble], [], len(preamble.encode())
        for name, text in nodes:
            tags.append((name, size))
            parts.append(text)
            size += len(text.encode())
        out = "".join(parts) + "\x1f\nTag Table:\n"
        out += "".join("Node: %s\x7f%d\n" % t for t in tags)
        out += "\x1f\nEnd Tag Table\n"
        write(base, out)
        return
    # Split: subfile offsets count as if the subfiles followed each other.
    plen = len(preamble.encode())
    subfiles, tags, cur, cur_len, total = [], [], [preamble], plen, 0
    for name, text in nodes:
        if cur_len > split:
            subfiles.append(("".join(cur), total))
            total += cur_len - plen
            cur, cur_len = [preamble], plen
        tags.append((name, total + cur_len))
        cur.append(text)
        cur_len += len(text.encode())
    subfiles.append(("".join(cur), total))
    indirect = ""
    for k, (text, start) in enumerate(subfiles, 1):
        write("%s-%d" % (base, k), text)
        indirect += "%s-%d: %d\n" % (fname, k, start + plen)
    main_text = preamble + "\x1f\nIndirect:\n" + indirect
    main_text += "\x1f\nTag Table:\n(Indirect)\n"
    main_text += "".join("Node: %s\x7f%d\n" % t for t in tags)
    main_text += "\x1f\nEnd Tag Table\n"
    write(base, main_text)


if __name__ == "__main__":
    main()

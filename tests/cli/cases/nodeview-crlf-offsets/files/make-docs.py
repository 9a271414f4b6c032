#!/usr/bin/env python3
"""Writes one generated document in five forms, each as DIR/doc.info:

lf/       LF line ends, tag table in bytes of the file
stored/   CR LF line ends, tag table counting the bytes as stored (CRs too)
read/     CR LF line ends, tag table of lf/ unchanged (the bytes left once
          the CRs are dropped), as a plain conversion of lf/ makes it
split-stored/, split-read/
          the same two as split documents: doc.info with the indirect and
          tag tables, subfiles doc.info-1 ... with CR LF line ends

Also writes names: every node name, one a line.
"""
import os

NODES = 240
WORDS = ("quartz lumen fable orbit cinder maple vortex ember quill harbor "
         "signal tundra prism ledger nimbus copper").split()


def body(i):
    lines = []
    for k in range(48):  # about 3 KB a node
        words = [WORDS[(i * 5 + k * 3 + j) % len(WORDS)] for j in range(9)]
        lines.append("%d.%d %s" % (i, k, " ".join(words)))
    return "\n".join(lines) + "\n"


def nodes():
    names = ["Top"] + ["Chapter %d" % i for i in range(1, NODES)]
    out = []
    for i, name in enumerate(names):
        hdr = "File: doc.info,  Node: %s" % name
        if i + 1 < len(names):
            hdr += ",  Next: %s" % names[i + 1]
        if i > 0:
            hdr += ",  Prev: %s" % names[i - 1]
        hdr += ",  Up: %s" % ("(dir)" if i == 0 else "Top")
        text = "\x1f\n" + hdr + "\n\n" + body(i)
        if i % 40 == 7:
            text += "An image \x00\x08[image src=\"pic%d.png\"\x00\x08] inside.\n" % i
        if i == 0:
            text += "\n* Menu:\n\n" + "".join("* %s::\n" % n for n in names[1:])
        anchor = None
        if i % 25 == 3:
            text += "Some words before the anchor.\n"
            anchor = ("Anchor %d" % i, len(text.encode()))
            text += "The anchored line.\n"
        out.append((name, text, anchor))
    return names, out


def crlf(text):
    return text.replace("\n", "\r\n")


def tag_lines(entries):
    return "".join("%s: %s\x7f%d\n" % e for e in entries)


def plain(docs, stored_crs):
    pre = "Generated document for the CR LF tests.\n\n"
    conv = crlf if stored_crs else (lambda t: t)
    parts, tags, size = [conv(pre)], [], len(conv(pre).encode())
    for name, text, anchor in docs:
        tags.append(("Node", name, size))
        if anchor:
            tags.append(("Ref", anchor[0], size + len(conv(text[:anchor[1]]).encode())))
        parts.append(conv(text))
        size += len(conv(text).encode())
    return "".join(parts) + conv("\x1f\nTag Table:\n" + tag_lines(tags) + "\x1f\nEnd Tag Table\n")


def split(docs, stored_crs):
    pre = "Generated document for the CR LF tests.\n\n"
    conv = crlf if stored_crs else (lambda t: t)
    plen = len(conv(pre).encode())
    subfiles, tags, cur, cur_len, total = [], [], [pre], plen, 0
    for name, text, anchor in docs:
        if cur_len > 200000:
            subfiles.append(("".join(cur), total))
            total += cur_len - plen
            cur, cur_len = [pre], plen
        tags.append(("Node", name, total + cur_len))
        if anchor:
            tags.append(("Ref", anchor[0], total + cur_len + len(conv(text[:anchor[1]]).encode())))
        cur.append(text)
        cur_len += len(conv(text).encode())
    subfiles.append(("".join(cur), total))
    files, indirect = {}, ""
    for k, (text, start) in enumerate(subfiles, 1):
        files["doc.info-%d" % k] = crlf(text)
        indirect += "doc.info-%d: %d\n" % (k, start + plen)
    main = pre + "\x1f\nIndirect:\n" + indirect + "\x1f\nTag Table:\n(Indirect)\n"
    main += tag_lines(tags) + "\x1f\nEnd Tag Table\n"
    files["doc.info"] = crlf(main)
    return files


def write(path, text):
    if os.path.dirname(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode())


names, docs = nodes()
lf = plain(docs, False)
write("lf/doc.info", lf)
write("stored/doc.info", plain(docs, True))
write("read/doc.info", crlf(lf))
for form, stored_crs in (("split-stored", True), ("split-read", False)):
    for fname, text in split(docs, stored_crs).items():
        write("%s/%s" % (form, fname), text)
write("names", "".join(n + "\n" for n in names) +
      "".join(a[0] + "\n" for _, _, a in docs if a))

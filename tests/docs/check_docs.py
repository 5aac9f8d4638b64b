#!/usr/bin/python3
"""The README's and docs' pictures and links, read from the Markdown as a reader follows them.

pictures: every picture named exists and is the same bytes as no other picture named or in
          docs/pictures/ (a copy under a new name promises something it does not show).
links:    every relative link to a file of the repository reaches one, and its #anchor, where
          it names one in a Markdown page, a heading there (as GitHub makes anchors).
"""
import hashlib
import pathlib
import re
import sys

# ![caption](target) and [text](target); a target ends at a blank or the closing bracket.
IMAGE = re.compile(r"!\[([^\]]*)\]\(([^)\s]+)\)")
LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^(```|~~~)")


def prose(text):
    """The text outside fenced code blocks, where brackets are not links, as one text: a
    link's text may wrap."""
    inside, kept = False, []
    for line in text.splitlines():
        if FENCE.match(line.strip()):
            inside = not inside
        elif not inside:
            kept.append(line)
    return "\n".join(kept)


def documents(root):
    return [root / "README.md", *sorted((root / "docs").glob("*.md"))]


def local(target):
    return not re.match(r"^[a-z]+:", target)


def check_pictures(root):
    faults, seen = [], {}
    for doc in documents(root):
        for _, target in IMAGE.findall(prose(doc.read_text(encoding="utf-8"))):
            path = (doc.parent / target).resolve()
            where = f"{doc.relative_to(root)}: {target}"
            if not path.is_file():
                faults.append(f"{where}: no such picture")
                continue
            digest = hashlib.sha256(path.read_bytes()).hexdigest()
            first = seen.setdefault(digest, (path, where))
            if first[0] != path:
                faults.append(f"{where} is the same file as {first[1]}")
    if not seen:
        faults.append("no pictures named at all: the reader of the Markdown is broken")
    for path in sorted((root / "docs" / "pictures").iterdir()):
        first = seen.get(hashlib.sha256(path.read_bytes()).hexdigest())
        if first and first[0] != path.resolve():
            faults.append(f"{first[1]} is the same file as {path.relative_to(root)}")
    return faults


def anchors(page):
    """GitHub's anchors of a page's headings: lower case, punctuation dropped, blanks as -."""
    found = set()
    for line in prose(page.read_text(encoding="utf-8")).splitlines():
        heading = re.match(r"^#+\s+(.*?)\s*$", line)
        if heading:
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-")
            found.add(slug)
    return found


def check_links(root):
    faults, count = [], 0
    for doc in documents(root):
        text = prose(doc.read_text(encoding="utf-8"))
        for target in LINK.findall(text) + [t for _, t in IMAGE.findall(text)]:
            if not local(target):
                continue
            count += 1
            file, _, anchor = target.partition("#")
            path = (doc.parent / file).resolve() if file else doc
            if not path.exists():
                faults.append(f"{doc.relative_to(root)}: {target}: no such file")
            elif anchor and path.suffix == ".md" and anchor not in anchors(path):
                faults.append(f"{doc.relative_to(root)}: {target}: no such heading")
    if count == 0:
        faults.append("no links found at all: the reader of the Markdown is broken")
    return faults


def main():
    what, root = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
    faults = {"pictures": check_pictures, "links": check_links}[what](root)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

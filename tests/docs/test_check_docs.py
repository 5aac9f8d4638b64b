#!/usr/bin/python3
"""check_docs.py against small trees, each holding one fault, and one holding none."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_docs.py")
PNG_A, PNG_B = b"\x89PNG picture a", b"\x89PNG picture b"

CLEAN = {
    "README.md": "# Top\n\n![a](docs/pictures/a.png)\n"
    "[using,\nwrapped](docs/using.md#a-headings-text)\n[here](#top)\n",
    "docs/using.md": "# Using\n\n## A heading's text\n\n![b](pictures/b.png)\n"
    "[top](../README.md#top)\n"
    "```sh\n[not a link](nowhere.md) ![nor a picture](none.png)\n```\n",
    "docs/pictures/a.png": PNG_A,
    "docs/pictures/b.png": PNG_B,
}

# (what is changed, check, the message the fault gives)
CASES = [
    ({"docs/pictures/b.png": None}, "pictures", "pictures/b.png: no such picture"),
    ({"docs/pictures/b.png": PNG_A}, "pictures", "is the same file as"),
    # A copy under another name that no page shows is still a copy.
    ({"docs/pictures/c.png": PNG_B}, "pictures", "is the same file as docs/pictures/c.png"),
    ({"README.md": CLEAN["README.md"].replace("using.md#", "use.md#")}, "links", "no such file"),
    ({"README.md": CLEAN["README.md"].replace("#a-headings-text", "#a-headings-tex")}, "links",
     "no such heading"),
    ({"docs/using.md": CLEAN["docs/using.md"].replace("../README.md", "README.md")}, "links",
     "README.md#top: no such file"),
    ({"README.md": CLEAN["README.md"].replace("(#top)", "(#to)")}, "links", "#to: no such heading"),
]


def tree(root, changes):
    for name, content in {**CLEAN, **changes}.items():
        if content is None:
            continue
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content if isinstance(content, bytes) else content.encode())


def run(check, changes):
    with tempfile.TemporaryDirectory() as folder:
        tree(pathlib.Path(folder), changes)
        done = subprocess.run([sys.executable, CHECK, check, folder], capture_output=True,
                              text=True)
        return done.returncode, done.stderr


def main():
    failures = []
    for check in ("pictures", "links"):
        status, said = run(check, {})
        if status != 0:
            failures.append(f"clean tree, {check}: exit {status}: {said}")
    for changes, check, message in CASES:
        status, said = run(check, changes)
        if status != 1 or message not in said:
            failures.append(f"{sorted(changes)}, {check}: exit {status}, said {said!r}, "
                            f"expected {message!r}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"check_docs: {len(CASES) + 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

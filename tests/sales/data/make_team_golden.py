#!/usr/bin/env python3
"""Builds TRAF2000.golden from TRAF2000.fields with Python's cp850 codec."""
import pathlib
import sys

WIDTH = 6999
here = pathlib.Path(__file__).resolve().parent
records, empty, current = [], None, None


def place(record, pos, text):
    start = pos - 1
    if any(c != " " for c in record[start:start + len(text)]):
        sys.exit(f"overlap at {pos}")
    if start + len(text) > WIDTH:
        sys.exit(f"past the end at {pos}")
    record[start:start + len(text)] = list(text)


for line in (here / "TRAF2000.fields").read_text(encoding="utf-8").splitlines():
    if not line or line.startswith("#"):
        continue
    if line.startswith("empty|"):
        empty = "".join(line.split("|")[1:-1])
        assert len(empty) == 64, len(empty)
    elif line == "record":
        current = [" "] * WIDTH
        records.append(current)
    elif line.startswith("rows "):
        first, last = map(int, line.split()[1:])
        for pos in range(first, last, 64):
            place(current, pos, empty)
        assert (last - first + 1) % 64 == 0
    else:
        pos, *parts = line.split("|")
        place(current, int(pos), "".join(parts[:-1]))

out = b""
for r in records:
    data = "".join(r).encode("cp850") + b"\r\n"
    assert len(data) == WIDTH + 2
    out += data
(here / "TRAF2000.golden").write_bytes(out)
print(f"{len(records)} records, {len(out)} bytes")

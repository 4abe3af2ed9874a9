#!/usr/bin/env python3
"""Writes the status plug-in's interface file (Contents/Resources/Trayscope.nib)
and its four status icons (Contents/Resources/*_status_bubble.png).

Run from anywhere: python3 bundles/Trayscope/make_resources.py
The outputs are committed; run this again after changing the layout or the icons.
"""
import math
import os
import plistlib
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "Contents", "Resources")

# ---- icons: a round bubble with a darker rim and a soft highlight ----

ICON_SIZE = 32
ICONS = {
    "red_status_bubble.png": ((0xE0, 0x20, 0x20), (0x90, 0x00, 0x00)),
    "greyclear_status_bubble.png": ((0xD8, 0xD8, 0xD8), (0x80, 0x80, 0x80)),
    "pink_status_bubble.png": ((0xF4, 0x9A, 0xC0), (0xB0, 0x50, 0x78)),
    "green_status_bubble.png": ((0x30, 0xC0, 0x40), (0x10, 0x70, 0x20)),
}


def bubble(fill, rim):
    n = ICON_SIZE
    c = (n - 1) / 2.0
    radius = n / 2.0 - 1.0
    rows = []
    for y in range(n):
        row = bytearray()
        for x in range(n):
            # Coverage by 4x4 supersampling, for a smooth edge.
            inside = 0
            for sy in range(4):
                for sx in range(4):
                    px = x + (sx + 0.5) / 4 - 0.5
                    py = y + (sy + 0.5) / 4 - 0.5
                    if math.hypot(px - c, py - c) <= radius:
                        inside += 1
            alpha = inside * 255 // 16
            d = math.hypot(x - c, y - c)
            if d > radius - 2.0:
                r, g, b = rim
            else:
                # Highlight toward the upper left.
                h = max(0.0, 1.0 - math.hypot(x - c * 0.6, y - c * 0.6) / (radius * 0.9))
                r, g, b = (int(v + (255 - v) * h * 0.6) for v in fill)
            row += bytes((r, g, b, alpha))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    n = len(rows)
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- the interface window "PDEMain" ----

# The status area sits right under the two-way section.
STATUS_DY = -8


def control(kind, bounds, signature="", number=0, title=None, dy=STATUS_DY, **extra):
    top, left, bottom, right = bounds
    c = {"kind": kind, "bounds": [top + dy, left, bottom + dy, right]}
    if signature:
        c["signature"] = signature
    if signature or number:
        c["id"] = number
    if title is not None:
        c["title"] = title
    c.update(extra)
    return c


def status_window():
    trays_top = 104
    row_pitch = 27  # rows of up to seven trays; more than seven are drawn 22 apart
    status_children = [
        control("stxt", (80, 14, 96, 300), "StaT", 1000, "Paper Trays"),
        control("stxt", (80, 318, 96, 510), "StaT", 1001, "Toner Levels"),
        control("upan", (trays_top, 52, 318, 160), "TraY", 1000),
    ]
    for i in range(10):
        top = trays_top + row_pitch * i + 2
        status_children.append(control("stxt", (top, 14, top + 14, 50), number=150 + i, title="", visible=False))
        status_children.append(control("stxt", (top, 164, top + 14, 312), number=130 + i, title="", visible=False))
    status_children.append(control("upan", (100, 318, 196, 510), "TonR", 1000))
    for i in range(7):
        left = 320 + 25 * i
        status_children.append(control("stxt", (194, left - 5, 206, left + 20), number=200 + i, title="",
                                       visible=False))
        status_children.append(control("stxt", (207, left - 5, 220, left + 20), number=500 + i, title="",
                                       visible=False))
    status_children += [
        control("stxt", (130, 330, 160, 500), "StaT", 1004, "Toner levels are not reported for this printer.",
                visible=False),
        control("stxt", (226, 318, 242, 510), "StaT", 1003, "Printer Status"),
    ]
    for n in range(4):
        status_children.append(control("upan", (248, 318, 264, 334), "Stat", n, visible=False))
    status_children += [
        control("stxt", (248, 338, 290, 512), "StaT", 1002, ""),
        control("push", (308, 428, 328, 508), "cUpd", 1000, "Refresh", command="cUpd"),
    ]
    controls = [
        control("upan", (0, 8, 66, 517), "User", 101, dy=0),
        control("upan", (76, 8, 338, 517), "ResU", 1000, children=status_children),
        control("upan", (310, 318, 326, 424), "arro", 1),
    ]
    return {"name": "PDEMain", "class": 6, "bounds": [100, 100, 430, 625], "title": "Printer Status",
            "controls": controls}


def main():
    os.makedirs(RESOURCES, exist_ok=True)
    for name, (fill, rim) in ICONS.items():
        write_png(os.path.join(RESOURCES, name), bubble(fill, rim))
    with open(os.path.join(RESOURCES, "Trayscope.nib"), "wb") as f:
        plistlib.dump({"windows": [status_window()]}, f, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == "__main__":
    main()

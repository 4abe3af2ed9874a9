#!/usr/bin/env python3
"""Writes the colour plug-in's interface file (Contents/Resources/HueMaster.nib):
the pane window "PDEMain", the Expert Color sheets and the custom RGB sheet.

Run: python3 bundles/Huemaster/make_resources.py bundles/Huemaster/Contents/Resources/HueMaster.nib
The output is committed; run this again after changing the layout."""
import plistlib, sys

def c(kind, sig, id_, b, title=None, command=None, visible=None, children=None, value=None, maximum=None, items=None, enabled=None):
    d = {"kind": kind, "signature": sig, "id": id_, "bounds": list(b)}
    if title is not None: d["title"] = title
    if command is not None: d["command"] = command
    if visible is not None: d["visible"] = visible
    if enabled is not None: d["enabled"] = enabled
    if value is not None: d["value"] = value
    if maximum is not None: d["maximum"] = maximum
    if items is not None: d["items"] = items
    if children is not None: d["children"] = children
    return d

def line(n, b, visible=True):
    return c("upan", "Line", n, b, visible=visible)

# ---- the pane ----
box = c("grpb", "BoxC", 101, (6, 20, 56, 505), title="Print Mode", children=[
    c("rgrp", "sRdG", 300, (26, 32, 48, 390)),
    c("rdio", "sRd1", 301, (28, 36, 46, 156), title="Standard Color", value=1, command="StdR"),
    c("rdio", "sRd1", 303, (28, 166, 46, 266), title="Grayscale", command="GryR"),
    c("rdio", "sRd1", 302, (28, 276, 46, 386), title="Expert Color", command="ExpR"),
    c("push", "Cntl", 108, (27, 400, 47, 485), title="Settings", command="EClr"),
])
cols = (20, 185, 350)
rows = (62, 86, 110)
popup_cmd = {103: "Brit", 104: "Smth", 105: "Subs", 106: "CSep", 107: "Subt", 109: "Subv"}
extras = []
for k in range(1, 8):
    r, col = divmod(k - 1, 3)
    top, left = rows[r], cols[col]
    b = (top, left, top + 20, left + 155)
    pid = 102 + k
    if pid != 108:
        extras.append(c("popb", "Cntl", pid, b, title="", command=popup_cmd[pid], items=[]))
    extras.append(c("cbox", "Cntl", 302 + k, b, title="", command="chk%d" % (k + 2)))
pde = {"name": "PDEMain", "class": 6, "bounds": [0, 0, 200, 525], "title": "PDEMain",
       "controls": [box] + extras + [
           c("upan", "User", 101, (140, 20, 194, 505)),
           # Placeholder of the progress caption and its chasing arrows, which are
           # made in code and shown only while a fetch runs.
           c("upan", "arro", 0, (167, 236, 183, 372)),
       ]}

# ---- the Expert Color sheet ----
P = "hmpp"  # command of the row popups: a menu pick reaches the handler as a menu command
def row(r, title_b, ctl_b, kind="popb", visible=False, command=P):
    out = [c("stxt", "HMSE", 100 + r, title_b, title="", visible=visible)]
    if kind == "popb":
        out.append(c("popb", "HMSE", 200 + r, ctl_b, title="", command=command, items=[], visible=visible))
    return out

def T(top, left): return (top, left, top + 16, left + 160)
def K(top, left): return (top, left, top + 20, left + 160)

sheet_controls = []
sheet_controls += [
    c("stxt", "HMSE", 501, (10, 10, 26, 66), title="RGB"),
    c("stxt", "HMSE", 502, (124, 10, 140, 66), title="CMYK"),
    c("stxt", "HMSE", 503, (244, 10, 260, 66), title="SPOT"),
    c("stxt", "HMSE", 504, (324, 10, 340, 66), title="BLACK"),
]
# RGB
sheet_controls += row(1, T(12, 104), K(30, 104))
sheet_controls += row(2, T(12, 296), K(30, 296))
sheet_controls += row(5, T(52, 296), K(70, 296))
sheet_controls += row(17, T(52, 104), K(70, 104))
# CMYK
sheet_controls += row(3, T(124, 104), K(142, 104))
sheet_controls += row(6, T(124, 296), K(142, 296))
sheet_controls += row(11, T(124, 560), K(142, 560))
sheet_controls += row(18, T(172, 104), K(190, 104))
sheet_controls += row(4, T(196, 560), K(274, 580))
sheet_controls.append(c("cbox", "HMSE", 2111, K(142, 560), title="", visible=False, command="simu"))
# SPOT
sheet_controls += row(7, T(244, 104), K(262, 104))
sheet_controls += row(13, T(244, 350), K(262, 350))
# BLACK
sheet_controls += row(8, T(324, 104), K(342, 104))
sheet_controls += row(10, T(372, 104), K(390, 104))
sheet_controls += row(9, T(372, 330), K(390, 330))
sheet_controls += row(12, T(414, 104), K(432, 104))
# Server-mode controls of rows 5, 9 and 10.
sheet_controls += [
    c("rgrp", "BIDI", 205, (70, 296, 108, 456), visible=False, children=[
        c("rdio", "BIDI", 1, (70, 296, 88, 456), title="", command="bid1"),
        c("rdio", "BIDI", 2, (90, 296, 108, 456), title="", command="bid2"),
    ]),
    c("rgrp", "BIDI", 209, (390, 330, 428, 490), visible=False, children=[
        c("rdio", "BIDI", 3, (390, 330, 408, 490), title="", command="bid3"),
        c("rdio", "BIDI", 4, (410, 330, 428, 490), title="", command="bid4"),
    ]),
    c("cbox", "BIDI", 210, K(390, 104), title="", visible=False, command="ovrp"),
]
# Output profile choice of the media.
sheet_controls.append(c("rgrp", "mdpr", 100, (214, 560, 272, 770), visible=False, children=[
    c("rdio", "mdpr", 1, (214, 560, 232, 770), title="Use Media Defined Profile", command="mdpr"),
    c("rdio", "mdpr", 2, (234, 560, 252, 770), title="Use Server's Default", command="mdpr"),
    c("rdio", "mdpr", 3, (254, 560, 272, 770), title="Use Output Profile", command="mdpr"),
]))
# Notes and buttons.
sheet_controls += [
    c("stxt", "dev1", 0, (52, 470, 68, 770), title="", visible=False),
    c("stxt", "dev2", 0, (142, 296, 162, 556), title="", visible=False),
    c("push", "cust", 0, (70, 470, 90, 560), title="Custom", command="cust", visible=False),
    c("push", "defs", 0, (470, 10, 490, 100), title="Defaults", command="rvrt"),
    c("push", "upda", 0, (470, 110, 490, 200), title="Update", command="upda", visible=False),
    c("push", "canc", 0, (470, 580, 490, 670), title="Cancel", command="not!"),
    c("push", "ok  ", 0, (470, 680, 490, 770), title="OK", command="ok  "),
]
# The colour-flow diagram.
sheet_controls += [
    line(1, (32, 76, 48, 100)),
    line(2, (32, 268, 48, 292)),
    line(3, (37, 460, 43, 600)),
    line(4, (37, 600, 190, 620)),
    line(5, (68, 38, 92, 43)),
    line(6, (92, 40, 98, 76)),
    line(7, (108, 33, 122, 48)),
    line(8, (92, 370, 112, 385)),
    line(9, (107, 90, 113, 370)),
    line(10, (107, 76, 160, 100)),
    line(11, (144, 40, 160, 72)),
    line(12, (144, 268, 160, 292)),
    line(13, (144, 460, 160, 556)),
    line(14, (244, 76, 300, 100)),
    line(15, (262, 268, 300, 300)),
    line(16, (285, 300, 300, 556)),
    line(17, (344, 40, 360, 100)),
    line(18, (350, 76, 412, 100)),
    line(19, (349, 268, 355, 556)),
    line(20, (355, 268, 405, 300)),
    line(21, (340, 556, 362, 580)),
    line(22, (92, 440, 112, 445)),
    line(23, (50, 370, 70, 385)),
    line(24, (60, 460, 66, 600), visible=False),
    line(25, (150, 740, 156, 770)),
    line(101, (52, 10, 68, 70)),
    line(102, (92, 10, 108, 70)),
]

def sheet(name):
    return {"name": name, "class": 11, "bounds": [100, 100, 600, 880], "title": "Expert Color",
            "controls": sheet_controls}

rgb = {"name": "RGBCustomSetup", "class": 11, "bounds": [200, 200, 330, 560], "title": "Custom RGB",
       "controls": [
           c("stxt", "RGBs", 101, (20, 20, 36, 150), title=""),
           c("popb", "RGBs", 201, (18, 160, 38, 340), title="", command="rgbp", items=[]),
           c("stxt", "RGBs", 102, (50, 20, 66, 150), title=""),
           c("popb", "RGBs", 202, (48, 160, 68, 340), title="", command="rgbp", items=[]),
           c("push", "canc", 0, (90, 150, 110, 240), title="Cancel", command="not!"),
           c("push", "ok  ", 0, (90, 250, 110, 340), title="OK", command="ok  "),
       ]}

root = {"windows": [pde, sheet("HuemasterUI"), sheet("HuemasterUICTP"), rgb]}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(root, f, sort_keys=True)

#!/usr/bin/env python3
"""Writes the game's display files into data/game/.

The art below is kept as readable UTF-8 and goes out as CP437 bytes, which is
what the callers' terminals expect. Run it again after changing the art:

    python3 data/make_screens.py

Markup in the art: {n} switches to colour n (0-15, PC order). In a .CLR file it
becomes an ANSI colour sequence, in a .BBS file a backtick code. {n/b} also sets
background b (0-7), for .CLR files only.
"""

import pathlib
import re
import sys

GAME = pathlib.Path(__file__).resolve().parent / "game"
MAX_COLUMNS = 79
MARK = re.compile(r"\{(\d+)(?:/(\d+))?\}")

# PC colour order 0-7 to the ANSI colour numbers.
ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]
# Colour 0 has no backtick code.
BACKTICK_OF_PC = {1: "1", 2: "2", 3: "3", 4: "4", 5: "5", 6: "6", 7: "7", 8: "8", 9: "9",
                  10: "0", 11: "!", 12: "@", 13: "#", 14: "$", 15: "%"}


def sgr(colour, background=0):
    # Always reset first: a bright colour cannot be switched off any other way.
    bright = "1;" if colour >= 8 else ""
    paper = f";4{ANSI_OF_PC[background]}" if background else ""
    return f"\x1b[0;{bright}3{ANSI_OF_PC[colour % 8]}{paper}m"


def to_clr(line):
    return MARK.sub(lambda m: sgr(int(m.group(1)), int(m.group(2) or 0)), line)


def to_bbs(line):
    # A backtick in the art itself would be read as a colour code.
    assert "`" not in line, line
    assert all(m.group(2) is None for m in MARK.finditer(line)), "no background in .BBS: " + line
    return MARK.sub(lambda m: "`" + BACKTICK_OF_PC[int(m.group(1))], line)


def visible(line):
    return MARK.sub("", line)


# ---------------------------------------------------------------------------
# Title screen

FONT = {
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "H": ["#   #", "#   #", "#####", "#   #", "#   #"],
    " ": ["  ", "  ", "  ", "  ", "  "],
}


def banner(word):
    """The word in the 5-row font, as a grid of booleans."""
    rows = ["", "", "", "", ""]
    for i, ch in enumerate(word):
        for r in range(5):
            rows[r] += FONT[ch][r] + (" " if i + 1 < len(word) else "")
    return [[c == "#" for c in row] for row in rows]


def banner_art(word, block, colours):
    return ["{%d}" % colour + "".join(block if c else " " for c in row).rstrip()
            for colour, row in zip(colours, banner(word))]


def centre(lines):
    """The lines as one block, moved right so that the block sits in the middle."""
    width = max(len(visible(line)) for line in lines)
    indent = " " * ((MAX_COLUMNS - width) // 2)
    return [(indent + line).rstrip() if visible(line).strip() else "" for line in lines]


# Left wing and the body's column; the right wing is the mirror image.
MOTH = [
    ("  ▄▄▄▄▄   ", " "),
    (" ▐▓▓▒▒█▄ \\", " "),
    ("  ▀▓▓▒▒░█▄", "█"),
    ("    ▄▓▒░▀▀", "█"),
    ("   ▐▓▒░▀  ", "▀"),
    ("    ▀▀    ", " "),
]
MIRROR = str.maketrans("▐▌\\/", "▌▐/\\")


def moth():
    def coloured(text):
        out, current = "", None
        for ch in text:
            colour = 13 if ch in "░▒▓" else 7 if ch in "\\/" else 5
            if ch != " " and colour != current:
                out += "{%d}" % colour
                current = colour
            out += ch
        return out

    return ["%s{8}%s%s" % (coloured(left), body, coloured(left[::-1].translate(MIRROR)))
            for left, body in MOTH]


MIST = "░▒░░▒▒░░▒▓▒░░▒░░░▒▒░▒░░▒▒░░▒░░░▒░░▒▒░░▒░▒░░▓▒░░▒░░▒▒░░░▒░░▒░▒░░▒▒░░░▒░░▒▒░"
MIST_ASCII = ".:..::..:.:..:...::.:..::..:...:..::..:.:..:.:..::..:...:..:.:..::...:..::."
TAGLINE = ["{8}-={5}*{8}=-  {3}a tavern at the edge of the purple mist  {8}-={5}*{8}=-"]
WARES = ["{2}Ale that bites {8}- {2}Cards that cheat {8}- {2}Company that lingers"]
TITLE_COLOURS = [13, 13, 13, 5, 5]

MAINSCR_CLR = [
    *centre(["{5}" + MIST[:77]]),
    "",
    *centre(moth()),
    *centre(["{7}~  {15}T  H  E  {7}~"]),
    "",
    *centre(banner_art("VELVET MOTH", "█", TITLE_COLOURS)),
    "",
    *centre(TAGLINE),
    "",
    *centre(WARES),
    *centre(["{5}" + MIST[:77]]),
]

MAINSCR_BBS = [to_bbs(line) for line in [
    *centre(["{5}" + MIST_ASCII[:77]]),
    "",
    *centre(["{7}~  {15}T  H  E  {7}~"]),
    "",
    *centre(banner_art("VELVET MOTH", "#", TITLE_COLOURS)),
    "",
    *centre(TAGLINE),
    "",
    *centre(WARES),
    *centre(["{5}" + MIST_ASCII[:77]]),
]]

# ---------------------------------------------------------------------------
# The cabin in the mist, seen from the path

class Canvas:
    """A grid of coloured characters, for art that is easier placed than typed."""

    def __init__(self, width, height):
        self.cells = [[(" ", None)] * width for _ in range(height)]

    def put(self, row, col, text, colour):
        for i, ch in enumerate(text):
            if 0 <= col + i < len(self.cells[row]):
                self.cells[row][col + i] = (ch, colour)

    def lines(self):
        out = []
        for row in self.cells:
            line, current = "", None
            for ch, colour in row:
                if ch != " " and colour != current:
                    line += "{%d}" % colour
                    current = colour
                line += ch
            out.append(line.rstrip())
        return out


def tree(canvas, top, centre, height, trunk):
    for i in range(height):
        canvas.put(top + i, centre - i, "▄" + "█" * (2 * i - 1) + "▄" if i else "▄", 2)
    for i in range(trunk):
        canvas.put(top + height + i, centre, "█", 6)


def cabin_clr():
    c = Canvas(79, 13)
    left, right, door = 22, 56, 39
    for row, text in ((0, "(  ) ("), (1, " ) (  )")):
        c.put(row, 47, text, 8)
    c.put(3, left + 2, "▄" * (right - left - 3), 6)
    c.put(4, left + 1, "█" * (right - left - 1), 6)
    c.put(5, left - 2, "▀" * (right - left + 5), 6)
    for row in (2, 3):
        c.put(row, 48, "▐█▌", 6)
    for row in (6, 7, 8):
        c.put(row, left, "█", 6)
        c.put(row, right, "█", 6)
    c.put(6, door - 7, "The Velvet Moth", 13)
    for row in (7, 8):
        c.put(row, left + 3, "▓▓▓▓", 13)
        c.put(row, right - 6, "▓▓▓▓", 13)
        c.put(row, door - 1, "███", 14)
    c.put(9, left, "▀" * (right - left + 1), 6)
    c.put(9, door - 1, "███", 14)
    tree(c, 2, 10, 6, 2)
    tree(c, 3, 68, 5, 2)
    for row in range(9, 13):
        for col in range(79):
            if c.cells[row][col][0] == " ":
                c.put(row, col, MIST[(col + 7 * row) % len(MIST)], 5)
    for row, half in ((10, 1), (11, 2), (12, 3)):
        c.put(row, door - half, "░" * (2 * half + 1), 13)
    for row, col in ((0, 5), (1, 30), (0, 66), (2, 75), (1, 18)):
        c.put(row, col, ".", 7)
    return c.lines()


CABIN_CLR = cabin_clr()

CABIN_BBS = [to_bbs(line) for line in [
    "                                  {8}(  ) (",
    "                                   {8}) (  )",
    "              {2}^                  {8}({6}|#|{8})                   {2}^",
    "             {2}/ \\       {6}_________________________      {2}/ \\",
    "            {2}/   \\    {6}/                           \\  {2}/   \\",
    "           {2}/     \\  {6}/_____________________________\\{2}/     \\",
    "          {2}/_______\\ {6}|  {13}[##]  {6}|{13}The Velvet Moth{6}|  {2}/_______\\",
    "              {6}|     |  {13}[##]  {6}|------{14}.-.{6}------|     {6}|",
    "              {6}|     |  {6}      {6}|      {14}| |{6}      |     {6}|",
    "          {5}....{6}|{5}.....{6}|________|______{14}|_|{6}______|{5}.....{6}|{5}....",
    "       {5}.:..::..:.:..:...::.:..::..:{13}...{5}:..::..:.:..:.:..:..::...:.",
    "    {5}..:.::...:..:.:...:..::..:...{13}.:.:.{5}.:..::...:..::.:...:..:..:.",
    "  {5}.:..:..::..:...::..:.:...:.::..:{13}...{5}:..:.::..:...:..::..:.:...:..",
]]

# ---------------------------------------------------------------------------
# The trainers' tables: three of a kind, numbered

def three(art, colours):
    """Three copies of one picture side by side, each in its own colour, numbered."""
    width = max(len(row) for row in art)
    lines = []
    for row in art:
        cells = ["{%d}%s" % (colour, row.ljust(width)) for colour in colours]
        lines.append(("      " + "      ".join(cells)).rstrip())
    labels = ["{10}(%s{10})" % ("{13}%d" % n) for n in (1, 2, 3)]
    pad = (width - 3) // 2
    lines.append("      " + "".join(
        " " * pad + label + " " * (width - 3 - pad) + "      " for label in labels).rstrip())
    return [line.rstrip() for line in lines]


DRAGON = [
    r"   __     __     ",
    r"  /  \.-./  \    ",
    r"  \  (o o)  /    ",
    r"   \/ \~/ \/     ",
    r"   / /| |\ \     ",
    r"  ( ( | | ) )_   ",
    r"   \_\|_|/_/  \~ ",
    r"    ^^   ^^      ",
]

GOLD = [
    r"       .-.       ",
    r"     .($)-.      ",
    r"   .($)($)($).   ",
    r"  ($)($)($)($)   ",
    r" ($)($)($)($)($) ",
    r" '-------------' ",
]

BOOKS = [
    r"    _________    ",
    r"   /        /|   ",
    r"  /  ~**~  / |   ",
    r" /________/  |   ",
    r" | ~~~~~~ |  |   ",
    r" |  ~~~~  |  /   ",
    r" | ~~~~~~ | /    ",
    r" |________|/     ",
]

# The colour forms: pixel art in half blocks, two pixels a cell, one above
# the other. A letter is a pixel of the colour its palette gives it, "." is
# none. The two pixels of a cell may differ in colour only when one of them
# can be the cell's background (0-7).

def half_blocks(bitmap, palette):
    """The bitmap's rows two at a time, as lines of half and full blocks."""
    assert len(bitmap) % 2 == 0 and len({len(row) for row in bitmap}) == 1, bitmap
    lines = []
    for top_row, bottom_row in zip(bitmap[0::2], bitmap[1::2]):
        line, current = "", None
        for top, bottom in zip(top_row, bottom_row):
            top, bottom = palette.get(top), palette.get(bottom)
            if top is None and bottom is None:
                cell, colour = " ", None
            elif top == bottom:
                cell, colour = "█", (top, 0)
            elif bottom is None:
                cell, colour = "▀", (top, 0)
            elif top is None:
                cell, colour = "▄", (bottom, 0)
            elif bottom < 8:
                cell, colour = "▀", (top, bottom)
            else:
                assert top < 8, f"pixels {top} over {bottom} cannot share a cell"
                cell, colour = "▄", (bottom, top)
            # A blank must not take on the background of the cell before it.
            if colour is None and current is not None and current[1] != 0:
                colour = (current[0], 0)
            if colour is not None and colour != current:
                line += "{%d/%d}" % colour if colour[1] else "{%d}" % colour[0]
                current = colour
            line += cell
        # Nor may whatever follows the picture on its line.
        if current is not None and current[1] != 0:
            line += "{%d}" % current[0]
        lines.append(line.rstrip())
    return lines


def three_clr(bitmap, palettes, gap):
    """Three copies of a picture side by side, in their palettes, centred, numbered."""
    width = len(bitmap[0])
    indent = (80 - 3 * width - 2 * gap) // 2
    pictures = [half_blocks(bitmap, palette) for palette in palettes]
    lines = []
    for row in zip(*pictures):
        line = " " * indent
        for i, cell in enumerate(row):
            line += cell + " " * (width - len(visible(cell)) + (gap if i < 2 else 0))
        lines.append(line.rstrip())
    label = " " * indent
    for n in (1, 2, 3):
        pad = (width - 3) // 2
        label += " " * pad + "{10}({13}%d{10})" % n + " " * (width - 3 - pad + gap)
    lines.append(label.rstrip())
    return lines


DRAGON_PIXELS = [
    ".......#..............",
    "......##..........#...",
    ".....###.........##...",
    "....####........#####.",
    "...#####.......##.####",
    "..######......#######.",
    ".#######.....###..###.",
    "..#######...###.......",
    "....######.###........",
    ".....#########........",
    "....###########.......",
    "...#############......",
    "..####..######.##.....",
    ".##.....##..##..##....",
    "##.....###..###.......",
    "#.....................",
]


def coin_heap(rows, width):
    """Rows of gold pieces seen edge-on, one more in each row down: a face over its rim."""
    pixels = []
    for n in range(1, rows + 1):
        used = 4 * n - 1
        left = (width - used) // 2
        for mark in "Yy":
            pixels.append(("." * left + ".".join([mark * 3] * n)).ljust(width, "."))
    return pixels


BOOK_PIXELS = [
    "kkccccccccccccW.",
    "kkccccccccccccWw",
    "kkccYYYYYYYYccWw",
    "kkccccccccccccWw",
    "kkccYYYYYYYcccWw",
    "kkccccccccccccWw",
    "kkccccccccccccWw",
    "kkccccccYcccccWw",
    "kkcccccYYYccccWw",
    "kkccccccYcccccWw",
    "kkccccccccccccWw",
    "kkccccccccccccWw",
    "kkccccccccccccWw",
    "kkccccccccccccWw",
    "kkccccccccccccWw",
    ".kkkkkkkkkkkkkWw",
]

DRAG_CLR = three_clr(DRAGON_PIXELS, [{"#": 10}, {"#": 12}, {"#": 11}], 5)
THEIF_CLR = three_clr(coin_heap(5, 19), [{"Y": 14, "y": 6}] * 3, 7)
BOOK_CLR = three_clr(BOOK_PIXELS, [{"k": 8, "W": 15, "w": 7, "Y": 14, "c": cover}
                                   for cover in (4, 2, 1)], 8)

SCREENS = {
    "MAINSCR": (MAINSCR_CLR, MAINSCR_BBS, 20),
    "CABIN": (CABIN_CLR, CABIN_BBS, 14),
    "DRAG": (DRAG_CLR, [to_bbs(l) for l in three(DRAGON, [2, 4, 3])], 12),
    "THEIF": (THEIF_CLR, [to_bbs(l) for l in three(GOLD, [14, 14, 14])], 12),
    "BOOK": (BOOK_CLR, [to_bbs(l) for l in three(BOOKS, [6, 5, 8])], 12),
}


def check(name, lines, limit, strip):
    if len(lines) > limit:
        sys.exit(f"{name}: {len(lines)} lines, at most {limit} fit")
    for number, line in enumerate(lines, 1):
        width = len(strip(line))
        if width > MAX_COLUMNS:
            sys.exit(f"{name} line {number}: {width} columns, at most {MAX_COLUMNS}")


def write(name, lines):
    data = "".join(line + "\r\n" for line in lines).encode("cp437")
    (GAME / name).write_bytes(data)


def main():
    GAME.mkdir(parents=True, exist_ok=True)
    for name, (clr, bbs, limit) in SCREENS.items():
        check(name + ".BBS", bbs, limit, lambda l: re.sub(r"`.", "", l))
        if not all(ord(ch) < 128 for line in bbs for ch in line):
            sys.exit(f"{name}.BBS: plain ASCII only")
        write(name + ".BBS", bbs)
        if clr is not None:
            check(name + ".CLR", clr, limit, visible)
            # End on the normal colour so whatever follows is not tinted.
            write(name + ".CLR", [to_clr(l) for l in clr[:-1]] + [to_clr(clr[-1]) + sgr(7)])


if __name__ == "__main__":
    main()

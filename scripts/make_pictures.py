#!/usr/bin/env python3
"""Draws the replaceable pictures of the run folder (assets/skin): toolbar and button icons,
table-state icons, prize pictures, skins 5 to 9, the logo and the placeholder pictures.

Needs ImageMagick's `convert` and the WenQuanYi Micro Hei font. The results are committed, so a
build never runs this; the output is byte-for-byte the same on every run. Skins 1 to 4, the login
background and the account picture come from make_resources.sh.
"""
import pathlib
import struct
import subprocess
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SKIN = ROOT / "assets" / "skin"
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Icons are drawn on a 48 x 48 grid and scaled to their file's size.
GRID = 48


def render(rel, width, height, mvg, background="none", grid=GRID):
    """Renders MVG drawn on a grid x grid square (grid None: pixel units) into SKIN/rel."""
    out = SKIN / rel
    out.parent.mkdir(parents=True, exist_ok=True)
    prefix = "" if grid is None else f"scale {width / grid:.6f},{height / grid:.6f}\n"
    suffix = out.suffix.lower()
    canvas = background if ":" in background else f"xc:{background}"
    cmd = ["convert", "-size", f"{width}x{height}", canvas, "-draw", prefix + mvg,
           "-strip", "-depth", "8"]
    if suffix == ".png":
        cmd += ["-define", "png:exclude-chunks=date,time", f"PNG32:{out}"]
    elif suffix == ".jpg":
        cmd += ["-background", "white", "-flatten", "-quality", "90", str(out)]
    elif suffix == ".gif":
        # GIF has one transparent colour: keep pixels that are mostly opaque, drop the rest.
        cmd += ["-channel", "A", "-threshold", "50%", "+channel", str(out)]
    else:
        raise ValueError(rel)
    subprocess.run(cmd, check=True)


def text(x, y, s, size, color, font=FONT, anchor="middle", weight=0.0):
    """Text centred (or anchored) at x with its baseline at y; weight thickens the strokes."""
    stroke = f"stroke '{color}' stroke-width {weight}" if weight else "stroke none"
    return (f"push graphic-context\nfont '{font}'\nfont-size {size}\nfill '{color}'\n{stroke}\n"
            f"text-anchor {anchor}\ntext {x},{y} '{s}'\npop graphic-context\n")


def group(body, translate=(0, 0), scale=1.0, rotate=0.0):
    return (f"push graphic-context\ntranslate {translate[0]},{translate[1]}\n"
            f"scale {scale},{scale}\nrotate {rotate}\n{body}pop graphic-context\n")


# --- shapes shared by several pictures -------------------------------------------------------

def person(color, cx=20):
    return (f"fill '{color}' stroke none\ncircle {cx},14 {cx},{14 - 8}\n"
            f"path 'M {cx - 15},42 C {cx - 15},24 {cx + 15},24 {cx + 15},42 Z'\n")


def plus_badge(cx, cy, r, color):
    return (f"fill '{color}' stroke white stroke-width 2\ncircle {cx},{cy} {cx},{cy - r}\n"
            f"stroke none fill white\nrectangle {cx - 1.8},{cy - r * 0.6} {cx + 1.8},{cy + r * 0.6}\n"
            f"rectangle {cx - r * 0.6},{cy - 1.8} {cx + r * 0.6},{cy + 1.8}\n")


def gift(body="#e67e22", lid="#f39c12", ribbon="#d93025"):
    return (f"stroke none fill '{body}'\nrectangle 8,22 40,44\n"
            f"fill '{lid}'\nrectangle 5,15 43,23\n"
            f"fill '{ribbon}'\nrectangle 21,15 27,44\n"
            f"fill none stroke '{ribbon}' stroke-width 3\n"
            f"ellipse 18,10 6,4 0,360\nellipse 30,10 6,4 0,360\n")


def dining_table(top="#a0522d", chairs="#d7a86e", pot=None):
    """A round table seen from above with four chairs; a hot pot in the middle when given."""
    s = (f"stroke none fill '{chairs}'\n"
         "roundrectangle 18,2 30,10 3,3\nroundrectangle 18,38 30,46 3,3\n"
         "roundrectangle 2,18 10,30 3,3\nroundrectangle 38,18 46,30 3,3\n"
         f"fill '{top}'\ncircle 24,24 24,11\n")
    if pot:
        s += f"fill '{pot}' stroke white stroke-width 2\ncircle 24,24 24,17\n"
    return s


def clock(cx, cy, r, ring, face="white", width=3):
    return (f"fill '{face}' stroke '{ring}' stroke-width {width}\ncircle {cx},{cy} {cx},{cy - r}\n"
            f"stroke '{ring}' stroke-width {width * 0.8} stroke-linecap round\n"
            f"line {cx},{cy} {cx},{cy - r * 0.6}\nline {cx},{cy} {cx + r * 0.45},{cy + r * 0.25}\n")


def picture_glyph(frame, sky, hill, sun):
    return (f"fill '{sky}' stroke '{frame}' stroke-width 3\nroundrectangle 5,9 43,39 3,3\n"
            f"stroke none fill '{hill}'\npolygon 8,36 19,21 27,30 32,25 40,36\n"
            f"fill '{sun}'\ncircle 34,17 34,13\n")


# --- main toolbar (48 x 48, captions under the icons) ----------------------------------------

def main_toolbar():
    icons = {
        "qiantai.png":  # front desk: the shop front
            "stroke '#c0392b' stroke-width 2.5 fill '#fdecea'\nrectangle 8,19 40,43\n"
            "stroke none fill '#d93025'\nrectangle 4,9 44,19\n"
            "fill white\nrectangle 12,9 18,19\nrectangle 24,9 30,19\nrectangle 36,9 42,19\n"
            "fill '#d93025'\ncircle 8,19 8,23\ncircle 20,19 20,23\ncircle 32,19 32,23\ncircle 44,19 44,23\n"
            "fill white\ncircle 14,19 14,22\ncircle 26,19 26,22\ncircle 38,19 38,22\n"
            "fill '#c0392b'\nrectangle 20,29 28,43\n"
            "fill '#bfe3f5' stroke '#c0392b' stroke-width 1.5\nrectangle 11,28 17,34\nrectangle 31,28 37,34\n",
        "huiyuan.png":  # members: a person with a VIP card
            person("#1a73e8", 19)
            + "fill '#f29900' stroke white stroke-width 2\nroundrectangle 25,26 46,42 3,3\n"
            + text(35.5, 37.5, "VIP", 8, "white", BOLD),
        "shangpin.png":  # goods (and the prize draw): a wrapped box
            gift(),
        "zhuohao.png":  # tables
            dining_table(pot="#d93025"),
        "jiaoban.png":  # shift hand-over: a clock between two turning arrows
            clock(24, 24, 12, "#1a73e8")
            + "fill none stroke '#f29900' stroke-width 3\n"
            "path 'M 6,22 A 18,18 0 0 1 36,10'\npath 'M 42,26 A 18,18 0 0 1 12,38'\n"
            "stroke none fill '#f29900'\npolygon 33,4 42,12 32,15\npolygon 15,44 6,36 16,33\n",
        "zhangdan.png":  # bills: a receipt
            "fill white stroke '#5f6368' stroke-width 2\n"
            "polygon 10,4 38,4 38,44 34,41 30,44 26,41 22,44 18,41 14,44 10,41\n"
            "stroke '#9aa0a6' stroke-width 2\nline 15,12 33,12\nline 15,18 33,18\nline 15,24 28,24\n"
            "stroke '#d93025' stroke-width 2.5\nline 15,33 33,33\n",
        "xianjinzhang.png":  # cash journal: a ledger with the money sign
            "stroke none fill '#2e9d4f'\nroundrectangle 9,4 40,44 3,3\n"
            "fill '#1e7a3b'\nrectangle 9,4 15,44\n"
            + text(28, 36, "¥", 24, "white", BOLD),
        "开卡.png":  # card classes: a card
            "stroke none fill '#1a73e8'\nroundrectangle 4,11 44,37 4,4\n"
            "fill '#0d47a1'\nrectangle 4,16 44,22\n"
            "fill '#f4b400'\nroundrectangle 9,26 18,33 1.5,1.5\n"
            "fill white\nrectangle 23,28 39,31\n",
    }
    for name, mvg in icons.items():
        render(f"gonghutiao_skin/{name}", 48, 48, mvg)


# --- page toolbars and settings buttons (32 x 32) ---------------------------------------------

def button_icons():
    gear = "stroke none fill '#5f6368'\ncircle 24,24 24,10\n"
    for angle in range(0, 360, 45):
        gear += group("rectangle -4.5,-20 4.5,-11\n", (24, 24), 1.0, angle)
    gear += "fill white\ncircle 24,24 24,18\n"
    pencil = group(
        "stroke none fill '#f29900'\nrectangle -5,-14 5,12\n"
        "fill '#f8d7a8'\npolygon -5,12 5,12 0,21\n"
        "fill '#3c4043'\npolygon -1.8,17.5 1.8,17.5 0,21\n"
        "fill '#e57373'\nrectangle -5,-20 5,-14\n", (24, 23), 1.0, 45)
    icons = {
        "tupian.png": picture_glyph("#1a73e8", "#e3f2fd", "#2e9d4f", "#f29900"),
        "tianjia.png": plus_badge(24, 24, 20, "#2e9d4f"),
        "xiugai.png": pencil + "stroke '#5f6368' stroke-width 2.5\nline 6,44 26,44\n",
        "shanchu.png":  # a waste bin
            "stroke none fill '#d93025'\nrectangle 8,9 40,13\nrectangle 19,5 29,9\n"
            "polygon 11,15 37,15 34,44 14,44\n"
            "stroke white stroke-width 2.5\nline 19,20 19,39\nline 24,20 24,39\nline 29,20 29,39\n",
        "tianjiahuiyuan.png": person("#1a73e8", 19) + plus_badge(36, 34, 10, "#2e9d4f"),
        "jifenduihuan.png":  # points for a gift: a coin with a star, a small gift
            "fill '#f4b400' stroke '#c98e00' stroke-width 2\ncircle 17,17 17,3\n"
            "stroke none fill white\n"
            "polygon 17,7 19.6,13.4 26.5,14 21.2,18.5 22.9,25.2 17,21.6 11.1,25.2 12.8,18.5 7.5,14 14.4,13.4\n"
            + group(gift(), (24, 22), 0.5),
        "lishi.png":  # history: a clock with a backward arrow
            clock(25, 25, 16, "#12a4a0", width=3.5)
            + "stroke none fill '#12a4a0'\npolygon 2,18 14,18 8,28\n",
        "suoyou.png":  # all records: a list
            "stroke none fill '#8e44ad'\n"
            "rectangle 5,8 12,15\nrectangle 5,21 12,28\nrectangle 5,34 12,41\n"
            "rectangle 16,9 43,14\nrectangle 16,22 43,27\nrectangle 16,35 43,40\n",
        "fanhui.png":  # back
            "stroke none fill '#1a73e8'\npolygon 4,24 21,8 21,18 43,18 43,30 21,30 21,40\n",
        "shezhi.png": gear,
        # one more / one fewer guest of the order window's party counters
        "jia.png": "stroke none fill '#1a73e8'\nroundrectangle 3,3 45,45 9,9\n"
                   "fill white\nrectangle 21,10 27,38\nrectangle 10,21 38,27\n",
        "jian.png": "stroke none fill '#e37400'\nroundrectangle 3,3 45,45 9,9\n"
                    "fill white\nrectangle 10,21 38,27\n",
    }
    for name, mvg in icons.items():
        render(f"anniu_skin/{name}", 32, 32, mvg)


# --- small pictures of lists and combo boxes --------------------------------------------------

def list_pictures():
    render("xingbie_skin/n.png", 32, 32,  # male
           "fill none stroke '#1a73e8' stroke-width 4.5\ncircle 19,29 19,18\n"
           "line 27,21 38,10\nstroke none fill '#1a73e8'\npolygon 28,5 43,5 43,20\n")
    render("xingbie_skin/v.png", 32, 32,  # female
           "fill none stroke '#e91e63' stroke-width 4.5\ncircle 24,17 24,5\n"
           "line 24,29 24,46\nline 16,38 32,38\n")
    render("xingbie_skin/dyj.png", 32, 32,  # printer
           "fill white stroke '#5f6368' stroke-width 2\nrectangle 13,5 35,18\n"
           "stroke none fill '#5f6368'\nroundrectangle 4,17 44,35 4,4\n"
           "fill white stroke '#5f6368' stroke-width 2\nrectangle 13,29 35,44\n"
           "stroke '#9aa0a6' stroke-width 1.5\nline 17,35 31,35\nline 17,39 28,39\n"
           "stroke none fill '#34d058'\ncircle 38,23 38,21\n")
    render("xingbie_skin/excel.gif", 32, 32,  # a workbook
           "fill white stroke '#1e7a3b' stroke-width 2.5\nrectangle 7,5 41,43\n"
           "stroke none fill '#2e9d4f'\nrectangle 7,5 41,14\n"
           "stroke '#2e9d4f' stroke-width 2\n"
           "line 7,24 41,24\nline 7,33 41,33\nline 19,14 19,43\nline 30,14 30,43\n")
    render("xingbie_skin/zip.gif", 32, 32,  # a packed backup
           "fill '#f6c344' stroke '#a87a00' stroke-width 2.5\nroundrectangle 8,5 40,44 3,3\n"
           "stroke none fill '#5f6368'\n"
           "rectangle 21,6 25,10\nrectangle 23,10 27,14\nrectangle 21,14 25,18\nrectangle 23,18 27,22\n"
           "roundrectangle 19,24 29,35 2,2\nfill '#f6c344'\nrectangle 22,28 26,32\n")


# --- tables: five states on the floor, one neutral for the table lists (64 x 64) -------------

TABLE_STATES = [
    # file, text, tile, border/text colour, seated (chairs taken, the pot on), badge
    ("1.png", "虚席以待", "#e6f4ea", "#2e9d4f", False, ""),
    ("2.png", "使用中", "#fef3e0", "#e37400", True, ""),
    ("3.png", "超时了", "#fce8e6", "#c5221f", True, "clock"),
    ("4.png", "预留中", "#e8f0fe", "#1a56c8", False, "reserved"),
    ("5.png", "停用中", "#eceff1", "#5f6368", False, "off"),
]


def table_pictures():
    for name, label, tile, ink, seated, badge in TABLE_STATES:
        grey = badge == "off"
        chairs = "#cfd8dc" if grey else (ink if seated else "#d7a86e")
        s = f"fill '{tile}' stroke '{ink}' stroke-width 2\nroundrectangle 1,1 63,63 8,8\n"
        s += group(dining_table("#9e9e9e" if grey else "#a0522d", chairs,
                                "#d93025" if seated else None), (12, 5), 0.8333)
        if badge == "clock":
            s += clock(52, 12, 8, "#c5221f", width=2)
        elif badge == "reserved":
            s += (f"fill '{ink}' stroke white stroke-width 1.5\ncircle 51,13 51,3\n"
                  + text(51, 17.5, "订", 12, "white"))
        elif badge == "off":
            s += "fill none stroke '#c5221f' stroke-width 3.5\ncircle 32,25 32,7\nline 19,12 45,38\n"
        s += text(32, 59, label, 12, ink)
        render(f"zhuohao_skin/{name}", 64, 64, s, grid=None)
    render("xingbie_skin/customscan.png", 64, 64,
           group(dining_table(pot="#d93025"), (4, 4), 1.1667), grid=None)


# --- prize draw: eight prizes and the draw button (150 x 150) ---------------------------------

PRIZE_COLOURS = ["#d93025", "#e37400", "#f4b400", "#2e9d4f", "#12a4a0", "#1a73e8", "#6f42c1", "#c2185b"]


def prize_pictures():
    for n, colour in enumerate(PRIZE_COLOURS, start=1):
        ribbon = "#d93025" if colour == "#f4b400" else "#f4b400"
        s = (f"fill '{colour}' stroke none\nroundrectangle 3,3 147,147 16,16\n"
             "fill white\ncircle 75,60 75,16\n"
             + group(gift(colour, colour, ribbon), (39, 22.5), 1.5)
             + text(75, 133, f"{n} 号奖", 28, "white", weight=0.6))
        render(f"cj/{n}.png", 150, 150, s, grid=None)
    render("cj/9.png", 150, 150,
           "fill '#fff3e0' stroke none\nroundrectangle 3,3 147,147 16,16\n"
           "fill '#d93025' stroke '#f4b400' stroke-width 8\ncircle 75,75 75,13\n"
           + text(75, 82, "抽 奖", 34, "white", weight=0.8)
           + text(75, 110, "点击开始", 16, "#ffe082"),
           grid=None)


# --- skins 5 to 9 (skins 1 to 4: make_resources.sh) -----------------------------------------

SKIN_GRADIENTS = ["#f5f6f7-#cfd4da", "#f4f1fb-#cfc4ec", "#eefaf8-#b3e0d9", "#fffbea-#f0dd98",
                  "#fdf1ee-#eebfb4"]


def skins():
    for n, pair in enumerate(SKIN_GRADIENTS, start=5):
        out = SKIN / "change_skin" / f"{n}.png"
        subprocess.run(["convert", "-size", "800x600", f"gradient:{pair}", "-depth", "8",
                        "-define", "png:exclude-chunks=date,time", str(out)], check=True)


# --- 8 bits a channel -------------------------------------------------------------------------
# Qt decodes a 16-bit PNG at about three times the cost of an 8-bit one, and every window shows a
# skin: whatever a generator wrote with 16 bits is re-saved with 8, its high bytes kept.

def _chunks(data):
    at = 8
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + size]
        at += 12 + size


def _unfilter(raw, height, stride, bpp):
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows


def eight_bit(path):
    """Re-saves a 16-bit, non-interlaced RGB or RGBA PNG with 8 bits a channel; others stay."""
    data = path.read_bytes()
    chunks = list(_chunks(data))
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 16 or channels is None or interlace:
        return
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    rows = _unfilter(raw, height, width * channels * 2, channels * 2)
    pixels = b"".join(b"\0" + bytes(row[0::2]) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9))
                     + chunk(b"IEND", b""))


# --- logo and larger placeholder pictures -----------------------------------------------------

def logos():
    render("logo_skin/logot.png", 240, 64,
           group(dining_table(pot="#d93025"), (6, 6), 1.0)
           + text(62, 34, "自助餐收银系统", 24, "#8b1e1e", anchor="start", weight=0.6)
           + text(63, 54, "前台 · 会员 · 商品 · 账单", 12, "#5f6368", anchor="start"),
           grid=None)
    render("logo_skin/kong.jpg", 120, 120,
           group(picture_glyph("#9aa0a6", "#ffffff", "#bdc1c6", "#dadce0"), (30, 18), 1.25)
           + text(60, 100, "暂无图片", 15, "#80868b"),
           background="#f1f3f4", grid=None)
    render("xingbie_skin/jifenduihuan.jpg", 300, 80,
           group(gift("#ffffff", "#ffe082", "#d93025"), (14, 8), 1.33)
           + text(84, 42, "积分兑换", 30, "white", anchor="start", weight=0.8)
           + text(86, 66, "积分当钱花 · 好礼换不停", 14, "#fff3e0", anchor="start"),
           background="gradient:#e37400-#d93025", grid=None)


def main():
    main_toolbar()
    button_icons()
    list_pictures()
    table_pictures()
    prize_pictures()
    skins()
    logos()
    for picture in sorted(SKIN.rglob("*.png")):
        eight_bit(picture)


if __name__ == "__main__":
    main()

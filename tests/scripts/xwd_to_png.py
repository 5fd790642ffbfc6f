#!/usr/bin/env python3
"""Converts X window dumps (xwd, TrueColor, 16/24/32 bits a pixel) to PNG.

usage: xwd_to_png.py OUT.png ROOT.xwd [WINDOW.xwd X Y]...
The first dump is the background (the root window); each further dump is
pasted at its position, in the order given (bottom window first). A root
dump alone can miss what a window keeps off the screen (Xvfb shows Qt's
popup menus black), so the script dumps the mapped windows one by one.
Only the standard library: the window tests need no image package.
"""
import struct
import sys
import zlib


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    width = 0
    while mask & 1:
        mask >>= 1
        width += 1
    return shift, width


def read_xwd(data):
    if len(data) < 100:
        raise ValueError("file too short for an xwd header")
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _cmap_entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2:
        raise ValueError("not a version 7 ZPixmap dump")
    if bits_per_pixel not in (16, 24, 32):
        raise ValueError("unsupported %d bits a pixel" % bits_per_pixel)
    start = header_size + 12 * ncolors
    if start + bytes_per_line * height > len(data):
        raise ValueError("image data cut short")
    endian = "little" if byte_order == 0 else "big"
    step = bits_per_pixel // 8
    channels = [shift_of(m) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    fast = (bits_per_pixel == 32 and endian == "little"
            and (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF))
    for y in range(height):
        if fast:   # the common dump: B, G, R, pad in each 4 bytes
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(b"\0" + bytes(rgb))
            continue
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        out = bytearray(b"\0")  # filter type: none
        for x in range(0, width * step, step):
            pixel = int.from_bytes(line[x:x + step], endian)
            for shift, bits in channels:
                value = (pixel >> shift) & ((1 << bits) - 1) if bits else 0
                out.append(value * 255 // ((1 << bits) - 1) if bits else 0)
        rows.append(bytes(out))
    return width, height, b"".join(rows)


def write_png(path, width, height, raw):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def paste(canvas, cw, ch, piece, pw, ph, left, top):
    for y in range(max(0, -top), min(ph, ch - top)):
        x0, x1 = max(0, -left), min(pw, cw - left)
        if x0 >= x1:
            continue
        dst = (top + y) * (1 + 3 * cw) + 1 + 3 * (left + x0)
        src = y * (1 + 3 * pw) + 1 + 3 * x0
        canvas[dst:dst + 3 * (x1 - x0)] = piece[src:src + 3 * (x1 - x0)]


def compose(layers):
    """The picture of layers [(xwd path, x, y)], the first being the
    background: (width, height, PNG rows). A layer that cannot be read is
    left out with a message; without a background there is no picture."""
    canvas = None
    for path, left, top in layers:
        try:
            with open(path, "rb") as f:
                width, height, raw = read_xwd(f.read())
        except (OSError, ValueError) as e:
            sys.stderr.write("xwd_to_png: %s: %s\n" % (path, e))
            if canvas is None:
                return None
            continue
        if canvas is None:
            cw, ch, canvas = width, height, bytearray(raw)
        else:
            paste(canvas, cw, ch, raw, width, height, left, top)
    return cw, ch, canvas


def layers_of(args):
    layers = [(args[0], 0, 0)]
    for i in range(1, len(args), 3):
        layers.append((args[i], int(args[i + 1]), int(args[i + 2])))
    return layers


def main():
    args = sys.argv[1:]
    if len(args) < 2 or (len(args) - 2) % 3:
        sys.stderr.write("usage: xwd_to_png.py OUT.png ROOT.xwd [WINDOW.xwd X Y]...\n")
        return 2
    picture = compose(layers_of(args[1:]))
    if picture is None:
        return 1
    cw, ch, canvas = picture
    write_png(args[0], cw, ch, bytes(canvas))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""PNG files read with the standard library alone, for the scripts that look
at the pictures pixview writes and the screenshots a browser takes of them.

Reads 8-bit non-interlaced RGB, RGBA and palette pictures: what pixview and
chromium write, and what an optimiser may turn a copy of a picture into.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Bytes a pixel, by colour type: RGB, palette, RGBA.
CHANNELS = {2: 3, 3: 1, 6: 4}


def _unfilter(raw, width, height, step, name):
    """The rows of the image data, each filter undone."""
    stride = width * step
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{name}: the image data holds {len(raw)} bytes, "
                         f"not {height * (stride + 1)}")
    high = int.from_bytes(b"\x80" * stride, "big")
    low = int.from_bytes(b"\x7f" * stride, "big")
    rows = []
    above = bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = raw[start + 1:start + 1 + stride]
        if kind == 0:
            row = line
        elif kind == 2:
            # Bytewise sum without carries between bytes, on whole rows at once
            # (screenshots are large, and browsers filter most rows this way).
            a = int.from_bytes(line, "big")
            b = int.from_bytes(above, "big")
            row = (((a & low) + (b & low)) ^ ((a ^ b) & high)).to_bytes(stride, "big")
        else:
            row = bytearray(line)
            for i in range(stride):
                left = row[i - step] if i >= step else 0
                up = above[i]
                if kind == 1:
                    row[i] = (row[i] + left) & 0xFF
                elif kind == 3:
                    row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
                elif kind == 4:
                    upper_left = above[i - step] if i >= step else 0
                    p = left + up - upper_left
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                    predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                    row[i] = (row[i] + predictor) & 0xFF
                else:
                    raise ValueError(f"{name}: row {y} has the unknown filter {kind}")
            row = bytes(row)
        rows.append(row)
        above = row
    return rows


def read_png(name, alpha=True):
    """The picture's width, height and rows, top first: RGBA bytes a pixel, or
    RGB ones when alpha is False. ValueError for a file this does not read."""
    with open(name, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{name} is not a PNG file")
    pos = len(SIGNATURE)
    header = None
    palette = b""
    alphas = b""
    compressed = bytearray()
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4 or \
                zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            raise ValueError(f"{name}: chunk {kind!r} is cut short or damaged")
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{name} has no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in CHANNELS or interlace != 0:
        raise ValueError(f"{name}: only 8-bit non-interlaced RGB, RGBA and palette "
                         f"pictures are read (bit depth {depth}, colour type {colour_type}, "
                         f"interlace {interlace})")
    try:
        raw = zlib.decompress(bytes(compressed))
    except zlib.error as error:
        raise ValueError(f"{name}: image data cut short or damaged ({error})") from None
    rows = _unfilter(raw, width, height, CHANNELS[colour_type], name)
    if colour_type == 3:
        colours = [palette[i * 3:i * 3 + 3] + bytes([alphas[i] if i < len(alphas) else 255])
                   for i in range(len(palette) // 3)]
        for y, row in enumerate(rows):
            if row and max(row) >= len(colours):
                raise ValueError(f"{name}: row {y} names a palette entry past the "
                                 "palette's end")
        rows = [b"".join(colours[index] for index in row) for row in rows]
    elif colour_type == 2 and alpha:
        rows = [b"".join(row[i:i + 3] + b"\xff" for i in range(0, len(row), 3)) for row in rows]
    if colour_type != 2 and not alpha:
        rows = [bytes(b for i, b in enumerate(row) if i % 4 != 3) for row in rows]
    return width, height, rows

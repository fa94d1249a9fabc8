#!/usr/bin/env python3
"""Writes the seed corpora of the firmware fuzz targets into fuzz/corpus/."""
import hashlib
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")
SIGNATURE = bytes.fromhex("a4c413448a901a72ce62fa4466697061")


def ldr_image(size, version=None, signature_at=None, pair=b""):
    image = bytearray((i * 7) & 0xFF for i in range(size))
    if version is not None:
        image[0:4] = struct.pack("<I", 0xFE01AC51)
        image[4:7] = bytes(version)
    if signature_at is not None:
        image[signature_at:signature_at + 2] = pair
    return bytes(image)


def compound(parts, flags=1, version=0):
    """parts: (name, content); table right behind the header, records after it."""
    table_size = 4 + sum(4 + len(n.encode()) + 12 + 32 for n, _ in parts)
    stored = [zlib.compress(c, 9) if flags & 1 else c for _, c in parts]
    out = bytearray(SIGNATURE + struct.pack("<IHH", 24, version, flags))
    out += struct.pack("<I", len(parts))
    offset = 24 + table_size
    for (name, content), record in zip(parts, stored):
        digest = hashlib.md5(content).hexdigest().encode()
        out += struct.pack("<I", len(name)) + name.encode()
        out += struct.pack("<III", offset, len(content), len(digest)) + digest
        offset += 4 + len(record)
    for record in stored:
        out += struct.pack("<I", len(record)) + record
    return bytes(out)


def write(target, name, data):
    os.makedirs(os.path.join(ROOT, target), exist_ok=True)
    with open(os.path.join(ROOT, target, name), "wb") as f:
        f.write(data)


module = bytes((i * 13) & 0xFF for i in range(1500))
write("firmware_compound_fuzzer", "ldr_and_bin.fw",
      compound([("zozEz_1.2.3.ldr", ldr_image(600, signature_at=266, pair=b"\x26\x02")), ("module.bin", module)]))
write("firmware_compound_fuzzer", "headed_ldr.fw", compound([("device.ldr", ldr_image(300, version=(7, 18, 0)))]))
write("firmware_compound_fuzzer", "uncompressed.fw",
      compound([("zozEz_0.7.24.ldr", ldr_image(256)), ("a.bin", module[:100])], flags=0))
write("firmware_compound_fuzzer", "two_ldr.fw", compound([("a.ldr", b"x"), ("b.ldr", b"y")]))
write("firmware_compound_fuzzer", "header_only.fw", SIGNATURE + struct.pack("<IHH", 24, 0, 1))

write("firmware_ldr_fuzzer", "rev_name", b"\x00fw_kiv_0.7.24.rev\n" + ldr_image(20, signature_at=10, pair=b"\xfc\x1e"))
write("firmware_ldr_fuzzer", "late_signature", b"\x01zozEz_1.2.3.ldr\n" + ldr_image(300, signature_at=266, pair=b"\x26\x02"))
write("firmware_ldr_fuzzer", "header", b"\x01anything\n" + ldr_image(48, version=(2, 0, 5)))
write("firmware_ldr_fuzzer", "skipped_run", b"\x00zozEz_10.20.30.40.ldr_1.256.0.x_2.3.4.y\n" + ldr_image(512))
# Stretched to the image-size limit: bit 1 set, bits 2-4 pick the length.
write("firmware_ldr_fuzzer", "at_limit", bytes([0x01 | 0x02 | (2 << 2)]) + b"zozEz_1.2.3.ldr\n" + ldr_image(300, signature_at=266, pair=b"\x26\x02"))
write("firmware_ldr_fuzzer", "above_limit", bytes([0x02 | (3 << 2)]) + b"zozEz_1.2.3.ldr\n" + ldr_image(64))

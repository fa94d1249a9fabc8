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

# firmware_file_fuzzer: a device byte, a file byte, the file's name and a newline, then the
# file (input format in firmware_file_fuzzer.cpp).
REVISION_SLOT = {8: 0, 7: 3, 6: 4, 5: 5, 4: 6}


def device(revision=8, other_program=False, protocol_0b00=False, ie_slot=1, missing=False):
    return bytes([REVISION_SLOT[revision] | other_program << 3 | protocol_0b00 << 4 | ie_slot << 5 | missing << 7])


def file_byte(fw=False, assembled=False, stretch=0):
    return bytes([fw | assembled << 1 | stretch << 2])


def headed(major, minor, patch, size):
    """A loader image that opens with the 48-byte header carrying its version."""
    return ldr_image(size, version=(major, minor, patch))


def parts(flags, items):
    """An assembled .fw file: flags byte, then per part its name, a newline, u16 length, bytes."""
    out = bytes([flags])
    for name, content in items:
        out += name.encode() + b"\n" + struct.pack("<H", len(content)) + content
    return out


def fw_file(name="image.fw", **kw):
    return file_byte(fw=True, **kw) + name.encode() + b"\n"


def ldr_file(name="image.ldr", stretch=0):
    return file_byte(stretch=stretch) + name.encode() + b"\n"


FILE = "firmware_file_fuzzer"
v1 = headed(1, 0, 0, 1000)
write(FILE, "ldr_headed", device() + ldr_file() + v1)
write(FILE, "ldr_named_version", device(protocol_0b00=True) + ldr_file("zozEz_1.2.3.ldr")
      + ldr_image(600, signature_at=266, pair=b"\x26\x02"))
write(FILE, "ldr_rev_name_board5", device(5) + ldr_file("fw_kiv_0.7.24.rev") + ldr_image(300, signature_at=10, pair=b"\xfc\x1e"))
write(FILE, "ldr_board6_refuses", device(6) + ldr_file() + v1)
write(FILE, "ldr_too_old", device() + ldr_file() + headed(0, 7, 0, 64))
write(FILE, "ldr_too_new", device() + ldr_file() + headed(2, 0, 9, 64))
write(FILE, "ldr_board4", device(4) + ldr_file() + v1)
write(FILE, "ldr_wrong_signature", device() + ldr_file("zozEz_1.2.3.ldr") + ldr_image(600))
write(FILE, "ldr_no_version", device() + ldr_file() + ldr_image(600))
write(FILE, "ldr_at_limit", device() + ldr_file(stretch=3) + v1)
write(FILE, "ldr_above_limit", device() + ldr_file(stretch=4) + v1)
write(FILE, "ldr_on_fieldbus", device(other_program=True) + ldr_file() + v1)
write(FILE, "ldr_missing", device(missing=True) + ldr_file() + v1)

module = bytes((i * 13) & 0xFF for i in range(700))
device_part = ("device.ldr", headed(1, 0, 0, 600))
write(FILE, "fw_accepted", device(ie_slot=1) + fw_file() + compound([device_part, ("module.bin", module)]))
# A one-byte module part 0x01: an image of 18 bytes whose checksum is 0x0101.
write(FILE, "fw_one_byte_module", device(ie_slot=2, protocol_0b00=True) + fw_file()
      + compound([device_part, ("m.bin", b"\x01")], flags=0))
# A module image of exactly 512 bytes is followed by a whole block of zeros.
write(FILE, "fw_module_image_512", device(ie_slot=0) + fw_file() + compound([device_part, ("m.bin", module[:496])]))
write(FILE, "fw_no_module", device() + fw_file() + compound([device_part]))
write(FILE, "fw_two_modules", device() + fw_file() + compound([device_part, ("a.bin", b"a"), ("b.bin", b"b")]))
bad_digest = bytearray(compound([device_part, ("module.bin", module)], flags=0))
bad_digest[-1] ^= 0xFF
write(FILE, "fw_module_fails_digest", device() + fw_file() + bytes(bad_digest))
write(FILE, "fw_named_part_version", device() + fw_file()
      + compound([("zozEz_1.0.0.ldr", ldr_image(600, signature_at=266, pair=b"\x26\x02")), ("module.bin", module)]))
write(FILE, "fw_part_wrong_signature", device() + fw_file()
      + compound([("zozEz_1.0.0.ldr", ldr_image(600)), ("module.bin", module)]))
write(FILE, "fw_board7_refuses", device(7) + fw_file() + compound([device_part, ("module.bin", module)]))
write(FILE, "fw_on_standard", device(other_program=True) + fw_file() + compound([device_part, ("module.bin", module)]))
write(FILE, "fw_header_only", device() + fw_file() + SIGNATURE + struct.pack("<IHH", 24, 0, 1))
write(FILE, "fw_missing", device(missing=True) + fw_file())

write(FILE, "parts_accepted", device() + fw_file(assembled=True)
      + parts(1, [("device.ldr", headed(1, 0, 0, 300)), ("m.bin", module[:33])]))
write(FILE, "parts_with_other", device(ie_slot=3) + fw_file(assembled=True)
      + parts(0, [("notes.txt", b"x"), ("m.bin", module[:64]), ("zozEz_1.0.0.ldr", ldr_image(300, signature_at=266, pair=b"\x26\x02"))]))
write(FILE, "parts_empty_module", device() + fw_file(assembled=True) + parts(1, [device_part, ("m.bin", b"")]))
write(FILE, "parts_loader_at_limit", device() + fw_file(assembled=True, stretch=3)
      + parts(0, [device_part, ("m.bin", module[:10])]))
write(FILE, "parts_loader_above_limit", device() + fw_file(assembled=True, stretch=4)
      + parts(0, [device_part, ("m.bin", module[:10])]))

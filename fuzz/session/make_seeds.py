#!/usr/bin/env python3
"""Writes the seed corpus of discovery_reply_fuzz into fuzz/corpus/ (input format in
discovery_reply_fuzz.cpp)."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "discovery_reply_fuzz")
MAGIC = 0x1020EFCF


def record(ip=(127, 0, 0, 2), mac=bytes([0, 2, 1, 0xAB, 0xCD, 0xEF]), flags=0x8002, name=b"kiv-sim", code=b"QZ"):
    address = ip[0] << 24 | ip[1] << 16 | ip[2] << 8 | ip[3]
    body = struct.pack("<IIIIH2s", MAGIC, address, 0x0A0102FE, 0xFFFFFC00, 4711, b"\0\0")
    body += bytes([1, 4, 2, 4]) + code + bytes([7, 3]) + struct.pack("<I", 0x00ABCDEF)
    body += mac + struct.pack("<H", flags) + name.ljust(16, b"\0")[:16]
    assert len(body) == 56
    return body


def datagram(payload):
    return struct.pack("<H", len(payload)) + payload


SEEDS = {
    "one_record": datagram(record()),
    "record_and_loose_bytes": datagram(record() + bytes(10)),
    "two_records_one_datagram": datagram(record() + record(mac=bytes([0, 2, 1, 0, 0, 9]))),
    "garbage_then_records": datagram(bytes([0x55] * 20)) + datagram(record(flags=0x0005, code=b"A\0"))
    + datagram(record(name=b"abcdefghijklmnop")),
    "record_then_bad_block": datagram(record() + bytes(56) + record()),
    "cut_short_and_empty": datagram(record()[:55]) + datagram(b"") + datagram(struct.pack("<I", MAGIC)),
}

os.makedirs(ROOT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(data)

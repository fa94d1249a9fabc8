#!/usr/bin/env python3
"""Writes the seed corpus of spectrum_parser_fuzz into fuzz/corpus/ (input format in
spectrum_parser_fuzz.cpp)."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "spectrum_parser_fuzz")


def fragment(number, count, values, mode=0):
    return bytes([mode & 0x7F, number, count]) + struct.pack("<H", values)


def raw(payload):
    return bytes([0x80]) + struct.pack("<H", len(payload)) + payload


SEEDS = {
    "three_fragments": fragment(0, 3, 400) + fragment(1, 3, 400) + fragment(2, 3, 200),
    "one_fragment": fragment(0, 1, 1024),
    "out_of_sequence": fragment(0, 3, 10) + fragment(2, 3, 10) + fragment(1, 3, 10) + fragment(0, 2, 5) + fragment(1, 2, 5),
    "restart_mid_spectrum": fragment(0, 3, 400) + fragment(1, 3, 400) + fragment(0, 2, 300) + fragment(1, 2, 300),
    "too_many_values": fragment(0, 2, 1000) + fragment(1, 2, 25),
    "count_zero_and_number_past_count": fragment(0, 0, 4) + fragment(3, 3, 4) + fragment(0, 1, 4),
    "other_id_and_truncated": fragment(0, 2, 8, 0x40) + fragment(0, 2, 8) + fragment(1, 2, 8, 0x20),
    "raw_fragments": raw(bytes([0, 2, 2, 0]) + bytes(8) + bytes(range(8))) + raw(bytes([1, 2, 1, 0]) + bytes(12))
    + raw(bytes([0, 1, 0xFF, 0xFF]) + bytes(8)) + raw(bytes(5)),
}

os.makedirs(ROOT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(ROOT, name), "wb") as out:
        out.write(data)

#!/usr/bin/env python3
"""Writes the seed corpus of access_rights_file_fuzz into fuzz/corpus/ (input format in
access_rights_file_fuzz.cpp): three bytes choosing the name, what stands at the path, the
limit and the levels checked, then the file's content."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "access_rights_file_fuzz")
MARKER = b"AcRiFoZJ"

# Indexes of the names in access_rights_file_fuzz.cpp.
WUNA, WUNB, MIXED_WUNA, BIN, NO_EXTENSION, WUNA_BAK, BACKSLASH, EMPTY = range(8)
FILE, NOTHING, DIRECTORY = 0, 2, 3


def block(entries, version=1, count=None):
    """The marker, the version byte, the entry count and 5-byte entries (u8 level, u32 value)."""
    body = MARKER + bytes([version, len(entries) if count is None else count])
    return body + b"".join(struct.pack("<BI", level, value) for level, value in entries)


def seed(name, file_name, content, standing=FILE, limit=0, levels=0):
    os.makedirs(ROOT, exist_ok=True)
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(bytes([file_name | standing << 3, limit, levels]) + content)


five_levels = [(0, 0x11111111), (1, 0x22222222), (2, 0x33333333), (3, 0x44444444), (6, 0x66666666)]

seed("login4_five_levels", BIN, b"head" + block(five_levels) + b"tail", levels=4)
seed("login2_missing_level", NO_EXTENSION, block([(0, 7)]), levels=2)
seed("level4_refused", BIN, block([(4, 1)]), levels=4 << 4 | 8)
seed("level_above_seven", BIN, block([(9, 1)]), levels=9 << 4 | 8)
seed("later_entry_replaces", BIN, block([(1, 5), (1, 9)]), levels=1 << 4 | 8)
seed("count_zero", BIN, block([]), levels=1)
seed("no_block_wuna", WUNA, b"project without rights")
seed("no_block_mixed_case", MIXED_WUNA, b"")
seed("no_block_wunb", WUNB, bytes(range(64)))
seed("no_block_bak", WUNA_BAK, b"AcRiFoZ")
seed("no_block_backslash", BACKSLASH, b"x")
seed("second_marker", BIN, block([(0, 1)]) + b"..." + MARKER)
seed("marker_at_end", BIN, b"abc" + MARKER)
seed("version_two", BIN, block([(0, 1)], version=2))
seed("version_zero", BIN, block([(0, 1)], version=0))
seed("no_count", BIN, MARKER + b"\x01")
seed("count_beyond_entries", BIN, block([(0, 1), (1, 2)], count=3))
seed("value_cut", BIN, block([(0, 1)])[:-1])
seed("all_levels_255_entries", BIN, block([(n, n * 0x01010101) for n in range(255)]), levels=7 << 4 | 8)
seed("empty_name", EMPTY, block([(0, 1)]))
seed("missing_file", BIN, b"", standing=NOTHING)
seed("directory", WUNA, b"", standing=DIRECTORY)
seed("above_limit", BIN, block([(0, 1), (1, 2)]), limit=10 + 1)
seed("at_limit", BIN, block([(0, 1), (1, 2)]), limit=20 + 1, levels=2)

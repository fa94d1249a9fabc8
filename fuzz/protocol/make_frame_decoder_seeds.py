#!/usr/bin/env python3
"""Writes the seed corpus of frame_decoder_fuzz: a few real-looking streams."""
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "frame_decoder_fuzz")
os.makedirs(out, exist_ok=True)


def frame(msg_id, index, payload):
    return struct.pack("<HH", msg_id, index) + payload


def seed(name, program, version_slot, piece, stream):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([program, version_slot, piece]) + stream)


ack = frame(0, 0, struct.pack("<HHhH", 35, 0, -12, 0))
version = frame(2, 0, bytes([3, 2, 1, 0, 0, 0, 2, 0] + [0] * 40))
spectrum = b"".join(frame(201, 0, struct.pack("<BBHff", n, 3, 100, 1.0, 2.0) + b"\x00" * 400) for n in range(3))
stream = frame(203, 1, struct.pack("<HHHH", 0, 0, 700, 0) + b"\x01\x02" * 700)
tesmar = frame(207, 5, struct.pack("<HHHH", 0, 0, 1600, 0) + b"\x33" * 1600)
stream206 = frame(206, 83, struct.pack("<HHQ", 0, 400, 0) + b"\x44" * 1600)
fieldbus = frame(73, 5000, bytes([0, 0, 2, 0]) + b"\x00" * 252)
rejected = frame(2, 1, b"\x55" * 48) + ack
corrupt = frame(201, 0, struct.pack("<BBHff", 0, 1, 1025, 0.0, 0.0)) + ack

seed("standard_ack_version_spectrum", 0, 9, 0, ack + version + spectrum)
seed("standard_stream_in_chunks", 0, 3, 17, stream + ack)
seed("tesmar_raw", 4, 9, 200, tesmar + ack)
seed("stream_program", 3, 3, 0, stream206)
seed("fieldbus_state", 6, 7, 5, fieldbus + version)
seed("basic_set", 7, 0, 1, version + fieldbus)
seed("rejected_and_corrupt", 0, 9, 0, b"\xc8\x00\x07" + rejected + corrupt)
seed("older_protocol", 0, 1, 3, frame(44, 0, b"\x10" * 32) + frame(113, 0, b"\x20" * 8))

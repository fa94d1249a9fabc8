#!/usr/bin/env python3
"""Writes the seed corpus of receive_pipeline_fuzz: answers, spectra and streams as a
device sends them, after the four bytes that pick program, protocol, cuts and requests."""
import os
import struct

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "receive_pipeline_fuzz")
os.makedirs(out, exist_ok=True)


def frame(msg_id, index, payload):
    return struct.pack("<HH", msg_id, index) + payload


def fragments(index, count, values):
    return b"".join(
        frame(201, index, struct.pack("<BBHII", n, count, values, 7, 9) + struct.pack("<f", n) * values)
        for n in range(count))


def seed(name, program, version_slot, cuts, requests, stream):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([program, version_slot, cuts, requests]) + stream)


ack = lambda request: frame(0, 0, struct.pack("<HHhH", request, 0, 0, 0))
version = frame(2, 0, bytes([3, 2, 1, 0, 0, 0, 2, 0] + [0] * 40))
originator = frame(4, 0, b"plant 7".ljust(256, b"\x00"))
stream = frame(203, 1, struct.pack("<HHHH", 0, 0, 300, 0) + b"\x01\x02" * 300)
tesmar = frame(207, 5, struct.pack("<HHHH", 0, 0, 64, 0) + b"\x33" * 64)

seed("answers_to_queued_requests", 0, 9, 1, 0x0F, version + originator + ack(76) + ack(35))
seed("spectrum_in_three_fragments", 0, 9, 2, 0, fragments(1, 3, 40) + ack(35))
seed("spectrum_interleaved", 0, 5, 3, 1, fragments(0, 2, 20)[:60] + version + fragments(2, 2, 10))
seed("extsub_stream", 2, 9, 4, 0, stream + fragments(0, 1, 8))
seed("tesmar_raw", 4, 9, 5, 2, tesmar + originator)
seed("garbage_then_frames", 0, 9, 6, 0, b"\xc8\x00\x07\xff\xff" + version + fragments(3, 1, 1025))
seed("fieldbus_state", 6, 7, 7, 0, frame(73, 5000, bytes([0, 0, 2, 0]) + b"\x00" * 252) + version)

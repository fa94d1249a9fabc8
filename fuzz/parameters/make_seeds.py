#!/usr/bin/env python3
"""Writes the seed corpora of parameter_read_fuzz and fieldbus_decoder_fuzz from the
answer layouts: device records, acknowledgements (request id, index, code) and failures."""
import os
import struct

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def write(target, name, data):
    os.makedirs(os.path.join(root, target), exist_ok=True)
    with open(os.path.join(root, target, name), "wb") as f:
        f.write(data)


# parameter_read_fuzz: device, fieldbus block length (bit 15: wrong checksum), operations.
def read_seed(name, device, fieldbus, ops):
    write("parameter_read_fuzz", name, bytes([device]) + struct.pack("<H", fieldbus) + ops)


repeat = lambda n: bytes([(n << 3) | 0])           # the device's own answers, n + 1 of them
record = lambda payload: bytes([1, len(payload) // 2]) + payload
other_index = lambda index: bytes([2]) + struct.pack("<H", index)
ack = lambda code: bytes([3]) + struct.pack("<h", code)
failure = lambda which: bytes([4, which])
short_ack = lambda payload: bytes([5, len(payload)]) + payload
flip = lambda at, mask: bytes([6]) + struct.pack("<HB", at, mask)
anything = lambda msg_id, index, payload: bytes([7]) + struct.pack("<HHB", msg_id, index, len(payload) // 4) + payload

read_seed("standard_clean", 0, 0, b"")
read_seed("fieldbus_block_300", 1, 300, b"")
read_seed("fieldbus_bad_checksum", 1, 0x8000 | 300, b"")
read_seed("tesmar_clean", 2, 0, b"")
read_seed("standard_not_available_then_short_record", 0, 0, repeat(5) + ack(-5) + record(b"\x01\x02\x03\x04"))
read_seed("standard_version_flipped", 0, 0, flip(7, 0x04))
read_seed("standard_timeout", 0, 0, repeat(20) + failure(0))
read_seed("fieldbus_wrong_index_and_stranger", 1, 40, repeat(2) + other_index(9) + anything(73, 1000, b"\x00" * 16))
read_seed("tesmar_short_ack", 2, 0, repeat(3) + short_ack(b"\x05\x00"))
read_seed("fieldbus_too_long", 1, 0x7FFF, b"")


# fieldbus_decoder_fuzz: object, operation, then answers (kind byte and its bytes).
def decoder_seed(name, obj, operation, answers):
    write("fieldbus_decoder_fuzz", name, bytes([obj, operation]) + answers)


overlay = lambda payload: bytes([0, len(payload)]) + payload   # the catalogue record, front replaced
sized = lambda payload: bytes([1, len(payload)]) + payload
dec_ack = lambda code: bytes([2]) + struct.pack("<h", code)


def sub_object(first, second, kind, flags, set_point):
    body = bytearray(80)
    struct.pack_into("<I", body, 32, kind)
    struct.pack_into("<hxxxxh", body, 42, first, second)
    struct.pack_into("<H", body, 50, flags)
    struct.pack_into("<f", body, 56, set_point)
    return bytes(body)


name = b"Bearing 1\x00"
decoder_seed("name", 1, 0, overlay(name))
decoder_seed("name_short_record", 1, 0, sized(name))
decoder_seed("unit_sensor", 1, 1, overlay(name) + sized(sub_object(1, 2, 0, 0x40, 0.0)) + dec_ack(-5) * 3
             + overlay(b"\x00" * 24 + b"m/s\xb2\x00"))
decoder_seed("warning_set_point", 2, 0x82, overlay(b"\x00" * 84 + struct.pack("<f", 4.0))
             + sized(sub_object(0, 2, 3, 1, 10.0)))
decoder_seed("value_teach", 3, 3, sized(sub_object(3, 0, 1, 0, 0.0)) + bytes([3, 0x80]))
decoder_seed("sub_objects_refused", 0, 4, dec_ack(-5) + dec_ack(-3))

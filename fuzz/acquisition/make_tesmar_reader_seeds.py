#!/usr/bin/env python3
"""Writes the seed corpus of tesmar_reader_fuzz into fuzz/corpus/ (input format in
tesmar_reader_fuzz.cpp): the chunk size, the path byte, then MSG_TESMAR_RAW frames (u16 id
207, u16 index, the payload) as a Tesmar device sends them."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "tesmar_reader_fuzz")
UDP, TCP, DIRECT = 0, 1, 2


def frame(msg_id, index, payload):
    return struct.pack("<HH", msg_id, index) + payload


def tesmar(index, sensor_mask, input_mask, frames, data_size=None, extra=b""):
    """Payload: byte 0 unread, the two masks, byte 3 unread, u16 data size, u16 unread, then
    one block per present channel: input 1, input 2 (a byte per frame), sensor 1..4 (a
    little-endian float per frame)."""
    data = b""
    for i in range(2):
        if input_mask >> i & 1:
            data += bytes((10 * (i + 1) + n) & 0xFF for n in range(frames))
    for s in range(4):
        if sensor_mask >> s & 1:
            data += b"".join(struct.pack("<f", s + 0.25 * n) for n in range(frames))
    data += extra
    size = len(data) if data_size is None else data_size
    return frame(207, index, bytes([0, sensor_mask, input_mask, 0]) + struct.pack("<HH", size, 0) + data)


def seed(name, chunk, path, stream):
    os.makedirs(ROOT, exist_ok=True)
    with open(os.path.join(ROOT, name), "wb") as f:
        f.write(bytes([chunk, path]) + stream)


# The reader's worked example: sensors 1 and 3, input 2, 27 bytes of data, three frames.
example = bytes.fromhex("0A141E" "0000803F" "00000040" "00004040" "000080BF" "0000003F" "0000803E")
example_frame = frame(207, 0, bytes([0, 0x05, 0x02, 0]) + struct.pack("<HH", 27, 0) + example)
ack = frame(0, 0, struct.pack("<HHhH", 76, 0, 0, 0))

seed("worked_example", 0, UDP, example_frame)
seed("one_byte_left_over", 0, UDP, frame(207, 1, bytes([0, 0x05, 0x02, 0]) + struct.pack("<HH", 28, 0) + example + b"\x99"))
seed("no_channel", 0, UDP, tesmar(2, 0xF0, 0xFC, 0, data_size=12, extra=bytes(12)))
seed("all_six_ten_frames", 0, UDP, tesmar(3, 0x0F, 0x03, 10))
seed("full_record", 0, UDP, tesmar(4, 0x0F, 0x00, 100))
seed("messages_in_one_datagram", 0, UDP, tesmar(5, 0x01, 0x00, 8) + tesmar(6, 0x01, 0x00, 8) + ack + tesmar(127, 0x01, 0x00, 3))
seed("channel_set_changes", 0, UDP, tesmar(0, 0x03, 0x00, 4) + tesmar(1, 0x0C, 0x01, 5) + tesmar(2, 0x01, 0x02, 6))
seed("tcp_in_chunks", 7, TCP, tesmar(8, 0x02, 0x01, 20) + ack + tesmar(9, 0x08, 0x02, 11))
seed("udp_in_chunks", 40, UDP, tesmar(10, 0x06, 0x03, 30) + tesmar(11, 0x06, 0x03, 30))
seed("garbage_then_frames", 0, UDP, b"\xcf\x00\x07" + bytes(9) + example_frame)
seed("direct_size_beyond_bytes", 0, DIRECT, bytes([0, 0x0F, 0x03, 0]) + struct.pack("<HH", 1600, 0) + bytes(range(200)))
seed("direct_and_decoded", 0, UDP | DIRECT, tesmar(12, 0x01, 0x01, 6))
seed("tcp_whole", 0, TCP, example_frame + tesmar(13, 0x0F, 0x03, 50))

#!/usr/bin/env python3
"""Writes the seed corpora of the data-file library's fuzz targets into fuzz/corpus/."""
import io
import os
import struct
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus")


def varint(value):
    value &= (1 << 64) - 1
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def field(number, value):
    """A varint field, left out when zero as proto3 does."""
    return b"" if value == 0 else varint(number << 3) + varint(value)


def fixed32(number, value):
    return varint((number << 3) | 5) + struct.pack("<f", value)


def nested(number, payload):
    return varint((number << 3) | 2) + varint(len(payload)) + payload


def run(index, size, count, *extra):
    return nested(1, field(1, index) + field(2, size) + field(3, count) + b"".join(extra))


def raw_run(index, size, count, rate, start, duration):
    return run(index, size, count, field(10, rate), field(11, start), field(12, duration))


def history_run(index, size, count, parameter, baseline):
    return run(index, size, count, field(10, int(parameter)), field(11, int(baseline)))


def counter_sample(timestamp, flags, value):
    return field(1, timestamp) + field(2, flags) + field(10, value)


def history_sample(points):
    return b"".join(nested(1, field(1, t) + field(2, f) + fixed32(3, v)) for t, f, v in points)


def raw_sample(flags, values):
    return field(1, flags) + nested(2, b"".join(struct.pack("<f", v) for v in values))


def tesmar_sample(flags, sensors):
    entries = b"".join(
        nested(2, varint(1 << 3) + varint(key) + nested(2, nested(1, b"".join(struct.pack("<f", v) for v in values))))
        for key, values in sensors)
    return field(1, flags) + entries


def write(target, name, data):
    directory = os.path.join(ROOT, target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


def index_seeds():
    target = "zarn_trackindex_fuzz"
    write(target, "raw_one_run", b"\x00" + raw_run(0, 402, 3, 2500, 1000, 40))
    write(target, "raw_runs", b"\x00" + raw_run(0, 402, 2, 2500, 1000, 40) + raw_run(2, 202, 1, 0, 0, 0))
    write(target, "tesmar_runs", b"\x01" + raw_run(0, 30, 3, 100000, 5000, 10) + raw_run(3, 20, 1, 50000, 5030, 0))
    write(target, "history_runs", b"\x02" + history_run(0, 20, 2, False, False) + history_run(2, 25, 1, True, False)
          + history_run(3, 20, 5, False, True))
    write(target, "counter_runs", b"\x03" + run(0, 6, 2) + run(2, 7, 3) + run(5, 16, 1))
    write(target, "counter_negative_size", b"\x03" + run(0, -1, 2))
    write(target, "repeated_index", b"\x02" + run(0, 20, 2) + run(2, 25, 1) + run(2, 30, 4))
    write(target, "object", b"\x04" + run(0, 20, 2, fixed32(10, 1.5)))
    write(target, "empty_raw", b"\x00")


def stored_tracks():
    """(index, track) of a small stored track of each kind: counter, history, raw, Tesmar."""
    counters = [counter_sample(1000 + i, 0, 100 + i) for i in range(3)] + [counter_sample(2000, 1, 1 << 35)]
    counter_index = run(0, len(counters[0]), 3) + run(3, len(counters[3]), 1)
    histories = [history_sample([(1, 0, 1.0)]), history_sample([(2, 0, 2.0)]),
                 history_sample([(3, 0x10000, 3.0), (4, 0, 4.0)])]
    history_index = history_run(0, len(histories[0]), 2, False, False) + history_run(2, len(histories[2]), 1, True, False)
    raws = [raw_sample(i, [1.0, 2.0, float(i)]) for i in range(4)] + [raw_sample(0, [5.0])]
    raw_index = raw_run(0, len(raws[0]), 4, 3000, 1000, 1) + raw_run(4, len(raws[4]), 1, 3000, 1004, 0)
    tesmars = [tesmar_sample(0, [(0, [1.0, 2.0]), (1, [3.0, 4.0])]) for _ in range(3)]
    tesmar_index = raw_run(0, len(tesmars[0]), 3, 100000, 5000, 10)
    return [(counter_index, b"".join(counters)), (history_index, b"".join(histories)),
            (raw_index, b"".join(raws)), (tesmar_index, b"".join(tesmars))]


def reader_seeds():
    target = "zarn_trackreader_fuzz"

    def seed(kind, index, track):
        return bytes([kind]) + struct.pack("<H", len(index)) + index + track

    (counter_index, counters), (history_index, histories), (raw_index, raws), (tesmar_index, tesmars) = stored_tracks()
    write(target, "counter", seed(0, counter_index, counters))
    write(target, "counter_short_track", seed(0, counter_index, counters[:-3]))
    write(target, "counter_empty_index", seed(0, b"", counters))
    write(target, "history", seed(1, history_index, histories))
    write(target, "raw", seed(2, raw_index, raws))
    write(target, "tesmar", seed(3, tesmar_index, tesmars))
    # Kind byte bits 2 to 6 repeat the track: 2^17 two-byte samples, of which the index
    # counts 70000, more than one window of 65536: a full fill, then a short one.
    write(target, "counter_two_windows", seed(0 | (17 << 2), run(0, 2, 70000), counter_sample(1, 0, 0)))
    write(target, "counter_two_full_windows", seed(0 | (17 << 2), run(0, 2, 131072), counter_sample(1, 0, 0)))


def readback_seeds():
    target = "zarn_archive_readback_fuzz"

    def seed(kind, flags, index, track):
        return bytes([kind, flags]) + struct.pack("<H", len(index)) + index + track

    names = ["counter", "history", "raw", "tesmar"]
    for kind, (index, track) in enumerate(stored_tracks()):
        write(target, names[kind], seed(kind, 0, index, track))
        write(target, names[kind] + "_stored", seed(kind, 4, index, track))
        write(target, names[kind] + "_short_track", seed(kind, 0, index, track[:-2]))
    index, track = stored_tracks()[0]
    write(target, "no_index_member", seed(0, 1, index, track))
    write(target, "no_track_member", seed(0, 2, index, track))
    write(target, "empty_index", seed(2, 0, b"", stored_tracks()[2][1]))
    write(target, "object", seed(4, 0, run(0, 20, 2, fixed32(10, 1.5)), b"\x00" * 40))


def zip_seeds():
    target = "zarn_zipfile_fuzz"

    def archive(members, compression=zipfile.ZIP_DEFLATED):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", compression) as out:
            for name, data in members:
                out.writestr(zipfile.ZipInfo(name), data, compress_type=compression)
        return buffer.getvalue()

    # The first byte chooses what is planted in the destination (see the target).
    track = b"".join(counter_sample(1000 + i, 0, i) for i in range(20))
    zarn_file = archive([("FileInfo", b"\x08\x01"), ("UserData", b""), ("TrackIndex_1_7", run(0, 5, 20)),
                         ("Track_1_7", track)])
    write(target, "zarn_file", b"\x00" + zarn_file)
    for plant, name in enumerate(["link_to_file", "link_to_directory", "fifo", "hard_link"], start=1):
        write(target, "zarn_file_" + name, bytes([plant]) + zarn_file)
        write(target, "nested_" + name, bytes([plant]) + archive([("sub/dir/name", b"nested"), ("sub/other", b"x")]))
    write(target, "stored", b"\x00" + archive([("Track_2_3", track)], zipfile.ZIP_STORED))
    write(target, "nested", b"\x00" + archive([("sub/dir/name", b"nested")]))
    write(target, "hostile", b"\x01" + archive([("../escape", b"x"), ("/absolute", b"x"), ("a\\b", b"x"), ("C:x", b"x"),
                                                 ("sub/../../x", b"x"), ("dir/", b"")]))
    write(target, "empty", b"\x00" + archive([]))
    write(target, "truncated", b"\x00" + archive([("Track_1_1", track * 10)])[:-30])


def text(number, value):
    return nested(number, value.encode())


def double(number, value):
    return varint((number << 3) | 1) + struct.pack("<d", value)


def metadata_seeds():
    target = "zarn_metadata_fuzz"
    info = (text(1, "Recorder") + text(2, "Plant") + field(3, 0x010203) + field(4, 1) + field(5, 2)
            + field(6, 1700000000000) + field(7, 60) + text(8, "line 4") + field(9, 3) + text(15, "night shift"))
    write(target, "file_info", b"\x00" + info)
    write(target, "file_info_empty", b"\x00")
    device = field(1, 7) + field(2, 3) + text(3, "press") + text(4, "SN-1") + text(5, "10.0.0.5") + text(6, "00:11")
    write(target, "devices", b"\x01" + nested(1, device) + nested(1, field(1, 8) + field(2, 1)))
    simple = nested(1, field(1, 5)) + nested(2, field(1, 1) + text(2, "speed") + field(3, 7) + field(4, 2))
    history = (nested(1, nested(2, field(1, 9) + field(2, 1))) + nested(2, field(1, 2) + text(2, "trend") + field(3, 7))
               + nested(3, double(1, 0.5) + double(2, 4.0) + double(3, 8.0)))
    tesmar = (nested(1, nested(3, field(1, 1) + field(2, 3)) + nested(3, field(1, 2) + field(2, 4)))
              + nested(2, field(1, 5) + field(3, 7)) + nested(4, field(5, 1))
              + nested(5, field(1, 3) + field(2, 4) + fixed32(5, 1.5)))
    write(target, "data_sources", b"\x02" + nested(1, simple) + nested(1, history) + nested(1, tesmar))
    write(target, "data_sources_same_key", b"\x02" + nested(1, simple) + nested(1, simple))
    write(target, "object_data", b"\x03" + nested(1, fixed32(1, 2.0)))


if __name__ == "__main__":
    metadata_seeds()
    index_seeds()
    reader_seeds()
    readback_seeds()
    zip_seeds()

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


# ---- command_answers_fuzz ---------------------------------------------------------------
# Byte 0 the command, byte 1 the device, byte 2 the model code (board type), byte 3 the
# argument; then one operation per answer (input format in command_answers_fuzz.cpp).
# The records below follow the devices' byte tables.

COMMANDS_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "command_answers_fuzz")
(SYSTEM_MODE, COUNTERS, OBJECT_NAME, OBJECT_LIMITS, ACCESS_RIGHTS, COMMUNICATION, FIELDBUS, REBOOT,
 DEVICE_PARAMETERS, TESMAR_START, TESMAR_CONFIGURATION, HISTORY) = range(12)
STANDARD, TESMAR, FIELDBUS_PROGRAM, EXTSUB = 0, 1, 2, 3   # device byte, bits 0-2
PROTOCOL_NEW, PROTOCOL_11, PROTOCOL_OLD = 0, 1, 2        # bits 3-4: 2.11.6, 0.11.0, 0.6.0
MODULE_1, MODULE_2, MODULE_3, MODULE_4 = 0, 1, 2, 3       # bits 5-6: 1.0 ... 4.0
SOUND_BLOCK = 0x80


def device(program=STANDARD, protocol=PROTOCOL_NEW, module=MODULE_2, sound=False):
    return program | protocol << 3 | module << 5 | (SOUND_BLOCK if sound else 0)


def own(payload=b""):
    """The device's own answer; a record's payload follows in full."""
    return bytes([0]) + payload


def ack(code):
    if -15 <= code <= 0:
        return bytes([1 | (-code) << 3])
    return bytes([2]) + struct.pack("<h", code)


def silence():
    """No answer to this attempt (once per run): it ends by its time-out."""
    return bytes([1 | 31 << 3])


def header_tail(words, tail):
    assert len(tail) == words * 8
    return bytes([3 | words << 3]) + tail


def other_index(index, record):
    return bytes([4]) + struct.pack("<H", index) + record


def message(msg_id, index, payload, words=0):
    """Any message; its payload has the record's size, or `words` * 4 bytes for an id
    without a fixed size."""
    return bytes([5 | words << 3]) + struct.pack("<HH", msg_id, index) + payload


def raw(data):
    assert 1 <= len(data) <= 32
    return bytes([6 | (len(data) - 1) << 3]) + data


def other_ack(msg_id, index, code=0):
    return bytes([7 | (-code) << 3]) + struct.pack("<HH", msg_id, index)


def ipv4(text):
    a, b, c, d = (int(part) for part in text.split("."))
    return a << 24 | b << 16 | c << 8 | d


def communication(address="192.168.0.10", mask="255.255.255.0", gateway="192.168.0.1", port=10001,
                  name=b"kiv-pump"):
    words = [ipv4(address) if address else 0, ipv4(mask), ipv4(gateway)]
    body = struct.pack("<IIIH", *words, port) + bytes(22) + name.ljust(16, b"\0")[:16]
    assert len(body) == 52
    return body


def counter_configuration(configured):
    out = b""
    for n in range(32):
        out += struct.pack("<H", 0x0001 if n in configured else 0x0F00) + bytes(6)
    return out


def counter_message(values):
    return bytes(4) + b"".join(struct.pack("<I", values.get(n, 0)) for n in range(32))


def object_record(name=b"Pump", warning=1.5, damage=3.0):
    body = name.ljust(84, b"\0")[:84] + struct.pack("<ff", warning, damage)
    return body.ljust(100, b"\0")


def checksum(block):
    total = 0
    for at in range(12, len(block) - 1, 2):
        total += block[at] | block[at + 1] << 8
        if total > 0xFFFF:
            total = (total & 0xFFFF) + 1
    return total


def settings_block(size, fields, version=0x200, good_sum=True):
    block = bytearray(size)
    for offset, data in fields:
        block[offset:offset + len(data)] = data
    block[0:4] = struct.pack(">I", version)
    block[8:12] = struct.pack(">I", size - 12)
    block[4:6] = struct.pack(">H", checksum(block) ^ (0 if good_sum else 0x0101))
    return bytes(block)


def dotted(text):
    return bytes(int(part) for part in text.split("."))


def board3(name=b"module-3", **kw):
    return settings_block(288, [(12, name + b"\0"), (252, dotted("10.1.2.3")), (256, dotted("255.0.0.0")),
                                (260, dotted("10.0.0.1")), (268, bytes(range(16)))], **kw)


def board4(dhcp=False, name=b"module-4", **kw):
    return settings_block(268, [(12, dotted("172.16.5.9")), (16, dotted("255.255.0.0")), (20, dotted("172.16.0.1")),
                                (24, name + b"\0"), (264, bytes([2 if dhcp else 0]))], **kw)


def board6(port=502, **kw):
    return settings_block(32, [(16, dotted("192.168.7.20")), (20, dotted("255.255.255.0")),
                               (24, dotted("192.168.7.1")), (28, struct.pack(">H", port))], **kw)


def subobject(kind, name=b"sub"):
    return (name.ljust(32, b"\0") + struct.pack("<I", kind)).ljust(80, b"\0")


def sensor_record():
    return struct.pack("<4H4f", 0, 1, 16, 32, 245.166, 490.5, 1.0, 2.0).ljust(92, b"\x5a")


def packed(days=0, hours=0, minutes=0, seconds=0, kind=0):
    return kind << 29 | days << 17 | hours << 12 | minutes << 6 | seconds


def system_record(day=1, month=1, year=2024, word=0):
    return (struct.pack("<BBHI", day, month, year, word)).ljust(108, b"\0")


def history_block(count, records, day=1, month=12, year=2023):
    body = struct.pack("<BBHHH", day, month, year, count, 0) + records
    assert len(body) <= 264
    return body.ljust(264, b"\0")


def object_entry(flags1, flags2=None, values=(), status=None, **time):
    out = struct.pack("<IB", packed(kind=1, **time), flags1)
    if flags2 is not None:
        out += bytes([flags2])
    if status is not None:
        return out + struct.pack("<H", status)
    return out + b"".join(struct.pack("<f", v) for v in values)


def system_entry(byte1, byte2, **time):
    return struct.pack("<IBB", packed(kind=3, **time), byte1, byte2)


def tesmar_search(found_at, kind_before=3):
    """Subobjects before `found_at`: one that does not exist, the others of another type."""
    ops = b""
    for k in range(found_at):
        ops += ack(-5) if k == 0 else own(subobject(kind_before))
    return ops + own(subobject(7, b"tesmar_raw"))


def tesmar_inputs(argument):
    return (argument & 1) + (argument >> 1 & 1)


def command(name, selection, dev, model, argument, ops):
    return name, bytes([selection, dev, model, argument]) + ops


mode_request = own(struct.pack("<HH", 2, 0))
counter_values = {0: 7, 5: 123456, 31: 0xFFFFFFFF}
history_records = (object_entry(0x00, values=(1.25,), hours=1) + object_entry(0x80, 0x08, status=0x0102, hours=2)
                   + object_entry(0xA5, 0xC4, values=(1.0, 2.0, 3.0, 4.0, 5.0), days=1)
                   + system_entry(0x2B, 0x11, hours=3))

COMMAND_SEEDS = [
    command("mode_setup", SYSTEM_MODE, device(), 5, 0, mode_request),
    command("mode_above_255", SYSTEM_MODE, device(), 5, 0, own(struct.pack("<HH", 0x0102, 0))),
    command("mode_busy_then_answer", SYSTEM_MODE, device(), 5, 0, ack(-12) + own(struct.pack("<HH", 1, 0))),
    command("mode_ack_ok_instead", SYSTEM_MODE, device(), 5, 0, ack(0)),
    command("mode_ack_refused", SYSTEM_MODE, device(), 5, 0, ack(-2)),
    command("mode_other_messages_first", SYSTEM_MODE, device(), 5, 0,
            other_index(1, struct.pack("<HH", 2, 0)) + message(28, 3, object_record()) + other_ack(35, 1)
            + raw(b"\xee" * 7) + mode_request),
    command("mode_silence_then_answer", SYSTEM_MODE, device(), 5, 0, silence() + mode_request),
    command("mode_silence_twice", SYSTEM_MODE, device(), 5, 0, silence() + silence() + ack(0)),
    command("mode_half_frame", SYSTEM_MODE, device(), 5, 0, raw(struct.pack("<HH", 12, 0) + bytes(8))),
    command("mode_unknown_ack_code", SYSTEM_MODE, device(protocol=PROTOCOL_OLD), 5, 0, ack(-300)),
    command("communication_half_frame", COMMUNICATION, device(), 5, 0, header_tail(2, bytes(16))),
    command("counters_none_configured", COUNTERS, device(), 5, 0, own(counter_configuration(set()))),
    command("counters_three", COUNTERS, device(), 5, 0,
            own(counter_configuration(counter_values)) + own(counter_message(counter_values))),
    command("counters_message_before_ack", COUNTERS, device(), 5, 0,
            own(counter_configuration({1, 2})) + message(115, 0, counter_message({1: 11, 2: 22})) + ack(0)),
    command("counters_two_messages", COUNTERS, device(), 5, 0,
            own(counter_configuration({3})) + message(115, 0, counter_message({3: 1}))
            + message(115, 0, counter_message({3: 2})) + ack(0)),
    command("counters_no_message", COUNTERS, device(), 5, 0, own(counter_configuration({4})) + ack(0)),
    command("counters_monitoring_refused", COUNTERS, device(), 5, 0, own(counter_configuration({4})) + ack(-2)),
    command("counters_refused", COUNTERS, device(), 5, 0, ack(-1)),
    command("object_name", OBJECT_NAME, device(), 5, 3, own(object_record(b"Pump"))),
    command("object_name_without_end", OBJECT_NAME, device(), 5, 23, own(b"N" * 100)),
    command("object_name_out_of_range", OBJECT_NAME, device(), 5, 24, b""),
    command("object_name_missing", OBJECT_NAME, device(), 5, 0, ack(-5)),
    command("object_limits", OBJECT_LIMITS, device(), 5, 2, own(object_record()) + own(struct.pack("<f", 2.0) + bytes(8))),
    command("object_limits_teach_refused", OBJECT_LIMITS, device(), 5, 2, own(object_record()) + ack(-5)),
    command("object_limits_wrong_index", OBJECT_LIMITS, device(), 5, 2, other_index(3, object_record())),
    command("access_rights", ACCESS_RIGHTS, device(), 5, 4, own(struct.pack("<I", 0x12345678))),
    command("access_rights_ack", ACCESS_RIGHTS, device(), 5, 0, ack(0)),
    command("access_rights_level_8", ACCESS_RIGHTS, device(), 5, 8, b""),
    command("communication", COMMUNICATION, device(), 5, 0, own(communication())),
    command("communication_dhcp", COMMUNICATION, device(), 5, 0, own(communication(address=None))),
    command("communication_long_name", COMMUNICATION, device(), 5, 0, own(communication(name=b"n" * 16))),
    command("communication_busy_twice", COMMUNICATION, device(), 5, 0, ack(-12) + ack(-12)),
    command("fieldbus_board3", FIELDBUS, device(FIELDBUS_PROGRAM), 3, 0, own(board3()) + own()),
    command("fieldbus_board4", FIELDBUS, device(FIELDBUS_PROGRAM, module=MODULE_1), 4, 0, own(board4()) + own()),
    command("fieldbus_board4_dhcp", FIELDBUS, device(FIELDBUS_PROGRAM, module=MODULE_3), 4, 0,
            own(board4(dhcp=True, version=0x300)) + own()),
    command("fieldbus_board6", FIELDBUS, device(FIELDBUS_PROGRAM), 6, 0, own(board6())),
    command("fieldbus_board6_version_4", FIELDBUS, device(FIELDBUS_PROGRAM), 6, 0, own(board6(version=0x400))),
    command("fieldbus_board3_bad_sum", FIELDBUS, device(FIELDBUS_PROGRAM), 3, 0, own(board3(good_sum=False)) + own()),
    command("fieldbus_board4_bad_sum", FIELDBUS, device(FIELDBUS_PROGRAM), 4, 0, own(board4(good_sum=False)) + own()),
    command("fieldbus_board4_sound_header", FIELDBUS, device(FIELDBUS_PROGRAM, sound=True), 4, 0,
            own(bytes(12) + board4()[12:]) + own()),
    command("fieldbus_page_refused", FIELDBUS, device(FIELDBUS_PROGRAM), 3, 0, own(board3()) + ack(-5)),
    command("fieldbus_board5", FIELDBUS, device(FIELDBUS_PROGRAM), 5, 0, b""),
    command("fieldbus_board9", FIELDBUS, device(FIELDBUS_PROGRAM), 9, 0, b""),
    command("fieldbus_board7", FIELDBUS, device(FIELDBUS_PROGRAM), 7, 0, b""),
    command("fieldbus_module_4", FIELDBUS, device(FIELDBUS_PROGRAM, module=MODULE_4), 3, 0, b""),
    command("fieldbus_not_fieldbus", FIELDBUS, device(STANDARD), 3, 0, b""),
    command("reboot", REBOOT, device(), 5, 0, own(communication()) + own()),
    command("reboot_trusted_address", REBOOT, device(), 5, 1, own(communication()) + own()),
    command("reboot_dhcp_name", REBOOT, device(), 5, 0, own(communication(address=None, port=0, name=b""))
            + own()),
    command("reboot_fieldbus", REBOOT, device(FIELDBUS_PROGRAM), 3, 1,
            own(communication(address="10.1.2.3")) + own() + own()),
    command("reboot_fieldbus_refused", REBOOT, device(FIELDBUS_PROGRAM), 3, 0, own(communication()) + own() + ack(-1)),
    command("reboot_mode_refused", REBOOT, device(), 5, 0, own(communication()) + ack(-2)),
    command("reboot_ack_instead", REBOOT, device(), 5, 0, ack(0)),
    command("reboot_no_record", REBOOT, device(), 5, 0, header_tail(2, bytes(16))),
    command("reboot_same_place", REBOOT, device(), 5, 0, own(communication(port=0, name=b"")) + own()),
    command("reboot_mode_unanswered", REBOOT, device(), 5, 0, own(communication()) + silence() + header_tail(0, b"")),
    command("device_parameters", DEVICE_PARAMETERS, device(), 4, 0, own(communication())),
    command("device_parameters_refused", DEVICE_PARAMETERS, device(), 2, 0, ack(-1)),
    command("device_parameters_ack", DEVICE_PARAMETERS, device(), 9, 0, ack(0)),
    command("device_parameters_unanswered", DEVICE_PARAMETERS, device(), 0, 0, header_tail(2, bytes(16))),
    command("tesmar_start", TESMAR_START, device(TESMAR), 5, 0, tesmar_search(2) + own()),
    command("tesmar_start_at_9", TESMAR_START, device(TESMAR), 5, 0, tesmar_search(9) + own()),
    command("tesmar_start_none", TESMAR_START, device(TESMAR), 5, 0, ack(-5) * 128),
    command("tesmar_start_short_record", TESMAR_START, device(TESMAR), 5, 0, other_index(0, subobject(7))),
    command("tesmar_start_monitoring_refused", TESMAR_START, device(TESMAR), 5, 0, tesmar_search(1) + ack(-2)),
    command("tesmar_start_not_tesmar", TESMAR_START, device(STANDARD), 5, 0, b""),
    command("tesmar_configuration", TESMAR_CONFIGURATION, device(TESMAR), 5, 0x1B,
            tesmar_search(4) + own() + own(sensor_record()) + own() + own(bytes(16)) + own()
            + own() * tesmar_inputs(0x1B) + own() + own()),
    command("tesmar_configuration_free_place", TESMAR_CONFIGURATION, device(TESMAR), 5, 0x02,
            ack(-5) * 128 + own() + own(sensor_record()) + own() + ack(-3) + own() + own() * tesmar_inputs(0x02)
            + own() + own()),
    command("tesmar_configuration_no_place", TESMAR_CONFIGURATION, device(TESMAR), 5, 0, own(subobject(3)) * 128),
    command("tesmar_configuration_setup_refused", TESMAR_CONFIGURATION, device(TESMAR), 5, 0,
            tesmar_search(0) + ack(-2)),
    command("tesmar_configuration_supervise_refused", TESMAR_CONFIGURATION, device(TESMAR), 5, 0,
            tesmar_search(0) + own() + own(sensor_record()) + own() + own(bytes(16)) + own() + own() + ack(-3)),
    command("tesmar_configuration_old_protocol", TESMAR_CONFIGURATION, device(TESMAR, PROTOCOL_OLD), 5, 0,
            tesmar_search(0) + own() + own(sensor_record()) + own()),
    command("tesmar_configuration_search_refused", TESMAR_CONFIGURATION, device(TESMAR), 5, 0, ack(-5) * 3 + ack(-1)),
    command("tesmar_configuration_sensor_refused", TESMAR_CONFIGURATION, device(TESMAR), 5, 0,
            tesmar_search(0) + own() + ack(-4) + own()),
    command("history_empty", HISTORY, device(), 5, 0, own(system_record()) + ack(-5)),
    command("history_two_blocks", HISTORY, device(), 5, 0,
            own(system_record(26, 11, 2023, packed(days=36, seconds=12))) + own(history_block(2, history_records))
            + own(history_block(0, object_entry(0x01, values=(9.5,)))) + ack(-5)),
    command("history_clock_not_set", HISTORY, device(), 5, 0, own(system_record(1, 1, 1980)) + ack(-5)),
    command("history_block_ack_ok", HISTORY, device(), 5, 0, own(system_record()) + ack(0)),
    command("history_block_refused", HISTORY, device(), 5, 0, own(system_record()) + ack(-10)),
    command("history_cut_record", HISTORY, device(), 5, 0,
            own(system_record()) + own(history_block(1, system_entry(1, 2) * 41
                                                     + object_entry(0x80, 0x04, values=(1.0, 2.0))[:10]))),
    command("history_no_end", HISTORY, device(), 5, 0,
            own(system_record()) + own(history_block(4, b"")) * 4),
    command("history_system_refused", HISTORY, device(), 5, 0, ack(-1)),
    command("history_block_unanswered", HISTORY, device(), 5, 0,
            own(system_record()) + own(history_block(1, b"")) + header_tail(3, bytes(24))),
    command("history_block_late", HISTORY, device(), 5, 0, own(system_record()) + silence() + ack(-5)),
]

os.makedirs(COMMANDS_ROOT, exist_ok=True)
for name, data in COMMAND_SEEDS:
    with open(os.path.join(COMMANDS_ROOT, name), "wb") as f:
        f.write(data)

#!/usr/bin/env python3
"""Writes echo_fuzzer's seeds into the folder given (default: corpus beside
this script): echo replies and ICMP messages of every kind the client
classifies, for IPv4 (with the IP header) and IPv6 (from the ICMPv6 header),
matching the request in flight and not."""
import os
import struct
import sys

IDENT, SEQ, STAMP, NOW, TTL = 1234, 7, 0x01020304, 0x01020330, 64


def prefix(ipv6, ident=IDENT, seq=SEQ, stamp=STAMP, now=NOW):
    return struct.pack(">BHHIIB", 1 if ipv6 else 0, ident, seq, stamp, now, TTL)


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("<%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return struct.pack("<H", ~total & 0xFFFF)


def icmp4(kind, code, rest, body):
    message = struct.pack("<BBH", kind, code, 0) + rest + body
    return message[:2] + checksum(message) + message[4:]


def ip4(payload, proto=1, options=b""):
    ihl = 5 + len(options) // 4
    header = struct.pack(">BBHHHBBH4s4s", 0x40 | ihl, 0, 20 + len(options) + len(payload), 1, 0, TTL, proto, 0,
                         bytes([127, 0, 0, 1]), bytes([127, 0, 0, 2])) + options
    return header + payload


def request4(ident=IDENT, seq=SEQ, stamp=STAMP, payload=b"harrowmark-ping-data"):
    return icmp4(8, 0, struct.pack("<HH", ident, seq), b"\0" * 12 + struct.pack("<I", stamp) + payload)


def reply4(ident=IDENT, seq=SEQ, stamp=STAMP):
    return icmp4(0, 0, struct.pack("<HH", ident, seq), b"\0" * 12 + struct.pack("<I", stamp) + b"harrowmark-ping-data")


def error4(kind, code, quote, rest=b"\0\0\0\0"):
    return ip4(icmp4(kind, code, rest, quote))


def icmp6(kind, code, rest, body):
    return struct.pack("<BBH", kind, code, 0) + rest + body


def request6(ident=IDENT, seq=SEQ, stamp=STAMP):
    return icmp6(128, 0, struct.pack("<HH", ident, seq), struct.pack("<I", stamp) + b"harrowmark")


def ip6(payload, next_header=58):
    return struct.pack(">IHBB", 0x60000000, len(payload), next_header, TTL) + bytes(15) + b"\1" + bytes(15) + b"\2" + payload


SEEDS = {
    "v4-echo-reply": prefix(False) + ip4(reply4()),
    "v4-echo-reply-other-id": prefix(False) + ip4(reply4(ident=999)),
    "v4-echo-reply-earlier-stamp": prefix(False) + ip4(reply4(stamp=STAMP - 1000)),
    "v4-echo-reply-other-seq": prefix(False) + ip4(reply4(seq=6)),
    "v4-echo-reply-short": prefix(False) + ip4(reply4())[:30],
    "v4-own-request": prefix(False) + ip4(request4()),
    "v4-header-options": prefix(False) + ip4(reply4(), options=b"\1\1\1\0"),
    "v4-unreachable-full-quote": prefix(False) + error4(3, 1, ip4(request4())),
    "v4-unreachable-short-quote": prefix(False) + error4(3, 3, ip4(request4())[:28]),
    "v4-ttl-exceeded": prefix(False) + error4(11, 0, ip4(request4())[:48]),
    "v4-ttl-exceeded-not-ours": prefix(False) + error4(11, 0, ip4(request4(ident=1))[:48]),
    "v4-redirect": prefix(False) + error4(5, 1, ip4(request4())[:28], rest=bytes([10, 0, 0, 1])),
    "v4-source-quench": prefix(False) + error4(4, 0, ip4(request4())[:28]),
    "v4-parameter-problem": prefix(False) + error4(12, 0, ip4(request4())[:28], rest=b"\x14\0\0\0"),
    "v4-quote-with-options": prefix(False) + error4(3, 0, ip4(request4(), options=b"\1\1\1\0")[:32]),
    "v4-timestamp-reply": prefix(False) + ip4(icmp4(14, 0, struct.pack("<HH", IDENT, SEQ), bytes(12))),
    "v4-unknown-type": prefix(False) + ip4(icmp4(42, 0, b"\0\0\0\0", b"")),
    "v4-truncated": prefix(False) + ip4(reply4())[:10],
    "v6-echo-reply": prefix(True) + icmp6(129, 0, struct.pack("<HH", IDENT, SEQ), struct.pack("<I", STAMP) + b"harrowmark"),
    "v6-echo-reply-other-id": prefix(True) + icmp6(129, 0, struct.pack("<HH", 5, SEQ), struct.pack("<I", STAMP)),
    "v6-own-request": prefix(True) + request6(),
    "v6-unreachable": prefix(True) + icmp6(1, 4, bytes(4), ip6(request6())),
    "v6-packet-too-big": prefix(True) + icmp6(2, 0, struct.pack(">I", 1280), ip6(request6())),
    "v6-time-exceeded-short-quote": prefix(True) + icmp6(3, 0, bytes(4), ip6(request6())[:48]),
    "v6-parameter-problem": prefix(True) + icmp6(4, 1, struct.pack(">I", 40), ip6(request6())),
    "v6-quote-not-icmp": prefix(True) + icmp6(1, 0, bytes(4), ip6(request6(), next_header=17)),
    "v6-neighbour-solicitation": prefix(True) + icmp6(135, 0, bytes(4), bytes(16)),
    "v6-truncated": prefix(True) + icmp6(129, 0, b"", b"")[:6],
}

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(out, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

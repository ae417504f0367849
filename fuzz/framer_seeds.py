#!/usr/bin/env python3
"""Writes the seed corpus of the framer fuzz target: valid relay packets of
every type, alone and in whole updates, in the target's input format (a
starting-state byte, then chunks each led by its length byte)."""
import os
import random

ST_COMM, ST_ENTER, ST_PLAY = 1, 2, 4
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "framer")


def pkt(ptype, body):
    body = bytes(body)
    assert len(body) < 256
    return bytes([0xE0 + ptype, len(body)]) + body


def pos(x, y, low6):
    return [x >> 1, (x & 1) << 7 | y >> 2, (y & 3) << 6 | low6]


class Bits:
    def __init__(self):
        self.value, self.n = 0, 0

    def put(self, v, n):
        self.value |= v << self.n
        self.n += n

    def bytes(self):
        return self.value.to_bytes((self.n + 7) // 8, "little")


def gship(rng, count):
    out = []
    for _ in range(count):
        out += [rng.randrange(256), rng.randrange(256), rng.randrange(256) & 0xE0 | rng.randrange(20), rng.randrange(6)]
    return out


def ships(rng, count, own_slot=3):
    out = []
    for i in range(count):
        slot = own_slot if i == 0 else rng.randrange(20)
        flags = (2 if i == 0 else 0) | rng.randrange(2)
        image = rng.randrange(480)
        out += pos(rng.randrange(512), rng.randrange(512), flags) + [slot << 3 | image >> 8, image & 0xFF]
    return out


def stream_torps(rng, count, plasma):
    b = Bits()
    for _ in range(count):
        if plasma:
            b.put(rng.randrange(2), 1)
        b.put(rng.randrange(512), 9)
        b.put(rng.randrange(512), 9)
    return b.bytes()


def player(slot, name):
    body = [slot << 3 | 2, 4]
    for v in (1234, 10, 3, 500, 600, 700):
        body += [v & 0xFF, v >> 8]
    return body + list(name.encode())


def update(rng):
    parts = [pkt(10, [])]
    parts.append(pkt(3, ships(rng, 6)))
    parts.append(pkt(4, sum((pos(rng.randrange(512), rng.randrange(512), rng.randrange(64)) + [rng.randrange(40)]
                             for _ in range(4)), [])))
    parts.append(pkt(5, sum((pos(rng.randrange(512), rng.randrange(512), rng.randrange(4)) for _ in range(5)), [])))
    parts.append(pkt(21, stream_torps(rng, 7, False)))
    parts.append(pkt(22, stream_torps(rng, 4, False)))
    parts.append(pkt(23, stream_torps(rng, 3, True)))
    parts.append(pkt(6, sum((pos(rng.randrange(512), rng.randrange(512), rng.randrange(64)) for _ in range(3)), [])))
    parts.append(pkt(7, sum((pos(rng.randrange(512), rng.randrange(512), rng.randrange(64)) +
                             [rng.randrange(256), rng.randrange(256)] for _ in range(2)), [])))
    parts.append(pkt(11, []))
    return b"".join(parts)


def singles(rng):
    full = sum((pos(rng.randrange(512), rng.randrange(512), rng.randrange(64)) for _ in range(40)), [])
    bodies = {
        0: gship(rng, 5), 1: [45 << 2 | 2, 0x86, 7 << 2, 0x01], 2: full, 3: [0x64, 0x90, 0x03, 0x28, 0x25],
        4: pos(10, 20, 0x1B) + [33], 5: pos(1, 2, 3), 6: pos(5, 6, 0x3B), 7: pos(7, 8, 0x35) + [0x6C, 0xD9],
        8: b"Hello all", 9: b"Shields down", 10: [], 11: [], 12: player(3, "Bob"),
        13: [0xC8, 0x0A, 0xF3, 0x97, 0x59, 0xA3], 14: [1, 2, 3], 15: [], 16: [], 17: [0x05, 0x00, 0x08],
        18: [0x21, 0x30, 0xB0], 19: [], 20: [0xE8, 0x00], 21: stream_torps(rng, 3, False),
        22: stream_torps(rng, 3, False), 23: list(b"\xff" * 27),
    }
    for t in range(24, 32):
        bodies[t] = [t, 0xF2, 0x03]
    return bodies


def framed(state, stream, chunk_sizes):
    out = bytearray([state])
    at, i = 0, 0
    while at < len(stream):
        n = min(chunk_sizes[i % len(chunk_sizes)], len(stream) - at)
        out += bytes([n]) + stream[at:at + n]
        at += n
        i += 1
    return bytes(out)


def main():
    rng = random.Random(1)
    os.makedirs(OUT, exist_ok=True)
    seeds = {}
    for t, body in singles(rng).items():
        seeds[f"type{t:02d}"] = framed(ST_PLAY, pkt(t, body), [191])
    seeds["update_whole"] = framed(ST_PLAY, update(rng), [191])
    seeds["update_small_chunks"] = framed(ST_PLAY, update(rng), [1, 7, 3, 30])
    seeds["terminal_then_entry"] = framed(ST_COMM, b"login: \r\n$ elx\r\n" + pkt(18, [0x21, 0x30, 0xB0]) +
                                          pkt(18, [0x11, 0x11, 0xF0]) + pkt(15, []) + update(rng), [5, 40])
    seeds["entry_refused_length"] = framed(ST_COMM, bytes([0xF2, 0x05, 0xF2, 0xF2, 0x03, 1, 2, 3]), [191])
    seeds["quit_to_terminal"] = framed(ST_PLAY, b"".join(pkt(19, []) for _ in range(4)) + pkt(18, [0, 0, 0]), [3])
    seeds["players"] = framed(ST_PLAY, pkt(12, player(19, "A" * 30)) + pkt(17, [0xFF, 0xFF, 0xFF]), [191])
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

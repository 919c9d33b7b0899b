#!/usr/bin/env python3
"""Drops transport stream packets of one PID at random, at a fixed seed, so that a fixture with
packet loss is the same on every machine (random.Random's generator is stable across versions).

usage: drop_packets.py IN OUT PID RATE SEED
Prints the indices of the packets dropped (among all packets) to standard error."""
import random
import sys


def main() -> int:
    source, target, pid, rate, seed = sys.argv[1], sys.argv[2], int(sys.argv[3], 0), float(sys.argv[4]), int(sys.argv[5])
    data = open(source, "rb").read()
    if len(data) % 188 != 0:
        print("not a stream of 188-byte packets", file=sys.stderr)
        return 1
    generator = random.Random(seed)
    kept = bytearray()
    dropped = []
    for index in range(len(data) // 188):
        packet = data[index * 188:(index + 1) * 188]
        if ((packet[1] & 0x1F) << 8 | packet[2]) == pid and generator.random() < rate:
            dropped.append(index)
            continue
        kept += packet
    open(target, "wb").write(kept)
    print("dropped %d packets: %s" % (len(dropped), " ".join(map(str, dropped))), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# Packs a module for Ravinst: per file a 12-byte header (magic "px", name
# length, packed size, size), the name in windows-1250 and one zlib stream,
# then an empty end header. The first file should be the install script.
import struct, sys, zlib

def pack(archive, files):
    with open(archive, "wb") as out:
        for name in files:
            data = open(name, "rb").read()
            packed = zlib.compress(data, 9)
            entry = name.encode("cp1250")
            out.write(struct.pack("<HHII", 0x7870, len(entry), len(packed), len(data)))
            out.write(entry)
            out.write(packed)
        out.write(struct.pack("<HHII", 0x7870, 0, 0, 0))

pack(sys.argv[1], sys.argv[2:])   # python3 pack.py module.arc setup.ini bin/ostrelan lib/libostrelan.so

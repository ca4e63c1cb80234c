#!/usr/bin/env python3
"""Writes the seed inputs of the two fuzz targets into fuzz/corpus/.

Receiver seeds: two header bytes (see fuzz_receiver.cpp) and the bytes a rig
sends, mostly whole read cycles of each model, some with noise, plus single
replies at single read-cycle steps. Settings seeds: settings files, usable
and broken ones. Files found later by fuzzing that are worth keeping (the
input of a fault, say) are added to the corpus by hand, not here.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CS = {n: i for i, n in enumerate(
    ["off", "connect", "awaitid", "readmemory", "readkeyspeed",
     "readnumberstyle", "readtrigger", "readserialnumber", "idle"])}
# name: (model index, id/address, first serial-number item or None, memory length)
MODELS = {
    "ic746": (0, 0x56, None, 50),
    "ic746pro": (1, 0x66, 0x51, 50),
    "ic756pro": (2, 0x5C, None, 55),
    "ic756pro2": (3, 0x64, 0x47, 55),
}


def header(model, state, ticks=False, memory=None, store_busy=False, pieces=3):
    """ticks: a step of the read after every piece; pieces: the bytes come
    in pieces of 2**(pieces-1) bytes, or in one piece for 0."""
    h0 = MODELS[model][0] | (CS[state] << 2) | (0x40 if ticks else 0)
    h1 = (pieces & 7) << 5
    if memory is not None:
        h0 |= 0x80
        h1 |= (memory - 1) & 3
    if store_busy:
        h1 |= 0x1C
    return bytes([h0, h1])


def frame(rig, body, to=0xE0):
    return bytes([0xFE, 0xFE, to, rig]) + bytes(body) + b"\xFD"


def id_reply(rig):
    return frame(rig, [0x19, 0x00, rig])


def memory_reply(rig, number, text):
    return frame(rig, [0x1A, 0x02, number] + list(text))


def full_read(model, noise=b""):
    _, rig, item, length = MODELS[model]
    out = id_reply(rig) + noise + id_reply(rig)
    texts = [b"CQ TEST DE K1ABC", b"TU 5NN " + b"1" * 3, b" AGN? ", b"X" * length]
    for n, t in enumerate(texts, 1):
        out += memory_reply(rig, n, t) + noise
    out += frame(rig, [0x14, 0x0C, 0x00, 0x28])
    if item is not None:
        out += frame(rig, [0x1A, 0x05, item, 0x03]) + noise
        out += frame(rig, [0x1A, 0x05, item + 1, 0x01])
        out += frame(rig, [0x1A, 0x05, item + 2, 0x01, 0x23])
    return out


def receiver_seeds():
    seeds = {}
    for m in MODELS:
        seeds[f"read-{m}"] = header(m, "connect") + full_read(m)
    noise = b"\x00\xFE\xFC\xFE\xFE\x64\xE0\x1A\x02\x01\xFD\xFE\x11"
    seeds["read-ic756pro2-noise"] = header("ic756pro2", "connect") + full_read("ic756pro2", noise)
    seeds["read-ic746pro-noise"] = header("ic746pro", "connect") + full_read("ic746pro", noise)

    rig = 0x64
    seeds["awaitid-other-rig"] = header("ic756pro2", "awaitid") + id_reply(0x56) + id_reply(0x64)
    # Ticks while the ID query finds no answer use up its retries.
    seeds["awaitid-ticks"] = header("ic756pro2", "awaitid", ticks=True) + frame(rig, [0x14, 0x0C, 0, 0])
    for n in (1, 2, 3, 4):
        seeds[f"memory-m{n}"] = (header("ic756pro", "readmemory", memory=n)
                                 + memory_reply(0x5C, n, b"QRZ?"))
    seeds["memory-number-0-5-255"] = (header("ic746", "readmemory", memory=2)
                                      + memory_reply(0x56, 0, b"A") + memory_reply(0x56, 5, b"B")
                                      + memory_reply(0x56, 255, b"C"))
    seeds["memory-empty-and-blank"] = (header("ic746pro", "readmemory")
                                       + frame(0x66, [0x1A, 0x02]) + memory_reply(0x66, 1, b"")
                                       + memory_reply(0x66, 2, b" \x00\t "))
    seeds["memory-longer-than-field"] = (header("ic746", "readmemory", memory=3)
                                         + memory_reply(0x56, 3, b"K" * 60))
    seeds["frame-overlong"] = (header("ic756pro", "readmemory")
                               + memory_reply(0x5C, 1, b"L" * 300) + memory_reply(0x5C, 1, b"OK"))
    seeds["keyspeed-bcd"] = (header("ic756pro2", "readkeyspeed")
                             + frame(rig, [0x14, 0x0C, 0xFF, 0xFF]) + frame(rig, [0x14, 0x0C, 0x02, 0x55]))
    seeds["style-values"] = (header("ic756pro2", "readnumberstyle")
                             + frame(rig, [0x1A, 0x05, 0x47, 0x09]) + frame(rig, [0x1A, 0x05, 0x47, 0xFF]))
    seeds["trigger-values"] = (header("ic746pro", "readtrigger")
                               + frame(0x66, [0x1A, 0x05, 0x52, 0x07]))
    seeds["serial-short-long"] = (header("ic746pro", "readserialnumber")
                                  + frame(0x66, [0x1A, 0x05, 0x53, 0x99])
                                  + frame(0x66, [0x1A, 0x05, 0x53, 0x00, 0x00])
                                  + frame(0x66, [0x1A, 0x05, 0x53, 0x99, 0x99]))
    seeds["store-ok-ng"] = (header("ic756pro2", "idle", store_busy=True)
                            + frame(rig, [0xFB]) + frame(rig, [0xFA]) + frame(rig, [0x1A, 0x02, 1, 0x41]))
    # Every write of a store-all answered, byte by byte; one memory stored.
    seeds["store-all-ok"] = header("ic756pro2", "idle", store_busy=True, pieces=1) + frame(rig, [0xFB]) * 8
    seeds["store-m3-ok"] = header("ic746pro", "idle", memory=3, store_busy=True, pieces=0) + frame(0x66, [0xFB])
    seeds["idle-ok-ng"] = header("ic746", "idle") + frame(0x56, [0xFB]) + frame(0x56, [0xFA, 0x00])
    seeds["echo-and-reserved"] = (header("ic756pro", "off")
                                  + frame(0xE0, [0x1A, 0x02, 0x01], to=0x5C)
                                  + frame(0xF1, [0x19, 0x00]) + frame(0x5C, [0x1D])
                                  + frame(0x5C, [0x19, 0x00, 0x5C], to=0xF0))
    seeds["other-controller"] = header("ic756pro", "awaitid") + id_reply(0x5C).replace(b"\xE0", b"\xE1", 1)
    seeds["preamble-runs"] = header("ic756pro", "connect") + b"\xFE" * 7 + id_reply(0x5C)[2:] + b"\xFE\xFD\xFE"
    # Another rig on the line answers every request first (its own address
    # as source, and the reading rig's address as a target), then the rig
    # the field names: only the second set of replies may be taken.
    other = full_read("ic746")
    seeds["read-ic756pro-other-rig-first"] = (
        header("ic756pro", "connect") + other + other.replace(b"\xE0\x56", b"\x5C\x56")
        + full_read("ic756pro"))
    seeds["store-ok-from-other-rig"] = (header("ic756pro", "idle", store_busy=True)
                                        + frame(0x64, [0xFB]) + frame(0x5C, [0xFB], to=0xE1)
                                        + frame(0x5C, [0xFA]))
    # Every device on the line answers the ID query, each ID more than once
    # and from several sources: the list of IDs heard keeps each ID once.
    # All 256 IDs need more than the length fuzzing allows; the corpus runs
    # take the whole input.
    sources = [a for a in range(0xF0) if a != 0xE0]
    many = b"".join(frame(sources[(i * 7) % len(sources)], [0x19, 0x00, i % 256]) for i in range(600))
    seeds["id-replies-many-sources"] = header("ic756pro", "awaitid") + many
    seeds["id-replies-short"] = (header("ic746pro", "off")
                                 + b"".join(frame(a, [0x19, 0x00, 0xFF - a]) for a in range(0x40, 0x7C)))
    return seeds


SETTINGS_OK = (b"[General]\nport=COM3\nspeed=19200\npnum=3\nmod=IC-746Pro\nadr=102\n"
               b"km0=CQ TEST\nkm1=TU 5NN\nkm2=AGN?\n")


def settings_seeds():
    s = {}
    s["usable"] = SETTINGS_OK
    s["usable-crlf"] = SETTINGS_OK.replace(b"\n", b"\r\n")
    for key in (b"speed", b"pnum", b"adr", b"port", b"mod"):
        s[f"missing-{key.decode()}"] = b"\n".join(
            line for line in SETTINGS_OK.split(b"\n") if not line.startswith(key + b"="))
    s["not-numbers"] = SETTINGS_OK.replace(b"speed=19200", b"speed=fast").replace(b"adr=102", b"adr= 0x66 ")
    s["out-of-range"] = (b"[General]\nport=COM99\nspeed=1234\npnum=0\nmod=IC-9999\nadr=-1\n")
    s["huge-numbers"] = (b"[General]\nport=\nspeed=99999999999999\npnum=2147483647\nmod=\nadr=65535\n")
    s["lists-and-variants"] = (b"[General]\nport=COM1, COM2\nspeed=@Variant(\\0\\0\\0\\x2\\0\\0%\\x80)\npnum=1\n"
                               b"mod=@ByteArray(IC-746)\nadr=@Invalid()\nkm0=@Size(1 2)\nkm1=a, b\n")
    s["variant-junk"] = (b"[General]\nport=@Variant(\\0\\0\\0\\xff\\xff\\xff\\xff\\xff)\nspeed=9600\npnum=1\n"
                         b"mod=IC-746\nadr=86\nkm0=@Variant(\\0\\0\\0\\n\\0\\0\\0\\0\\x10)\n")
    s["quotes-escapes"] = (b"[General]\nport=\"COM1\"\nspeed=\" 9600 \"\npnum=\"1\"\nmod=\"IC-756Pro2\"\nadr=100\n"
                           b"km0=\"  padded  \"\nkm1=tab\\there\nkm2=\\x263a smile\nkm3=\\0\nkm4=;comment\n"
                           b"km5=\"a,b\"\nkm6=@@at\n")
    s["history-eleven-dups"] = SETTINGS_OK + b"".join(
        b"km%d=%s\n" % (i, b"SAME" if i % 3 == 0 else b"E%d" % i) for i in range(3, 12))
    s["percent-keys"] = (b"[General]\n%70ort=COM2\nspeed=2400\npnum=2\nmod=IC-756Pro\nadr=92\n"
                         b"%U006Bm0=x\nkm0=y\n")
    s["other-group-only"] = b"[Other]\nport=COM1\nspeed=9600\n"
    s["general-and-other"] = SETTINGS_OK + b"[Other]\npnum=9\n[General]\npnum=4\n"
    s["duplicate-keys"] = SETTINGS_OK + b"pnum=8\npnum=not\n"
    s["empty"] = b""
    s["no-section"] = b"port=COM1\nspeed=9600\npnum=1\nmod=IC-746\nadr=86\n"
    s["broken-lines"] = b"[General\n=\n==\nport\n[\n]\nspeed=9600\\\npnum=1\n\x00\xff\xfe"
    # Escapes that give a lone half of a UTF-16 surrogate pair (the escape
    # takes every hex digit that follows and keeps the last four, so a blank
    # or non-hex letter must end it). UTF-8 cannot carry such a half: the entry is skipped at load, not
    # saved as U+FFFD. A whole pair and an escape running into more hex
    # digits (\xdc00b is U+C00B) are ordinary text.
    s["history-lone-surrogates"] = SETTINGS_OK + (
        b"km3=a\\xdc00 b\nkm4=\\xd800\nkm5=x\\xdc00\\xd800y\n"
        b"km6=\\xd83d\\xde00 pair\nkm7=a\\xdc00b\nkm8=z\\xdfffz\n")
    # Damaged files (a section header without its bracket): the values
    # before the damage are whole, or they are not.
    s["damaged-usable"] = SETTINGS_OK + b"[Broken\nkm3=after\n"
    s["damaged-first-line"] = b"[Broken\n" + SETTINGS_OK
    s["damaged-missing-speed"] = b"[General]\nport=COM2\npnum=2\n[Other\nspeed=4800\n"
    s["utf8-and-latin1"] = ("[General]\nport=COM1\nspeed=9600\npnum=1\nmod=IC-746\nadr=86\n"
                            "km0=\u00e4\u00f6\u00fc \u20ac\n").encode() + b"km1=\xe4\xf6\n"
    return s


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("receiver", receiver_seeds())
    write("settings", settings_seeds())

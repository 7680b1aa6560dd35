#!/usr/bin/env python3
"""Writes the seed corpus of the fuzzers under fuzz/corpus/: hostile samples
and parameters (NaN, infinities, signed zeros, subnormals, the largest
doubles, equal values, 2^53 and its neighbour, counts beyond the int range)
and ordinary ones, in the code that fuzz/fuzz_input.h reads, and hostile
texts for the sample reader.

    python3 fuzz/make_corpus.py        # (re)writes its files in fuzz/corpus/

The files are named after the call and the sample they hold; a rewrite
gives the same files, and leaves any other file in the folders alone."""

import math
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The hostile values of fuzz_input.h, in their order there.
HOSTILE = [
    math.nan, math.inf, -math.inf, 0.0, -0.0, 1.0, -1.0, 0.5, 2.0,
    2.2250738585072014e-308, 5e-324, 4e-309, 1.7976931348623157e308, -1.7976931348623157e308,
    2.220446049250313e-16, 9007199254740992.0, 9007199254740994.0, 1e-300, 1e300,
    2147483647.0, 2147483648.0, -2147483649.0, 3.141592653589793, 6.283185307179586,
    1e-8, 1e8, 3.4028234663852886e38, 0.1, 0.9999999999999999, 1.0000000000000002, 100.0, 1e-17,
]


def bits(x):
    return struct.pack(">d", x)


def value(x):
    """The shortest code of x: a hostile value, a small whole number, or its bits."""
    for i, h in enumerate(HOSTILE):
        if bits(h) == bits(x) or (math.isnan(h) and math.isnan(x)):
            return bytes([i])
    if x == int(x) and -64 <= x <= 63 and bits(x) != bits(-0.0):
        return bytes([int(x) + 64])
    return bytes([0xF0]) + bits(x)


def values(xs):
    return b"".join(value(x) for x in xs)


SAMPLES = {
    "empty": [],
    "nan": [math.nan],
    "inf": [1.0, math.inf, 2.0],
    "minus_inf": [1.0, -math.inf, 2.0],
    "zero": [0.0],
    "zeros": [0.0, -0.0, 0.0],
    "negative": [-1.0, 0.5, 2.0, 3.0],
    "one_value": [2.5],
    "equal_halves": [0.5] * 10,
    "equal_ones": [1.0] * 10,
    "extremes": [1e-300, 1e300],
    "largest": [1.7976931348623157e308, 1.7976931348623157e308, 1.0],
    "subnormal": [4e-309, 1.0, 2.0],
    "beyond_2_53": [9007199254740992.0, 9007199254740994.0],
    "beyond_int": [2147483648.0, 3.0, 1.0],
    "ordinary": [0.8, 1.7, 2.4, 0.3, 3.9, 1.1, 2.2, 0.9, 1.5, 5.3, 2.8, 0.6],
    "unit": [0.12, 0.5, 0.77, 0.31, 0.95, 0.05, 0.62, 0.44],
    "counts": [3, 0, 5, 2, 7, 4, 1, 3, 6, 2],
    "angles": [0.1, 6.2, 3.1, 0.2, 6.1, 3.3],
}

PARAMS = {
    "ordinary": [2.0, 3.0],
    "nan": [math.nan, math.nan],
    "zero": [0.0, 0.0],
    "negative": [-1.0, -2.0],
    "huge": [1e300, 1.7976931348623157e308],
    "tiny": [5e-324, 2.2250738585072014e-308],
    "int_max": [2147483647.0, 0.5],
    "half": [0.5, 0.5],
}


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def entry_count(source, array):
    """The number of entries of the table `array` in a fuzzer's source."""
    text = open(os.path.join(HERE, source)).read()
    body = text[text.index(array):]
    body = body[:body.index("\n};")]
    return len(re.findall(r"^    (?:STANDARD\(|HISTOGRAM\(|\{)", body, re.M))


def fits(folder):
    n = entry_count("fits_fuzzer.cpp", "const Entry kEntries[]")
    names = list(SAMPLES)
    for e in range(n):
        # Each call with an ordinary sample and two hostile ones.
        for k, s in enumerate(["ordinary", names[e % len(names)], names[(3 * e + 7) % len(names)]]):
            p = list(PARAMS.values())[(e + k) % len(PARAMS)]
            write(folder, "%02d_%s" % (e, s), bytes([e]) + values(p) + values(SAMPLES[s]))
    # The extreme-value fit of eleven equal values and one beside them: from
    # a starting rate of 2e7 its bracket search took 2e8 passes.
    write(folder, "evd_far_start", bytes.fromhex("160707a0a0a0a0a0a0a0a0a0a0a064a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0"))


def operations(folder):
    families = 29  # the 28 operation sets and the other scalar functions
    names = list(PARAMS)
    for fam in range(families):
        # The generator, a probability function and an interval, each at
        # parameters of its own.
        for k, fn in enumerate((0, 3 + fam % 4, 5 + fam % 3)):
            pname = names[(fam + 3 * k) % len(names)]
            b, c = PARAMS[pname]
            x, y = (0.5, 4.0) if pname == "ordinary" else (c, b)
            data = bytes([fam, fn]) + values([b, c, x, y]) + value(7.0)
            write(folder, "%02d_%d_%s" % (fam, fn, pname), data)


def statistics(folder):
    for routine in range(8):
        for s in ("ordinary", "equal_halves", "nan", "extremes", "subnormal", "empty", "largest"):
            fam = (routine * 5 + len(s)) % 27
            nbins = [0.0, 3.0, -1.0, 2.0][routine % 4]
            data = bytes([routine, fam]) + values([nbins, 2.0, 3.0]) + values(SAMPLES[s])
            write(folder, "%d_%s" % (routine, s), data)
    # chi_sqr_one over 2100 bins of a beta prime law reaching 9e15, where a
    # log density that lost its digits far above the mean kept every bin's
    # integration from settling (15 s for the call).
    write(folder, "7_betaprime_far_bins", bytes.fromhex("072d0c7e081008be09f5084311edd938fe0200febc0843"))


TEXTS = {
    "plain": b"1.5\n2.5\n3\n",
    "beyond_2_53": b"9007199254740992\n9007199254740994\n",
    "overflow": b"1e999\n-1e999\n2\n",
    "nan_inf": b"nan\ninf\n-inf\nNaN\n1\n",
    "header_bom_crlf": b"\xef\xbb\xbfvalue\r\n1\r\n2\r\n",
    "fields": b"1,2;3  4\t5\n,,;\n6,\n",
    "decimal_commas": b"1;2,5\n3;4,75\n",
    "comments": b"# a comment\n1 # two\n\n\n3\n",
    "nul_bytes": b"1\x002\n3\n",
    "no_newline": b"42",
    "long_token": b"1" * 3000 + b"\n2\n",
    "garbage": b"\xff\xfe\x80abc\n1\n",
    "signs": b"+1\n-0\n--2\n.5\n5.\n1e-400\n",
    "empty": b"",
    "only_newlines": b"\n\n\r\n",
}


def reader(folder):
    for name, text in TEXTS.items():
        for flags in (0, 4 | 8, 1 | 8, 2):
            write(folder, "%s_%d" % (name, flags), bytes([flags]) + text)


def main():
    corpus = os.path.join(HERE, "corpus")
    for name, make in (("fits_fuzzer", fits), ("operations_fuzzer", operations),
                       ("statistics_fuzzer", statistics), ("reader_fuzzer", reader)):
        folder = os.path.join(corpus, name)
        make(folder)
        print("%-18s %4d files" % (name, len(os.listdir(folder))))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The tool's whole-process cost of a full-size PNG against the same picture as BMP.

For each bench stream, runs `framelift --format bmp` and `--format png` (of one or two builds of
the tool) N times, interleaved, and prints the medians, the median of the paired PNG / BMP ratios
and, with two builds, the median of the paired second / first PNG ratios, with the files' sizes.

  python3 bench/png_ratio.py [--runs N] [--cores 0,1|all] [--bench DIR --streams A,B] TOOL [OTHER_TOOL]

Without --bench, the streams are the corpus fixtures of tests/data/corpus named below; the figures
in docs/tool_output.md were taken with --bench naming a folder of longer broadcast-like streams and
--streams their names (b_1080_intra1.m2v, b_1080i_ibbp.m2v, ...).
"""
import argparse
import os
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

CORPUS = Path(__file__).resolve().parents[1] / "tests/data/corpus"
STREAMS = ["m2_1080_30.m2v", "m2_422.m2v", "m2_576i_frame.m2v", "m2_576p_ipb.m2v", "m1_sif_ippp.m1v"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--cores", default="all", help="a taskset CPU list, or all")
    parser.add_argument("--bench", default=str(CORPUS), help="folder of the streams")
    parser.add_argument("--streams", default=",".join(STREAMS))
    parser.add_argument("tools", nargs="+")
    args = parser.parse_args()
    prefix = [] if args.cores == "all" else ["taskset", "-c", args.cores]
    out = tempfile.mkdtemp()

    def timed(command):
        start = time.perf_counter()
        subprocess.run(prefix + command, check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start

    header = "stream bmp_ms" + "".join(f" png{i}_ms png{i}/bmp" for i in range(len(args.tools)))
    print(header + (" png1/png0" if len(args.tools) > 1 else "") + " bytes")
    for stream in args.streams.split(","):
        source = os.path.join(args.bench, stream)
        bmp, png = [], [[] for _ in args.tools]
        for _ in range(args.runs):
            bmp.append(timed([args.tools[0], "--format", "bmp", source, "-o", f"{out}/p.bmp"]))
            for i, tool in enumerate(args.tools):
                png[i].append(timed([tool, "--format", "png", source, "-o", f"{out}/p{i}.png"]))
        line = f"{stream} {statistics.median(bmp) * 1000:.2f}"
        for times in png:
            ratio = statistics.median(p / b for p, b in zip(times, bmp))
            line += f" {statistics.median(times) * 1000:.2f} {ratio:.2f}"
        if len(args.tools) > 1:
            line += f" {statistics.median(b / a for a, b in zip(png[0], png[1])):.3f}"
        line += " " + " ".join(str(os.path.getsize(f"{out}/p{i}.png")) for i in range(len(args.tools)))
        print(line, flush=True)


if __name__ == "__main__":
    main()

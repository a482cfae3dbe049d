#!/usr/bin/env python3
"""Our engine against Debian's fluidsynth, same SoundFont, same MIDI, one pinned core.

Scenarios (MIDI files written here, played by both sides):
  organ  256 held notes of FluidR3_GM's church organ (program 19): keys 33-96 on channels
         1-4 (one layer per channel on our side, so no pool steals), 20 s, effects off.
  gig    piano, strings, slow strings and synth strings (programs 0, 48, 49, 50) on
         channels 1-4 playing a seeded, pedalled 60 s performance, effects on (ours: the
         reverb, delay and chorus sends with the limiter; fluidsynth: its reverb and chorus).

Each side's figure is its render minus its render of the same file without notes (for
fluidsynth that removes start-up and SoundFont loading; ours times its render alone). Rounds
interleave the sides (and an optional baseline build of ours), so that load from other work
on the machine falls on all of them alike; medians and the spread across rounds are printed.

  bench/against-fluidsynth.py --bench build-rel/bench/mvs_bench_performance [--rounds 7]
      [--cpu N] [--baseline OTHER/mvs_bench_performance] [--only organ|gig]

Needs fluidsynth, fluid-soundfont-gm and python3 (scripts/install-deps.sh --with-bench).
"""
import argparse
import json
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

RATE = 48000
BLOCK = 256
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
TICKS = 480  # per quarter note; 120 bpm, so one tick is 1/960 s


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def write_midi(path, events, end_seconds):
    """events: (seconds, bytes) pairs; one track, 120 bpm."""
    to_tick = lambda s: int(round(s * TICKS * 2))
    events = sorted(events, key=lambda e: (to_tick(e[0]), e[1][0] & 0xF0 == 0x90))
    track = bytearray()
    now = 0
    for seconds, message in events:
        tick = to_tick(seconds)
        track += variable_length(tick - now) + message
        now = tick
    track += variable_length(to_tick(end_seconds) - now) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def programs(channel_programs):
    return [(0.0, bytes([0xC0 | ch, p])) for ch, p in enumerate(channel_programs)]


def organ(notes):
    events = programs([19] * 4)
    if notes:
        for ch in range(4):
            for key in range(33, 97):
                events.append((0.0, bytes([0x90 | ch, key, 100])))
                events.append((20.0, bytes([0x80 | ch, key, 0])))
    return events, 20.0


def gig(notes):
    """A pedalled performance: a chord every 2 s on all four channels, a melody on the piano."""
    events = programs([0, 48, 49, 50])
    if not notes:
        return events, 60.0
    rnd = random.Random(14)
    roots = [48, 53, 55, 50, 57, 52, 55, 48]
    t = 0.0
    bar = 0
    while t < 58.0:
        root = roots[bar % len(roots)]
        chord = [root - 12, root, root + 4 if bar % 2 == 0 else root + 3, root + 7, root + 12]
        for ch in range(4):
            events.append((t, bytes([0xB0 | ch, 64, 0])))            # pedal up ...
            events.append((t + 0.05, bytes([0xB0 | ch, 64, 127])))   # ... and down again
            for key in chord:
                velocity = 60 + rnd.randrange(50)
                events.append((t + 0.01 * rnd.random(), bytes([0x90 | ch, key, velocity])))
                events.append((t + 1.9, bytes([0x80 | ch, key, 0])))
        for step in range(16):  # sixteenth notes on the piano, pedal-held
            key = root + 12 + rnd.choice([0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 19, 21, 24])
            start = t + step * 0.125
            events.append((start, bytes([0x90, key, 70 + rnd.randrange(50)])))
            events.append((start + 0.1, bytes([0x80, key, 0])))
        t += 2.0
        bar += 1
    for ch in range(4):
        events.append((58.5, bytes([0xB0 | ch, 64, 0])))
    return events, 60.0


SCENARIOS = {
    "organ": dict(make=organ, programs="19,19,19,19", effects=False),
    "gig": dict(make=gig, programs="0,48,49,50", effects=True),
}


def pinned(cpu, command, env=None):
    start = time.perf_counter()
    done = subprocess.run(["taskset", "-c", str(cpu)] + command, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    return time.perf_counter() - start, done


def fluidsynth_seconds(cpu, midi, effects):
    command = ["fluidsynth", "-n", "-i", "-q", "-F", "/dev/null", "-T", "raw", "-r", str(RATE),
               "-z", str(BLOCK), "-o", "synth.cpu-cores=1", "-o", "synth.polyphony=4096",
               "-o", "synth.reverb.active=" + ("1" if effects else "0"),
               "-o", "synth.chorus.active=" + ("1" if effects else "0"), SOUNDFONT, midi]
    seconds, done = pinned(cpu, command)
    if done.returncode != 0:
        sys.exit("fluidsynth failed: " + done.stderr)
    return seconds


def ours(cpu, bench, midi, scenario):
    env = dict(os.environ, MVS_PERF_SF2=SOUNDFONT, MVS_PERF_MIDI=midi, MVS_PERF_PROGRAMS=scenario["programs"],
               MVS_PERF_EFFECTS="1" if scenario["effects"] else "0")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        # The JSON is written before exit, so a fault in the process's teardown loses nothing.
        _, done = pinned(cpu, [bench, "--benchmark_filter=^BM_Performance", "--benchmark_out=" + out.name,
                               "--benchmark_out_format=json"], env)
        try:
            run = json.load(open(out.name))["benchmarks"][0]
        except (ValueError, KeyError, IndexError):
            sys.exit("%s failed: %s" % (bench, done.stderr[-2000:]))
    if "error_message" in run:
        sys.exit("%s: %s" % (bench, run["error_message"]))
    return run["render_s"], int(run["voices_peak"])


def spread(values):
    return "median %8.3f  min %8.3f  max %8.3f" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", required=True, help="our mvs_bench_performance (a Release build)")
    parser.add_argument("--baseline", help="another build of it, measured in the same rounds")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--only", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    for tool in ("fluidsynth", "taskset"):
        if shutil.which(tool) is None:
            sys.exit(tool + " is missing: scripts/install-deps.sh --with-bench")
    if not os.path.exists(SOUNDFONT):
        sys.exit(SOUNDFONT + " is missing: scripts/install-deps.sh --with-bench")

    builds = [("ours", args.bench)] + ([("baseline", args.baseline)] if args.baseline else [])
    folder = tempfile.mkdtemp(prefix="mvs-vs-fluidsynth-")
    for name in [args.only] if args.only else list(SCENARIOS):
        scenario = SCENARIOS[name]
        full, empty = os.path.join(folder, name + ".mid"), os.path.join(folder, name + "-empty.mid")
        events, length = scenario["make"](True)
        write_midi(full, events, length)
        events, length = scenario["make"](False)
        write_midi(empty, events, length)

        results = {side: [] for side in ["fluidsynth"] + [b for b, _ in builds]}
        voices = 0
        for r in range(args.rounds):
            steps = ["fluidsynth"] + [b for b, _ in builds]
            if r % 2 == 1:
                steps.reverse()
            for side in steps:
                if side == "fluidsynth":
                    a = fluidsynth_seconds(args.cpu, full, scenario["effects"])
                    b = fluidsynth_seconds(args.cpu, empty, scenario["effects"])
                else:
                    bench = dict(builds)[side]
                    a, v = ours(args.cpu, bench, full, scenario)
                    b, _ = ours(args.cpu, bench, empty, scenario)
                    voices = max(voices, v) if side == "ours" else voices
                results[side].append((a, b))
            print("%s round %d: " % (name, r + 1)
                  + "  ".join("%s %.3f s" % (s, results[s][-1][0] - results[s][-1][1]) for s in results), flush=True)

        print("\n== %s: %.0f s of audio, %d voices at most on our side ==" % (name, length, voices))
        net = {s: [max(a - b, 1e-9) for a, b in results[s]] for s in results}
        for side in results:
            realtime = [length / x for x in net[side]]
            line = "%-10s render s: %s   real-time x: %s" % (side, spread(net[side]), spread(realtime))
            if name == "organ":
                rates = [voices * length * RATE / x / 1e6 for x in net[side]]
                line += "   M voice-samples/s: " + spread(rates)
            print(line)
        for side, _ in builds:
            # Ratios per round (same round, same machine load), then their median and spread.
            ratios = [f / o for f, o in zip(net["fluidsynth"], net[side])]
            print("%-10s / fluidsynth speed: %s" % (side, spread(ratios)))
        print(flush=True)


if __name__ == "__main__":
    main()

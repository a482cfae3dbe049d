#!/usr/bin/env python3
"""measure-pitch.py <expected Hz> <folder>...: the pitch of the first WAV in each folder.

Each rendering strikes one note twice a second; the pitch is taken by autocorrelation over the
loudest tenth of a second of channel 0. Exits 1 unless every folder holds a rendering within 2% of
the expected pitch (a semitone is 6%)."""
import glob
import struct
import sys
import wave


def samples(path):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        raw = w.readframes(w.getnframes())
    step = channels * width
    out = []
    for i in range(0, len(raw) - step + 1, step):
        frame = raw[i:i + width]
        if width == 2:
            out.append(struct.unpack("<h", frame)[0] / 32768.0)
        elif width == 3:
            out.append(int.from_bytes(frame, "little", signed=True) / 8388608.0)
        elif width == 4:
            out.append(struct.unpack("<i", frame)[0] / 2147483648.0)
        else:
            raise SystemExit(f"{path}: {width}-byte samples")
    return rate, out


def pitch(rate, x):
    window = rate // 10
    if len(x) < 2 * window:
        return 0.0
    best = max(range(0, len(x) - window, window // 4), key=lambda s: sum(v * v for v in x[s:s + window]))
    seg = x[best:best + window]
    if max(abs(v) for v in seg) < 1e-3:
        return 0.0
    lags = range(rate // 1500, rate // 150)
    corr = {lag: sum(seg[i] * seg[i + lag] for i in range(window - lag)) for lag in lags}
    lag = max(corr, key=corr.get)
    # Sub-sample peak by a parabola through the neighbours.
    a, b, c = corr.get(lag - 1, corr[lag]), corr[lag], corr.get(lag + 1, corr[lag])
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    return rate / (lag + shift)


def main():
    expected = float(sys.argv[1])
    failures = 0
    for folder in sys.argv[2:]:
        files = sorted(glob.glob(folder + "/*.wav"))
        if not files:
            print(f"{folder}: no rendering")
            failures += 1
            continue
        rate, x = samples(files[0])
        found = pitch(rate, x)
        ok = abs(found - expected) <= 0.02 * expected
        failures += 0 if ok else 1
        print(f"{files[0]}: {found:.1f} Hz ({'ok' if ok else 'WRONG'}, expected {expected:.1f})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

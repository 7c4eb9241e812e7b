#!/usr/bin/python3
"""Writes zero_phase_filter_cases.h: the zero-phase Butterworth filter's
expected outputs, computed independently of the converter by SciPy (Debian
python3-scipy): the second-order sections of butter(4, ...), applied by sosfilt
from rest, forward and then on the reversed output, in doubles.

    tests/zero_phase_filter_cases.py > tests/zero_phase_filter_cases.h

The inputs are float32, as the converter's samples are; they are written with
nine significant digits, which give each float back exactly.
"""

import sys

import numpy as np
import scipy
from scipy import signal


def impulse(n, at):
    x = np.zeros(n)
    x[at] = 1.0
    return x


def step(n, at):
    x = np.zeros(n)
    x[at:] = 1.0
    return x


def noise(n, seed):
    return np.random.default_rng(seed).uniform(-1.0, 1.0, n)


def sines(n, dt, frequencies):
    t = np.arange(n) * dt
    return sum(np.sin(2.0 * np.pi * f * t + k) for k, f in enumerate(frequencies))


def ricker(n, dt, frequency, at):
    t = (np.arange(n) - at) * dt
    a = (np.pi * frequency * t) ** 2
    return (1.0 - 2.0 * a) * np.exp(-a)


def chirp(n, dt, f0, f1):
    t = np.arange(n) * dt
    return signal.chirp(t, f0, t[-1], f1)


# name, kind, corners (Hz), sampling interval (s), amplitude, signal
CASES = [
    ("LowpassImpulse", "lowpass", (1.0,), 0.01, 1.0, impulse(200, 100)),
    ("LowpassNearNyquistNoise", "lowpass", (20.0,), 0.02, 3.5e-4, noise(160, 1)),
    ("LowpassSlowStep", "lowpass", (0.05,), 0.1, 2.0e3, step(300, 20)),
    ("HighpassTwoSines", "highpass", (0.5,), 0.05, 1.0, sines(200, 0.05, (0.2, 3.0))),
    ("HighpassRicker", "highpass", (10.0,), 0.004, 7.0e-6, ricker(256, 0.004, 15.0, 100)),
    ("HighpassOffsetFromStart", "highpass", (5.0,), 0.01, 1.0, np.ones(150)),
    ("BandpassNoise", "bandpass", (0.1, 1.0), 0.05, 1.0, noise(300, 2)),
    ("BandpassChirp", "bandpass", (2.0, 8.0), 0.01, 1.0e2, chirp(256, 0.01, 0.5, 30.0)),
    ("BandpassWideImpulse", "bandpass", (1.0, 24.0), 0.02, 1.0, impulse(128, 40)),
    ("BandpassNarrowLowSines", "bandpass", (0.02, 0.05), 0.2, 1.0, sines(300, 0.2, (0.03, 0.5))),
    ("LowpassOneSample", "lowpass", (2.0,), 0.01, 1.0, np.array([0.75])),
    ("HighpassTwoSamples", "highpass", (2.0,), 0.01, 1.0, np.array([1.0, -0.5])),
    ("BandpassThreeSamples", "bandpass", (2.0, 5.0), 0.01, 1.0, np.array([0.0, 1.0, 0.25])),
]


def zero_phase(kind, corners, dt, x):
    band = corners[0] if len(corners) == 1 else list(corners)
    sos = signal.butter(4, band, btype=kind, fs=1.0 / dt, output="sos")
    forward = signal.sosfilt(sos, x)
    return signal.sosfilt(sos, forward[::-1])[::-1]


def literal(text):
    return text if "." in text or "e" in text else text + ".0"


def numbers(values, digits, suffix):
    texts = [literal(f"{v:.{digits}g}") + suffix for v in values]
    lines, line = [], "    "
    for text in texts:
        if len(line) + len(text) + 2 > 100:
            lines.append(line.rstrip())
            line = "    "
        line += text + ", "
    lines.append(line.rstrip())
    return "\n".join(lines)


def main():
    out = sys.stdout
    out.write("// Written by tests/zero_phase_filter_cases.py with SciPy "
              f"{scipy.__version__}; do not edit.\n")
    out.write("#pragma once\n\n#include \"processing/zero_phase_filter.h\"\n\n"
              "#include <span>\n\nnamespace zk::filter_cases {\n\n")
    for name, kind, corners, dt, amplitude, shape in CASES:
        x = (amplitude * shape).astype(np.float32)
        y = zero_phase(kind, corners, dt, x.astype(np.float64))
        out.write(f"inline constexpr float k{name}Input[] = {{\n{numbers(x, 9, 'f')}\n}};\n")
        out.write(f"inline constexpr double k{name}Output[] = {{\n{numbers(y, 17, '')}\n}};\n\n")
    out.write("struct Case {\n  const char *name;\n  FilterBand band;\n  double samplingInterval;\n"
              "  std::span<const float> input;\n  std::span<const double> output;\n};\n\n")
    out.write("inline constexpr Case kCases[] = {\n")
    for name, kind, corners, dt, _, _ in CASES:
        high = corners[1] if len(corners) == 2 else 0.0
        out.write(f"    {{\"{name}\", {{FilterKind::{kind}, {corners[0]!r}, {high!r}}}, {dt!r},\n"
                  f"     k{name}Input, k{name}Output}},\n")
    out.write("};\n\n} // namespace zk::filter_cases\n")


if __name__ == "__main__":
    main()

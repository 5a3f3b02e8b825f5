#!/usr/bin/env python3
"""Writes the game's sound clips under assets/Sounds: effects by name, the five folders of
interchangeable clips, and the music. Every clip is synthesised here (noise, tones, envelopes), so
the repository owns every byte. Mono, 22050 Hz, 16-bit PCM WAV; the same bytes on every run.

    tools/gen_sounds.py [ASSETS_DIR]     (default: assets/ of the checkout)
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


# The mix: how far below the common peak a clip is written, in dB. The king's grunt comes every five or
# six seconds and is heard everywhere alike (flat); it sits under the bites and shots heard near him.
LEVELS_DB = {"KingIdles": -8.0}


def write(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    level = LEVELS_DB.get(os.path.basename(os.path.dirname(path)), 0.0)
    scale = 0.85 * 32767 / peak * 10 ** (level / 20)  # every clip peaks at the same level, less its mix level
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def envelope(i, n, attack=0.01, release=0.2):
    """Linear attack, exponential body, linear release, in [0, 1]."""
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    rest = (n - i) / RATE
    r = min(1.0, rest / release) if release > 0 else 1.0
    return a * r


def gunshot(rng):
    n = int(0.35 * RATE)
    out, low = [], 0.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        low += 0.25 * (noise - low)  # a little body under the crack
        crack = noise * math.exp(-t * 40)
        boom = low * math.exp(-t * 9) * 1.6 + math.sin(2 * math.pi * 70 * t) * math.exp(-t * 14) * 0.6
        out.append(crack + boom)
    return out


def growl(rng, base, length, bend, rough, vibrato=6.0):
    """A voiced growl: a buzzy tone whose pitch bends by `bend` over the clip, with breath noise."""
    n = int(length * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = base * (1 + bend * t / length) * (1 + 0.04 * math.sin(2 * math.pi * vibrato * t))
        phase += 2 * math.pi * f / RATE
        buzz = sum(math.sin(k * phase) / k for k in range(1, 7))
        out.append((buzz + rough * rng.uniform(-1, 1)) * envelope(i, n, 0.04, 0.15))
    return out


def scream(rng, start, end, length):
    n = int(length * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = start + (end - start) * (t / length) ** 0.7
        f *= 1 + 0.03 * math.sin(2 * math.pi * 9 * t)
        phase += 2 * math.pi * f / RATE
        tone = math.sin(phase) + 0.4 * math.sin(2 * phase) + 0.2 * math.sin(3 * phase)
        out.append((tone + 0.15 * rng.uniform(-1, 1)) * envelope(i, n, 0.02, 0.12))
    return out


def crunch(rng, length, crackles):
    """Wet bites: a few short noise bursts over a low thud."""
    n = int(length * RATE)
    out = [0.0] * n
    for i in range(n):
        t = i / RATE
        out[i] = math.sin(2 * math.pi * 95 * t) * math.exp(-t * 22)
    for _ in range(crackles):
        at = rng.randrange(0, n // 2)
        size = rng.randrange(RATE // 200, RATE // 60)
        gain = rng.uniform(0.5, 1.0)
        for j in range(size):
            if at + j < n:
                out[at + j] += gain * rng.uniform(-1, 1) * (1 - j / size)
    return out


def music(length):
    """A short looping tune: bass on the beat, a plucked minor line above."""
    n = int(length * RATE)
    notes = [57, 60, 64, 62, 60, 57, 55, 57]  # MIDI notes, one per half second
    bass = [45, 45, 43, 43]
    out = []
    for i in range(n):
        t = i / RATE
        step = int(t / 0.5) % len(notes)
        local = t % 0.5
        f = 440 * 2 ** ((notes[step] - 69) / 12)
        fb = 440 * 2 ** ((bass[int(t / 1.0) % len(bass)] - 69) / 12)
        lead = math.sin(2 * math.pi * f * t) * math.exp(-local * 6)
        low = math.sin(2 * math.pi * fb * t) * 0.5
        edge = min(1.0, t / 0.01, (length - t) / 0.01)  # no click where the loop joins
        out.append((lead + low) * edge)
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
    sounds = os.path.join(root, "Sounds")
    eff = os.path.join(sounds, "Effects")
    rng = random.Random(9)
    clips = {
        os.path.join(eff, "GunShot.wav"): gunshot(rng),
        os.path.join(eff, "KingIdles", "KingIdle0.wav"): growl(rng, 70, 0.7, -0.25, 0.35),
        os.path.join(eff, "KingIdles", "KingIdle1.wav"): growl(rng, 62, 0.8, 0.15, 0.4, 4.5),
        os.path.join(eff, "KingIdles", "KingIdle2.wav"): growl(rng, 78, 0.6, -0.4, 0.3, 7.5),
        os.path.join(eff, "PeopleDeaths", "PeopleDeath0.wav"): scream(rng, 950, 420, 0.55),
        os.path.join(eff, "PeopleDeaths", "PeopleDeath1.wav"): scream(rng, 780, 300, 0.6),
        os.path.join(eff, "ZombieCrunches", "ZombieCrunch0.wav"): crunch(rng, 0.3, 4),
        os.path.join(eff, "ZombieCrunches", "ZombieCrunch1.wav"): crunch(rng, 0.25, 3),
        os.path.join(eff, "ZombieCrunches", "ZombieCrunch2.wav"): crunch(rng, 0.35, 5),
        os.path.join(eff, "ZombieDeaths", "ZombieDeath0.wav"): growl(rng, 110, 0.6, -0.6, 0.5, 3),
        os.path.join(eff, "ZombieDeaths", "ZombieDeath1.wav"): growl(rng, 95, 0.7, -0.5, 0.6, 2.5),
        os.path.join(eff, "ZombieIdles", "ZombieIdle0.wav"): growl(rng, 85, 0.6, 0.1, 0.45, 5),
        os.path.join(eff, "ZombieIdles", "ZombieIdle1.wav"): growl(rng, 100, 0.5, -0.2, 0.5, 6),
        os.path.join(sounds, "Musics", "Theme.wav"): music(4.0),
    }
    for path, samples in clips.items():
        write(os.path.normpath(path), samples)
    total = sum(os.path.getsize(os.path.normpath(p)) for p in clips)
    print(f"gen_sounds: {len(clips)} clips, {total} bytes under {os.path.normpath(sounds)}")


if __name__ == "__main__":
    main()

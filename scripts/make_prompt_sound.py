#!/usr/bin/env python3
"""Writes the bubble tips' prompt sound: a short falling pop of our own.

Run from the repository root: python3 scripts/make_prompt_sound.py
"""
import math
import os
import struct
import wave

RATE = 22050


def main():
    frames = bytearray()
    count = int(RATE * 0.12)
    for i in range(count):
        t = i / RATE
        envelope = math.exp(-t * 40)
        value = envelope * math.sin(2 * math.pi * (900 - 2500 * t) * t)
        frames += struct.pack("<h", int(value * 12000))
    os.makedirs(os.path.join("res", "Audios"), exist_ok=True)
    with wave.open(os.path.join("res", "Audios", "PopVoice.wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()

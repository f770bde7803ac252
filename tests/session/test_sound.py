#!/usr/bin/python3
"""session.sound: what the program plays is heard, when it should be.

The program plays into a private PulseAudio server whose null sink is
recorded; the cases click as a person would and look for the sound's onset
and for silence in the recording.
"""
import math
import os
import struct
import sys
import time

from session_harness import (
    SessionTest, SoundServer, click_at, double_click_at, main, move_to, wait_until, xdotool)

RATE = 44100
SECTOR_BYTES = 2352
SECTOR_FRAMES = 588
# A loud sample: well above the recording's noise floor, below clipping.
LOUD = 1500
# The synthesizer plays a piano note well above this.
MIDI_LOUD = 300
# Length of the MIDI scale: eight quarter notes at 120 bpm.
SCALE_S = 4.0
# How late a Play may be heard after the click.
PLAY_LATENCY_S = 0.2


def tone_frames(seconds, freq=440.0, amplitude=12000):
    frames = int(seconds * RATE)
    out = bytearray()
    for i in range(frames):
        v = int(amplitude * math.sin(2 * math.pi * freq * i / RATE))
        out += struct.pack("<hh", v, v)
    return bytes(out)


def silence_frames(seconds):
    return bytes(int(seconds * RATE) * 4)


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def midi_file(events, declared_extra=0):
    """A format 0 file at 96 ticks per quarter, 120 bpm (a tick = 5.2 ms)."""
    track = bytes(events)
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96)
    return header + b"MTrk" + struct.pack(">I", len(track) + declared_extra) + track


def scale_events(between):
    """A C major scale, a note every quarter; `between(i)` gives bytes put
    after each note-off, and every note after the first leaves out its
    status byte (running status)."""
    notes = [60, 62, 64, 65, 67, 69, 71, 72]
    ev = bytearray(var_len(0) + bytes([0xC0, 0]))  # piano
    for i, n in enumerate(notes):
        ev += var_len(0) + (bytes([0x90]) if i == 0 else b"") + bytes([n, 127])
        ev += var_len(96) + bytes([n, 0])  # note off as velocity 0, running status
        ev += between(i)
    return ev


END_OF_TRACK = var_len(0) + bytes([0xFF, 0x2F, 0])


def midi_running_status_across_meta():
    text = b"scale"
    return midi_file(scale_events(lambda i: var_len(0) + bytes([0xFF, 0x01, len(text)]) + text)
                     + END_OF_TRACK)


def midi_running_status_across_sysex():
    # A GM reset, then the notes go on without a status byte.
    sysex = bytes([0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7])
    return midi_file(scale_events(lambda i: var_len(0) + sysex) + END_OF_TRACK)


def midi_missing_byte():
    # The track's declared length counts one byte more than it holds, and
    # the end-of-track event is missing.
    return midi_file(scale_events(lambda i: b""), declared_extra=1)


class Sound(SessionTest):

    def setUp(self):
        super().setUp()
        self.sound = SoundServer(self.session).start()

    def page(self, name):
        click_at(*self.main.find(role="page tab", name=name, states=("showing",)).center)

    def button(self, name):
        return self.main.find(role="push button", name=name, states=("showing",))

    def test_cd_play_after_next_is_heard_at_once(self):
        # Track 1: 2 s of silence; track 2: a tone from its first sample.
        cd = self.session.c_path("CD")
        os.makedirs(cd)
        with open(os.path.join(cd, "disc.bin"), "wb") as f:
            f.write(silence_frames(2.0))
            f.write(tone_frames(4.0))
        with open(os.path.join(cd, "disc.cue"), "w") as f:
            f.write('FILE "disc.bin" BINARY\n'
                    '  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n'
                    '  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n')
        os.symlink(os.path.join(cd, "disc.cue"),
                   os.path.join(self.session.prefix, "dosdevices", "d::"))
        self.launch()
        self.page("CD Audio")
        click_at(*self.button("Start CD").center)
        wait_until(lambda: self.main.find(name="Current CD track 1", states=("showing",)),
                   what="track 1 shown")
        time.sleep(0.5)
        click_at(*self.button("Next").center)
        wait_until(lambda: self.button("Play").states and "enabled" in self.button("Play").states,
                   what="Play enabled after Next")
        # The disc sits stopped at track 2 for a while, as a person reads
        # the display, then Play.
        stopped_at = time.monotonic()
        time.sleep(2.0)
        self.assertLess(self.sound.peak(stopped_at, time.monotonic()), LOUD,
                        "sound was heard while the disc stood stopped after Next")
        # The hand is on the button before the press is timed.
        move_to(*self.button("Play").center)
        pressed = time.monotonic()
        xdotool("click", "1")
        onset = self.sound.onset(pressed, timeout=5.0, threshold=LOUD)
        self.assertIsNotNone(onset, "nothing was heard within 5 s of Play")
        sys.stderr.write(f"track 2 heard {1000 * (onset - pressed):.0f} ms after Play\n")
        self.assertLess(onset - pressed, PLAY_LATENCY_S,
                        f"track 2 was heard {onset - pressed:.3f} s after Play")

    def test_midi_songs_with_tolerated_faults_are_heard(self):
        songs = {
            "CLEAN.MID": midi_file(scale_events(lambda i: b"") + END_OF_TRACK),
            "META.MID": midi_running_status_across_meta(),
            "SYSEX.MID": midi_running_status_across_sysex(),
            "SHORT.MID": midi_missing_byte(),
        }
        for name, data in songs.items():
            with open(os.path.join(self.pics, name), "wb") as f:
                f.write(data)
        self.launch()
        self.page("Music")
        unheard = {}
        for name in songs:
            item = wait_until(lambda: next(iter(self.shown_list("Files").find_all(
                role="list item", name=name)), None), what=f"{name} in the music files")
            started = time.monotonic()
            double_click_at(*self.item_point(item))
            # The scale lasts 4 s; let it end before the next song.
            time.sleep(max(0.0, started + SCALE_S + 1.0 - time.monotonic()))
            heard = self.sound.loud_times(started, MIDI_LOUD)
            span = heard[-1] - heard[0] if heard else 0.0
            if span < SCALE_S - 1.0:
                unheard[name] = f"heard for {span:.1f} s of {SCALE_S:.0f} s"
        self.assertEqual(unheard, {}, "songs not heard to their end")
        self.assert_no_box("playing songs that can be heard")


if __name__ == "__main__":
    main()

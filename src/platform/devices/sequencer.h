// The sequencer device's rendering on its own: the sound of a MIDI song as
// the device plays it, for checking what is heard against the tempo map.
#pragma once

#include "platform/devices/audio_output.h"
#include "platform/status.h"

#include <QByteArray>
#include <memory>

namespace gb {

// A producer of the song's sound (44.1 kHz stereo), cut at its length; the
// reason when the bytes are no song or no SoundFont is installed.
Expected<std::unique_ptr<AudioProducer>> createMidiProducer(const QByteArray& fileBytes);

} // namespace gb

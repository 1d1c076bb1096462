#pragma once
// A short WAV file for tests of the simulated microphone: 16-bit PCM, a quiet tone.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/files.h"

namespace testing_fixtures {

inline void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// seconds of a 440 Hz tone at the rate, on every channel.
inline void write_wav(const std::filesystem::path& path, double seconds, int rate = 16000,
                      int channels = 1) {
  const auto frames = static_cast<std::uint32_t>(seconds * rate);
  const std::uint32_t data = frames * channels * 2;
  std::string wav = "RIFF";
  put_le(wav, 36 + data, 4);
  wav += "WAVEfmt ";
  put_le(wav, 16, 4);
  put_le(wav, 1, 2);  // PCM
  put_le(wav, channels, 2);
  put_le(wav, rate, 4);
  put_le(wav, rate * channels * 2, 4);
  put_le(wav, channels * 2, 2);
  put_le(wav, 16, 2);
  wav += "data";
  put_le(wav, data, 4);
  for (std::uint32_t f = 0; f < frames; ++f) {
    auto sample = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * f / rate));
    for (int c = 0; c < channels; ++c) put_le(wav, static_cast<std::uint16_t>(sample), 2);
  }
  base::files::write_atomic(path, wav);
}

}  // namespace testing_fixtures

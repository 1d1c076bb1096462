#include "platform/speech/microphone.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform::audio {
namespace {

// The project's libraries read no audio files, and the simulated microphone needs only the
// plain RIFF layout of uncompressed PCM, so the few fields are read here.
std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}

base::Json settings() { return read_sim_object(sim_dir() / "microphone.json"); }

std::filesystem::path wav_path(const base::Json& s) {
  auto wav = s.find("wav");
  if (wav != s.end() && wav->is_string()) return wav->get<std::string>();
  return sim_dir() / "microphone.wav";
}

// One output frame's sample for a channel, read from the source at a fractional frame.
float sample_at(const PCMBuffer& in, double frame, int channel, int out_channels) {
  std::size_t f0 = static_cast<std::size_t>(frame);
  std::size_t f1 = std::min(f0 + 1, in.frameLength - 1);
  double t = frame - static_cast<double>(f0);
  auto value = [&](std::size_t f) {
    const int n = in.format.channels;
    if (out_channels == 1 && n > 1) {  // mixed down
      float sum = 0;
      for (int c = 0; c < n; ++c) sum += in.samples[f * n + c];
      return sum / static_cast<float>(n);
    }
    return in.samples[f * n + std::min(channel, n - 1)];
  };
  return static_cast<float>((1 - t) * value(f0) + t * value(f1));
}

}  // namespace

std::shared_ptr<PCMBuffer> PCMBuffer::make(const AudioFormat& format, std::size_t frameCapacity) {
  if (!format.valid() || frameCapacity == 0) return nullptr;
  auto buffer = std::make_shared<PCMBuffer>();
  buffer->format = format;
  buffer->frameCapacity = frameCapacity;
  buffer->samples.assign(frameCapacity * static_cast<std::size_t>(format.channels), 0.0f);
  return buffer;
}

std::unique_ptr<AudioConverter> AudioConverter::make(const AudioFormat& from,
                                                     const AudioFormat& to) {
  if (!from.valid() || !to.valid()) return nullptr;
  return std::unique_ptr<AudioConverter>(new AudioConverter(from, to));
}

AudioConverter::OutputStatus AudioConverter::convert(PCMBuffer& output, const InputBlock& input) {
  if (!(output.format == to_)) return OutputStatus::error;
  for (;;) {
    InputStatus status = InputStatus::noDataNow;
    auto in = input(status);
    if (status != InputStatus::haveData) {
      if (output.frameLength > 0) return OutputStatus::haveData;
      return status == InputStatus::endOfStream ? OutputStatus::endOfStream
                                                : OutputStatus::inputRanDry;
    }
    if (!in || !(in->format == from_)) return OutputStatus::error;
    if (in->frameLength == 0) continue;
    const double step = from_.sampleRate / to_.sampleRate;
    const std::size_t frames = static_cast<std::size_t>(
        static_cast<double>(in->frameLength) * to_.sampleRate / from_.sampleRate);
    for (std::size_t i = 0; i < frames && output.frameLength < output.frameCapacity; ++i) {
      double at = std::min(static_cast<double>(i) * step, static_cast<double>(in->frameLength - 1));
      for (int c = 0; c < to_.channels; ++c) {
        output.samples[output.frameLength * to_.channels + c] = sample_at(*in, at, c, to_.channels);
      }
      ++output.frameLength;
    }
  }
}

std::unique_ptr<Wav> read_wav(const std::filesystem::path& path) {
  auto bytes = base::files::read(path);
  if (!bytes || bytes->size() < 12 || bytes->compare(0, 4, "RIFF") != 0 ||
      bytes->compare(8, 4, "WAVE") != 0) {
    return nullptr;
  }
  const std::string& s = *bytes;
  int format_tag = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t at = 12;
  while (at + 8 <= s.size()) {
    std::string id = s.substr(at, 4);
    std::size_t size = le32(s, at + 4);
    std::size_t body = at + 8;
    if (body + size > s.size()) size = s.size() - body;  // a cut file keeps what it has
    if (id == "fmt " && size >= 16) {
      format_tag = le16(s, body);
      channels = le16(s, body + 2);
      rate = le32(s, body + 4);
      bits = le16(s, body + 14);
      if (format_tag == 0xFFFE && size >= 26) format_tag = le16(s, body + 24);  // extensible
    } else if (id == "data") {
      const bool pcm16 = format_tag == 1 && bits == 16;
      const bool float32 = format_tag == 3 && bits == 32;
      if ((!pcm16 && !float32) || channels <= 0 || rate == 0) return nullptr;
      auto wav = std::make_unique<Wav>();
      wav->format = {static_cast<double>(rate), channels,
                     pcm16 ? AudioFormat::Common::int16 : AudioFormat::Common::float32};
      const std::size_t width = bits / 8;
      const std::size_t count = size / width / channels * channels;
      wav->samples.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        std::size_t p = body + i * width;
        if (pcm16) {
          wav->samples.push_back(static_cast<std::int16_t>(le16(s, p)) / 32768.0f);
        } else {
          std::uint32_t raw = le32(s, p);
          float f;
          std::memcpy(&f, &raw, sizeof f);
          wav->samples.push_back(f);
        }
      }
      return wav;
    }
    at = body + size + (size & 1);
  }
  return nullptr;
}

struct AudioEngine::Impl {
  std::unique_ptr<Wav> wav;
  std::string startError;
  std::mutex mutex;  // guards tap and the thread's start and stop
  Tap tap;
  std::size_t bufferSize = 4096;
  std::thread player;
  std::shared_ptr<base::Event> stopping;

  // Hands the file to the tap a buffer at a time, each when its last frame has been "heard".
  static void play(const Wav& wav, std::size_t bufferSize, Tap tap,
                   std::shared_ptr<base::Event> stopping) {
    const int n = wav.format.channels;
    const std::size_t frames = wav.samples.size() / n;
    const double start = base::clock().monotonic();
    for (std::size_t first = 0; first < frames; first += bufferSize) {
      const std::size_t count = std::min(bufferSize, frames - first);
      const double due = start + static_cast<double>(first + count) / wav.format.sampleRate;
      const double wait = due - base::clock().monotonic();
      if (wait > 0 && stopping->wait(wait)) return;
      if (stopping->is_set()) return;
      auto buffer = PCMBuffer::make(wav.format, count);
      std::copy_n(wav.samples.begin() + static_cast<long>(first * n), count * n,
                  buffer->samples.begin());
      buffer->frameLength = count;
      tap(*buffer);
    }
  }
};

AudioEngine::AudioEngine() : impl_(std::make_unique<Impl>()) {
  base::Json s = settings();
  impl_->wav = read_wav(wav_path(s));
  if (auto e = s.find("startError"); e != s.end() && e->is_string()) {
    impl_->startError = e->get<std::string>();
  }
}

AudioEngine::~AudioEngine() { stop(); }

AudioFormat AudioEngine::inputFormat(int bus) const {
  if (bus != 0 || !impl_->wav) return {};
  return impl_->wav->format;
}

void AudioEngine::installTap(int bus, std::size_t bufferSize, const AudioFormat&, Tap tap) {
  if (bus != 0) return;
  std::lock_guard lock(impl_->mutex);
  impl_->tap = std::move(tap);
  impl_->bufferSize = bufferSize == 0 ? 4096 : bufferSize;
}

void AudioEngine::removeTap(int bus) {
  if (bus != 0) return;
  std::lock_guard lock(impl_->mutex);
  impl_->tap = nullptr;
}

void AudioEngine::start() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->startError.empty()) throw AudioError(impl_->startError);
  if (!impl_->wav) throw AudioError("The operation couldn't be completed. (no audio input device)");
  if (impl_->player.joinable() || !impl_->tap) return;
  impl_->stopping = std::make_shared<base::Event>();
  impl_->player = std::thread(Impl::play, std::cref(*impl_->wav), impl_->bufferSize, impl_->tap,
                              impl_->stopping);
}

void AudioEngine::stop() {
  std::thread player;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) impl_->stopping->set();
    player = std::move(impl_->player);
  }
  if (player.joinable()) player.join();
}

}  // namespace platform::audio

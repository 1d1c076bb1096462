#pragma once
// AVFoundation's audio side: PCM formats and buffers, a format converter, and an audio engine
// whose input node is the microphone with a tap on its output. The simulated Mac's microphone
// plays a WAV file in real time (on the process clock) and then goes quiet:
//   sim_dir()/microphone.wav                 the sound heard (16-bit or 32-bit float PCM)
//   sim_dir()/microphone.json (optional)     {"wav": "<another file>", "startError": "<text>"}
// Without a readable WAV file there is no microphone: the input format has no channels.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform::audio {

struct AudioFormat {
  enum class Common { float32, int16 };
  double sampleRate = 0;
  int channels = 0;
  Common common = Common::float32;
  bool valid() const { return sampleRate > 0 && channels > 0; }
  bool operator==(const AudioFormat&) const = default;
};

// Samples are kept interleaved as floats in [-1, 1] whatever the common format.
struct PCMBuffer {
  AudioFormat format;
  std::size_t frameCapacity = 0;
  std::size_t frameLength = 0;
  std::vector<float> samples;  // frameCapacity * channels

  // Nothing when the format is not valid or the capacity is 0.
  static std::shared_ptr<PCMBuffer> make(const AudioFormat& format, std::size_t frameCapacity);
};

// The input block's answer to a request for input.
enum class InputStatus { haveData, noDataNow, endOfStream };

class AudioConverter {
 public:
  // Nothing when either format cannot be converted.
  static std::unique_ptr<AudioConverter> make(const AudioFormat& from, const AudioFormat& to);

  using InputBlock = std::function<std::shared_ptr<const PCMBuffer>(InputStatus& status)>;
  enum class OutputStatus { haveData, inputRanDry, endOfStream, error };
  // Asks the block for input until it has no data now or ends, and appends the converted frames
  // to output (as many as its capacity holds).
  OutputStatus convert(PCMBuffer& output, const InputBlock& input);

 private:
  AudioConverter(AudioFormat from, AudioFormat to) : from_(from), to_(to) {}
  AudioFormat from_;
  AudioFormat to_;
};

struct AudioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AudioEngine {
 public:
  AudioEngine();
  ~AudioEngine();  // stops
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // The format of the input node's output on a bus: the microphone's.
  AudioFormat inputFormat(int bus) const;
  using Tap = std::function<void(const PCMBuffer& buffer)>;
  // The tap is called on the engine's own thread with buffers of bufferSize frames.
  void installTap(int bus, std::size_t bufferSize, const AudioFormat& format, Tap tap);
  void removeTap(int bus);
  void start();  // throws AudioError
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The samples of a WAV file (PCM 16-bit or 32-bit float); nothing when it is not one.
struct Wav {
  AudioFormat format;
  std::vector<float> samples;  // interleaved
};
std::unique_ptr<Wav> read_wav(const std::filesystem::path& path);

}  // namespace platform::audio

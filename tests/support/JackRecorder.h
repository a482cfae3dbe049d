#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

namespace mvs::test
{
// A small JACK client of the test's own that listens to another client's output ports and
// measures what arrives: the peak, the samples at or beyond the clip level, the frames heard.
// Its figures are written on the server's process thread and read by the test at any time.
//
//     JackRecorder recorder(jack.name());
//     ASSERT_TRUE(recorder.connectFrom("JUCEJack.*:out_")) << recorder.error();
//     recorder.reset(); ... play ...; EXPECT_GT(recorder.peak(), 0.01f);
class JackRecorder
{
public:
    static constexpr float clipLevel = 0.999f;

    explicit JackRecorder(const std::string& serverName, int channels = 2);
    ~JackRecorder();
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    bool isOpen() const { return client != nullptr; }
    const std::string& error() const { return lastError; }

    // Connects the output ports whose names match the regular expression, in their order, to
    // this client's inputs. False when none matched or a connection failed.
    bool connectFrom(const std::string& portPattern);

    // Starts measuring afresh from the next process cycle on.
    void reset();
    float peak() const { return peakLevel.load(); }
    std::int64_t clippedSamples() const { return clipped.load(); }
    std::int64_t framesHeard() const { return frames.load(); }

private:
    static int process(std::uint32_t frameCount, void* self);

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    std::string lastError;
    std::atomic<float> peakLevel { 0.0f };
    std::atomic<std::int64_t> clipped { 0 };
    std::atomic<std::int64_t> frames { 0 };
    std::atomic<bool> resetRequested { false };
};
} // namespace mvs::test

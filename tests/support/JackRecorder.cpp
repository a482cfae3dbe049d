/*
 * Opens a JACK client with one input port per channel, connects other clients' outputs to it and
 * measures what arrives. The server calls process() on its own thread, which is where the figures
 * are updated; the test thread reads them through atomics and asks for a clearing by a flag. A
 * failed step leaves its text in lastError.
 */
#include "support/JackRecorder.h"

#include <jack/jack.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace mvs::test
{
JackRecorder::JackRecorder(const std::string& serverName, int channels)
{
    jack_status_t status {};
    // JackServerName makes jack_client_open read the extra name argument, and JackNoStartServer
    // makes a missing server a failure instead of launching one.
    const auto options = static_cast<jack_options_t>(JackNoStartServer | JackServerName);
    client = jack_client_open("mvs-recorder", options, &status, serverName.c_str());
    if (client == nullptr)
    {
        lastError = "cannot reach JACK server " + serverName;
        return;
    }
    for (int i = 0; i < channels; ++i)
        inputs.push_back(jack_port_register(client, ("in_" + std::to_string(i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsInput, 0));
    // The callback must be set before activation, and inputs is already filled, so the process
    // thread reads a vector that no longer changes.
    jack_set_process_callback(client, process, this);
    if (jack_activate(client) != 0)
        lastError = "cannot activate the recorder";
}

JackRecorder::~JackRecorder()
{
    if (client != nullptr)
    {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

bool JackRecorder::connectFrom(const std::string& portPattern)
{
    if (client == nullptr)
        return false;
    const char** ports = jack_get_ports(client, portPattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (ports == nullptr)
    {
        lastError = "no output port matches " + portPattern;
        return false;
    }
    bool connected = true;
    // Pairs ports until the shorter list ends: with two inputs and four matches, the first two are
    // connected. A failure does not stop the rest.
    for (size_t i = 0; ports[i] != nullptr && i < inputs.size(); ++i)
        if (jack_connect(client, ports[i], jack_port_name(inputs[i])) != 0)
        {
            lastError = std::string("cannot connect ") + ports[i];
            connected = false;
        }
    jack_free(ports);
    return connected;
}

void JackRecorder::reset()
{
    // The process thread clears the figures itself, so a cycle running meanwhile cannot write
    // an old peak back over the cleared one. Waits for that (at most a second of periods).
    resetRequested.store(true);
    for (int i = 0; i < 1000 && resetRequested.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int JackRecorder::process(std::uint32_t frameCount, void* self)
{
    auto& recorder = *static_cast<JackRecorder*>(self);
    // The flag is lowered last, so reset() sees it down only once all three figures are zero.
    if (recorder.resetRequested.load())
    {
        recorder.peakLevel.store(0.0f);
        recorder.clipped.store(0);
        recorder.frames.store(0);
        recorder.resetRequested.store(false);
    }
    float peak = recorder.peakLevel.load(std::memory_order_relaxed);
    std::int64_t clippedHere = 0;
    for (auto* port : recorder.inputs)
    {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frameCount));
        for (std::uint32_t i = 0; i < frameCount; ++i)
        {
            const float level = std::abs(samples[i]);
            peak = std::max(peak, level);
            if (level >= clipLevel)
                ++clippedHere;
        }
    }
    recorder.peakLevel.store(peak, std::memory_order_relaxed);
    // Clipped samples are counted per channel, frames once per period.
    recorder.clipped.fetch_add(clippedHere, std::memory_order_relaxed);
    recorder.frames.fetch_add(frameCount, std::memory_order_relaxed);
    return 0;
}
} // namespace mvs::test

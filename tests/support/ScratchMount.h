#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace mvs::test
{
// A small file system of the test's own where writes fail the way a real disk makes them fail:
// a tmpfs mounted read-only, or one filled to the last byte. Tests run as root, where file
// modes stop no write, so only a mount makes a folder truly unwritable. The mount lives in a
// mount namespace private to the calling thread (entered once), so no other process or test
// ever sees it, and it vanishes with the process. Needs the right to mount (root here and in
// CI); tests skip when isReady() is false.
//
//     ScratchMount disk(ScratchMount::Kind::readOnly, [](const juce::File& f) { ...files before... });
//     if (!disk.isReady()) GTEST_SKIP() << disk.whyNot();
class ScratchMount
{
public:
    enum class Kind
    {
        readOnly,
        full
    };

    // prepare runs while the file system is still writable and empty. Without a folder the
    // mount gets a fresh one of its own; an existing folder given is covered (its content is
    // out of sight while mounted, and comes back afterwards).
    explicit ScratchMount(Kind kind, const std::function<void(const juce::File&)>& prepare = {},
                          const juce::File& over = {});
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool isReady() const { return ready; }
    const std::string& whyNot() const { return problem; }
    const juce::File& folder() const { return mountPoint; }

private:
    juce::File mountPoint;
    bool ownFolder = true;
    bool mounted = false;
    bool ready = false;
    std::string problem;
};
} // namespace mvs::test

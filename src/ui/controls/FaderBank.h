#pragma once

#include "ui/controls/Fader.h"
#include "ui/controls/FaderBankLayout.h"
#include "ui/controls/IconButton.h"
#include "ui/controls/Knob.h"
#include "ui/controls/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace mvs
{
// Shows titled groups of knobs a second time as faders on the same parameters, in coloured
// group panels. When everything fits the faders share the width; otherwise two arrows scroll
// group by group, or, with page limits set by the owner, page through whole pages (a group is
// never split). The bank owns its faders, not the knobs or the extra components.
// Message thread only.
class FaderBank : public juce::Component
{
public:
    struct Group
    {
        juce::String name;              // the panel's title; also picks its colour
        std::vector<Knob*> knobs;       // not owned, in display order
        juce::Component* extra = nullptr; // not owned: one more column after the knobs
    };

    // The panels and captions behind the faders, inside the viewport.
    class Content : public juce::Component
    {
    public:
        struct GroupPanel
        {
            juce::Rectangle<int> bounds;
            juce::String name;
            juce::Colour colour;
        };

        void paint(juce::Graphics& g) override;

        std::vector<std::pair<Fader*, juce::String>> faderCaptions;
        std::vector<GroupPanel> groupPanels;
    };

    FaderBank();
    ~FaderBank() override;

    void setGroups(std::vector<Group> newGroups);
    // Attaches every fader to its knob's parameter again (after the owner re-attached its
    // knobs, for example to another layer) with the default detent where the bank gives one.
    void attachAll();
    Fader* faderFor(const Knob* knob) const;
    // The arrows' action: -1 back, +1 on.
    void scrollBy(int direction);

    void resized() override;

    // The colour of a group by its name: effects and delay violet, reverb and filter blue,
    // compressor red-orange, equaliser green, anything else yellow.
    static juce::Colour groupColour(const juce::String& groupName);

    const std::vector<Group>& getGroups() const noexcept { return groups; }
    const std::vector<std::unique_ptr<Fader>>& getFaders() const noexcept { return faders; }

    int maxFadersPerPage = 0; // 0 = no limit; set by the owner before the layout
    int maxGroupsPerPage = 0; // 0 = no limit
    int pageWidth = 0;        // set by the layout; 0 when not paging

    Content content;
    // Scrolls without scroll bars; tells the bank when the view moved so the arrows follow.
    class ScrollView : public juce::Viewport
    {
    public:
        void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;
        std::function<void()> onScrolled;
    };
    ScrollView viewport;
    IconButton prevButton { icons::chevronLeft, {}, theme::brightGreen };
    IconButton nextButton { icons::chevronRight, {}, theme::brightGreen };

private:
    void updateArrows();
    void removeExtras();

    std::vector<Group> groups;
    std::vector<std::unique_ptr<Fader>> faders;
    // Per fader, the default detent the bank gave it (refreshed by every attachAll unless the
    // owner has set another one through faderFor since); empty when the bank gave none.
    std::vector<std::optional<double>> bankDetents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FaderBank)
};
} // namespace mvs

// The module read the way every VST3 host starts: dlopen, ModuleEntry, GetPluginFactory, the
// factory's and the classes' information (what JUCE's description leaves out: SDK version text,
// component flags, cardinality, vendor address and e-mail), ModuleExit.
#include "PluginHostPaths.h"

#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Loads the built plug-in by hand and compares what its factory publishes with fixed expectations.
// The probe enters the module, copies the factory's and classes' fields into these structs, gives
// its references back and exits the module. The test unloads the library before it compares, so
// the results must own their text and hold no pointer into the module.
struct ClassInfo
{
    std::string category, name, subCategories, vendor, version, sdkVersion;
    int cardinality = 0;
    unsigned flags = 0;
};

struct FactoryInfo
{
    std::string vendor, url, email;
    int flags = 0;
    std::vector<ClassInfo> classes;
};

// Failures are recorded without stopping, because GoogleTest's ASSERT macros need a void function.
FactoryInfo probe(void* module)
{
    using Entry = bool (*)(void*);
    using Exit = bool (*)();
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit>(::dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory>(::dlsym(module, "GetPluginFactory"));
    FactoryInfo result;
    // All three symbols are checked before any is called; the empty result then fails the test's
    // class count instead of being indexed.
    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
    {
        ADD_FAILURE() << "an entry point is missing";
        return result;
    }
    EXPECT_TRUE(entry(module));
    if (auto* factory = getFactory())
    {
        // Zeroed first, so a call that fills nothing in reads as empty strings.
        Steinberg::PFactoryInfo info {};
        EXPECT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
        result.vendor = info.vendor;
        result.url = info.url;
        result.email = info.email;
        result.flags = info.flags;

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // A successful query adds a reference of its own, so both pointers are released, and
        // before the module's exit runs.
        if (factory->queryInterface(Steinberg::IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) == Steinberg::kResultOk
            && factory2 != nullptr)
        {
            for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
            {
                Steinberg::PClassInfo2 c {};
                // A class that can't be read is left out, which shows up as a count other than 2.
                if (factory2->getClassInfo2(i, &c) != Steinberg::kResultOk)
                    continue;
                // The values follow the member order of ClassInfo; reordering its strings would
                // mix them up silently.
                result.classes.push_back({ c.category, c.name, c.subCategories, c.vendor, c.version, c.sdkVersion,
                                           c.cardinality, c.classFlags });
            }
            factory2->release();
        }
        else
        {
            ADD_FAILURE() << "the factory offers no class information of the second kind";
        }
        factory->release();
    }
    EXPECT_TRUE(exit());
    return result;
}
} // namespace

TEST(PluginFactory, PublishesVendorClassesAndSdkVersion)
{
    // RTLD_NOW makes an unresolved symbol fail here, with dlerror's text, and not at a later call.
    void* module = ::dlopen(MVS_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    const auto info = probe(module);
    ::dlclose(module);

    EXPECT_EQ(info.vendor, "Marvessa");
    EXPECT_EQ(info.url, "");
    EXPECT_EQ(info.email, "");
    // Compares the whole flag word, so an additional flag fails too.
    EXPECT_EQ(info.flags, Steinberg::PFactoryInfo::kUnicode);

    // Stops the test here unless both entries exist, as the lines below index them.
    ASSERT_EQ(info.classes.size(), 2u);
    const auto& component = info.classes[0];
    EXPECT_EQ(component.category, "Audio Module Class");
    EXPECT_EQ(component.name, "Marvessa Player");
    EXPECT_EQ(component.subCategories, "Instrument|Synth|Sampler");
    EXPECT_EQ(component.vendor, "Marvessa");
    EXPECT_EQ(component.version, "1.1.0");
    EXPECT_EQ(component.sdkVersion, "VST 3.7.2"); // the SDK that JUCE 7.0.5 bundles
    EXPECT_EQ(component.flags, 2u);                // simple mode supported
    EXPECT_EQ(component.cardinality, Steinberg::PClassInfo::kManyInstances);
    EXPECT_EQ(info.classes[1].category, "Component Controller Class");
    EXPECT_EQ(info.classes[1].name, "Marvessa Player");
}

#pragma once

// The test side of the PCM that plays at a test's command (AlsaTestPcm.h): its module loaded into
// the test program, and the user's ALSA default pointed at it.
#include "common/player/AlsaTestPcm.h"

#include <juce_core/juce_core.h>

#include <alsa/asoundlib.h>
#include <dlfcn.h>

namespace glorvak::test
{
/** Loads the module that ALSA loads for the test PCM, so that the test reaches the same instance
    as the device does; unloads it at the end. pcm() is null, and error() says why, when it did
    not load. */
class AlsaTestPcmModule
{
public:
    AlsaTestPcmModule()
        : module (dlopen (GLORVAK_TEST_ALSA_PCM, RTLD_NOW))
    {
        if (module == nullptr)
        {
            loadError = dlerror();
            return;
        }

        if (auto get = reinterpret_cast<GetAlsaTestPcm> (dlsym (module, "glorvakAlsaTestPcm")))
            instance = get();
        else
            loadError = "the module has no glorvakAlsaTestPcm";
    }

    ~AlsaTestPcmModule()
    {
        if (module != nullptr)
            dlclose (module);
    }

    AlsaTestPcm* pcm() const { return instance; }
    const juce::String& error() const { return loadError; }

    /** Makes the test PCM the ALSA default of the user at home (the test program's own). A
        periodFrames other than 0 fixes the PCM's period, a mostPeriods other than 0 caps its
        periods. ALSA reads the file anew at the next open. */
    static void
    useAsDefault (int periodFrames = 0, int mostPeriods = 0,
                  const juce::File& home = juce::File::getSpecialLocation (juce::File::userHomeDirectory))
    {
        home.getChildFile (".asoundrc")
            .replaceWithText (juce::String ("pcm_type.glorvak_test_pcm { lib \"") + GLORVAK_TEST_ALSA_PCM +
                              "\" }\npcm.!default { type glorvak_test_pcm" +
                              (periodFrames > 0 ? " period_frames " + juce::String (periodFrames) : "") +
                              (mostPeriods > 0 ? " most_periods " + juce::String (mostPeriods) : "") +
                              " }\n");
        snd_config_update_free_global();
    }

private:
    void* module = nullptr;
    AlsaTestPcm* instance = nullptr;
    juce::String loadError;

    JUCE_DECLARE_NON_COPYABLE (AlsaTestPcmModule)
};
} // namespace glorvak::test

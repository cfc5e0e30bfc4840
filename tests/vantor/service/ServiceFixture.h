/*
 * Sets up service tests: each test gets a fresh VantorService, a MessageResolver already announced
 * in the current language, and the five real view models, each created from the service and then
 * registered back on it. Recorders are attached to the browse and detail view models. Every
 * message the service posts goes through the poster lambda into messages. takeMessages drains that
 * list, so expectOneMessage and expectNoMessage see only what was posted since the last check. The
 * other helpers reach past the service into the data set's model, filling SLOTs with synthetic
 * ramp audio at 96000 Hz, so a test can build state and then check what the service and views make
 * of it.
 */
#pragma once

#include "vantor/bank/viewmodel/BankViewModel.h"
#include "vantor/browse/viewmodel/BrowseViewModel.h"
#include "vantor/service/MessageCode.h"
#include "vantor/service/VantorService.h"
#include "vantor/slot/viewmodel/SlotPadViewModel.h"
#include "vantor/slot/viewmodel/SlotViewModel.h"
#include "vantor/slot_detail/viewmodel/SlotDetailViewModel.h"

#include "support/SyntheticAudioReader.h"
#include "vantor/dataset/DataSetTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace glorvak::test
{
using vantor::dataset::WyxBank;
using vantor::dataset::WyxSlot;
using vantor::service::ClipboardInfo;
using vantor::service::MessageCode;

// The kinds of message the service posts, as a PostedMessage records them.
constexpr int error = vantor::service::ISendErrorMessage::error;
constexpr int notice = vantor::service::ISendErrorMessage::notice;

struct PostedMessage
{
    juce::String text;
    int kind = -1;
};

class ClipboardRecorder : public vantor::service::ClipboardObserver
{
public:
    // Keeps each notification in arrival order, so tests can count them and read the latest with
    // back().
    void clipboardChanged (const ClipboardInfo& info) override { seen.push_back (info); }
    std::vector<ClipboardInfo> seen;
};

class BrowseRecorder : public vantor::browse::BrowseObserver
{
public:
    void bankCollectionChanged (const std::vector<vantor::browse::BankCollectionItem>&) override
    {
        // Counts whole-list notifications only; refreshAll's test compares this count before and
        // after a refresh.
        ++listChanges;
    }
    void bankCollectionItemChanged (int, const juce::String&, double) override {}
    void bankCollectionItemRenamed (int, const juce::String&) override {}
    void bankCollectionItemSelected (int index) override { selected.push_back (index); }

    int listChanges = 0;
    std::vector<int> selected;
};

class DetailRecorder : public vantor::slot_detail::SlotDetailObserver
{
public:
    void slotDetailChanged (const vantor::slot_detail::SlotDetailState&, bool fileChanged) override
    {
        ++changes;
        // Only the flag from the latest change is kept.
        audioFileChanged = fileChanged;
    }
    void slotDetailReloaded (const vantor::slot_detail::SlotDetailState&) override { ++reloads; }
    void startTimeChanged (double) override {}
    void endTimeChanged (double) override {}
    void loopModeChanged (bool) override {}
    void gainDbChanged (float) override {}
    void beatsChanged (double) override {}
    void bpmChanged (double) override {}
    void bpmCalculated (double bpm) override { calculated.push_back (bpm); }

    int changes = 0;
    int reloads = 0;
    bool audioFileChanged = false;
    std::vector<double> calculated;
};

// The reader makes frames ramp samples at the given rate. It is paired with a default juce::File,
// so the import reads from the reader and not from a file on disk.
inline std::unique_ptr<common::AudioFileTools::OpenedAudioFile> openSynthetic (int rate, int frames)
{
    return std::make_unique<common::AudioFileTools::OpenedAudioFile> (
        std::make_unique<SyntheticAudioReader> (rate, frames, SyntheticAudioReader::ramp()), juce::File());
}

// Only rate, two channels, 16 bits and length are set; every other field keeps its default.
inline common::AudioFileTools::AudioFileInfo syntheticInfo (double rate, juce::int64 frames)
{
    common::AudioFileTools::AudioFileInfo info;
    info.sampleRate = rate;
    info.numChannels = 2;
    info.bitsPerSample = 16;
    info.lengthInSamples = frames;
    return info;
}

/** The service with its data set in the private test home and the real view models, wired as the
    program wires them; every posted message is recorded. */
class ServiceFixture : public ::testing::Test
{
protected:
    // Serves both as the synthetic audio's rate and as the factor that turns seconds into frames
    // in fillSlot.
    static constexpr int rate = 96000;

    void SetUp() override
    {
        service = std::make_unique<vantor::service::VantorService>();
        // The resolver is announced before anything can post, so the texts the service posts and
        // the ones expectOneMessage looks up come from the same language.
        resolver.localeChanged();
        service->setMessagePoster (
            [this] (const juce::String& text, int kind) {
                messages.push_back ({text, kind});
            });
        service->setMessageResolver (&resolver);

        // Each view model is built with the service and then handed back to it, so calls flow both
        // ways.
        browse = std::make_unique<vantor::browse::BrowseViewModel> (service.get());
        banks = std::make_unique<vantor::bank::BankViewModel> (service.get());
        slots = std::make_unique<vantor::slot::SlotViewModel> (service.get());
        pads = std::make_unique<vantor::slot::SlotPadViewModel> (service.get());
        detail = std::make_unique<vantor::slot_detail::SlotDetailViewModel> (service.get());

        service->setBrowseViewModel (browse.get());
        service->setBankViewModel (banks.get());
        service->setSlotViewModel (slots.get());
        service->setSlotPadViewModel (pads.get());
        service->setSlotDetailViewModel (detail.get());

        // Recorders are attached last, so their counts start with the test body.
        browse->addObserver (&browseRecorder);
        detail->addListener (&detailRecorder);
    }

    void TearDown() override
    {
        // View models are destroyed before the service they were made from, in reverse order of
        // creation.
        detail.reset();
        pads.reset();
        slots.reset();
        banks.reset();
        browse.reset();

        // The folder is read while the service still exists and deleted only after it is gone, so
        // the next test starts with no stored data.
        const auto dataFolder = service->getDataSet().getDataFolder();
        service.reset();
        dataFolder.deleteRecursively();
    }

    // The indexes are not checked, so callers must pass a BANK and SLOT that exist.
    WyxBank& modelBank (int bankIndex) { return *service->getDataSet().getModel()->getBankList()[bankIndex]; }
    WyxSlot& modelSlot (int bankIndex, int slotIndex)
    {
        return *modelBank (bankIndex).getSlotList()[slotIndex];
    }

    /** Saves the model as its timer would after an edit. A WAV that a SLOT let go of stays until
        the save that no longer names it, whose clean-up deletes it. */
    void saveModel()
    {
        auto* model = service->getDataSet().getModel();
        model->setFavoriteBank (model->getFavoriteBank()); // a change, as any edit marks one
        model->save();
    }

    /** Puts seconds of audio at 96000 Hz into the SLOT, playing all of it. */
    void fillSlot (int bankIndex, int slotIndex, double seconds, const juce::String& name, int bpmX100 = 0)
    {
        auto& slot = modelSlot (bankIndex, slotIndex);
        // llround turns seconds into whole frames. For example, 0.5 s gives 48000 frames and
        // 16.001 s gives 1536096.
        const auto frames = (juce::int64)std::llround (seconds * rate);
        auto reader = openSynthetic (rate, (int)frames);
        // The WAV is written to the scratch folder, named after the SLOT name.
        ASSERT_TRUE (slot.importFromReader (reader, sources.child (name + ".wav"),
                                            syntheticInfo (rate, frames), false));
        slot.setName (name);
        // BPM is stored times 100: 12000 means 120 BPM.
        slot.setBpm (bpmX100);
        // Confirms that the import kept every frame, so duration checks in the tests rest on exact
        // frame counts.
        ASSERT_EQ (slot.getFileInfo().sampleCount, frames);
    }

    /** Fills the SLOT and makes the SLOT views show the BANK and the SLOT, as the user would. */
    void fillAndSelect (int bankIndex, int slotIndex, double seconds, const juce::String& name,
                        int bpmX100 = 0)
    {
        fillSlot (bankIndex, slotIndex, seconds, name, bpmX100);
        // The BANK is selected before the SLOT, so the SLOT selection applies to the BANK just
        // shown.
        ASSERT_TRUE (service->selectBank (bankIndex));
        ASSERT_TRUE (service->selectSlot (slotIndex));
    }

    /** The messages posted since the last call. */
    std::vector<PostedMessage> takeMessages()
    {
        auto taken = messages;
        messages.clear();
        return taken;
    }

    void expectOneMessage (int code, int kind)
    {
        const auto taken = takeMessages();
        // ASSERT stops here when the count is off, before taken[0] is read.
        ASSERT_EQ (taken.size(), 1u);
        // The expected text comes from the fixture's resolver, so the check does not depend on any
        // one language's wording.
        EXPECT_EQ (taken[0].text, resolver.getMessage (code));
        EXPECT_EQ (taken[0].kind, kind);
    }

    void expectNoMessage() { EXPECT_EQ (takeMessages().size(), 0u); }

    ScratchFolder sources;
    std::vector<PostedMessage> messages;
    vantor::service::MessageResolver resolver;
    BrowseRecorder browseRecorder;
    DetailRecorder detailRecorder;
    std::unique_ptr<vantor::service::VantorService> service;
    std::unique_ptr<vantor::browse::BrowseViewModel> browse;
    std::unique_ptr<vantor::bank::BankViewModel> banks;
    std::unique_ptr<vantor::slot::SlotViewModel> slots;
    std::unique_ptr<vantor::slot::SlotPadViewModel> pads;
    std::unique_ptr<vantor::slot_detail::SlotDetailViewModel> detail;
};
} // namespace glorvak::test

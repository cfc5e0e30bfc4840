// How the sample tree copes with a large folder: 10,000 .wav, 500 other files and 20 folders.
// - ListAndTree: from setting the folder until the tree's root holds all 10,020 items in display
//   order; "longest_stall_ms" is the longest time the message thread was busy meanwhile (the
//   largest gap between the ticks of a 1 ms timer).
// - OpenFolder: a closed folder item holding the large folder is opened; until all its items are
//   there.
// - Paint: one paint of a 400 x 600 tree showing the folder.

#include "vantor/browse/FileListTreeItem.h"
#include "vantor/browse/FileTreeComponent.h"
#include "vantor/browse/FolderContentsList.h"
#include "vantor/ui/AudioFileFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace vantor::browse;

constexpr int numWavs = 10000, numOthers = 500, numFolders = 20;
// The 500 .txt files are not in this count; every wait below ends only when a tree level holds
// exactly this many items.
constexpr int numListed = numWavs + numFolders;

const juce::File& bigFolder()
{
    // Built once per process, on the first call, in a fresh temp folder, so every benchmark shares
    // the same files; main deletes it at the end. Calling this from main also builds the folder if
    // no benchmark ran.
    static const juce::File parent = []
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("glorvak-tree-bench", {}, false);
        const auto big = folder.getChildFile ("Big");
        big.createDirectory();
        for (int i = 0; i < numWavs; ++i)
            big.getChildFile ("Sample " + juce::String (numWavs - i) + ".wav").create();
        for (int i = 0; i < numOthers; ++i)
            big.getChildFile ("Notes " + juce::String (i) + ".txt").create();
        for (int i = 0; i < numFolders; ++i)
            big.getChildFile ("Folder " + juce::String (i)).createDirectory();
        return folder;
    }();
    return parent;
}

// The largest gap between the ticks of a 1 ms timer: how long the message thread was busy at once.
struct StallWatch : juce::Timer
{
    StallWatch()
    {
        // Set before the timer starts, so the first tick measures its gap from construction.
        last = juce::Time::getMillisecondCounterHiRes();
        startTimer (1);
    }
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // Ticks at 100 ms and 135 ms, for example, give a 35 ms stall; only the largest gap is
        // kept.
        longest = juce::jmax (longest, now - last);
        last = now;
    }
    double last = 0, longest = 0;
};

template <typename Condition>
void pumpUntil (Condition condition)
{
    // Each pass dispatches messages for up to 1 ms on this thread, which lets the timer and the
    // list's updates run; if the condition never holds, this never returns.
    while (!condition())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

// Rebuilds an entry from each shown item, with the file taken from the item's unique name and the
// folder flag from mightContainSubItems, then checks every adjacent pair with the list's own
// ordering.
bool inDisplayOrder (juce::TreeViewItem& parent)
{
    std::vector<FolderContentsList::Entry> shown;
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        FolderContentsList::Entry e;
        e.file = juce::File (parent.getSubItem (i)->getUniqueName());
        e.name = e.file.getFileName();
        e.isDirectory = parent.getSubItem (i)->mightContainSubItems();
        shown.push_back (e);
    }
    return std::is_sorted (shown.begin(), shown.end(), FolderContentsList::comesBefore);
}

void ListAndTree (benchmark::State& state)
{
    const auto folder = bigFolder().getChildFile ("Big");
    double longest = 0;

    for (auto _ : state)
    {
        vantor::ui::AudioFileFilter filter;
        juce::TimeSliceThread thread ("UserSample_Bench");
        FolderContentsList list (&filter, thread);
        FileTreeComponent tree (list);
        tree.setBounds (0, 0, 400, 600);
        // Created after the tree, so its gaps cover only the listing.
        StallWatch watch;

        list.setDirectory (folder);
        thread.startThread();
        pumpUntil (
            [&] {
                return tree.getRootFileItem() != nullptr &&
                       tree.getRootFileItem()->getNumSubItems() == numListed;
            });
        // The worst stall over all iterations is reported, not the last one.
        longest = juce::jmax (longest, watch.longest);

        // The order check and the thread's stop are left out of the timed span.
        state.PauseTiming();
        if (!inDisplayOrder (*tree.getRootFileItem()))
            state.SkipWithError ("not in display order");
        thread.stopThread (-1);
        state.ResumeTiming();
    }

    state.counters["longest_stall_ms"] = longest;
}

void OpenFolder (benchmark::State& state)
{
    // This parent holds only "Big", so its root shows a single item, which is why the wait below
    // expects 1.
    const auto parent = bigFolder();
    double longest = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        vantor::ui::AudioFileFilter filter;
        juce::TimeSliceThread thread ("UserSample_Bench");
        FolderContentsList list (&filter, thread);
        FileTreeComponent tree (list);
        tree.setBounds (0, 0, 400, 600);
        list.setDirectory (parent);
        thread.startThread();
        pumpUntil (
            [&]
            { return tree.getRootFileItem() != nullptr && tree.getRootFileItem()->getNumSubItems() == 1; });
        auto* big = tree.getRootFileItem()->getSubItem (0);
        // The watch starts only after setup, just before timing resumes, so it sees only the
        // opening of the folder.
        StallWatch watch;
        state.ResumeTiming();

        big->setOpen (true);
        pumpUntil ([&] { return big->getNumSubItems() == numListed; });

        state.PauseTiming();
        longest = juce::jmax (longest, watch.longest);
        thread.stopThread (-1);
        state.ResumeTiming();
    }

    state.counters["longest_stall_ms"] = longest;
}

void Paint (benchmark::State& state)
{
    juce::LookAndFeel_V4 lookAndFeel;
    vantor::ui::AudioFileFilter filter;
    juce::TimeSliceThread thread ("UserSample_Bench");
    FolderContentsList list (&filter, thread);
    FileTreeComponent tree (list);
    tree.setLookAndFeel (&lookAndFeel);
    tree.setBounds (0, 0, 400, 600);
    list.setDirectory (bigFolder().getChildFile ("Big"));
    thread.startThread();
    pumpUntil (
        [&] {
            return tree.getRootFileItem() != nullptr && tree.getRootFileItem()->getNumSubItems() == numListed;
        });
    // Dispatches for a further 50 ms after the items arrive, before the first paint.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the rows laid out

    // One image is reused; each iteration paints the whole tree into it through a new Graphics
    // context.
    juce::Image image (juce::Image::RGB, 400, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        tree.paintEntireComponent (g, false);
    }

    tree.setLookAndFeel (nullptr);
    thread.stopThread (-1);
}

// A fixed count of iterations, since each one lists 10,020 items from scratch.
BENCHMARK (ListAndTree)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (OpenFolder)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (Paint)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // Provides the message manager that pumpUntil, the timers and the tree need.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bigFolder().deleteRecursively();
    return 0;
}

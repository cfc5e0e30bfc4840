/*
 * Tests FileReplacer's recognition and cleanup of the hidden temporary files that
 * juce::TemporaryFile places beside a target. isTemporaryOf is checked three ways: against a table
 * of true temporaries and look-alikes, then against names JUCE itself picks. The true temporaries
 * have the form dot, stem, "_temp", hex digits, an optional "_" and number, then the target's
 * extension. removeTemporariesOf is checked on a folder of leftovers and look-alikes, where it
 * must delete only the leftovers, sparing other files and any folder with a matching name.
 */
#include "common/FileReplacer.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
using common::FileReplacer;
using glorvak::test::ScratchFolder;

// One row: a file name, the target it is checked against, and whether it should count as that
// target's temporary.
struct TemporaryNameCase
{
    const char* name;
    const char* target;
    bool isTemporary;
};

// The names juce::TemporaryFile gives beside a target, and look-alikes that a user may have.
constexpr TemporaryNameCase temporaryNameCases[] = {
    {".model_temp1f2e3d4c.json", "model.json", true},
    {".model_tempFFFFFFFF.json", "model.json", true},
    {".model_temp1a2.json", "model.json", true},  // a taken "1a" numbered
    {".model_temp12_3.json", "model.json", true}, // a taken "12" numbered
    {"..import_temp7b.wav", ".import.wav", true}, // the temporary of a hidden file
    {"..import2_temp0.wav", ".import2.wav", true},
    {"..journal_temp9c.journal", ".journal", true}, // only a leading dot: stem and extension
    {".$session_tempab12", "$session", true},       // no extension
    {".my_temp_temp5.json", "my_temp.json", true},
    {".archive.tar_tempc.gz", "archive.tar.gz", true},
    {"..import_temp7b.wav", ".import2.wav", false}, // another staged WAV's
    {".model_temp1a.json", "bankcollection.json", false},
    {".model_temp.json", "model.json", false},    // no hex digits
    {".model_tempXY.json", "model.json", false},  // none either
    {".model_temp1a_.json", "model.json", false}, // a number without digits
    {".model_temp1a_b.json", "model.json", false},
    {".model_temp1a_2_3.json", "model.json", false},
    {".model_temp1a.json.bak", "model.json", false},
    {"model_temp1a.json", "model.json", false}, // not hidden
    {".model.json", "model.json", false},
    {"model.json", "model.json", false},
};

TEST (FileReplacerTemporaries, RecognisesTheHiddenTemporaryOfATarget)
{
    // The home directory only gives the target a full path; no file is created there.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    for (const auto& c : temporaryNameCases)
    {
        SCOPED_TRACE (juce::String (c.name) + " beside " + c.target);
        // Only the name is passed, so the answer rests on the name and the target alone.
        EXPECT_EQ (FileReplacer::isTemporaryOf (c.name, folder.getChildFile (c.target)), c.isTemporary);
    }
}

// Whatever name juce::TemporaryFile picks for the program's own files is recognised.
TEST (FileReplacerTemporaries, TheNamesJuceGivesAreRecognised)
{
    ScratchFolder scratch;

    for (const auto* targetName : {"model.json", ".import.wav", ".import12.wav", "$session", ".journal"})
    {
        SCOPED_TRACE (targetName);
        const auto target = scratch.child (targetName);

        // JUCE picks random hex digits each time, so several rounds cover varied names for each
        // target.
        for (int i = 0; i < 20; ++i)
        {
            // useHiddenFile gives the leading-dot form that the table's true rows follow.
            const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
            const auto name = temporary.getFile().getFileName();
            EXPECT_TRUE (FileReplacer::isTemporaryOf (name, target)) << name;
        }
    }
}

TEST (FileReplacerTemporaries, RemovesOnlyTheTemporariesOfItsTarget)
{
    ScratchFolder scratch;
    const auto folder = scratch.child ("settings");
    const auto target = folder.getChildFile ("settings.json");
    ASSERT_TRUE (folder.createDirectory());

    // The first has plain hex digits, the second hex digits with a "_" number; both match
    // settings.json.
    const juce::StringArray leftovers{".settings_temp1a2b3c4d.json", ".settings_temp9_2.json"};
    const juce::StringArray kept{"settings.json",      ".settings_tempXY.json",
                                 ".other_temp1a.json", ".settings_temp1a.json.bak",
                                 "notes.txt",          "settings.damaged.json"};

    for (const auto& name : leftovers)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    for (const auto& name : kept)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));
    // Its name matches, but only files are removed; a folder must survive.
    ASSERT_TRUE (folder.getChildFile (".settings_temp5e.json").createDirectory()); // never a folder

    // Nothing in kept may be touched: each must still exist as a file afterwards.
    FileReplacer::removeTemporariesOf (target);

    for (const auto& name : leftovers)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const auto& name : kept)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    EXPECT_TRUE (folder.getChildFile (".settings_temp5e.json").isDirectory());
}
} // namespace

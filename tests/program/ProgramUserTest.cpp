/*
 * Checks the test user helper: folders it adds as removable volumes appear in a volume list built
 * in this process, the volume-sources variable falls back to "/" when unset or unusable, and
 * hiding the desktop choosers takes zenity and kdialog off every PATH folder while other programs
 * stay reachable. The volumes reach the list only through one environment variable, so that
 * variable must be set while the list is built.
 */
#include "support/ProgramUnderTest.h"

#include "common/volumes/RemovableVolumeList.h"

#include <gtest/gtest.h>

#include <cstdlib>

using glorvak::test::ProgramUser;

namespace
{
// The variables of a user, set in this process while a volume list of the program's own kind
// is made, as they are in the program's process.
juce::Array<common::RemovableVolumeList::Volume> volumesSeenWith (const ProgramUser& user)
{
    const auto environment = user.environment();
    const auto* name = glorvak::test::programVariables::volumeSourcesRoot;
    // Set only around the list's construction and unset right after, so the variable does not stay
    // in this process for later tests.
    setenv (name, environment[name].toRawUTF8(), 1);
    common::RemovableVolumeList list;
    unsetenv (name);
    return list.getVolumes();
}
} // namespace

TEST (ProgramUser, AddedFoldersAreListedAsRemovableVolumesUnderTheirLabels)
{
    ProgramUser user;
    const auto first = user.addRemovableVolume ("GLORVAK");
    const auto second = user.addRemovableVolume ("Other Stick");
    EXPECT_TRUE (first.isDirectory());
    EXPECT_TRUE (second.isDirectory());

    const auto volumes = volumesSeenWith (user);
    // Exactly the two added volumes, and the checks below expect them in the order they were
    // added.
    ASSERT_EQ (volumes.size(), 2);

    EXPECT_EQ (volumes[0].rootFolder, first);
    EXPECT_EQ (volumes[0].displayName, "GLORVAK");
    EXPECT_EQ (volumes[1].rootFolder, second);
    EXPECT_EQ (volumes[1].displayName, "Other Stick");
    for (const auto& volume : volumes)
    {
        EXPECT_TRUE (volume.isRemovable);
        EXPECT_EQ (volume.fileSystemName, "vfat");
    }
    // Each added volume gets a device instance of its own.
    EXPECT_NE (volumes[0].deviceInstance, volumes[1].deviceInstance);
}

TEST (ProgramUser, WithoutTheVariableTheSystemsOwnTablesAreRead)
{
    // Unset first, so the fallback to the root folder is what gets checked.
    unsetenv (glorvak::test::programVariables::volumeSourcesRoot);
    EXPECT_EQ (common::RemovableVolumeList::systemSourcesRoot(), juce::File ("/"));

    // A variable naming nothing usable is ignored, never half-used.
    for (const auto* value : {"relative/folder", "/no/such/folder"})
    {
        SCOPED_TRACE (value);
        // Both a relative path and an absolute folder that does not exist must fall back to "/".
        setenv (glorvak::test::programVariables::volumeSourcesRoot, value, 1);
        EXPECT_EQ (common::RemovableVolumeList::systemSourcesRoot(), juce::File ("/"));
    }
    unsetenv (glorvak::test::programVariables::volumeSourcesRoot);
}

TEST (ProgramUser, HiddenDesktopChoosersAreOnNoFolderOfThePathAndEveryOtherProgramStillIs)
{
    ProgramUser user;
    // A folder of the test's own first on the path, holding choosers too.
    const auto own = user.root().getChildFile ("own-tools");
    ASSERT_TRUE (own.createDirectory());

    for (const auto* name : {"zenity", "kdialog", "own-tool"})
        ASSERT_TRUE (own.getChildFile (name).replaceWithText ("#!/bin/sh\n") &&
                     own.getChildFile (name).setExecutePermission (true));

    // Prepended before the choosers are hidden, so hiding must also cover a folder the test put
    // first.
    user.prependToPath (own);
    user.hideDesktopChoosers();
    const auto path = juce::StringArray::fromTokens (user.environment()["PATH"], ":", "");
    // True when any PATH folder holds a file of that name.
    const auto found = [&path] (const char* name)
    {
        for (const auto& folder : path)
            if (juce::File (folder).getChildFile (name).existsAsFile())
                return true;

        return false;
    };

    EXPECT_FALSE (found ("zenity")) << path.joinIntoString (":");
    EXPECT_FALSE (found ("kdialog")) << path.joinIntoString (":");

    // "own-tool" shows the test's folder stayed on the path; "sh" and "xdotool" show the other
    // folders did.
    for (const auto* name : {"own-tool", "sh", "xdotool"})
    {
        EXPECT_TRUE (found (name)) << name << " on " << path.joinIntoString (":");
    }
}

// A FIFO in place of one of the program's own files in its data folder, as a damaged data folder or
// a user's own hand leaves it: the start neither waits for a writer nor stops, the main window
// shows, and the program ends as usual. The file counts as a damaged one.

#include "ProgramSteps.h"
#include "support/LoopbackHttpServer.h"
#include "support/NonRegularPaths.h"

namespace
{
using namespace glorvak::test;

struct OwnFileCase
{
    const char* what;
    const char* relativePath; // below the data folder
    bool withUploadAddress;   // "$session" is read at the start only when records may be sent
};

void PrintTo (const OwnFileCase& c, std::ostream* out)
{
    *out << c.what;
}

const OwnFileCase ownFileCases[] = {
    {"the settings", "settings/settings.json", false},
    {"the usage status", "log/status", false},
    {"the last shut-down time", "log/$shutdown", false},
    {"the records waiting for their upload", "log/$session", true},
    {"the record of a backup's temporary archive", ".glorvak-outside-temporary", false},
    {"the model", "model/model.json", false},
    {"the bank collection", "bankcollection/bankcollection.json", false},
    {"the journal of a swap of folders", ".glorvak-swap-journal.json", false},
};

class OwnFileAsAFifo : public ProgramTest, public ::testing::WithParamInterface<OwnFileCase>
{
};

TEST_P (OwnFileAsAFifo, TheStartFinishesAndTheWindowShows)
{
    ASSERT_TRUE (writeFilledDataFolder (user, 1));
    const auto place = user.dataFolder().getChildFile (GetParam().relativePath);
    ASSERT_TRUE (place.getParentDirectory().createDirectory());
    ASSERT_TRUE (!place.exists() || place.deleteFile()) << place.getFullPathName();
    ASSERT_TRUE (makeNonRegularPath (NonRegularPath::fifo, place)) << place.getFullPathName();

    // Its records are never sent: the server only has to be there for the program to keep them.
    LoopbackHttpServer server (LoopbackHttpServer::Response::text (500, "busy"));

    if (GetParam().withUploadAddress)
    {
        ASSERT_TRUE (server.isListening());
        user.setVariable (programVariables::usageLogUrl, server.url ("/api/log/v1/log"));
    }

    ProgramRun run (user);
    const auto window = run.waitForMainWindow();
    ASSERT_TRUE (window.isValid()) << "the main window never showed; " << run.output();
    run.screenshot (juce::String ("program-own-file-as-a-fifo-") + GetParam().what);

    expectCleanEnd (run);
}

INSTANTIATE_TEST_SUITE_P (InTheDataFolder, OwnFileAsAFifo, ::testing::ValuesIn (ownFileCases),
                          [] (const auto& info)
                          {
                              return juce::String (info.param.what)
                                  .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  .toStdString();
                          });
} // namespace

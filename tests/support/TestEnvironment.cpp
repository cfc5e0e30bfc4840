#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace glorvak::test
{
namespace fs = std::filesystem;

PrivateUserFolders::PrivateUserFolders()
{
    std::string pattern = (fs::temp_directory_path() / "glorvak-test-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create the test's private folder");

    rootPath = pattern;

    const auto makeFolder = [this] (const char* name)
    {
        const auto folder = fs::path (rootPath) / name;
        fs::create_directories (folder);
        return folder.string();
    };

    setenv ("HOME", makeFolder ("home").c_str(), 1);
    setenv ("XDG_DATA_HOME", makeFolder ("data").c_str(), 1);
    setenv ("XDG_CONFIG_HOME", makeFolder ("config").c_str(), 1);
    setenv ("XDG_CACHE_HOME", makeFolder ("cache").c_str(), 1);

    // The tests that open ALSA in-process reach no sound server of the machine's, and start none:
    // PulseAudio's client looks for one in the runtime folder and, finding none, would start one
    // unless its configuration says otherwise.
    const auto runtime = makeFolder ("runtime");
    fs::permissions (runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv ("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fs::create_directories (fs::path (rootPath) / "config" / "pulse");
    std::ofstream (fs::path (rootPath) / "config" / "pulse" / "client.conf") << "autospawn = no\n";

    for (const auto* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_CLIENTCONFIG", "PULSE_RUNTIME_PATH"})
        unsetenv (name);

    // A private temporary folder too: test programs run side by side, and names picked with
    // getNonexistentChildFile in a shared /tmp can be picked by two processes at once.
    setenv ("TMPDIR", makeFolder ("tmp").c_str(), 1);
}

PrivateUserFolders::~PrivateUserFolders()
{
    std::error_code ignored;
    fs::remove_all (rootPath, ignored);
}

const char* dataFolder()
{
    return GLORVAK_TEST_DATA_DIR;
}
} // namespace glorvak::test

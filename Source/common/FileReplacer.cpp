#include "common/FileReplacer.h"

namespace common
{
namespace
{
constexpr int bufferSize = 16384;
}

bool FileReplacer::replace (const juce::File& target, const Writer& writeContent)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), bufferSize);

        if (out.failedToOpen())
            return false;

        // A stream opened on an existing file would append to it.
        out.setPosition (0);
        out.truncate();

        if (!writeContent (out) || !flushedInFull (out, out.getPosition()))
            return false;
    }

    // rename() replaces the target in one step: there is never a moment without the file.
    return temporary.overwriteTargetFileWithTemporary();
}

bool FileReplacer::isTemporaryOf (const juce::String& name, const juce::File& target)
{
    // Split as juce::TemporaryFile splits the target's name: a name with only a leading dot
    // (".journal") is both the stem and the extension, "..journal_temp<hex>.journal".
    const auto head = "." + target.getFileNameWithoutExtension() + "_temp";
    const auto tail = target.getFileExtension();

    if (!name.startsWith (head) || !name.endsWith (tail) || name.length() <= head.length() + tail.length())
        return false;

    // juce::File::getNonexistentChildFile numbers a taken name: "<hex>2", or "<hex>_2" when the
    // hex digits end in a decimal one.
    const auto tag = name.substring (head.length(), name.length() - tail.length());
    const auto hexDigits = tag.upToFirstOccurrenceOf ("_", false, false);
    const auto number = tag.fromFirstOccurrenceOf ("_", false, false);

    return hexDigits.isNotEmpty() && hexDigits.containsOnly ("0123456789abcdefABCDEF") &&
           (!tag.containsChar ('_') || (number.isNotEmpty() && number.containsOnly ("0123456789")));
}

void FileReplacer::removeTemporariesOf (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (!folder.isDirectory() || folder.isSymbolicLink())
        return;

    for (const auto& child :
         folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        if (isTemporaryOf (child.getFileName(), target))
            child.deleteFile();
}

bool FileReplacer::flushedInFull (juce::FileOutputStream& out, juce::int64 expectedSize)
{
    out.flush();
    return out.getStatus().wasOk() && out.getFile().getSize() == expectedSize;
}
} // namespace common

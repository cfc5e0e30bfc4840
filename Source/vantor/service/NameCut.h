#pragma once

#include "vantor/dataset/NameLimit.h"
#include "vantor/service/ISendErrorMessage.h"
#include "vantor/service/MessageCode.h"

#include <juce_core/juce_core.h>

// Any thread.
namespace vantor::service::namelimit
{
/** The name cut to the data's name limit; a cut is told to the user as a notice, since the name
    shown is no longer the one typed. */
inline juce::String cut (const juce::String& name, ISendErrorMessage& messages)
{
    if (name.length() <= dataset::NameLimit::maxLength)
        return name;

    messages.sendErrorMessage (MessageCode::textTruncated, ISendErrorMessage::notice);
    return dataset::NameLimit::asStored (name);
}
} // namespace vantor::service::namelimit

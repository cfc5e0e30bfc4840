// Read first by every file of the program and its tests (see GlorvakJuce.cmake): JUCE's core, with
// GCC 12's false alarm about JUCE 7.0.5's ListenerList switched off for JUCE's own lines.
//
// While a ListenerList calls its listeners, the call's iterator links itself into the list, so
// that a listener removed during the call is skipped; it unlinks itself before the call returns.
// GCC 12 sees only the storing of a local's address in the list (-Wdangling-pointer) wherever the
// program calls its listeners. Taking JUCE's headers as system headers does not hide it: GCC keeps
// a warning found after inlining unless every place along the inlining is in a system header, and
// the program's own call is one. It does drop it where the warning is switched off at one of those
// places, here at JUCE's lines, which this header is the first to read.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#include <juce_core/juce_core.h>
#pragma GCC diagnostic pop
#endif

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
/** The one object of a class, made on first use and deleted at JUCE's shut-down while the desktop
    and the modal manager still exist: objects that listen to the desktop, cover its windows or
    hold windows of their own must leave them before they go.

    JUCE deletes its shut-down objects newest first, so both are made before the object. An owner
    may also delete the object earlier; the next use makes a new one.

    @code
    class Shields : public platform::DeletedBeforeDesktop<Shields> { ... };
    Shields::get().raise (dialog);
    @endcode

    Message thread. */
template <typename Object>
class DeletedBeforeDesktop : public juce::DeletedAtShutdown
{
public:
    static Object& get()
    {
        JUCE_ASSERT_MESSAGE_THREAD

        if (instance == nullptr)
        {
            juce::Desktop::getInstance();
            juce::ModalComponentManager::getInstance();
            instance = new Object();
        }

        return static_cast<Object&> (*instance);
    }

    /** The object, or nullptr when none is made (or it has gone). */
    static Object* getIfMade() { return static_cast<Object*> (instance); }

protected:
    DeletedBeforeDesktop() = default;

    // Cleared after the object's own destructor has run: what it calls there may still use it.
    ~DeletedBeforeDesktop() override
    {
        if (instance == this)
            instance = nullptr;
    }

private:
    // The base, not the object: the destructor above compares it after the object's part has gone.
    static inline DeletedBeforeDesktop* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DeletedBeforeDesktop)
};
} // namespace platform

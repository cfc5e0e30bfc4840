#include "platform/HeldKeys.h"

#include "platform/DeletedBeforeDesktop.h"
#include "platform/JuceXDisplay.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <bitset>
#include <memory>
#include <utility>
#include <vector>

namespace platform
{
namespace
{
/** X's key codes, one bit each. */
using KeySet = std::bitset<256>;

KeySet fromKeymap (const char (&keymap)[32])
{
    KeySet keys;

    for (size_t code = 0; code < keys.size(); ++code)
        keys[code] = (keymap[code / 8] & (1 << (code % 8))) != 0;

    return keys;
}

/** The bit with which JUCE marks the keys it names by their X key symbol's low byte. */
int juceExtendedKey()
{
    return juce::KeyPress::upKey & ~0xff;
}

/** The keyboard as the X server has it, asked on a connection of the guards' own.

    Never JUCE's, outside JUCE's own reading of it: a question there takes the events waiting on it
    into Xlib's queue, unannounced (see HeldKeys.h). The server's keyboard is the same on every
    connection.

    Opened on first use, closed by its owner. Nothing is selected on it; what the server sends every
    client anyway (a changed keyboard mapping) is read before each question. Message thread. */
class ServerKeyboard
{
public:
    /** The keys the server has down now, the modifiers left out: Shift or Control held over a
        window's opening presses nothing of its own. Empty without a display. */
    KeySet keysDown()
    {
        auto* display = open();

        if (display == nullptr)
            return {};

        char keymap[32] = {};
        XQueryKeymap (display, keymap);
        auto keys = fromKeymap (keymap);

        if (auto* modifiers = XGetModifierMapping (display))
        {
            for (int i = 0; i < 8 * modifiers->max_keypermod; ++i)
                keys[(size_t)modifiers->modifiermap[i]] = false;

            XFreeModifiermap (modifiers);
        }

        keys[0] = false; // an empty slot of the modifier map
        return keys;
    }

    /** X's key code of the key that gave a JUCE key press, found as JUCE's own isKeyCurrentlyDown
        finds it; 0 when X has none. */
    size_t keyCodeOf (int juceKeyCode)
    {
        auto* display = open();

        if (display == nullptr)
            return 0;

        auto symbol = (KeySym)juceKeyCode;

        if ((juceKeyCode & juceExtendedKey()) != 0)
            symbol = 0xff00 | (KeySym)(juceKeyCode & 0xff);
        else if (juceKeyCode == juce::KeyPress::returnKey || juceKeyCode == juce::KeyPress::escapeKey ||
                 juceKeyCode == juce::KeyPress::tabKey || juceKeyCode == juce::KeyPress::backspaceKey)
            symbol = 0xff00 | (KeySym)juceKeyCode;

        return (size_t)XKeysymToKeycode (display, symbol);
    }

    /** The JUCE key code under which JUCE keeps the state of an X key, or 0 when JUCE keeps none
        for it (no symbol, or its symbol leads JUCE to another key). */
    int juceKeyCodeOf (size_t keyCode)
    {
        auto* display = open();

        if (display == nullptr || keyCode == 0 || keyCode >= 256)
            return 0;

        const auto symbol = XkbKeycodeToKeysym (display, (KeyCode)keyCode, 0, 0);

        if (symbol == NoSymbol || symbol > 0x7fffffff)
            return 0;

        const auto juceCode =
            (symbol & ~(KeySym)0xff) == 0xff00 ? (int)(symbol & 0xff) | juceExtendedKey() : (int)symbol;
        return keyCodeOf (juceCode) == keyCode ? juceCode : 0;
    }

    void close() { display.reset(); }

private:
    ::Display* open()
    {
        if (display == nullptr)
            if (auto* juceDisplay = displayOfJuce())
                display.reset (XOpenDisplay (DisplayString (juceDisplay)));

        readWhatCame();
        return display.get();
    }

    /** The server tells every client of a changed keyboard mapping; Xlib's key codes follow it
        only once told. Reads only what has come, without waiting. */
    void readWhatCame()
    {
        while (display != nullptr && XPending (display.get()) > 0)
        {
            XEvent event;
            XNextEvent (display.get(), &event);

            if (event.type == MappingNotify)
                XRefreshKeyboardMapping (&event.xmapping);
        }
    }

    struct Closer
    {
        void operator() (::Display* d) const { XCloseDisplay (d); }
    };

    std::unique_ptr<::Display, Closer> display;
};

//==============================================================================
/** One window's held keys, and the listener that swallows their presses in it and in every
    component it held when it opened. */
class HeldKeyGuard : public juce::KeyListener, private juce::Timer
{
public:
    HeldKeyGuard (juce::Component& windowToGuard, KeySet heldKeys, ServerKeyboard& keyboardToAsk)
        : window (&windowToGuard)
        , held (heldKeys)
        , keyboard (keyboardToAsk)
    {
        for (size_t code = 0; code < held.size(); ++code)
            if (held[code])
                if (const auto juceCode = keyboard.juceKeyCodeOf (code); juceCode != 0)
                    juceKeyCodes.push_back ({code, juceCode});

        listenTo (windowToGuard);
        startTimer (lookIntervalMs);
    }

    ~HeldKeyGuard() override
    {
        for (auto& component : listened)
            if (component != nullptr)
                component->removeKeyListener (this);
    }

    const juce::Component* getWindow() const { return window.getComponent(); }

    /** Done once every held key is up, or the window has gone. */
    bool isDone() const { return held.none() || window == nullptr; }

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
    {
        readWhichAreHeld (held);
        const auto code = keyboard.keyCodeOf (key.getKeyCode());

        if (code != 0 && held[code])
            return true; // a repeat

        // Another key, pressed by the user in this window. While a held key is down its key
        // changes reach no button (see keyStateChanged), so the window's button for it is
        // clicked at its press, as JUCE's AlertWindow clicks a shortcut's button when the press
        // comes to it: once the press has passed every component below the window unused.
        if (held.none() || origin != window.getComponent())
            return false;

        auto* button = buttonFor (key);

        if (button == nullptr)
            return false;

        // Its repeats and its release belong to that press: kept from the button too.
        noteHeld (code);
        button->triggerClick();
        return true;
    }

    /** JUCE's Button goes down on any key change while its shortcut key is down, and clicks when
        that key comes up: with a key held from before, another key's release (or press) would
        put the held key's button down, and the held key's release would click it. So no key
        change reaches the window's components while a held key is still down. */
    bool keyStateChanged (bool, juce::Component*) override
    {
        readWhichAreHeld (held);
        return held.any();
    }

private:
    void listenTo (juce::Component& component)
    {
        component.addKeyListener (this);
        listened.emplace_back (&component);

        for (auto* child : component.getChildren())
            listenTo (*child);
    }

    /** The first enabled, showing button of the window whose shortcut the key is. */
    juce::Button* buttonFor (const juce::KeyPress& key) const
    {
        for (const auto& component : listened)
            if (auto* button = dynamic_cast<juce::Button*> (component.getComponent()))
                if (button->isEnabled() && button->isShowing() && button->isRegisteredForShortcut (key))
                    return button;

        return nullptr;
    }

    /** A key pressed in the window (JUCE has read its press) that is to count as held from now. */
    void noteHeld (size_t code)
    {
        if (code == 0 || code >= held.size())
            return;

        held[code] = true;

        if (const auto juceCode = keyboard.juceKeyCodeOf (code); juceCode != 0)
        {
            seenByJuce[code] = true;
            juceKeyCodes.push_back ({code, juceCode});
        }
    }

    /** Takes JUCE's record of the given held keys, as it stands after the events JUCE has read,
        with X's keyboard: a key either has down is still held for the window. */
    void readWhichAreHeld (const KeySet& keys)
    {
        const auto serverDown = keyboard.keysDown();

        for (const auto& [code, juceCode] : juceKeyCodes)
            if (keys[code])
            {
                const auto down = juce::KeyPress::isKeyCurrentlyDown (juceCode);
                seenByJuce[code] = seenByJuce[code] || down;
                held[code] = down || serverDown[code];
            }
    }

    /** A held key JUCE has had down is up once JUCE's record and X both have it up; one JUCE has
        not had down, once X has had it up at two looks in a row. */
    void timerCallback() override
    {
        readWhichAreHeld (held & seenByJuce);

        const auto up = ~keyboard.keysDown() & ~seenByJuce;
        held &= ~(up & upAtLastLook);
        upAtLastLook = up & held;

        if (isDone())
            stopTimer();
    }

    static constexpr int lookIntervalMs = 50;

    juce::Component::SafePointer<juce::Component> window;
    std::vector<juce::Component::SafePointer<juce::Component>> listened;
    KeySet held;         // noted at the opening, not yet up for the window
    KeySet seenByJuce;   // held keys JUCE's record had down while the window was open
    KeySet upAtLastLook; // held keys JUCE has not had down that the server had up at the last look
    ServerKeyboard& keyboard;
    std::vector<std::pair<size_t, int>> juceKeyCodes; // of the held keys JUCE keeps a state for

    JUCE_DECLARE_NON_COPYABLE (HeldKeyGuard)
};

/** The guards of the windows that still wait for a held key to go up; each leaves once it is done.
    The connection they ask the server on is closed when the last has gone. Message thread. */
class HeldKeyGuards : public DeletedBeforeDesktop<HeldKeyGuards>, private juce::Timer
{
public:
    /** Guards the window when the server has keys down now. */
    void guardIfHeld (juce::Component& window)
    {
        dropDone();
        forget (window);

        if (const auto held = keyboard.keysDown(); held.any())
        {
            guards.push_back (std::make_unique<HeldKeyGuard> (window, held, keyboard));
            startTimer (tidyIntervalMs);
        }

        closeWhenUnused();
    }

    bool isGuarding (const juce::Component& window) const
    {
        for (const auto& guard : guards)
            if (guard->getWindow() == &window && !guard->isDone())
                return true;

        return false;
    }

private:
    void forget (const juce::Component& window)
    {
        guards.erase (std::remove_if (guards.begin(), guards.end(),
                                      [&window] (const auto& guard)
                                      { return guard->getWindow() == &window; }),
                      guards.end());
    }

    void dropDone()
    {
        guards.erase (
            std::remove_if (guards.begin(), guards.end(), [] (const auto& guard) { return guard->isDone(); }),
            guards.end());
    }

    void closeWhenUnused()
    {
        if (guards.empty())
        {
            stopTimer();
            keyboard.close();
        }
    }

    void timerCallback() override
    {
        dropDone();
        closeWhenUnused();
    }

    static constexpr int tidyIntervalMs = 500;

    ServerKeyboard keyboard; // before the guards, which ask it until they go
    std::vector<std::unique_ptr<HeldKeyGuard>> guards;
};
} // namespace

void ignoreKeysHeldAtOpening (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    HeldKeyGuards::get().guardIfHeld (window);
}

bool isIgnoringHeldKeys (const juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* guards = HeldKeyGuards::getIfMade();
    return guards != nullptr && guards->isGuarding (window);
}
} // namespace platform

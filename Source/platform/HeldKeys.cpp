#include "platform/HeldKeys.h"

#include "platform/DeletedBeforeDesktop.h"
#include "platform/JuceXDisplay.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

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

/** The X key symbol a JUCE key code names, as JUCE's isKeyCurrentlyDown takes it. */
KeySym symbolOf (int juceKeyCode)
{
    if ((juceKeyCode & juceExtendedKey()) != 0)
        return 0xff00 | (KeySym)(juceKeyCode & 0xff);

    if (juceKeyCode == juce::KeyPress::returnKey || juceKeyCode == juce::KeyPress::escapeKey ||
        juceKeyCode == juce::KeyPress::tabKey || juceKeyCode == juce::KeyPress::backspaceKey)
        return 0xff00 | (KeySym)juceKeyCode;

    return (KeySym)juceKeyCode;
}

/** The keypad's symbols that JUCE 7.0.5 reads as another key's as it takes a press (its X11
    key press handler), paired with that key's symbol. JUCE's record of the keys down still has
    the keypad's own key: only the press's key code is the other's. */
constexpr std::pair<KeySym, KeySym> keypadSymbolsJuceReadsAsOthers[] = {
    {XK_KP_Enter, XK_Return},
    {XK_KP_Delete, XK_Delete},
    {XK_KP_Insert, XK_Insert},
    {XK_KP_Left, XK_Left},
    {XK_KP_Right, XK_Right},
    {XK_KP_Up, XK_Up},
    {XK_KP_Down, XK_Down},
    {XK_KP_Home, XK_Home},
    {XK_KP_End, XK_End},
    {XK_KP_Page_Up, XK_Page_Up},
    {XK_KP_Page_Down, XK_Page_Down},
    {XK_KP_Add, XK_plus},
    {XK_KP_Subtract, XK_hyphen},
    {XK_KP_Divide, XK_slash},
    {XK_KP_Multiply, XK_asterisk},
    {XK_KP_0, XK_0},
    {XK_KP_1, XK_1},
    {XK_KP_2, XK_2},
    {XK_KP_3, XK_3},
    {XK_KP_4, XK_4},
    {XK_KP_5, XK_5},
    {XK_KP_6, XK_6},
    {XK_KP_7, XK_7},
    {XK_KP_8, XK_8},
    {XK_KP_9, XK_9},
};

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

    /** X's key code of the key whose symbol a JUCE key code names, found as JUCE's own
        isKeyCurrentlyDown finds it; 0 when X has none. */
    size_t keyCodeOf (int juceKeyCode)
    {
        auto* display = open();
        return display != nullptr ? (size_t)XKeysymToKeycode (display, symbolOf (juceKeyCode)) : 0;
    }

    /** The X keys whose press JUCE reads as this key code: the key of its own symbol, and each
        keypad key whose symbol, under the modifiers locked or held now (NumLock, Shift), JUCE
        reads as that one's (the keypad's Enter as Return; with NumLock off its Delete, arrows,
        Home and End as the main keys). */
    KeySet keysGiving (int juceKeyCode)
    {
        KeySet keys;
        auto* display = open();

        if (display == nullptr)
            return keys;

        const auto symbol = symbolOf (juceKeyCode);
        keys[(size_t)XKeysymToKeycode (display, symbol)] = true;

        XkbStateRec state{};

        if (XkbGetState (display, XkbUseCoreKbd, &state) == Success)
            for (const auto& [keypadSymbol, readAs] : keypadSymbolsJuceReadsAsOthers)
                if (readAs == symbol)
                    if (const auto keyCode = XKeysymToKeycode (display, keypadSymbol); keyCode != 0)
                    {
                        unsigned int modifiersUsed = 0;
                        KeySym given = NoSymbol;
                        XkbLookupKeySym (display, keyCode, XkbStateFieldFromRec (&state), &modifiersUsed,
                                         &given);
                        keys[keyCode] = keys[keyCode] || given == keypadSymbol;
                    }

        keys[0] = false; // no X key has the symbol
        return keys;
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
        const auto giving = keyboard.keysGiving (key.getKeyCode());

        if ((giving & held).any())
            return true; // a repeat, of whichever held key JUCE reads as this one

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
        noteHeld (whichAreDown (giving));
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

    /** Those of the keys that JUCE's record or X has down now: of the keys a press may have come
        from, the one it came from (JUCE has read its press). */
    KeySet whichAreDown (const KeySet& keys)
    {
        auto down = keys & keyboard.keysDown();

        for (size_t code = 0; code < keys.size(); ++code)
            if (keys[code] && !down[code])
                if (const auto juceCode = keyboard.juceKeyCodeOf (code); juceCode != 0)
                    down[code] = juce::KeyPress::isKeyCurrentlyDown (juceCode);

        return down;
    }

    /** Keys pressed in the window (JUCE has read their press) that are to count as held from now. */
    void noteHeld (const KeySet& pressed)
    {
        for (size_t code = 1; code < pressed.size(); ++code)
            if (pressed[code] && !held[code])
            {
                held[code] = true;

                if (const auto juceCode = keyboard.juceKeyCodeOf (code); juceCode != 0)
                {
                    seenByJuce[code] = true;
                    juceKeyCodes.push_back ({code, juceCode});
                }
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

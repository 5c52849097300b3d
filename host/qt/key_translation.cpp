// Qt key events turned into the runtime's key presses.
#include "host/qt/key_translation.h"

#include <QKeyEvent>

namespace host::qt {

namespace vk = host::ui::vk;

namespace {

/// The virtual-key code of a Qt key; shifted symbols map to the key that types them on a
/// US layout. 0 for keys without one.
int virtualKey(int key)
{
    // Qt numbers its letter keys consecutively, so the offset from Key_A carries over: Key_C is
    // two past Key_A and gives 'C'. The letter's case doesn't show here; it survives in the typed
    // text that translateKey() adds.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    // F5 is four past Key_F1 and gives vk::F1 + 4. F13 and above miss this range, fall to the
    // switch's default and get 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return vk::F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return vk::Back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab. Both keys share one code, and translateKey() sets the
    // shift flag that tells them apart.
    case Qt::Key_Backtab:
        return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return vk::Return;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_PageUp:
        return vk::Prior;
    case Qt::Key_PageDown:
        return vk::Next;
    case Qt::Key_End:
        return vk::End;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_Insert:
        return vk::Insert;
    case Qt::Key_Delete:
        return vk::Delete;
    // The punctuation keys (VK_OEM_*), with the symbols typed with Shift on a US layout.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 0xBA;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 0xDE;
    // Shifted digits.
    case Qt::Key_Exclam:
        // Shift+1 on a US layout arrives as Key_Exclam. It gives the code '1', while the "!"
        // itself travels in the press's character.
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    default:
        // 0 doesn't reject the key: translateKey() still passes the press on when it types
        // something printable, such as a letter with an accent.
        return 0;
    }
}

bool isModifierOnly(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
        || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock
        || key == Qt::Key_NumLock || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

} // namespace

std::optional<host::ui::KeyPress> translateKey(const QKeyEvent& event)
{
    const int key = event.key();
    // Keys without a meaning of their own are dropped here if they bring no text. With text they
    // go on, since an input method can deliver characters under key 0 or Key_unknown; they have no
    // virtual-key code, so that text must then prove printable.
    if (isModifierOnly(key) || key == 0 || key == Qt::Key_unknown) {
        if (event.text().isEmpty())
            return std::nullopt;
    }
    host::ui::KeyPress press;
    press.code = virtualKey(key);
    const Qt::KeyboardModifiers mods = event.modifiers();
    press.alt = mods.testFlag(Qt::AltModifier);
    press.control = mods.testFlag(Qt::ControlModifier);
    // Key_Backtab implies Shift even when the modifier flag is missing, so a back tab can't pass
    // for a plain Tab.
    press.shift = mods.testFlag(Qt::ShiftModifier) || key == Qt::Key_Backtab;
    // Only printable text counts as typed; Qt reports control characters for Tab, Enter,
    // Backspace and Ctrl+letter.
    const QString text = event.text();
    // The emptiness test must come before at(0). With Alt or Control held the character stays
    // empty, so Ctrl+C arrives as code 'C' with the control flag and types nothing.
    if (!press.alt && !press.control && !text.isEmpty() && text.at(0).isPrint())
        press.character = text.toStdString();
    // A press needs a code or a character. F5 has just a code and an accented letter may have just
    // a character, so both pass; F13 has neither and gives nullopt.
    if (press.code == 0 && press.character.empty())
        return std::nullopt;
    return press;
}

} // namespace host::qt

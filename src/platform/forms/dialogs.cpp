// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/dialogs.h"
#include "platform/forms/edit_box.h"
#include "platform/forms/selection.h"
#include "platform/forms/widgets.h"
#include "platform/forms/x11.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace forms {

namespace {

// Shows modal message and input boxes and reads and writes the clipboard through two replaceable
// services. MessageBox and AskText fill in an absent title, then call whatever dialogs() returns.
// Each service sits in a static slot that is filled with the Qt version on first use, unless a
// setter has put another there. Boxes are built on the stack, parented to the active window if
// there is one, and block in exec() until answered.
QWidget* activeParent() {
    return QApplication::activeWindow();
}

// A box is transient for the active window (Qt gives a dialog with a parent
// that hint) and, while a window of the program is kept on top, above it too.
void keepAbove(QDialog& box) {
    box.setWindowModality(Qt::ApplicationModal);
    // Changing a window flag hides a widget already on screen, so this must run before exec()
    // shows the box.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, detail::Engine::get().anyTopmostShown());
}

class QtDialogs final : public Dialogs {
  public:
    int messageBox(const std::string& text, int type, const std::string& title) override {
        QMessageBox box(activeParent());
        box.setWindowTitle(QString::fromStdString(title));
        box.setText(QString::fromStdString(text));
        // The icon is a number held in bits 4 to 6, not a set of flags: 48 is 16 and 32 together,
        // so testing single bits would take a warning for a stop sign. A type of 49 masks to 48
        // and gives Warning; 0 leaves the box without an icon.
        switch (type & 0x70) {
        case MB_ICONSTOP:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        box.setStandardButtons(QMessageBox::Ok);
        keepAbove(box);
        box.exec();
        // The result of exec() is not used, so closing the box also counts as OK.
        return 1;
    }

    std::string askText(const std::string& prompt, const std::string& title,
                        const std::string& defaultText) override {
        QInputDialog box(activeParent());
        box.setWindowTitle(QString::fromStdString(title));
        box.setLabelText(QString::fromStdString(prompt));
        box.setInputMode(QInputDialog::TextInput);
        box.setTextValue(QString::fromStdString(defaultText));
        if (auto* line = box.findChild<QLineEdit*>())
            detail::guardPaste(*line);
        keepAbove(box);
        // Accepting an empty line and cancelling both give "", so callers cannot tell them apart.
        return box.exec() == QDialog::Accepted ? box.textValue().toStdString() : std::string();
    }
};

class QtClipboard final : public Clipboard {
  public:
    void setText(const std::string& text) override {
        QApplication::clipboard()->setText(QString::fromStdString(text));
    }
    std::optional<std::string> getText() override {
        return textOf(QClipboard::Clipboard, detail::x11::Selection::Clipboard);
    }
    std::optional<std::string> getSelectedText() override {
        if (!QApplication::clipboard()->supportsSelection())
            return std::nullopt;
        return textOf(QClipboard::Selection, detail::x11::Selection::Primary);
    }

  private:
    // The two arguments must name the same selection, one for Qt and one for X. Only the timed X
    // read can come back empty-handed here; Qt's own read yields "" when there is no text.
    static std::optional<std::string> textOf(QClipboard::Mode mode,
                                             detail::x11::Selection selection) {
        QClipboard* c = QApplication::clipboard();
        const bool own = mode == QClipboard::Selection ? c->ownsSelection() : c->ownsClipboard();
        // Another program's text is asked for with a bound on the wait (X only).
        if (!own && detail::x11::connection())
            return detail::x11::selectionText(selection,
                                              std::chrono::milliseconds(ClipboardPatienceMs));
        return c->text(mode).toStdString();
    }
};

std::unique_ptr<Dialogs>& dialogSlot() {
    static std::unique_ptr<Dialogs> d;
    return d;
}
std::unique_ptr<Clipboard>& clipboardSlot() {
    static std::unique_ptr<Clipboard> c;
    return c;
}

} // namespace

Dialogs& dialogs() {
    // An empty slot is refilled here, which is how setDialogs(nullptr) brings the Qt dialogs back.
    auto& d = dialogSlot();
    if (!d)
        d = std::make_unique<QtDialogs>();
    return *d;
}

Clipboard& clipboard() {
    auto& c = clipboardSlot();
    if (!c)
        c = std::make_unique<QtClipboard>();
    return *c;
}

void setDialogs(std::unique_ptr<Dialogs> d) {
    // The old service is destroyed here, so a reference kept from dialogs() is dangling
    // afterwards.
    dialogSlot() = std::move(d);
}
void setClipboard(std::unique_ptr<Clipboard> c) {
    clipboardSlot() = std::move(c);
}

int MessageBox(const std::string& text, int type, const std::string& title) {
    // The title is replaced before the call, so a scripted Dialogs sees ApplicationTitle and not
    // "".
    return dialogs().messageBox(text, type, title.empty() ? ApplicationTitle : title);
}

std::string AskText(const std::string& prompt, const std::string& title,
                    const std::string& defaultText) {
    return dialogs().askText(prompt, title.empty() ? ApplicationTitle : title, defaultText);
}

} // namespace forms

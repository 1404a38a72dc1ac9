// What the desktop checks read from the X server and send to it: the window manager's stacking
// order, the input focus and key presses, through xprop and xdotool as an operator's session
// would see them.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace desktop {

// The client windows the window manager manages, bottom first.
QList<WId> Stacking();
// The window that has the keyboard.
WId FocusedWindow();
// Presses keys through the X server, as typed on the keyboard ("Return", "alt+s", "shift+Tab";
// several separated by blanks: "End Return").
void Key(const QString &keys);

// True when the widget's window is the topmost of all managed windows and has the keyboard.
bool OnTopWithKeyboard(const QWidget *window);
// A line naming the windows in stacking order and the focused one, for failure messages.
QString Describe();

// Processes events until done() holds or the timeout has passed.
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 10000);

// Answers the modal boxes and dialogs of a run in order, each with keys typed on the keyboard
// once the window manager shows it on top with the keyboard. A modal window that is not the
// expected one, or that does not come on top with the keyboard, is a failure; it is closed so
// that the run goes on.
class ModalAnswerer {
public:
    struct Answer {
        QString name;
        std::function<bool(QWidget *)> matches;
        QString keys;
    };
    explicit ModalAnswerer(QList<Answer> answers);

    // Every answer given and no modal window left.
    bool Done() const;
    int Answered() const { return next_; }
    QStringList failures;

private:
    void Poll();
    QList<Answer> answers_;
    int next_ = 0;
    QPointer<QWidget> current_;
    QElapsedTimer waiting_;
    QTimer timer_;
};

} // namespace desktop

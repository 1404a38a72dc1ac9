// X server readings and key presses for the desktop checks, through xprop and xdotool.
#include "DesktopSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace desktop {

namespace {

// Runs the program and returns its trimmed standard output; if it has not finished within 5
// seconds the result is empty, so Stacking() then finds no ids and FocusedWindow() reads 0.
QString Output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString NameOf(WId id)
{
    return Output(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(id)});
}

} // namespace

QList<WId> Stacking()
{
    const QString text = Output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    // Every hex id in xprop's line is taken in the order listed, so the last one is the topmost
    // window.
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

WId FocusedWindow()
{
    // xdotool prints the id in decimal; empty or unreadable output gives 0, which matches no
    // window.
    return Output(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).toULongLong();
}

void Key(const QString &keys)
{
    // "End Return" becomes two arguments, pressed in that order; execute blocks until xdotool
    // exits.
    QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' ')));
}

bool OnTopWithKeyboard(const QWidget *window)
{
    const QList<WId> stack = Stacking();
    // The emptiness check guards last(), and the focus is only asked for once the window is on
    // top.
    return !stack.isEmpty() && stack.last() == window->winId() && FocusedWindow() == window->winId();
}

QString Describe()
{
    QStringList names;
    for (WId id : Stacking())
        names << NameOf(id);
    return QStringLiteral("stacking (bottom first): ") + names.join(QStringLiteral(" | ")) +
           QStringLiteral("; keyboard: ") + NameOf(FocusedWindow());
}

bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // done() is checked before the clock, so a condition that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

ModalAnswerer::ModalAnswerer(QList<Answer> answers) : answers_(std::move(answers))
{
    timer_.setInterval(50);
    // The timer fires only while the test runs the event loop, as WaitFor does.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

bool ModalAnswerer::Done() const
{
    return next_ == answers_.size() && !QApplication::activeModalWidget();
}

void ModalAnswerer::Poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // current_ marks the window already handled, so a box that stays open is answered only once.
    if (!modal || modal == current_.data() || !modal->isVisible())
        return;
    auto close = [modal] {
        QTimer::singleShot(1000, modal, [modal] {
            if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
                dialog->reject();
        });
    };
    // An unexpected window does not advance next_; the expected one can still come later.
    if (next_ >= answers_.size() || !answers_[next_].matches(modal)) {
        failures << QStringLiteral("unexpected window \"%1\"").arg(modal->windowTitle());
        current_ = modal;
        close();
        return;
    }
    // The clock starts at the first sighting; after 5 seconds the keys are sent anyway and a
    // failure is recorded.
    if (!waiting_.isValid())
        waiting_.start();
    const bool ready = OnTopWithKeyboard(modal);
    if (!ready && waiting_.elapsed() < 5000)
        return;
    const Answer &a = answers_[next_];
    if (!ready)
        failures << a.name + QStringLiteral(" is not on top with the keyboard: ") + Describe();
    current_ = modal;
    // Reset so the next window gets its own 5 seconds.
    waiting_.invalidate();
    ++next_;
    Key(a.keys);
    // Keys that cannot reach it leave it open: close it after a while.
    close();
}

} // namespace desktop

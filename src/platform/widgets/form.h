#pragma once
#include <QDate>
#include <QWidget>

class QMdiSubWindow;

namespace widgets {

// Base of every report window: an MDI child, maximised from its creation, whose owner is
// the application. FormShow runs (guarded) on its first showing only; what closing does is
// its close action: Free (destroyed) or Minimize (the default, for windows without FormClose).
class Form : public QWidget {
    Q_OBJECT
public:
    enum class CloseAction { Free, Minimize };

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    QMdiSubWindow* subWindow() const;
    void setSubWindow(QMdiSubWindow* w);   // set by the opener that adds the form to the MDI area

    // The window font: a family of the original desktop ("MS Sans Serif", "Tahoma") and its
    // height in pixels. Those families are mapped onto fonts that have Thai glyphs.
    void setWindowFont(const QString& family, int pixelSize);

    // F5: the show handlers again, in the order of the first showing (the visible sheet of
    // each page control, then FormShow), so a window left empty by a failure can be filled.
    // A window with boxes to search by runs its search with what they hold instead.
    virtual void runShowHandlersAgain();

    // The opener holds the show handlers of the first showing until the window stands at its
    // size (a maximised window is laid out after it is shown), so that the working note of a
    // long first read shows over the window, not off the edge of the screen.
    void holdShowHandlers();
    // Runs what the first showing held back: the visible sheets' handlers, then FormShow.
    void releaseShowHandlers();
    bool showHandlersHeld() const { return held_; }
    // True once FormShow has run (or begun) on the first showing: a window given its days
    // before that reads them in its first reading, and only then.
    bool firstShowRan() const { return firstShowRan_; }

    // Shows the rows of the range of days [first, last] where the window lists a range (the
    // overview opens a check's window on the days it counted). Before the first showing's
    // handlers ran, the days only wait in the window for its first reading. False: the window
    // has no range.
    virtual bool showRange(const QDate& first, const QDate& last)
    {
        Q_UNUSED(first);
        Q_UNUSED(last);
        return false;
    }

protected:
    virtual void FormShow() { }
    // Runs on every close with the action Minimize; windows with a close handler set Free.
    virtual void FormClose(CloseAction& action) { Q_UNUSED(action); }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend class FormCloseFilter;
    bool shown_ = false;
    bool held_ = false;
    bool showPending_ = false;
    bool firstShowRan_ = false;
    bool frameClosing_ = false;
    QMdiSubWindow* subWindow_ = nullptr;
};

// Maps the original desktop's font families onto installed ones with Thai glyphs.
// Idempotent; the Form constructor calls it too.
void installFontSubstitutions();

}   // namespace widgets

#pragma once
#include <QLabel>
#include <functional>

namespace widgets {

// The one-line notice at the foot of the main window: what the program just did (where an
// export went, which check files were left out). A click runs the notice's action, if it has one.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    void showNotice(const QString& text, std::function<void()> onClick = {});
    bool clickable() const { return static_cast<bool>(onClick_); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onClick_;
};

// Hands the main window's status line to every window inside it.
void provideStatusLine(QObject& holder, StatusLine* line);
// Shows the notice on the status line of the nearest holder of `from` (itself first); false when
// no window holds one (a window made alone, as in a test, or the command line).
bool showStatus(const QObject* from, const QString& text, std::function<void()> onClick = {});
// The status line `from` would show on; nullptr when none.
StatusLine* statusLineOf(const QObject* from);

}   // namespace widgets

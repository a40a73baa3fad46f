/*
 * Shows notices on a label and finds that label for any object through a StatusLineHolder child.
 * provideStatusLine attaches or updates the holder under one object. statusLineOf walks from an
 * object up its parents, checking each one's children for a holder. The holder's QPointer turns
 * null when the line is destroyed, so a caller then gets nullptr.
 */
#include "platform/widgets/status_line.h"

#include <QMouseEvent>
#include <QPointer>

namespace widgets {

namespace {

// Held by the main window; the line may go before the windows that ask for it.
class StatusLineHolder : public QObject {
public:
    StatusLineHolder(StatusLine* shown, QObject* parent) : QObject(parent), line(shown) { }
    QPointer<StatusLine> line;
};

}   // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("statusLine"));
    setTextFormat(Qt::PlainText);
}

void StatusLine::showNotice(const QString& text, std::function<void()> onClick)
{
    onClick_ = std::move(onClick);
    setText(text);
    setToolTip(onClick_ ? text : QString());
    setCursor(onClick_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QFont f = font();
    f.setUnderline(static_cast<bool>(onClick_));
    setFont(f);
}

void StatusLine::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && onClick_ && rect().contains(e->position().toPoint())) {
        auto action = onClick_;   // the action may show another notice
        action();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

// Keeps at most one holder per object: a second call replaces the line rather than adding another
// holder.
void provideStatusLine(QObject& holder, StatusLine* line)
{
    for (QObject* c : holder.children())
        if (auto* h = dynamic_cast<StatusLineHolder*>(c)) {
            h->line = line;
            return;
        }
    new StatusLineHolder(line, &holder);
}

StatusLine* statusLineOf(const QObject* from)
{
    // The first holder found wins, so a nearer object's holder hides one further up.
    for (const QObject* o = from; o; o = o->parent())
        for (const QObject* c : o->children())
            if (auto* h = dynamic_cast<const StatusLineHolder*>(c))
                return h->line;
    return nullptr;
}

bool showStatus(const QObject* from, const QString& text, std::function<void()> onClick)
{
    StatusLine* line = statusLineOf(from);
    if (!line)
        return false;
    line->showNotice(text, std::move(onClick));
    return true;
}

}   // namespace widgets

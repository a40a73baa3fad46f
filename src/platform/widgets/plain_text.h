#pragma once
#include <QString>
#include <QTextDocument>

namespace widgets {

// A tooltip of text from a file or the server. Qt shows a tooltip that looks like markup as
// rich text (a heading, a link, an image read from a file): such text goes escaped, so it
// shows as written.
inline QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}   // namespace widgets

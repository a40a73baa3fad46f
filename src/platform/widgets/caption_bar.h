#pragma once
#include <QWidget>

namespace widgets {

// The coloured caption (header) bar at the top of several windows.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit CaptionBar(const QString& caption, QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    QString caption() const;
    // Default: white bold "MS Sans Serif" 16 px, as most windows use.
    void setCaptionFont(const QString& family, int pixelSize, bool bold = true);
    void setBarHeight(int pixels);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString caption_;
    QFont font_;
};

}   // namespace widgets

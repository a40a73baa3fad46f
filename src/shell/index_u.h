#pragma once
#include <QMainWindow>
#include <QString>

class QMdiArea;
class QMdiSubWindow;
class QTimer;
namespace db {
class Connection;
}
namespace widgets {
class Form;
class Ribbon;
}   // namespace widgets

// The main window: MDI frame, ribbon, the shared connection and the start-up timer.
class Tindex_f : public QMainWindow {
    Q_OBJECT
public:
    explicit Tindex_f(QWidget* parent = nullptr);
    ~Tindex_f() override;

    db::Connection* MyConnection1;
    QTimer* Timer1;
    widgets::Ribbon* dxRibbon1;
    QMdiArea* mdiArea() const { return mdi_; }

    // The child-window opener: full and short forms.
    widgets::Form* OpenChild(const QString& className, const QString& caption, bool restore);
    widgets::Form* OpenChild(const QString& className, const QString& caption);

public slots:
    void FormShow();
    void Timer1Timer();
    void dxBarButton1Click();
    void dxBarButton2Click();
    void dxBarButton3Click();
    void dxBarButton4Click();
    void dxBarButton5Click();
    void dxBarButton6Click();
    void dxBarButton8Click();
    void dxBarButton9Click();
    void dxBarButton11Click();
    void dxBarLargeButton2Click();
    void dxBarLargeButton3Click();
    void dxBarLargeButton4Click();
    void dxBarLargeButton6Click();
    void dxBarLargeButton7Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QSize normalFrameSize(widgets::Form* form, QMdiSubWindow* sub) const;
    void keepInside(QMdiSubWindow* sub) const;
    QMdiArea* mdi_;
    bool shown_ = false;
};

// The one main window, alive from start-up to the end of the program.
extern Tindex_f* index_f;

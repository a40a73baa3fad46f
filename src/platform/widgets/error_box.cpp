#include "platform/widgets/error_box.h"
#include "platform/db/db_error.h"
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace widgets {

namespace {

// A box with a short text is narrower than its title: keep the title whole.
void widenToTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 120;   // + the frame's buttons
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// What a user is told for a connection that could not be made (wrong password, no server at
// the address, unknown database, no answer): a Thai sentence of what is wrong and what to
// check; empty for other errors. The box shows it above the server's own text.
QString connectionAdvice(unsigned int code)
{
    // the client's and the server's error numbers of a connection that could not be made
    switch (code) {
    case 1045:   // access denied for user
        return QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง หรือผู้ใช้นี้ไม่ได้รับอนุญาตให้เข้าจากเครื่องนี้ "
                              "ตรวจสอบ User และ password หรือสอบถามผู้ดูแลฐานข้อมูล");
    case 1044:   // access denied to the database
        return QStringLiteral("ผู้ใช้นี้ไม่มีสิทธิ์ใช้ฐานข้อมูลนี้ ตรวจสอบชื่อ Database หรือสอบถามผู้ดูแลฐานข้อมูล");
    case 1049:   // unknown database
        return QStringLiteral("ไม่พบฐานข้อมูลชื่อนี้บนเครื่องแม่ข่าย ตรวจสอบชื่อ Database");
    case 2002:   // cannot connect
    case 2003:
        return QStringLiteral("เชื่อมต่อเครื่องแม่ข่ายไม่ได้ ตรวจสอบ IP Server และ port "
                              "ว่าเครื่องแม่ข่ายเปิดอยู่ และเครือข่ายหรือไฟร์วอลล์ไม่ได้ปิดกั้น");
    case 2005:   // unknown host
        return QStringLiteral("ไม่รู้จักชื่อเครื่องแม่ข่ายนี้ ตรวจสอบ IP Server");
    case 2026:   // the encrypted connection asked for could not be made
        return QStringLiteral("การเชื่อมต่อแบบเข้ารหัส (TLS) ถูกปฏิเสธ: "
                              "ใบรับรองของเครื่องแม่ข่ายตรวจกับไฟล์ CA ไม่ผ่าน (ออกโดยผู้ออกใบรับรองรายอื่น "
                              "หรือออกให้ชื่อเครื่องอื่นที่ไม่ใช่ IP Server ที่กรอก) หรือเครื่องแม่ข่ายไม่รองรับการเข้ารหัส "
                              "ตรวจสอบไฟล์ CA และ IP Server หรือสอบถามผู้ดูแลฐานข้อมูล");
    case 5010:   // a login method that would let the password be read, refused without TLS
        return QStringLiteral("เครื่องแม่ข่ายขอให้ส่งรหัสผ่านในแบบที่อ่านได้ระหว่างทาง โปรแกรมจึงไม่ส่งรหัสผ่านและไม่เชื่อมต่อ "
                              "ใช้การเชื่อมต่อแบบเข้ารหัส (TLS) หรือให้ผู้ดูแลฐานข้อมูลตั้งบัญชีนี้ให้เข้าด้วย "
                              "mysql_native_password หรือ ed25519");
    case 2006:   // server gone
    case 2013:   // lost connection, or no answer in time
        return QStringLiteral("เครื่องแม่ข่ายไม่ตอบหรือการเชื่อมต่อขาดไป ตรวจสอบเครือข่ายและเครื่องแม่ข่าย แล้วลองอีกครั้ง");
    default:
        return QString();
    }
}

// What a user is told above a statement's refusal by the server: what went wrong in Thai; the
// server's own text, in English, follows it for whoever looks after the database.
QString serverAdvice(unsigned int code)
{
    switch (code) {
    case 1146:   // no such table
        return QStringLiteral("ฐานข้อมูลนี้ไม่มีตารางที่การตรวจนี้อ่าน "
                              "ตรวจสอบว่าเลือกฐานข้อมูลถูกต้อง หรือฐานข้อมูลมีตารางครบตามโปรแกรมที่คลินิกใช้");
    case 1054:   // no such column
        return QStringLiteral("ตารางในฐานข้อมูลนี้ไม่มีคอลัมน์ที่การตรวจนี้อ่าน "
                              "ฐานข้อมูลอาจเป็นรุ่นอื่นที่โครงสร้างต่างกัน");
    case 1142:   // command denied on a table
    case 1143:   // on a column
    case 1227:   // lacks a privilege
        return QStringLiteral("ผู้ใช้นี้ไม่มีสิทธิ์ทำคำสั่งนี้บนเครื่องแม่ข่าย สอบถามผู้ดูแลฐานข้อมูล");
    case 1055:   // only_full_group_by
        return QStringLiteral("เครื่องแม่ข่ายตั้งค่า sql_mode ให้ปฏิเสธคำสั่งที่จัดกลุ่มแบบนี้ "
                              "ให้ผู้ดูแลฐานข้อมูลนำ ONLY_FULL_GROUP_BY ออกจาก sql_mode");
    case 1064:   // syntax
        return QStringLiteral("เครื่องแม่ข่ายอ่านคำสั่งนี้ไม่ได้");
    case 1205:   // lock wait timeout
    case 1213:   // deadlock
        return QStringLiteral("ตารางถูกโปรแกรมอื่นใช้อยู่ รอสักครู่แล้วลองอีกครั้ง");
    default:
        return QStringLiteral("เครื่องแม่ข่ายฐานข้อมูลแจ้งข้อผิดพลาด");
    }
}

bool hasThai(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0E01 && c.unicode() <= 0x0E5B)
            return true;
    return false;
}

QString withAdvice(const QString& advice, const QString& detail)
{
    return advice + QStringLiteral("\n\n") + detail;
}

QString dbErrorText(const db::DbError& e)
{
    QString advice = connectionAdvice(e.code());
    if (advice.isEmpty() && !hasThai(e.message()))
        advice = serverAdvice(e.code());
    return advice.isEmpty() ? e.message() : withAdvice(advice, e.message());
}

}   // namespace

QString boxTitle()
{
    return QStringLiteral("ตรวจคุณภาพข้อมูล");
}

QString errorBoxText(const QString& text)
{
    return text.endsWith(u'.') ? text : text + u'.';
}

void showErrorBox(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, boxTitle(), errorBoxText(text), QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    // the server's words and file names as written: a box reads text that looks like markup as such
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    widenToTitle(box);
    box.exec();
}

void showMessage(const QString& text, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, boxTitle(), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    widenToTitle(box);
    box.exec();
}

bool guarded(const std::function<void()>& handler, QWidget* parent)
{
    QString text;
    try {
        handler();
        return true;
    } catch (const db::Cancelled&) {
        return false;   // the user stopped the statement and sees the note go
    } catch (const db::DbError& e) {
        text = dbErrorText(e);
    } catch (const text::Failure& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("เกิดข้อผิดพลาดที่ไม่ทราบสาเหตุ");
    }
    showErrorBox(text, parent);
    return false;
}

}   // namespace widgets

/*
 * Two modal dialogs for the worklist panes. One asks for a reason for accepting the selected
 * records and returns it trimmed, or nothing if the user cancels. The other lists resolved records
 * in a read-only table: the key, one column for each caption found in their rows, and the
 * resolution time; with no records it shows one sentence instead. Each function builds its widgets
 * as children of a QDialog on the stack, so they are all freed when it returns.
 */
#include "panes/worklist_dialogs.h"
#include "history/worklist.h"
#include "panes/worklist_model.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace panes {

std::optional<QString> askAcceptReason(QWidget* parent, int count)
{
    // The dialog is on the stack and every widget below takes it as parent, so none outlives the
    // call.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("acceptDialog"));
    dialog.setWindowTitle(QStringLiteral("ยืนยันว่าถูกต้อง"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* question =
        new QLabel(QStringLiteral("ยืนยันว่า %1 รายการที่เลือกถูกต้องแล้ว ไม่ต้องแก้ไข\nเหตุผล (จำเป็น):").arg(count), &dialog);
    question->setTextFormat(Qt::PlainText);
    auto* reason = new QLineEdit(&dialog);
    reason->setObjectName(QStringLiteral("reasonEdit"));
    reason->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("ตกลง"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ยกเลิก"));
    // OK starts disabled because textChanged has not fired for the empty line. The lambda then
    // enables it only while the trimmed text is non-empty, so "   " keeps it off.
    ok->setEnabled(false);
    QObject::connect(reason, &QLineEdit::textChanged, ok,
                     [ok](const QString& t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(question);
    layout->addWidget(reason);
    layout->addWidget(buttons);
    // The blank check runs again after exec, so an accepted dialog can never return an empty
    // reason.
    if (dialog.exec() != QDialog::Accepted || reason->text().trimmed().isEmpty())
        return std::nullopt;
    // The reason comes back trimmed: "  entered late " becomes "entered late".
    return reason->text().trimmed();
}

void showResolvedRecords(QWidget* parent, const QString& title, const QString& keyCaption,
                         const QList<history::Record>& records)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("resolvedDialog"));
    dialog.setWindowTitle(QStringLiteral("แก้แล้ว: ") + title);
    auto* layout = new QVBoxLayout(&dialog);
    if (records.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("ไม่มีรายการที่แก้แล้วตั้งแต่การตรวจครั้งก่อน"), &dialog);
        none->setObjectName(QStringLiteral("resolvedNone"));
        layout->addWidget(none);
    } else {
        // the captions of every row last seen, in the order they came
        QStringList captions;
        // Captions are merged in first-seen order, and contains() keeps each one once. Records
        // with rows {A, B} and {B, C} give A, B, C.
        for (const history::Record& r : records)
            for (const auto& [caption, text] : r.row)
                if (!captions.contains(caption))
                    captions << caption;
        // The column count is the key, the captions and the resolution time. Three captions give
        // five columns.
        auto* table = new QTableWidget(int(records.size()), int(captions.size()) + 2, &dialog);
        table->setObjectName(QStringLiteral("resolvedTable"));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        QStringList headers{keyCaption};
        headers << captions << QStringLiteral("แก้แล้วเมื่อ");
        table->setHorizontalHeaderLabels(headers);
        for (int i = 0; i < records.size(); ++i) {
            const history::Record& r = records[i];
            table->setItem(i, 0, new QTableWidgetItem(r.key));
            for (const auto& [caption, text] : r.row)
                table->setItem(i, int(captions.indexOf(caption)) + 1, new QTableWidgetItem(text));
            table->setItem(i, int(captions.size()) + 1,
                           new QTableWidgetItem(history::worklistDay(r.resolvedAt) + QLatin1Char(' ')
                                                + r.resolvedAt.time().toString(QStringLiteral("HH:mm"))));
        }
        table->resizeColumnsToContents();
        layout->addWidget(
            new QLabel(QStringLiteral("รายการที่การตรวจครั้งล่าสุดไม่พบแล้ว %1 รายการ").arg(records.size()), &dialog));
        layout->addWidget(table, 1);
        dialog.resize(720, 400);
    }
    // Close has the reject role, so rejected is the signal that ends the dialog; the result of
    // exec is not used.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("ปิด"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

}   // namespace panes

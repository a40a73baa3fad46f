/*
 * A search window for one person's open problems. The typed identity number, HN or name goes to
 * history::findPerson over every configured check. The result fills a label naming the people
 * found, a bold summary label and a grid backed by ProblemModel. search clears the previous
 * result, takes the fiscal year so far from the server date as the range, and repeats the search
 * without the store when the store fails; showFound turns the result into text and rows. A
 * double-click maps through the grid's proxies to a problem and emits openRequested.
 */
#include "person/findperson_u.h"
#include "history/history.h"
#include "history/worklist.h"
#include "panes/worklist_model.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/working_note.h"
#include "report/fiscal_year.h"
#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// These values are ProblemModel's column numbers and also indexes into FieldNames, which the
// grid's columns refer to by name.
enum Field { TitleField, StatusField, FirstSeenField, DetailField, Fields };
const char* const FieldNames[Fields] = {"title", "status", "first_seen", "detail"};

// A row's columns on one line: "caption: value", the blank ones left out.
QString detailOf(const history::RowText& row)
{
    QStringList parts;
    // Blank values are dropped: {name: "A", ward: " "} gives "name: A".
    for (const auto& [caption, value] : row)
        if (!value.trimmed().isEmpty())
            parts << caption.trimmed() + QStringLiteral(": ") + value.trimmed();
    return parts.join(QStringLiteral("   "));
}

// Who the typed text named, as the registers hold them.
QString personText(const history::PersonFound& p)
{
    QStringList parts;
    // simplified collapses runs of spaces inside the name as well as trimming it.
    if (!p.name.trimmed().isEmpty())
        parts << p.name.simplified();
    if (!p.cid.isEmpty())
        parts << QStringLiteral("เลขบัตรประจำตัว %1").arg(p.cid);
    if (!p.hn.isEmpty())
        parts << QStringLiteral("HN %1").arg(p.hn);
    return parts.join(QStringLiteral("  "));
}

}   // namespace

// The problems as the grid's source.
class ProblemModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The whole list is replaced inside a reset, so views never see a half-changed list.
    void setProblems(QList<history::PersonProblem> problems)
    {
        beginResetModel();
        problems_ = std::move(problems);
        endResetModel();
    }
    const QList<history::PersonProblem>& problems() const { return problems_; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(problems_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Fields; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < Fields)
            return QString::fromLatin1(FieldNames[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display and edit roles answer, and the row is checked against the current list.
        if (!index.isValid() || index.row() >= problems_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const history::PersonProblem& p = problems_[index.row()];
        switch (index.column()) {
        case TitleField:
            return p.title;
        case StatusField:
            return p.status;
        case FirstSeenField:
            return history::worklistDay(p.firstSeen);   // as the check windows show it
        case DetailField:
            return detailOf(p.row);
        default:
            return {};
        }
    }

private:
    QList<history::PersonProblem> problems_;
};

Tfindperson_f::Tfindperson_f(db::Connection& connection, QList<report::ReportDef> checks, history::Store* store,
                             QWidget* parent)
    : widgets::Form(parent), connection_(connection), checks_(std::move(checks)), store_(store)
{
    setObjectName(QStringLiteral("findperson_f"));
    setWindowTitle(QStringLiteral("ค้นหาบุคคล"));
    setWindowFont(QStringLiteral("Tahoma"), 16);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("เลขบัตรประจำตัวประชาชน, HN หรือชื่อ:"), this);
    typedEdit_ = new QLineEdit(this);
    typedEdit_->setObjectName(QStringLiteral("personText"));
    typedEdit_->setPlaceholderText(QStringLiteral("เช่น 3100000000001, 000123 หรือ สมชาย ใจดี"));
    typedEdit_->setClearButtonEnabled(true);
    prompt->setBuddy(typedEdit_);
    searchButton_ = new QPushButton(QStringLiteral("ค้นหา"), this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    top->addWidget(prompt);
    top->addWidget(typedEdit_, 1);
    top->addWidget(searchButton_);
    layout->addLayout(top);

    personLabel_ = new QLabel(this);
    personLabel_->setObjectName(QStringLiteral("personLabel"));
    personLabel_->setTextFormat(Qt::PlainText);   // names from the clinic's registers
    personLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    personLabel_->setWordWrap(true);
    personLabel_->hide();   // until a search finds someone
    resultLabel_ = new QLabel(this);
    resultLabel_->setObjectName(QStringLiteral("resultLabel"));
    resultLabel_->setTextFormat(Qt::PlainText);   // what was typed, check titles, server errors
    resultLabel_->setWordWrap(true);
    QFont big = resultLabel_->font();
    big.setBold(true);
    resultLabel_->setFont(big);
    layout->addWidget(personLabel_);
    layout->addWidget(resultLabel_);

    problems_ = new ProblemModel(this);
    problemGrid_ = new grid::DataGrid(this);
    problemGrid_->setObjectName(QStringLiteral("problemGrid"));
    // Each grid column names a ProblemModel header from FieldNames, which is how a grid column
    // finds its model column.
    problemGrid_->setColumns(table::readOnlyColumns({
        table::column(QStringLiteral("รายการตรวจ"), QString::fromLatin1(FieldNames[TitleField]), 280),
        table::column(QStringLiteral("สถานะ"), QString::fromLatin1(FieldNames[StatusField]), 70),
        table::column(QStringLiteral("พบครั้งแรก"), QString::fromLatin1(FieldNames[FirstSeenField]), 110),
        table::column(QStringLiteral("ข้อมูลที่พบ"), QString::fromLatin1(FieldNames[DetailField]), 800),
    }));
    problemGrid_->setSource(problems_);
    problemGrid_->hide();   // until there is a problem to show
    layout->addWidget(problemGrid_, 1);
    layout->addStretch(0);

    // Clicking the button and pressing Enter in the text both run search.
    widgets::connectGuarded(searchButton_, &QPushButton::clicked, this, &Tfindperson_f::search);
    widgets::connectGuarded(typedEdit_, &QLineEdit::returnPressed, this, &Tfindperson_f::search);
    connect(problemGrid_->view(), &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { widgets::guarded([this, index] { openProblem(index); }, this); });
}

Tfindperson_f::~Tfindperson_f() = default;

// The text goes into the edit first, because search reads it from there.
void Tfindperson_f::searchFor(const QString& typed)
{
    typedEdit_->setText(typed);
    widgets::guarded([this] { search(); }, this);
}

void Tfindperson_f::search()
{
    const QString typed = typedEdit_->text().trimmed();
    // The old result is cleared first, so an empty entry or a cancelled search leaves no stale
    // rows or person.
    problems_->setProblems({});
    problemGrid_->hide();
    personLabel_->clear();
    personLabel_->hide();
    if (typed.isEmpty()) {
        resultLabel_->setText(QStringLiteral("กรุณาพิมพ์เลขบัตรประจำตัวประชาชน 13 หลัก, HN หรือชื่อ แล้วกดค้นหา"));
        return;
    }
    resultLabel_->setText(QStringLiteral("กำลังค้นหา %1 ...").arg(typed));
    // The button is disabled for the search. The Enable guard turns it back on at every exit,
    // including the cancel return and any exception.
    searchButton_->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{searchButton_};

    widgets::LongWork work(this);   // the note and ยกเลิก over every check's statement
    history::PersonSearch found;
    QString storeProblem;
    try {
        // the worklist's range: the rows a check's window shows by default and the store follows
        dates_ = report::fiscalYearSoFar(report::serverDate(connection_)).texts();
        const QString site = history::clinicName(connection_);
        try {
            found = history::findPerson(connection_, checks_, typed, dates_, store_, site);
        } catch (const history::StoreError& e) {
            // the problems still count; only their status and marks are missing
            storeProblem = e.message();
            // The whole search runs again without the store, so every check's statement is sent a
            // second time; the store's message is shown later with the result.
            found = history::findPerson(connection_, checks_, typed, dates_, nullptr, site);
        }
    } catch (const db::Cancelled&) {
        resultLabel_->setText(QStringLiteral("ยกเลิกการค้นหาแล้ว"));
        return;
    }
    showFound(found, typed, storeProblem);
}

void Tfindperson_f::showFound(const history::PersonSearch& found, const QString& typed, const QString& storeProblem)
{
    QStringList lines;
    // When no person is found, only this sentence shows, with the typed text in quotes; problems
    // and failures are not listed.
    if (found.persons.isEmpty()) {
        resultLabel_->setText(
            QStringLiteral("ไม่พบบุคคลที่มีเลขบัตรประจำตัว HN หรือชื่อตรงกับ \"%1\" ในทะเบียนของหน่วยบริการ").arg(typed));
        return;
    }
    // a short name may match many: the first few, and how many more
    constexpr int Shown = 5;
    // mid takes at most five. With eight people found, there are five lines and a sixth that
    // counts three more.
    for (const history::PersonFound& p : found.persons.mid(0, Shown))
        lines << personText(p);
    if (found.persons.size() > Shown)
        lines << QStringLiteral("และอีก %1 คน (พิมพ์ชื่อและสกุลให้ครบ หรือใช้เลขบัตรประจำตัว)").arg(found.persons.size() - Shown);
    personLabel_->setText(QStringLiteral("บุคคลที่พบ: ") + lines.join(QStringLiteral("\n")));
    personLabel_->show();

    QStringList result;
    if (found.problems.isEmpty()) {
        // With no problems, the sentence depends on whether some checks could not run.
        result << (found.failures.isEmpty() ? QStringLiteral("ข้อมูลของบุคคลนี้ผ่านการตรวจทุกรายการ ไม่มีปัญหาที่ค้างอยู่")
                                            : QStringLiteral("ไม่พบปัญหาในรายการตรวจที่ตรวจได้"));
    } else {
        // The set counts distinct checks: four problems from checks A, A, B and C give 4 problems
        // from 3 checks.
        QSet<QString> checks;
        for (const history::PersonProblem& p : found.problems)
            checks.insert(p.check);
        result << QStringLiteral("พบปัญหาที่ยังค้างอยู่ %1 รายการ จาก %2 รายการตรวจ (ดับเบิลคลิกเพื่อเปิดหน้าต่างของรายการตรวจ)")
                      .arg(found.problems.size())
                      .arg(checks.size());
        problems_->setProblems(found.problems);
        problemGrid_->show();
    }
    // Failures, and a store problem if there is one, follow the summary as further lines.
    if (!found.failures.isEmpty())
        result << QStringLiteral("ตรวจไม่ได้ %1 รายการ: %2")
                      .arg(found.failures.size())
                      .arg(found.failures.join(QStringLiteral("; ")));
    if (!storeProblem.isEmpty())
        result << QStringLiteral("อ่านประวัติการตรวจไม่ได้ (สถานะและการยืนยันไม่แสดง): %1").arg(storeProblem);
    resultLabel_->setText(result.join(QStringLiteral("\n")));
}

void Tfindperson_f::openProblem(const QModelIndex& index)
{
    // the grid's proxies (sort, filter, groups) down to the problem's own row; a group row has none
    QModelIndex at = index;
    // Each proxy maps one level down until the model is no longer a proxy. A group row maps to an
    // invalid index and is ignored.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at.model()))
        at = proxy->mapToSource(at);
    if (!at.isValid() || at.row() >= problems_->problems().size())
        return;
    const history::PersonProblem& p = problems_->problems()[at.row()];
    // The check is looked up by cliName; one not among checks_ counts as a check without dates.
    const auto def =
        std::find_if(checks_.begin(), checks_.end(), [&](const report::ReportDef& d) { return d.cliName == p.check; });
    const bool dated = def != checks_.end() && !def->parameters.isEmpty();
    // Dates go only to checks that have parameters; the rest get an empty list.
    emit openRequested(p.check, p.key, dated ? dates_ : QStringList());
}

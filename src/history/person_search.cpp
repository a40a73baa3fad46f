#include "history/person_search.h"
#include "history/worklist.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/db/value_text.h"
#include "report/counting.h"
#include "report/stream_export.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace history {

namespace {

// A value's text as the clinic holds it, blank when it names nothing.
QString idText(const QVariant& v)
{
    if (v.isNull())
        return {};
    const QString t = db::valueText(v).trimmed();
    return t;
}

// The identifiers of the persons found: every one non-blank, so an empty HN or cid in a row
// of a check never matches.
struct Identifiers {
    QSet<QString> cids, hns, personIds;

    void add(const PersonFound& p)
    {
        if (!p.cid.isEmpty())
            cids.insert(p.cid);
        if (!p.hn.isEmpty())
            hns.insert(p.hn);
        if (!p.personId.isEmpty())
            personIds.insert(p.personId);
    }
};

// Runs `sql` with `values` bound by the data layer to the names :v0, :v1, ...
void openBound(db::Query& q, db::Connection& c, const QString& sql, const QStringList& values)
{
    QStringList names;
    for (qsizetype i = 0; i < values.size(); ++i)
        names << QStringLiteral(":v%1").arg(i);
    q.setSql(db::bindParameters(c, sql, names, values));
    q.open();
}

// A condition that `column` is one of `values` (appended to `bound`); never true when empty.
QString oneOf(const QString& column, const QSet<QString>& values, QStringList& bound)
{
    if (values.isEmpty())
        return QStringLiteral("FALSE");
    QStringList names;
    for (const QString& v : values) {
        names << QStringLiteral(":v%1").arg(bound.size());
        bound << v;
    }
    return QStringLiteral("%1 IN (%2)").arg(column, names.join(u','));
}

// Who the typed text names: the same number as an identity number or an HN, or a name with
// every typed word in the first name or the surname.
QString typedCondition(const QString& typed, const QStringList& idColumns, QStringList& bound)
{
    QStringList ids;
    QSet<QString> forms{typed};
    // an identity number typed with its blanks or dashes, as it is printed on the card
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    QString digits = typed;
    digits.remove(separators);
    if (!digits.isEmpty())
        forms.insert(digits);
    for (const QString& column : idColumns)
        ids << oneOf(column, forms, bound);
    QStringList words;
    for (const QString& w : typed.split(u' ', Qt::SkipEmptyParts)) {
        words << QStringLiteral("(LOCATE(:v%1, fname) > 0 OR LOCATE(:v%1, lname) > 0)").arg(bound.size());
        bound << w;
    }
    return QStringLiteral("(%1 OR (%2))").arg(ids.join(QStringLiteral(" OR ")), words.join(QStringLiteral(" AND ")));
}

QString fullName(const db::Query& q, int row)
{
    QString name = idText(q.value(row, QStringLiteral("pname"))) + idText(q.value(row, QStringLiteral("fname")));
    const QString last = idText(q.value(row, QStringLiteral("lname")));
    if (!last.isEmpty())
        name += u' ' + last;
    return name;
}

// What the other register knows of a person found already: its blanks filled.
void merge(PersonFound& into, const PersonFound& more)
{
    for (auto [field, other] : {std::pair{&into.cid, &more.cid}, std::pair{&into.hn, &more.hn},
                                std::pair{&into.personId, &more.personId}, std::pair{&into.name, &more.name}})
        if (field->isEmpty())
            *field = *other;
}

// The persons (residents' register) and patients (patient register) that `where` selects, one
// entry per person, a patient joined to the person whose HN or identity number it shares.
void readPersons(db::Connection& c, const QString& personWhere, const QStringList& personValues,
                 const QString& patientWhere, const QStringList& patientValues, QList<PersonFound>& found)
{
    const auto sameAs = [&found](const PersonFound& p) -> PersonFound* {
        for (PersonFound& f : found)
            if ((!p.personId.isEmpty() && f.personId == p.personId) || (!p.cid.isEmpty() && f.cid == p.cid)
                || (!p.hn.isEmpty() && f.hn == p.hn))
                return &f;
        return nullptr;
    };
    db::Query q(&c);
    openBound(q, c,
              QStringLiteral("SELECT person_id, cid, patient_hn, pname, fname, lname FROM person WHERE ") + personWhere,
              personValues);
    for (int r = 0; r < q.recordCount(); ++r) {
        PersonFound p{idText(q.value(r, 1)), idText(q.value(r, 2)), idText(q.value(r, 0)), fullName(q, r)};
        if (PersonFound* f = sameAs(p))
            merge(*f, p);
        else
            found << p;
    }
    openBound(q, c, QStringLiteral("SELECT hn, cid, pname, fname, lname FROM patient WHERE ") + patientWhere,
              patientValues);
    for (int r = 0; r < q.recordCount(); ++r) {
        PersonFound p{idText(q.value(r, 1)), idText(q.value(r, 0)), QString(), fullName(q, r)};
        if (PersonFound* f = sameAs(p))
            merge(*f, p);
        else
            found << p;
    }
}

QList<PersonFound> personsNamed(db::Connection& c, const QString& typed)
{
    QList<PersonFound> found;
    QStringList personValues, patientValues;
    const QString personWhere =
        typedCondition(typed, {QStringLiteral("cid"), QStringLiteral("patient_hn")}, personValues);
    const QString patientWhere = typedCondition(typed, {QStringLiteral("cid"), QStringLiteral("hn")}, patientValues);
    readPersons(c, personWhere, personValues, patientWhere, patientValues, found);
    if (found.isEmpty())
        return found;
    // the other register's entry of the same person: by its HN or identity number
    Identifiers ids;
    for (const PersonFound& p : found)
        ids.add(p);
    personValues.clear();
    patientValues.clear();
    const QString personAgain = QStringLiteral("%1 OR %2")
                                    .arg(oneOf(QStringLiteral("cid"), ids.cids, personValues),
                                         oneOf(QStringLiteral("patient_hn"), ids.hns, personValues));
    const QString patientAgain = QStringLiteral("%1 OR %2")
                                     .arg(oneOf(QStringLiteral("cid"), ids.cids, patientValues),
                                          oneOf(QStringLiteral("hn"), ids.hns, patientValues));
    readPersons(c, personAgain, personValues, patientAgain, patientValues, found);
    return found;
}

// The open problems of the persons in one check's rows.
void problemsIn(db::Connection& c, const report::ReportDef& def, const QStringList& dates, const Identifiers& ids,
                const QSet<QString>& marked, const QHash<QString, QDateTime>& firstSeen, QList<PersonProblem>& problems)
{
    report::ReportRows rows(c, def, def.parameters.isEmpty() ? QStringList() : dates);
    const int keyField = rows.fieldIndex(def.recordKey);
    const std::pair<int, const QSet<QString>*> named[] = {
        {rows.fieldIndex(QStringLiteral("cid")), &ids.cids},
        {rows.fieldIndex(QStringLiteral("hn")), &ids.hns},
        {rows.fieldIndex(QStringLiteral("patient_hn")), &ids.hns},
        {rows.fieldIndex(QStringLiteral("person_id")), &ids.personIds}};
    const QDateTime now = QDateTime::currentDateTime();
    for (int r = 0; r < rows.rowCount(); ++r) {
        rows.read(r);
        bool theirs = false;
        for (const auto& [field, set] : named)
            if (field >= 0 && set->contains(idText(rows.field(field))))
                theirs = true;
        if (!theirs)
            continue;
        PersonProblem p;
        p.check = def.cliName;
        p.title = def.title;
        p.key = keyField >= 0 ? report::recordKeyOf(rows.field(keyField)) : QString();
        if (!p.key.isEmpty() && marked.contains(p.key))
            continue;   // set aside as right
        for (int col = 0; col < rows.size(); ++col)
            if (!rows.isRowNumber(col))
                p.row << qMakePair(rows.captions()[col], db::valueText(rows.value(col)));
        p.firstSeen = firstSeen.value(p.key);
        if (!p.key.isEmpty())   // a blank key is open work no store follows
            p.status = statusOf(p.firstSeen, now);
        problems << p;
    }
}

}   // namespace

PersonSearch findPerson(db::Connection& clinic, const QList<report::ReportDef>& checks, const QString& typed,
                        const QStringList& dates, Store* store, const QString& site)
{
    PersonSearch out;
    const QString text = typed.simplified();
    if (text.isEmpty())
        return out;
    out.persons = personsNamed(clinic, text);
    if (out.persons.isEmpty())
        return out;
    Identifiers ids;
    for (const PersonFound& p : out.persons)
        ids.add(p);

    // what the store knows of every check at the site, read once
    QHash<QString, QSet<QString>> marked;   // by check
    QHash<QString, QHash<QString, QDateTime>> firstSeen;   // by check, then key
    if (store) {
        try {
            for (const Mark& m : store->marks(site))
                marked[m.check].insert(m.key);
            for (const Record& r : store->openRecords(site))
                firstSeen[r.check].insert(r.key, r.firstSeen);
        } catch (const StoreError& e) {
            // without the store every row shows, none of them followed: say why
            marked.clear();
            firstSeen.clear();
            out.failures << e.message();
        }
    }
    for (const report::ReportDef& def : checks) {
        if (!def.listsFaults)
            continue;
        try {
            problemsIn(clinic, def, dates, ids, marked.value(def.cliName), firstSeen.value(def.cliName), out.problems);
        } catch (const db::Cancelled&) {
            throw;
        } catch (const db::ConnectFailed&) {
            throw;
        } catch (const db::DbError& e) {
            out.failures << QStringLiteral("%1: %2").arg(def.title, e.message());
        } catch (const std::exception& e) {
            out.failures << QStringLiteral("%1: %2").arg(def.title, QString::fromUtf8(e.what()));
        }
    }
    return out;
}

}   // namespace history

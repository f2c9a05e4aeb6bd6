#include "data/dataset/SqlDataSet.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>

namespace {

qint64 g_fetches = 0;

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

qint64 DataSetProvider::fetchCount()
{
    return g_fetches;
}

qsizetype DataSetProvider::tableNameEnd() const
{
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(DataSet->CommandText);
    return m.hasMatch() ? m.capturedEnd(1) : -1;
}

QString DataSetProvider::tableName() const
{
    static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(DataSet->CommandText);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

QString DataSetProvider::commandWithCondition(const QStringList &whereFields) const
{
    if (whereFields.isEmpty())
        return DataSet->CommandText;
    const qsizetype end = tableNameEnd();
    if (end < 0)
        throw AppError(QStringLiteral("Não foi possível achar a tabela do comando: %1").arg(DataSet->CommandText));
    QStringList tests;
    for (const QString &field : whereFields)
        tests.append(field + QStringLiteral(" = ?"));
    QString sql = DataSet->CommandText;
    sql.insert(end, QStringLiteral(" where ") + tests.join(QStringLiteral(" and ")));
    return sql;
}

DataSetProvider::Packet DataSetProvider::fetch(const QStringList &whereFields, const QList<QVariant> &values,
                                               bool metadataOnly) const
{
    if (!DataSet || !DataSet->SQLConnection)
        throw AppError(QStringLiteral("Conjunto de dados sem conexão."));
    Packet packet;
    fb::Statement statement(DataSet->SQLConnection->connection(), commandWithCondition(whereFields));
    packet.columns = statement.columns();
    if (!metadataOnly) {
        ++g_fetches;
        statement.open(values);
        const int n = static_cast<int>(packet.columns.size());
        while (statement.fetch()) {
            QList<QVariant> row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(statement.value(i));
            packet.rows.append(std::move(row));
        }
    }
    return packet;
}

ProviderCursor::ProviderCursor(SqlConnection *connection, const QString &sql)
    : m_statement(std::make_unique<fb::Statement>(connection->connection(), sql))
{
    m_columns = m_statement->columns();
    m_statement->open();
}

QList<QList<QVariant>> ProviderCursor::fetch(int count)
{
    QList<QList<QVariant>> rows;
    const int n = static_cast<int>(m_columns.size());
    while (!m_atEnd && m_statement && rows.size() < count) {
        if (!m_statement->fetch()) {
            m_atEnd = true;
            break;
        }
        QList<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(m_statement->value(i));
        rows.append(std::move(row));
    }
    // Nothing more to read: the statement goes back to the connection now.
    if (m_atEnd)
        m_statement.reset();
    return rows;
}

namespace {

// A column of a statement of several: whether two providers' columns can
// share it, one value or the other on each row. Columns of the same type
// share it; texts only of the same size, so that a fixed-length text comes
// with the blanks it has alone, no more.
QString slotKind(const fb::ColumnInfo &c, int member, int column)
{
    switch (c.type) {
    case fb::FieldType::Text: return QStringLiteral("T%1").arg(c.size);
    case fb::FieldType::Integer:
    case fb::FieldType::BigInt:
    case fb::FieldType::Real:
    case fb::FieldType::Date:
    case fb::FieldType::Time:
    case fb::FieldType::DateTime:
        return QStringLiteral("%1.%2").arg(static_cast<int>(c.type)).arg(c.scale);
    default:
        // Never shared.
        return QStringLiteral("U%1.%2").arg(member).arg(column);
    }
}

// The statement that fetches several providers' rows together, and where
// each provider's columns are in its rows.
struct FetchTogether {
    QString sql;
    QList<QList<int>> columnOf; // per member, per column of its statement
    bool refused = false;       // the database would not prepare it
    int generation = 0;         // of the connection it was built for
};

// Built once for each set of statements.
QHash<QString, FetchTogether> &fetchesTogether()
{
    static QHash<QString, FetchTogether> built;
    return built;
}

// Each statement as a derived table, its columns renamed by position, its
// own order and limits kept; the branches joined by union all, the first
// column saying which statement a row comes from, the other columns shared
// between statements where their types allow, so that rows stay narrow (the
// server sends fewer rows at a time the wider they are).
FetchTogether buildFetchTogether(const QStringList &texts, const QList<DataSetProvider::Member> &members)
{
    FetchTogether f;
    QStringList kinds; // of each shared column
    for (int m = 0; m < members.size(); ++m) {
        const QList<fb::ColumnInfo> &columns = members[m].columns;
        QList<bool> taken(kinds.size(), false);
        QList<int> columnOf;
        for (int c = 0; c < columns.size(); ++c) {
            const QString kind = slotKind(columns[c], m, c);
            int slot = -1;
            for (int k = 0; k < kinds.size() && slot < 0; ++k)
                if (!taken[k] && kinds[k] == kind)
                    slot = k;
            if (slot < 0) {
                slot = static_cast<int>(kinds.size());
                kinds.append(kind);
                taken.append(false);
            }
            taken[slot] = true;
            columnOf.append(slot);
        }
        f.columnOf.append(columnOf);
    }
    QStringList branches;
    for (int m = 0; m < members.size(); ++m) {
        const QString alias = QStringLiteral("PM_T%1").arg(m);
        QStringList names, select(kinds.size(), QStringLiteral("null"));
        for (int c = 0; c < f.columnOf[m].size(); ++c) {
            names.append(QStringLiteral("C%1").arg(c));
            select[f.columnOf[m][c]] = alias + QStringLiteral(".C%1").arg(c);
        }
        branches.append(QStringLiteral("select %1, %2 from (%3) %4 (%5)")
                            .arg(QString::number(m), select.join(QStringLiteral(", ")), texts[m], alias,
                                 names.join(QStringLiteral(", "))));
    }
    f.sql = branches.join(QStringLiteral("\nunion all\n"));
    for (int m = 0; m < members.size(); ++m)
        for (int &slot : f.columnOf[m])
            ++slot; // after the column that names the statement
    return f;
}

} // namespace

std::optional<QList<QList<QList<QVariant>>>> DataSetProvider::fetchTogether(const QList<Member> &members,
                                                                            const QStringList &whereFields,
                                                                            const QList<QVariant> &values)
{
    if (members.isEmpty())
        return QList<QList<QList<QVariant>>>();
    SqlConnection *connection = members.first().provider->DataSet->SQLConnection;
    QStringList texts;
    QList<QVariant> params;
    for (const Member &m : members) {
        if (!m.provider->DataSet || m.provider->DataSet->SQLConnection != connection || !connection)
            return std::nullopt;
        texts.append(m.provider->commandWithCondition(whereFields));
        params += values;
    }
    // Built again for each connection: another database may type the columns otherwise.
    const QString key = texts.join(QLatin1Char('\x1f'));
    auto it = fetchesTogether().find(key);
    if (it == fetchesTogether().end() || it->generation != connection->generation()) {
        it = fetchesTogether().insert(key, buildFetchTogether(texts, members));
        it->generation = connection->generation();
    }
    if (it->refused)
        return std::nullopt;
    std::unique_ptr<fb::Statement> statement;
    try {
        statement = std::make_unique<fb::Statement>(connection->connection(), it->sql);
    } catch (const fb::Error &e) {
        if (e.connectionLost())
            throw;
        // Statements the database will not join: fetched one by one from now on.
        it->refused = true;
        return std::nullopt;
    }
    const QList<QList<int>> &columnOf = it->columnOf;
    QList<QList<QList<QVariant>>> rows(members.size());
    try {
        g_fetches += members.size();
        statement->open(params);
        while (statement->fetch()) {
            const int m = statement->value(0).toInt();
            if (m < 0 || m >= members.size())
                throw AppError(QStringLiteral("Resposta inesperada do banco de dados ao ler os dados."));
            QList<QVariant> row;
            row.reserve(columnOf[m].size());
            for (int slot : columnOf[m])
                row.append(statement->value(slot));
            rows[m].append(std::move(row));
        }
    } catch (const fb::Error &e) {
        if (e.connectionLost())
            throw;
        // A value one of the statements refuses: each is fetched alone, and
        // fails or not as it would alone.
        g_fetches -= members.size();
        return std::nullopt;
    }
    return rows;
}

std::unique_ptr<ProviderCursor> DataSetProvider::openCursor() const
{
    if (!DataSet || !DataSet->SQLConnection)
        throw AppError(QStringLiteral("Conjunto de dados sem conexão."));
    ++g_fetches;
    return std::make_unique<ProviderCursor>(DataSet->SQLConnection, DataSet->CommandText);
}

QList<bool> DataSetProvider::apply(const QList<RowChange> &changes, int maxErrors) const
{
    if (changes.isEmpty()) {
        m_lastRefusal.clear();
        return {};
    }
    fb::Connection &connection = DataSet->SQLConnection->connection();
    if (Mode == UpdateMode::WhereKeyOnly && maxErrors == -1) {
        // Each change stands alone: what a request wrote is committed as it
        // ends, and a refused change, undone by the server, stays pending.
        return apply(changes, maxErrors, connection.autoCommitTransaction());
    }
    fb::Transaction transaction(connection);
    QList<bool> written = apply(changes, maxErrors, transaction);
    if (written.contains(true) || !written.contains(false) || maxErrors == -1)
        transaction.commit();
    else
        transaction.rollback();
    return written;
}

namespace {

// One change as a statement: its text with a ? for each value, the column
// each value goes to, and the values.
struct Command {
    QString sql;
    QStringList columns;
    QList<QVariant> params;
    bool nothing = false; // a modified row whose values are all as read
};

Command command(const RowChange &c, const QString &table, UpdateMode mode, const QStringList &keyFields)
{
    Command cmd;
    auto value = [&](const QString &column, const QVariant &v) {
        cmd.columns.append(column);
        cmd.params.append(v);
        return QStringLiteral("?");
    };
    if (c.kind == RowChange::Insert) {
        QStringList marks;
        for (qsizetype f = 0; f < c.fields.size(); ++f)
            marks.append(value(c.fields[f], c.values[f]));
        cmd.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, c.fields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        return cmd;
    }
    QStringList sets;
    if (c.kind == RowChange::Modify) {
        for (qsizetype f = 0; f < c.fields.size(); ++f) {
            const bool same = isNull(c.values[f]) ? isNull(c.original[f])
                                                  : (!isNull(c.original[f]) && c.values[f] == c.original[f]);
            if (!same)
                sets.append(c.fields[f] + QStringLiteral(" = ") + value(c.fields[f], c.values[f]));
        }
        if (sets.isEmpty()) {
            cmd.nothing = true;
            return cmd;
        }
    }
    QStringList where;
    for (qsizetype f = 0; f < c.fields.size(); ++f) {
        if (mode == UpdateMode::WhereKeyOnly && !keyFields.contains(c.fields[f], Qt::CaseInsensitive))
            continue;
        if (isNull(c.original[f]))
            where.append(c.fields[f] + QStringLiteral(" is null"));
        else
            where.append(c.fields[f] + QStringLiteral(" = ") + value(c.fields[f], c.original[f]));
    }
    if (where.isEmpty())
        throw AppError(QStringLiteral("A tabela %1 não tem campos chave para gravar as alterações.").arg(table));
    cmd.sql = c.kind == RowChange::Modify
                  ? QStringLiteral("update %1 set %2 where %3")
                        .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" and ")))
                  : QStringLiteral("delete from %1 where %2").arg(table, where.join(QStringLiteral(" and ")));
    return cmd;
}

// Statements of one write-back run by the server in one request: each
// value a parameter of the block, typed as its column, and after each
// statement a mark of the rows it touched (0, 1, or 2 for more).
class Block {
public:
    // The server takes statements of up to 64 kB, with as many bytes of
    // values, and at most 255 table references: well within those.
    bool fits(const Command &cmd, const QString &table) const
    {
        qsizetype text = cmd.sql.size() + 64, bytes = 0;
        for (qsizetype i = 0; i < cmd.columns.size(); ++i) {
            text += cmd.columns[i].size() + table.size() + 40;
            bytes += 16 + (cmd.params[i].typeId() == QMetaType::QString ? cmd.params[i].toString().size() : 0);
        }
        return m_count < 100 && m_text + text < 48000 && m_bytes + bytes < 48000;
    }

    void add(const Command &cmd, const QString &table)
    {
        QString sql = cmd.sql;
        qsizetype from = 0;
        for (qsizetype i = 0; i < cmd.columns.size(); ++i) {
            const QString name = QStringLiteral("P%1").arg(m_params.size() + 1);
            m_declarations.append(name + QStringLiteral(" type of column %1.%2 = ?").arg(table, cmd.columns[i]));
            m_params.append(cmd.params[i]);
            from = sql.indexOf(QLatin1Char('?'), from);
            sql.replace(from, 1, QLatin1Char(':') + name);
            from += name.size() + 1;
            m_bytes += 16 + (cmd.params[i].typeId() == QMetaType::QString ? cmd.params[i].toString().size() : 0);
        }
        m_body += sql + QStringLiteral(";\nACHADAS = ACHADAS || minvalue(row_count, 2);\n");
        m_text += sql.size() + 64 + cmd.columns.size() * (table.size() + 40);
        ++m_count;
    }

    // Holds the rows of held.table whose columns equal values, ahead of
    // every statement of the block; the same rows once.
    void addHold(const DataSetProvider::HeldRows &held, const QList<QVariant> &values)
    {
        const QString key = held.table.toUpper();
        for (const auto &[table, vals] : std::as_const(m_held))
            if (table == key && vals == values)
                return;
        m_held.append({key, values});
        QStringList tests;
        for (qsizetype i = 0; i < held.columns.size(); ++i) {
            const QString name = QStringLiteral("P%1").arg(m_params.size() + 1);
            m_declarations.append(name + QStringLiteral(" type of column %1.%2 = ?").arg(held.table, held.columns[i]));
            m_params.append(values[i]);
            tests.append(held.columns[i] + QStringLiteral(" = :") + name);
            m_bytes += 16 + (values[i].typeId() == QMetaType::QString ? values[i].toString().size() : 0);
        }
        const QString sql = QStringLiteral("for select 1 from %1 where %2 with lock into :RETIDA do begin end\n")
                                .arg(held.table, tests.join(QStringLiteral(" and ")));
        m_holds += sql;
        m_text += sql.size() + held.columns.size() * (held.table.size() + 40);
    }

    // Variables set ahead of the statements, their values parameters of the block.
    void addContext(const QList<ContextVariable> &variables)
    {
        for (const ContextVariable &v : variables) {
            const QString name = QStringLiteral("P%1").arg(m_params.size() + 1);
            m_declarations.append(name + QStringLiteral(" varchar(255) = ?"));
            m_params.append(v.value.isNull() ? QVariant() : QVariant(v.value.left(255)));
            m_context += QStringLiteral("CONTEXTO = rdb$set_context('%1', '%2', :%3);\n").arg(v.space, v.name, name);
            m_text += 100;
        }
    }

    int count() const { return m_count; }
    const QList<QVariant> &params() const { return m_params; }
    QString text() const
    {
        QString sql = QStringLiteral("execute block ");
        if (!m_declarations.isEmpty())
            sql += QLatin1Char('(') + m_declarations.join(QStringLiteral(",\n")) + QStringLiteral(")\n");
        sql += QStringLiteral("returns (ACHADAS varchar(%1))\nas\n").arg(std::max(m_count, 1));
        if (!m_context.isEmpty())
            sql += QStringLiteral("declare CONTEXTO integer;\n");
        if (!m_holds.isEmpty())
            sql += QStringLiteral("declare RETIDA integer;\n");
        return sql + QStringLiteral("begin\n") + m_context + m_holds + QStringLiteral("ACHADAS = '';\n") + m_body +
               QStringLiteral("suspend;\nend");
    }

private:
    QStringList m_declarations;
    QList<QVariant> m_params;
    QString m_body;
    QString m_context;
    QString m_holds;
    QList<std::pair<QString, QList<QVariant>>> m_held;
    qsizetype m_text = 0;
    qsizetype m_bytes = 0;
    int m_count = 0;
};

// The values of the held rows' columns in a change: as written and, when
// they changed, as read; none for a change without them all.
QList<QList<QVariant>> heldKeys(const DataSetProvider::HeldRows &held, const RowChange &c)
{
    QList<QList<QVariant>> keys;
    auto key = [&](const QList<QVariant> &values) {
        QList<QVariant> k;
        for (const QString &column : held.columns) {
            qsizetype f = c.fields.size() - 1;
            while (f >= 0 && c.fields[f].compare(column, Qt::CaseInsensitive) != 0)
                --f;
            if (f < 0 || f >= values.size() || isNull(values[f]))
                return;
            k.append(values[f]);
        }
        if (!keys.contains(k))
            keys.append(k);
    };
    if (c.kind != RowChange::Delete)
        key(c.values);
    if (c.kind != RowChange::Insert)
        key(c.original);
    return keys;
}

// A lock conflict means that the transaction holding the rows ended after
// the server waited for it: sent again, the block finds them free, unless
// yet another writer took them meanwhile.
constexpr int kTentativas = 5;

// The marks of the block's statements, the block sent again on a lock conflict.
QString runBlock(fb::Transaction &transaction, const Block &block)
{
    for (int tentativa = 1;; ++tentativa) {
        try {
            return transaction.executeRepeated(block.text(), block.params(), {{fb::FieldType::Text, block.count()}})
                .value(0)
                .toString();
        } catch (const fb::Error &e) {
            if (!e.lockConflict() || tentativa == kTentativas)
                throw;
        }
    }
}

} // namespace

const QString kOutraEstacao = QStringLiteral("a linha foi alterada ou excluída por outra estação.");
const QString kOutraEstacaoGravando =
    QStringLiteral("outra estação gravava a mesma fórmula ao mesmo tempo; tente de novo.");

bool DataSetProvider::applyOne(const RowChange &c, fb::Transaction &transaction, QString &refusal) const
{
    const QString table = tableName();
    const Command cmd = command(c, table, Mode, DataSet->KeyFields);
    if (cmd.nothing)
        return true;
    fb::Connection &connection = transaction.connection();
    auto statement = [&](const QString &sql) {
        auto st = std::make_unique<fb::Statement>(connection, sql);
        st->setTransaction(transaction);
        return st;
    };
    try {
        if (c.kind == RowChange::Insert)
            return statement(cmd.sql)->execute(cmd.params) == 1;
        // In key mode the key finds one row at most; otherwise a change that
        // would touch several equal rows is undone.
        const bool guard = Mode == UpdateMode::WhereAll;
        if (guard)
            statement(QStringLiteral("savepoint PM_APLICA"))->run();
        const qint64 affected = statement(cmd.sql)->execute(cmd.params);
        if (affected > 1) {
            if (!guard)
                throw AppError(QStringLiteral("A alteração atingiria %1 linhas de %2 com a mesma chave; nada foi gravado.")
                                   .arg(affected)
                                   .arg(table));
            statement(QStringLiteral("rollback to savepoint PM_APLICA"))->run();
            refusal = QStringLiteral("a alteração atingiria %1 linhas iguais de %2.").arg(affected).arg(table);
        } else if (affected == 0) {
            refusal = kOutraEstacao;
        }
        return affected == 1;
    } catch (const fb::Error &e) {
        if (e.connectionLost())
            throw;
        // Refused by the database; the server has undone the statement.
        refusal = e.text();
        return false;
    }
}

bool DataSetProvider::writeInBlocks(const QList<Part *> &parts, fb::Transaction &transaction, const Settle &settle)
{
    // Changes in the order of the parts, each part's in its own order.
    struct Member {
        Part *part;
        qsizetype index;
    };
    QList<Member> pending;
    for (Part *part : parts)
        for (qsizetype i = 0; i < part->changes.size(); ++i)
            pending.append({part, i});
    auto addHolds = [](Block &block, const Member &m) {
        const DataSetProvider *provider = m.part->provider;
        if (provider->Holds)
            for (const QList<QVariant> &key : heldKeys(*provider->Holds, m.part->changes[m.index]))
                block.addHold(*provider->Holds, key);
    };
    auto tooMany = [](const Member &m) {
        return AppError(QStringLiteral("A alteração atingiria mais de uma linha de %1 com a mesma chave; nada "
                                       "foi gravado.")
                            .arg(m.part->provider->tableName()));
    };
    auto oneByOne = [&](const Member &m) {
        QString refusal;
        const DataSetProvider *provider = m.part->provider;
        bool ok = false;
        if (!provider->Holds) {
            ok = provider->applyOne(m.part->changes[m.index], transaction, refusal);
            return settle(*m.part, m.index, ok, refusal);
        }
        // Alone, but holding the same rows as in a block.
        const QString table = provider->tableName();
        const Command cmd = command(m.part->changes[m.index], table, provider->Mode, provider->DataSet->KeyFields);
        if (cmd.nothing)
            return settle(*m.part, m.index, true, {});
        Block block;
        addHolds(block, m);
        block.add(cmd, table);
        try {
            const QString marks = runBlock(transaction, block);
            if (marks == QLatin1String("2"))
                throw tooMany(m);
            ok = marks == QLatin1String("1");
            if (!ok)
                refusal = kOutraEstacao;
        } catch (const fb::Error &e) {
            if (e.connectionLost())
                throw;
            refusal = e.lockConflict() ? kOutraEstacaoGravando : e.text();
        }
        return settle(*m.part, m.index, ok, refusal);
    };
    // The variables of every part go with the first request, and once only.
    QList<ContextVariable> context;
    for (Part *part : parts)
        context += std::exchange(part->provider->Context, {});
    qsizetype next = 0;
    while (next < pending.size()) {
        Block block;
        const QList<ContextVariable> sent = context;
        block.addContext(std::exchange(context, {}));
        QList<Member> members;
        for (; next < pending.size(); ++next) {
            const Member &m = pending[next];
            const DataSetProvider *provider = m.part->provider;
            const QString table = provider->tableName();
            const Command cmd = command(m.part->changes[m.index], table, provider->Mode, provider->DataSet->KeyFields);
            if (cmd.nothing) {
                m.part->written[m.index] = true;
                continue;
            }
            if (block.count() > 0 && !block.fits(cmd, table))
                break;
            addHolds(block, m);
            block.add(cmd, table);
            members.append(m);
        }
        if (members.isEmpty())
            break;
        QString marks;
        try {
            marks = runBlock(transaction, block);
        } catch (const fb::Error &e) {
            if (e.connectionLost())
                throw;
            // The server has undone the whole block: its changes go one by one,
            // after its variables, which the triggers of its undone rows may
            // have taken.
            if (!sent.isEmpty()) {
                Block variables;
                variables.addContext(sent);
                transaction.executeRepeated(variables.text(), variables.params(), {{fb::FieldType::Text, 1}});
            }
            for (const Member &m : members)
                if (!oneByOne(m))
                    return false;
            continue;
        }
        if (marks.size() != members.size())
            throw AppError(QStringLiteral("Resposta inesperada do banco de dados ao gravar as alterações."));
        for (qsizetype k = 0; k < members.size(); ++k) {
            const Member &m = members[k];
            if (marks[k] == QLatin1Char('2'))
                throw tooMany(m);
            if (!settle(*m.part, m.index, marks[k] == QLatin1Char('1'), kOutraEstacao))
                return false;
        }
    }
    return true;
}

QList<bool> DataSetProvider::apply(const QList<RowChange> &changes, int maxErrors, fb::Transaction &transaction) const
{
    m_lastRefusal.clear();
    Part part{this, changes, QList<bool>(changes.size(), false)};
    int errors = 0;
    // Notes the outcome of a change; false once more refusals than allowed.
    const Settle settle = [&](Part &p, qsizetype i, bool ok, const QString &refusal) {
        p.written[i] = ok;
        if (ok)
            return true;
        if (m_lastRefusal.isEmpty())
            m_lastRefusal = refusal;
        return ++errors <= maxErrors || maxErrors == -1;
    };
    if (Mode == UpdateMode::WhereAll) {
        for (qsizetype i = 0; i < changes.size(); ++i) {
            QString refusal;
            const bool ok = applyOne(changes[i], transaction, refusal);
            if (!settle(part, i, ok, refusal))
                return QList<bool>(changes.size(), false);
        }
        return part.written;
    }
    if (!writeInBlocks({&part}, transaction, settle))
        return QList<bool>(changes.size(), false);
    return part.written;
}

QString DataSetProvider::applyTogether(QList<Part> &parts, fb::Transaction &transaction)
{
    for (Part &part : parts) {
        part.written = QList<bool>(part.changes.size(), false);
        part.provider->m_lastRefusal.clear();
    }
    QString refusal;
    auto fail = [&] {
        for (Part &part : parts)
            part.written.fill(false);
        return refusal;
    };
    QList<Part *> keyed;
    for (Part &part : parts)
        if (part.provider->Mode == UpdateMode::WhereKeyOnly)
            keyed.append(&part);
    if (keyed.size() < parts.size()) {
        // Rows found by all their columns are written one by one, in order.
        for (Part &part : parts) {
            part.written = part.provider->apply(part.changes, 0, transaction);
            if (part.written.contains(false)) {
                refusal = part.provider->lastRefusal();
                return fail();
            }
        }
        return {};
    }
    const Settle settle = [&](Part &p, qsizetype i, bool ok, const QString &why) {
        p.written[i] = ok;
        if (!ok) {
            p.provider->m_lastRefusal = why;
            refusal = why;
        }
        return ok;
    };
    if (!writeInBlocks(keyed, transaction, settle))
        return fail();
    return {};
}

#include "data/HistoricoLeitura.h"

#include "core/SqlText.h"

#include <QLocale>

namespace Historico {

namespace {

// The expression of the index HISTPESO_CHAVE, so that the server uses it.
// The texts carry their character set as the index has them: written plain,
// they would take the connection's (WIN1252) and the server, seeing another
// expression, would read the whole history.
const QString kChave = QStringLiteral(
    "coalesce(_UTF8'F' || h.ESTACAO || _UTF8'/' || h.NPEDIDO || _UTF8'/' || h.NFORMULA, "
    "_UTF8'L' || h.CODFORN || _UTF8'/' || h.LOTE || _UTF8'/' || h.TAMCAP)");

QString texto(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// The first fourteen columns of a history read, in the order the reads select them.
Entrada entradaDaLinha(const fb::Statement &st)
{
    Entrada e;
    e.id = st.value(0).toLongLong();
    e.quando = st.value(1).toDateTime();
    e.tabela = texto(st.value(2));
    e.acao = texto(st.value(3));
    e.registro = texto(st.value(4));
    e.numcap = st.value(5).toInt();
    e.manipulador = texto(st.value(6));
    e.computador = texto(st.value(7));
    e.usuarioSo = texto(st.value(8));
    e.origem = texto(st.value(9));
    e.balanca = texto(st.value(10));
    e.numeroSerie = texto(st.value(11));
    e.amostra = texto(st.value(12));
    e.veredito = texto(st.value(13));
    return e;
}

} // namespace

const Campo *Entrada::campo(const QString &nome) const
{
    for (const Campo &c : campos)
        if (c.nome == nome)
            return &c;
    return nullptr;
}

QString Entrada::quem() const
{
    if (!manipulador.trimmed().isEmpty())
        return manipulador.trimmed();
    QStringList partes;
    if (!usuarioSo.isEmpty())
        partes << usuarioSo;
    if (!computador.isEmpty())
        partes << computador;
    return partes.join(QStringLiteral(" em "));
}

QString chaveDaFormula(const QString &estacao, qint64 npedido, qint64 nformula)
{
    return QStringLiteral("F%1/%2/%3").arg(estacao).arg(npedido).arg(nformula);
}

QString chaveDoLote(const QString &codforn, const QString &lote, const QString &tamcap)
{
    return QStringLiteral("L%1/%2/%3").arg(codforn, lote, tamcap);
}

QList<Entrada> le(SqlConnection &connection, const QString &chave)
{
    const QString sql =
        QStringLiteral("select h.ID_HISTPESO, h.DATAHORA, h.TABELA, h.ACAO, h.REGISTRO, h.NUMCAP, h.MANIPULADOR, "
                       "coalesce(h.COMPUTADOR_INFORMADO, h.COMPUTADOR), coalesce(h.USUARIO_SO_INFORMADO, "
                       "h.USUARIO_SO), h.ORIGEM, h.BALANCA, h.NUMSERIE, h.AMOSTRA, h.VEREDITO, c.CAMPO, c.ANTES, "
                       "c.DEPOIS from HISTPESO h left join HISTPESO_CAMPOS(h.ID_HISTPESO, h.CAMPOS) c on 1 = 1 "
                       "where ") +
        kChave + QStringLiteral(" = ") + quoted(chave) + QStringLiteral(" order by h.ID_HISTPESO desc, c.ORDEM");
    fb::Statement st(connection.connection(), sql);
    st.open();
    QList<Entrada> lista;
    while (st.fetch()) {
        const qint64 id = st.value(0).toLongLong();
        if (lista.isEmpty() || lista.last().id != id) {
            lista << entradaDaLinha(st);
        }
        if (st.value(14).isValid() && !st.value(14).isNull())
            lista.last().campos << Campo{texto(st.value(14)), texto(st.value(15)), texto(st.value(16))};
    }
    return lista;
}

QList<Campo> desempacota(const QString &campos)
{
    QList<Campo> lista;
    const qsizetype fim = campos.size();
    qsizetype p = 0;
    // One value: '-' for null, or its length, '=' and the value.
    const auto valor = [&](QString &v) {
        if (p < fim && campos.at(p) == QLatin1Char('-')) {
            v = QString();
            ++p;
            return true;
        }
        const qsizetype igual = campos.indexOf(QLatin1Char('='), p);
        if (igual < 0)
            return false;
        bool ok = false;
        const qsizetype n = campos.mid(p, igual - p).toLongLong(&ok);
        if (!ok || n < 0 || igual + 1 + n > fim)
            return false;
        v = campos.mid(igual + 1, n);
        if (v.isNull())
            v = QLatin1String("");
        p = igual + 1 + n;
        return true;
    };
    while (p < fim) {
        const qsizetype doisPontos = campos.indexOf(QLatin1Char(':'), p);
        if (doisPontos < 0)
            break;
        Campo c;
        c.nome = campos.mid(p, doisPontos - p);
        p = doisPontos + 1;
        if (!valor(c.antes) || !valor(c.depois))
            break;
        lista << c;
    }
    return lista;
}

QList<Entrada> leParaRelatorio(SqlConnection &connection, const QString &chave)
{
    // The weighings' inserts, one per capsule, in rows as narrow as they can
    // be: the server sends many of them at a time.
    static const QString inclusoes =
        QStringLiteral("select h.ID_HISTPESO, h.NUMCAP, h.ORIGEM, h.BALANCA, h.NUMSERIE from HISTPESO h where ") +
        kChave +
        QStringLiteral(" = ? and h.TABELA = 'PESOMED' and h.ACAO = 'INCLUSAO' order by h.ID_HISTPESO desc");
    // The rest, few: the result record's writes and the weighings' changes
    // whose packed columns name PESO (VARIACAOPESO, which every analysis
    // rewrites, aside; the program then looks at the column itself). CAMPOS
    // of the first version's rows is null: their columns are packed here
    // from HISTPESOCAMPO.
    static const QString kColunas = QStringLiteral(
        "c.CAMPO || ':' || iif(c.ANTES is null, '-', char_length(c.ANTES) || '=' || c.ANTES) || "
        "iif(c.DEPOIS is null, '-', char_length(c.DEPOIS) || '=' || c.DEPOIS)");
    static const QString outras =
        QStringLiteral("select h.ID_HISTPESO, h.DATAHORA, h.TABELA, h.ACAO, h.REGISTRO, h.NUMCAP, h.MANIPULADOR, "
                       "coalesce(h.COMPUTADOR_INFORMADO, h.COMPUTADOR), coalesce(h.USUARIO_SO_INFORMADO, "
                       "h.USUARIO_SO), h.ORIGEM, h.BALANCA, h.NUMSERIE, h.AMOSTRA, h.VEREDITO, "
                       "coalesce(h.CAMPOS, (select cast(list(") +
        kColunas +
        QStringLiteral(", '') as varchar(8000)) from HISTPESOCAMPO c where c.ID_HISTPESO = h.ID_HISTPESO)) "
                       "from HISTPESO h where ") +
        kChave +
        QStringLiteral(" = ? and (h.TABELA = 'RPESOMED' or h.TABELA = 'PESOMED' and h.ACAO = 'ALTERACAO' and "
                       "(position('PESO:' in replace(h.CAMPOS, 'VARIACAOPESO:', '')) > 0 or h.CAMPOS is null and "
                       "exists(select 1 from HISTPESOCAMPO c where c.ID_HISTPESO = h.ID_HISTPESO and c.CAMPO = "
                       "'PESO'))) order by h.ID_HISTPESO desc");
    QList<Entrada> pesagens;
    {
        fb::Statement st(connection.connection(), inclusoes);
        st.open({chave});
        while (st.fetch()) {
            Entrada e;
            e.id = st.value(0).toLongLong();
            e.tabela = QStringLiteral("PESOMED");
            e.acao = QStringLiteral("INCLUSAO");
            e.numcap = st.value(1).toInt();
            e.origem = texto(st.value(2));
            e.balanca = texto(st.value(3));
            e.numeroSerie = texto(st.value(4));
            pesagens << e;
        }
    }
    QList<Entrada> demais;
    {
        fb::Statement st(connection.connection(), outras);
        st.open({chave});
        while (st.fetch()) {
            Entrada e = entradaDaLinha(st);
            e.campos = desempacota(texto(st.value(14)));
            demais << e;
        }
    }
    // Both newest first: merged so.
    QList<Entrada> lista;
    lista.reserve(pesagens.size() + demais.size());
    qsizetype i = 0, j = 0;
    while (i < pesagens.size() || j < demais.size()) {
        if (j == demais.size() || (i < pesagens.size() && pesagens[i].id > demais[j].id))
            lista << std::move(pesagens[i++]);
        else
            lista << std::move(demais[j++]);
    }
    return lista;
}

QString valorLegivel(const QString &valor)
{
    if (valor.isNull())
        return QStringLiteral("—");
    if (valor.isEmpty())
        return QStringLiteral("(vazio)");
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!ok)
        return valor;
    QString t = QLocale().toString(d, 'f', 4);
    const QChar ponto = QLocale().decimalPoint().at(0);
    if (t.contains(ponto)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(ponto))
            t.chop(1);
    }
    return t;
}

} // namespace Historico
